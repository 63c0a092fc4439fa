/*
 * Tests the file helpers on real files, in a scratch folder that the fixture creates before each
 * test and deletes after it. The tests cover replacing, reading and setting aside files, the
 * choice of data folders, and the cleanup of temporaries by their locks. Tests that change
 * environment variables put them back, since those are shared by the whole process. Two tests
 * fork, so that dropping root or being killed happens to a child and not to the test runner.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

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
    // The process id keeps concurrent runs apart and the test name keeps tests apart. Since
    // process ids are reused, an old run may have left the same folder, hence the removal before
    // creating it.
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
  // The iterator also lists dot files, so a leftover ".a.txt.tmp-..." would make this 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(FilesTest, MissingFileIsNotAnError) {
  // Starts non-empty to show that ReadFile clears it. No result with an empty error is how a
  // caller tells a missing file from an unreadable one.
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
  // Usually falls in the same second as the first move, so the stamped name is taken and SetAside
  // appends "-1". If the second has changed, the stamp differs instead.
  auto second = SetAside(f);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *moved);
}

TEST_F(FilesTest, DefaultDataFolderFollowsXdg) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer only
  // tells whether the variable was set.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(DefaultDataFolder(), fs::path("/tmp/xdg-test/pebble-pals"));
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_NE(DefaultDataFolder(), fs::path("relative/pebble-pals"));
  if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

TEST_F(FilesTest, AssetsFolderHoldsTheTermTables) {
  // The answer depends on the environment: PEBBLE_PALS_ASSETS wins, then an installed data folder,
  // then the folder fixed at build time.
  EXPECT_TRUE(fs::is_directory(AssetsFolder() / "l10n")) << AssetsFolder();
}

TEST_F(FilesTest, AbandonedTemporariesAreKnownByTheirLockNotByThePidInTheirName) {
  const fs::path f = dir_ / "data.bin";
  const auto make = [&](const std::string& name, std::chrono::seconds age) {
    { std::ofstream(dir_ / name) << "x"; }
    // The stream is already closed here; a later flush would set the modification time back to
    // now.
    fs::last_write_time(dir_ / name, fs::file_time_type::clock::now() - age);
  };
  const std::string self = std::to_string(::getpid());
  const auto old = std::chrono::minutes(5);
  make(".data.bin.tmp-" + self + "-9", old);   // a pid in use again, nobody writing: abandoned
  make(".data.bin.tmp-123-1", old);            // abandoned
  make(".data.bin.tmp-77-2", old);             // a slow writer still holds it
  make(".other.bin.tmp-77-1", old);            // another file's
  // An flock belongs to the open file description, so this lock blocks the one RemoveIfAbandoned
  // tries through its own open, even within one process.
  const int held = ::open((dir_ / ".data.bin.tmp-77-2").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(RemoveAbandonedTemporaries(f), 2);
  EXPECT_FALSE(fs::exists(dir_ / (".data.bin.tmp-" + self + "-9")));
  EXPECT_FALSE(fs::exists(dir_ / ".data.bin.tmp-123-1"));
  EXPECT_TRUE(fs::exists(dir_ / ".data.bin.tmp-77-2"));
  EXPECT_TRUE(fs::exists(dir_ / ".other.bin.tmp-77-1"));
  // Matches any dot name containing ".tmp-", so it takes the .other.bin one that the per-file
  // prefix skipped, while the held one still stays.
  EXPECT_EQ(RemoveAbandonedTemporariesIn(dir_), 1);  // the other file's
  ::close(held);
  EXPECT_EQ(RemoveAbandonedTemporariesIn(dir_), 1);  // its writer is gone now
  // Opening the missing folder sets the error code, so the loop never starts and the count stays
  // 0.
  EXPECT_EQ(RemoveAbandonedTemporaries(dir_ / "missing-folder" / "x.bin"), 0);
}

// What stands in a data file's place may be anything: each is refused at once with a reason.
TEST_F(FilesTest, OnlyRegularFilesWithinTheCapAreRead) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  // ReadFile follows the link and then examines the opened descriptor, so it sees a character
  // device, which would otherwise deliver bytes without end.
  fs::create_symlink("/dev/zero", dir_ / "zero");
  fs::create_directory(dir_ / "folder");
  { std::ofstream(dir_ / "big") << std::string(1001, 'x'); }
  { std::ofstream(dir_ / "fits") << std::string(1000, 'x'); }
  const struct {
    const char* name;
    const char* why;
  } cases[] = {{"fifo", "not a regular file"},
               {"zero", "not a regular file"},
               {"folder", "not a regular file"},
               {"big", "larger than 1000 bytes"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadFile(dir_ / c.name, &error, 1000)) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
  }
  // The cap is inclusive: 1000 bytes pass where 1001 were refused. A null error pointer is
  // accepted.
  EXPECT_EQ(ReadFile(dir_ / "fits", nullptr, 1000)->size(), 1000u);
}

// Root ignores permission bits: as root the checks run in a child that has become "nobody".
TEST_F(FilesTest, AFolderThatCannotBeEnteredIsReportedNotThrown) {
  const fs::path locked = dir_ / "locked";
  fs::create_directory(locked);
  { std::ofstream(locked / "workouts.dat") << "x"; }
  fs::permissions(locked, fs::perms::none);
  // Returns a code instead of using test assertions, because failures recorded in a forked child
  // would not reach the parent. Each code names the step that failed, 20 an exception and 30 a
  // failed change of user.
  const auto checks = [&]() -> int {
    std::string error;
    try {
      // Looking up the target name fails with a permission error, which must end the search for a
      // free name and be reported with the folder's name.
      if (SetAside(locked / "workouts.dat", &error)) return 10;
      if (error.find(locked.string()) == std::string::npos) return 11;
      if (ReadFile(locked / "workouts.dat", &error) || error.empty()) return 12;
      if (EnsureFolder(locked / "sub", &error)) return 13;
      RemoveAbandonedTemporaries(locked / "workouts.dat");
      RemoveAbandonedTemporariesIn(locked);
    } catch (const std::exception&) {
      return 20;
    }
    return 0;
  };
  int result = 0;
  if (::geteuid() != 0) {
    result = checks();
  } else {
    const struct passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "running as root without a 'nobody' user to drop to";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The group goes first: once setuid has given up root, setgid would be refused. Leaving
      // through _exit keeps the child from running the parent's exit handlers and the rest of the
      // test.
      if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(30);
      ::_exit(checks());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    result = WEXITSTATUS(status);
  }
  // Restored before the result is judged, since an ordinary user could not delete the folder in
  // TearDown without these permissions.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(result, 0);
}

TEST_F(FilesTest, WithoutHomeTheDataFolderIsThePasswordDatabasesHome) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  const struct passwd* pw = ::getpwuid(::getuid());
  const fs::path got = DefaultDataFolder();
  if (pw && pw->pw_dir && *pw->pw_dir) {
    EXPECT_EQ(got, fs::path(pw->pw_dir) / ".local" / "share" / "pebble-pals");
  } else {
    EXPECT_TRUE(got.empty());
    // With no home at all the folder is an empty path, which EnsureFolder must refuse rather than
    // create something relative.
    EXPECT_FALSE(EnsureFolder(got));
  }
  EXPECT_TRUE(got.empty() || got.is_absolute()) << got;
  if (xdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
}

// A writer killed at a random moment must leave the old or the new content, nothing else.
TEST_F(FilesTest, KillDuringRepeatedReplacesLeavesOldOrNew) {
  const fs::path f = dir_ / "data.bin";
  // One repeated letter and a length from 20000 to 20006, both set by gen: 27 gives 20006 times
  // 'b'. Mixed generations therefore show as a second letter.
  auto content = [](int gen) { return std::string(20000 + gen % 7, static_cast<char>('a' + gen % 26)); };
  ASSERT_TRUE(AtomicReplaceFile(f, content(0)));
  // The delay before the kill sweeps from 200 to at most 1699 microseconds, so that it hits
  // different steps of the replace; trial 41 waits 200 + 1517 % 1500 = 217.
  for (int trial = 0; trial < 200; ++trial) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Runs until killed. Children inherit the same random generator state from the parent's
      // first replace, so the process id in the temporary's name is what separates them from
      // leftovers of earlier trials.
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
