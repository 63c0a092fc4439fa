/*
 * Exercises Preferences through its public calls: typed reads with fallbacks, saving and loading
 * through a real file, and the handling of a file it cannot use. Each test gets its own folder,
 * created by SetUp and deleted by TearDown. The tests for unusable files share one pattern: put
 * something bad at the path, construct, then check the set-aside path, the logged error and that a
 * save works again.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/storage/files.h"

namespace pp {
namespace {
namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test runs apart, and the test name keeps the tests of one
    // process apart.
    dir_ = fs::temp_directory_path() / ("pp-prefs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may have left this folder behind, and process ids are reused.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "preferences.json"; }
  fs::path dir_;
};

TEST_F(PreferencesTest, DefaultsForAbsentKeysAndWrongTypes) {
  Preferences p;
  EXPECT_EQ(p.GetInt("CurrentCharacter", -1), -1);
  p.SetString("Game_To_Open", "Kiwi");
  // The key holds a string, so the int read falls back to 7 and leaves the entry in place.
  EXPECT_EQ(p.GetInt("Game_To_Open", 7), 7);
  EXPECT_TRUE(p.HasKey("Game_To_Open"));
  p.DeleteKey("Game_To_Open");
  EXPECT_FALSE(p.HasKey("Game_To_Open"));
}

TEST_F(PreferencesTest, RoundTripAcrossTwoProcesses) {
  // The child has its own copy of memory, so its values can reach the parent only through the
  // file.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Preferences p(file());
    p.SetInt("CurrentCharacter", 1);
    p.SetFloat("Volume", 0.75f);
    p.SetString("Game_To_Open", "Grapes \xe2\x9c\x93");
    // _exit ends the child without running exit handlers or the rest of the test, including
    // TearDown, which would delete the folder. The exit status carries the result of Save.
    _exit(p.Save() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Preferences p(file());
  EXPECT_EQ(p.GetInt("CurrentCharacter", -1), 1);
  EXPECT_FLOAT_EQ(p.GetFloat("Volume"), 0.75f);
  EXPECT_EQ(p.GetString("Game_To_Open"), "Grapes \xe2\x9c\x93");
  p.DeleteAll();
  ASSERT_TRUE(p.Save());
  EXPECT_TRUE(Preferences(file()).Keys().empty());
}

TEST_F(PreferencesTest, UnreadableFileIsKeptAsideAndNeverOverwritten) {
  // Three depths of damage: broken syntax, valid JSON of another format, and the right format with
  // a string where an int belongs.
  for (const std::string& bad : {std::string("{ not json"), std::string("{\"format\":\"other\"}"),
                                std::string("{\"format\":\"pebble-pals-preferences\",\"version\":1,"
                                            "\"values\":{\"k\":{\"int\":\"x\"}}}")}) {
    ASSERT_TRUE(storage::AtomicReplaceFile(file(), bad));
    LogCapture log;
    Preferences p(file());
    ASSERT_TRUE(p.setAsidePath());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "kept it as"));
    EXPECT_EQ(*storage::ReadTextFile(*p.setAsidePath()), bad);
    EXPECT_TRUE(p.Keys().empty());
    p.SetInt("a", 1);
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(*storage::ReadTextFile(*p.setAsidePath()), bad);
    fs::remove(*p.setAsidePath());
  }
}

TEST_F(PreferencesTest, AFileThatCannotBeReadIsKeptAsideNotReplaced) {
  // A read error (here: a folder where the file should be) is handled like bad content.
  fs::create_directories(file());
  std::ofstream(file() / "keep.txt") << "family data";
  LogCapture log;
  Preferences p(file());
  ASSERT_TRUE(p.setAsidePath());
  EXPECT_TRUE(fs::exists(*p.setAsidePath() / "keep.txt"));
  p.SetInt("CurrentCharacter", 1);
  EXPECT_TRUE(p.Save());
  EXPECT_EQ(Preferences(file()).GetInt("CurrentCharacter", -1), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "kept it as"));
}

// Whatever stands in the file's place is refused at once (no hang, no abort) and kept aside.
TEST_F(PreferencesTest, DevicesFifosAndHugeFilesAreKeptAsideAtOnce) {
  // A plain read of /dev/zero never ends, and a plain open of a FIFO for reading waits for a
  // writer. The huge file is one byte over the limit.
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
      {"a huge file", [](const fs::path& f) { fs::resize_file((std::ofstream(f), f), storage::kMaxSettingsFileBytes + 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(file());
    LogCapture log;
    Preferences p(file());
    EXPECT_TRUE(p.setAsidePath());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "kept it as"));
    p.SetInt("a", 1);
    EXPECT_TRUE(p.Save());
    EXPECT_EQ(Preferences(file()).GetInt("a", -1), 1);
  }
}

TEST_F(PreferencesTest, TemporariesOfKilledSavesAreRemovedWhenLoading) {
  ASSERT_TRUE(storage::AtomicReplaceFile(file(), std::string_view("{}")));
  // Named after a live process (this one): a reused pid must not keep it forever.
  const fs::path stale = dir_ / (".preferences.json.tmp-" + std::to_string(::getpid()) + "-42");
  { std::ofstream(stale) << "half a save"; }
  // The process named in the file is alive, so its age of ten minutes is what marks it as a
  // leftover.
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(10));
  Preferences p(file());
  EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
}  // namespace pp
