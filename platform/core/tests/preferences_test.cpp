#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/storage/files.h"

namespace pp {
namespace {
namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pp-prefs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
  EXPECT_EQ(p.GetInt("Game_To_Open", 7), 7);
  EXPECT_TRUE(p.HasKey("Game_To_Open"));
  p.DeleteKey("Game_To_Open");
  EXPECT_FALSE(p.HasKey("Game_To_Open"));
}

TEST_F(PreferencesTest, RoundTripAcrossTwoProcesses) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Preferences p(file());
    p.SetInt("CurrentCharacter", 1);
    p.SetFloat("Volume", 0.75f);
    p.SetString("Game_To_Open", "Grapes \xe2\x9c\x93");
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

}  // namespace
}  // namespace pp
