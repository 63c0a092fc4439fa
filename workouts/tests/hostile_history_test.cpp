// Histories edited, damaged or shared by concurrent runs: what loads is always something the
// game could have written, a refused file is kept aside, and no acknowledged workout is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "pp/core/log.h"
#include "pp/storage/files.h"
#include "store_fixture.h"

namespace pp {
namespace {

using test::StoreTest;
using Proc = WorkoutDataProcessor;

/// Runs `sql` on a copy of the image with plain SQLite and returns the new image.
std::vector<uint8_t> Mutate(const std::vector<uint8_t>& blob, const std::string& sql) {
  sqlite3* raw = nullptr;
  sqlite3_open(":memory:", &raw);
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(blob.size()));
  std::memcpy(copy, blob.data(), blob.size());
  sqlite3_deserialize(raw, "main", copy, static_cast<sqlite3_int64>(blob.size()),
                      static_cast<sqlite3_int64>(blob.size()),
                      SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  char* msg = nullptr;
  EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "") << " in " << sql;
  sqlite3_free(msg);
  sqlite3_int64 size = 0;
  unsigned char* data = sqlite3_serialize(raw, "main", &size, 0);
  std::vector<uint8_t> out(data, data + size);
  sqlite3_free(data);
  sqlite3_close(raw);
  return out;
}

TEST_F(StoreTest, HistoriesTheGameCouldNeverHaveWrittenAreKeptAside) {
  {
    Proc p(clock_);
    Add(p, "Arm", "2024-03-19T08:00:00", 60, {QVRStaticHold(50.0f, 2.0f)});
    ASSERT_TRUE(p.SaveCurrentState());
  }
  const auto good = *storage::ReadFile(File());
  const struct {
    const char* what;
    std::string sql;
  } cases[] = {
      {"smallest start", "UPDATE Workout SET startEpochDate=-9223372036854775808"},
      {"largest end", "UPDATE Workout SET endEpochDate=9223372036854775807"},
      {"end in the year 2262", "UPDATE Workout SET endEpochDate=9214646400"},
      {"type that is not UTF-8", "UPDATE Workout SET type=CAST(X'4172FF6D' AS TEXT)"},
      {"NOT NULL on the holds", "ALTER TABLE staticHolds ADD COLUMN extra TEXT NOT NULL DEFAULT ''"},
      {"CHECK on the workouts", "ALTER TABLE Workout ADD COLUMN extra INTEGER CHECK (extra > 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkoutDatabase::Reset();
    QVRWorkoutSaveLoadManager::SetDataFolder(folder_);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const auto bad = Mutate(good, c.sql);
    ASSERT_TRUE(storage::AtomicReplaceFile(File(), bad));
    LogCapture logs;
    Proc p(clock_);
    p.LoadAllWorkoutsFromDB();
    EXPECT_TRUE(p.Workouts.empty());
    const auto aside = QVRWorkoutSaveLoadManager::LastSetAside();
    ASSERT_TRUE(aside);
    EXPECT_EQ(*storage::ReadFile(*aside), bad);
    // Recording goes on in a new history, holds and all.
    ASSERT_TRUE(Add(p, "Neck", "2024-03-20T09:00:00", 10, {QVRStaticHold(40.0f, 3.0f)}).valid());
    ASSERT_TRUE(p.SaveCurrentState());
    WorkoutDatabase::Reset();
    Proc fresh(clock_);
    fresh.LoadAllWorkoutsFromDB();
    ASSERT_EQ(fresh.Workouts.size(), 1u);
    ASSERT_TRUE(fresh.Workouts[0].staticHolds());
    EXPECT_EQ(fresh.Workouts[0].staticHolds()->size(), 1u);
  }
  // The game never records such times either.
  Proc p(clock_);
  LogCapture logs;
  EXPECT_FALSE(p.AddWorkoutToDatabase(QVRWorkout("Arm", INT64_MIN, 0, 0, 100, {})).valid());
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "outside 1900 to 2199"));
}

// Two runs record workouts with the same type, start and end at the same moment: both are
// acknowledged, so both must be in the history.
TEST_F(StoreTest, ConcurrentSavesOfWorkoutsWithTheSameTimesKeepBoth) {
  constexpr int kRounds = 100;
  const int64_t base = Ts("2024-03-19T08:00:00");
  // Two runs, each started once, record one workout per round at the same signal.
  int go[2][2], done[2];
  for (auto& p : go) ASSERT_EQ(::pipe(p), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = ::fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      for (int round = 0; round < kRounds; ++round) {
        char c;
        if (::read(go[k][0], &c, 1) != 1) ::_exit(5);
        WorkoutDatabase::Reset();  // a new command-line run
        Proc cli(clock_);
        const QVRWorkout w("Arm", base + round * 100, base + round * 100 + 60, 0, 100,
                           {QVRStaticHold(10.0f + k, 1.0f + round)});
        if (!cli.AddWorkoutToDatabase(w).valid()) ::_exit(3);
        if (!cli.SaveCurrentState()) ::_exit(4);
        if (::write(done[1], "d", 1) != 1) ::_exit(6);
      }
      ::_exit(0);
    }
  }
  for (int round = 0; round < kRounds; ++round) {
    for (auto& p : go) ASSERT_EQ(::write(p[1], "g", 1), 1);
    char ack[2];
    for (int got = 0; got < 2;) {
      const ssize_t n = ::read(done[0], ack, static_cast<size_t>(2 - got));
      ASSERT_GT(n, 0) << "round " << round;
      got += static_cast<int>(n);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(::waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (auto& p : go) ::close(p[0]), ::close(p[1]);
  ::close(done[0]);
  ::close(done[1]);
  WorkoutDatabase::Reset();
  Proc fresh(clock_);
  fresh.LoadAllWorkoutsFromDB();
  ASSERT_EQ(fresh.Workouts.size(), 2u * kRounds);
  std::set<std::pair<int64_t, float>> seen;
  for (const auto& w : fresh.Workouts) seen.insert({w.startEpochDate(), (*w.staticHolds())[0].heightAvgPercent()});
  EXPECT_EQ(seen.size(), 2u * kRounds);
}

TEST_F(StoreTest, AHeldLockNeitherBlocksReadingNorHangsASave) {
  {
    Proc p(clock_);
    Add(p, "Arm", "2024-03-19T08:00:00", 60);
    ASSERT_TRUE(p.SaveCurrentState());
  }
  const auto lockPath = File().string() + ".lock";
  const int held = ::open(lockPath.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as a stuck run would
  const auto saved = QVRWorkoutSaveLoadManager::LockTimeout;
  QVRWorkoutSaveLoadManager::LockTimeout = std::chrono::milliseconds(300);
  WorkoutDatabase::Reset();
  QVRWorkoutSaveLoadManager::SetDataFolder(folder_);
  LogCapture logs;
  Proc p(clock_);
  p.LoadAllWorkoutsFromDB();
  EXPECT_EQ(p.Workouts.size(), 1u);  // read without waiting
  Add(p, "Neck", "2024-03-20T08:00:00", 60);
  EXPECT_FALSE(p.SaveCurrentState());
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "gave up waiting"));
  ::close(held);
  EXPECT_TRUE(p.SaveCurrentState());
  QVRWorkoutSaveLoadManager::LockTimeout = saved;
  // A lock file that cannot be opened is reported, and the save goes on.
  std::filesystem::remove(lockPath);
  std::filesystem::create_directory(lockPath);
  Add(p, "Spine", "2024-03-20T09:00:00", 60);
  EXPECT_TRUE(p.SaveCurrentState());
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "saving without it"));
}

}  // namespace
}  // namespace pp
