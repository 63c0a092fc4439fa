#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "pp/storage/files.h"

namespace pp::storage {
namespace {
namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pp-files-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FilesTest, ReplaceWritesAndLeavesNoTemporaries) {
  const fs::path f = dir_ / "a.txt";
  ASSERT_TRUE(AtomicReplaceFile(f, std::string_view("one")));
  ASSERT_TRUE(AtomicReplaceFile(f, std::string_view("two")));
  EXPECT_EQ(*ReadTextFile(f), "two");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(FilesTest, MissingFileIsNotAnError) {
  std::string error = "x";
  EXPECT_FALSE(ReadFile(dir_ / "none", &error));
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(DeleteFile(dir_ / "none"));
}

TEST_F(FilesTest, SetAsideKeepsTheContentUnderANewName) {
  const fs::path f = dir_ / "workouts.dat";
  ASSERT_TRUE(AtomicReplaceFile(f, std::string_view("garbage")));
  auto moved = SetAside(f);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(fs::exists(f));
  EXPECT_NE(moved->filename().string().find("workouts.dat.unreadable-"), std::string::npos);
  EXPECT_EQ(*ReadTextFile(*moved), "garbage");
  ASSERT_TRUE(AtomicReplaceFile(f, std::string_view("again")));
  auto second = SetAside(f);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *moved);
}

TEST_F(FilesTest, DefaultDataFolderFollowsXdg) {
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(DefaultDataFolder(), fs::path("/tmp/xdg-test/pebble-pals"));
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_NE(DefaultDataFolder(), fs::path("relative/pebble-pals"));
  if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

TEST_F(FilesTest, AssetsFolderHoldsTheTermTables) {
  EXPECT_TRUE(fs::is_directory(AssetsFolder() / "l10n")) << AssetsFolder();
}

TEST_F(FilesTest, AbandonedTemporariesOfDeadWritersAreRemoved) {
  const fs::path f = dir_ / "data.bin";
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const auto touch = [&](const std::string& name) { ASSERT_TRUE(AtomicReplaceFile(dir_ / name, std::string("x"))); };
  touch(".data.bin.tmp-" + std::to_string(dead) + "-123");     // writer gone
  touch(".data.bin.tmp-" + std::to_string(::getpid()) + "-9");  // writer alive
  touch(".other.bin.tmp-" + std::to_string(dead) + "-1");       // another file's
  touch(".data.bin.tmp-garbage");
  EXPECT_EQ(RemoveAbandonedTemporaries(f), 1);
  EXPECT_FALSE(fs::exists(dir_ / (".data.bin.tmp-" + std::to_string(dead) + "-123")));
  EXPECT_TRUE(fs::exists(dir_ / (".data.bin.tmp-" + std::to_string(::getpid()) + "-9")));
  EXPECT_TRUE(fs::exists(dir_ / (".other.bin.tmp-" + std::to_string(dead) + "-1")));
  EXPECT_TRUE(fs::exists(dir_ / ".data.bin.tmp-garbage"));
  EXPECT_EQ(RemoveAbandonedTemporaries(dir_ / "missing-folder" / "x.bin"), 0);
}

// A writer killed at a random moment must leave the old or the new content, nothing else.
TEST_F(FilesTest, KillDuringRepeatedReplacesLeavesOldOrNew) {
  const fs::path f = dir_ / "data.bin";
  auto content = [](int gen) { return std::string(20000 + gen % 7, static_cast<char>('a' + gen % 26)); };
  ASSERT_TRUE(AtomicReplaceFile(f, content(0)));
  for (int trial = 0; trial < 200; ++trial) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int gen = 1;; ++gen) AtomicReplaceFile(f, content(gen));
    }
    ::usleep(200 + (trial * 37) % 1500);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto text = ReadTextFile(f);
    ASSERT_TRUE(text);
    ASSERT_GE(text->size(), 20000u);
    const char c = (*text)[0];
    ASSERT_EQ(*text, std::string(text->size(), c)) << "mixed content in trial " << trial;
  }
}

}  // namespace
}  // namespace pp::storage
