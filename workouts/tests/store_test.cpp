/*
 * Runs the workout store through full cycles of add, save, restart and load against a real file in
 * the fixture's temporary folder. Processors share one in-process database, and SaveCurrentState
 * writes it to workouts.dat. WorkoutDatabase::Reset stands in for a restart: it drops the rows in
 * memory, and the next initialized processor reads the file while it is constructed. Loading does
 * not fill a processor's lists, so the tests call a query before they look at Workouts. The
 * fixture's clock reads 2024-03-20 10:00 Berlin time, which fixes the two-week window.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "pp/core/log.h"
#include "pp/storage/files.h"
#include "store_fixture.h"

namespace pp {
namespace {

using test::StoreTest;
using Proc = WorkoutDataProcessor;

// Keeps the order of the input, so comparing the result checks both which workouts a query
// returned and how it sorted them.
std::vector<int64_t> Starts(const std::vector<E_Workout>& ws) {
  std::vector<int64_t> out;
  for (const auto& w : ws) out.push_back(w.startEpochDate());
  return out;
}

TEST_F(StoreTest, FirstRunWithoutFileStartsEmptyAndSaysSo) {
  QVRWorkoutSaveLoadManager::DebugOn = true;
  // The capture has to exist before the processor, because the constructor does the loading and
  // logs it.
  LogCapture logs;
  Proc p(clock_);
  EXPECT_TRUE(p.Workouts.empty());
  EXPECT_TRUE(p.lastTwoWeeksWorkouts.empty());
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "SaveLoadManager: Loading is skipped cause no save file found at " +
                                                File().string()));
  // Starting without a history must not create a file; that is left to a save.
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(StoreTest, SavedHistoryReopensWithEveryFieldAndHold) {
  QVRWorkoutSaveLoadManager::DebugOn = true;
  LogCapture logs;
  {
    Proc p(clock_);
    // The workouts are added newest first, while the checks below expect them oldest first, so the
    // order must come from the query.
    Add(p, "Arm", "2024-03-18T09:00:00", 300, {QVRStaticHold(63.25f, 12.5f), QVRStaticHold(0.1f, 0.3f)});
    Add(p, "Undefined", "2024-03-01T09:00:00", 60);
    Add(p, "KneeExtension", "1969-12-31T23:00:00", 1, {QVRStaticHold(1e-3f, 1e6f)});
    EXPECT_EQ(p.Workouts.size(), 3u);
    ASSERT_TRUE(p.SaveCurrentState());
  }
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "SaveLoadManager: Data saved to " + File().string()));
  const auto bytes = *storage::ReadFile(File());
  ASSERT_GT(bytes.size(), 16u);
  // The SQLite header is 16 bytes, 15 characters and a terminating zero; the zero is left out of
  // the comparison.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), "SQLite format 3");

  WorkoutDatabase::Reset();  // a new run: the database starts without workout rows
  Proc p(clock_);
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "SaveLoadManager: Data loaded from " + File().string()));
  EXPECT_TRUE(p.Workouts.empty());  // lists are not filled again after the load
  p.LoadAllWorkoutsFromDB();
  ASSERT_EQ(p.Workouts.size(), 3u);
  const E_Workout& old = p.Workouts[0];
  EXPECT_EQ(old.type(), "KneeExtension");
  // 23:00 on the last day of 1969 is stored as -3600, one hour before the epoch, although Berlin
  // is an hour ahead of UTC. Timestamps therefore count wall clock seconds with no zone offset,
  // and they may be negative.
  EXPECT_EQ(old.startEpochDate(), -3600);
  EXPECT_EQ(old.staticHolds()->size(), 1u);
  // Exact comparison on purpose: floats must come back from the file unchanged, from 1e-3 up to
  // 1e6.
  EXPECT_EQ((*old.staticHolds())[0].duration(), 1e6f);
  EXPECT_EQ((*old.staticHolds())[0].heightAvgPercent(), 1e-3f);
  const E_Workout& undefined = p.Workouts[1];
  EXPECT_EQ(undefined.type(), "Undefined");
  EXPECT_FALSE(undefined.staticHolds().has_value());  // no list at all
  const E_Workout& arm = p.Workouts[2];
  EXPECT_EQ(arm.name(), "");
  EXPECT_EQ(arm.startEpochDate(), Ts("2024-03-18T09:00:00"));
  EXPECT_EQ(arm.endEpochDate(), Ts("2024-03-18T09:05:00"));
  EXPECT_EQ(arm.currentMin(), 0.0f);
  EXPECT_EQ(arm.currentMax(), 100.0f);
  ASSERT_EQ(arm.staticHolds()->size(), 2u);
  EXPECT_EQ((*arm.staticHolds())[0].heightAvgPercent(), 63.25f);
  EXPECT_EQ((*arm.staticHolds())[1].duration(), 0.3f);
  // A hold leads back to the workout that owns it, and that link must survive the reload.
  EXPECT_EQ((*arm.staticHolds())[1].Workout(), arm);
  // The same query also fills the two-week list; 1 March and 1969 lie before its bound of 6 March.
  EXPECT_EQ(Starts(p.lastTwoWeeksWorkouts), (std::vector<int64_t>{arm.startEpochDate()}));

  // The next save writes the old workouts together with the new one.
  Add(p, "Neck", "2024-03-20T09:00:00", 10);
  ASSERT_TRUE(p.SaveCurrentState());
  WorkoutDatabase::Reset();
  Proc again(clock_);
  again.LoadAllWorkoutsFromDB();
  EXPECT_EQ(again.Workouts.size(), 4u);
}

TEST_F(StoreTest, TypeQueriesTwoWeekBoundAndOrder) {
  Proc p(clock_);  // now: Wednesday 2024-03-20 10:00; two weeks ago: 2024-03-06 00:00
  Add(p, "Neck", "2024-03-19T08:00:00", 60);
  Add(p, "Neck", "2024-03-05T23:59:59", 60);  // fifteen days ago, last second: outside
  Add(p, "Neck", "2024-03-06T00:00:00", 60);  // fourteen days ago, first second: inside
  Add(p, "Arm", "2024-03-10T12:00:00", 60);
  Add(p, "Undefined", "2024-03-12T12:00:00", 60);
  Add(p, "neck", "2024-03-12T12:00:00", 60);  // keys match byte for byte
  Add(p, "Spine", "2024-03-13T12:00:00", 60);
  Add(p, "HipFlexion", "2024-03-14T12:00:00", 60);
  Add(p, "KneeExtension", "2024-03-15T12:00:00", 60);

  p.LoadNeckWorkoutsFromDB();
  EXPECT_EQ(Starts(p.Workouts),
            (std::vector<int64_t>{Ts("2024-03-05T23:59:59"), Ts("2024-03-06T00:00:00"), Ts("2024-03-19T08:00:00")}));
  EXPECT_EQ(Starts(p.lastTwoWeeksWorkouts), (std::vector<int64_t>{Ts("2024-03-06T00:00:00"), Ts("2024-03-19T08:00:00")}));

  // The Saved forms append; the FromDB forms clear first.
  p.LoadSavedArmWorkouts();
  // Three Neck workouts stay from the query before, and the Arm one is appended.
  EXPECT_EQ(p.Workouts.size(), 4u);
  // Two method names differ from the stored keys: leg raise reads HipFlexion and knee angle reads
  // KneeExtension.
  const std::pair<void (Proc::*)(), const char*> queries[] = {
      {&Proc::LoadArmWorkoutsFromDB, "Arm"},          {&Proc::LoadSpineWorkoutsFromDB, "Spine"},
      {&Proc::LoadLegRaiseWorkoutsFromDB, "HipFlexion"}, {&Proc::LoadKneeAngleWorkoutsFromDB, "KneeExtension"}};
  for (const auto& [query, key] : queries) {
    (p.*query)();
    ASSERT_EQ(p.Workouts.size(), 1u) << key;
    EXPECT_EQ(p.Workouts[0].type(), key);
    EXPECT_EQ(p.lastTwoWeeksWorkouts.size(), 1u) << key;
  }
  // "Undefined" and other keys only come with the all-workouts queries.
  p.LoadAllWorkoutsFromDB();
  EXPECT_EQ(p.Workouts.size(), 9u);
  // Of the nine, just the one from 5 March at 23:59:59 falls outside.
  EXPECT_EQ(p.lastTwoWeeksWorkouts.size(), 8u);
  // The lower bound is inclusive: both workouts that start exactly at 12:00 on 12 March are
  // returned.
  EXPECT_EQ(Starts(p.GetAllWorkoutsSince(Ts("2024-03-12T12:00:00"))),
            (std::vector<int64_t>{Ts("2024-03-12T12:00:00"), Ts("2024-03-12T12:00:00"), Ts("2024-03-13T12:00:00"),
                                  Ts("2024-03-14T12:00:00"), Ts("2024-03-15T12:00:00"), Ts("2024-03-19T08:00:00")}));
  for (const auto& w : p.Workouts) {
    // Adding the bools counts the matching predicates, so a workout claimed by two types would
    // fail as well as one claimed by none.
    const int matches = Proc::IsTypeNeck(w) + Proc::IsTypeArm(w) + Proc::IsTypeSpine(w) + Proc::IsTypeHipFlexion(w) +
                        Proc::IsTypeKneeExtension(w);
    EXPECT_EQ(matches, w.type() == "Undefined" || w.type() == "neck" ? 0 : 1) << w.type();
  }
}

TEST_F(StoreTest, DerivedValuesRoundHalvesToEven) {
  Proc p(clock_);
  const E_Workout none = Add(p, "Arm", "2024-03-19T08:00:00", 60);
  const E_Workout half = Add(p, "Arm", "2024-03-19T09:00:00", 60, {QVRStaticHold(40.0f, 1.5f), QVRStaticHold(80.0f, 1.0f)});
  const E_Workout threeHalf = Add(p, "Arm", "2024-03-19T10:00:00", 60, {QVRStaticHold(10.0f, 3.5f)});
  const E_Workout near = Add(p, "Arm", "2024-03-19T11:00:00", 60, {QVRStaticHold(10.0f, 2.6f)});
  // Without holds the results are plain zeros; the average must not divide by a total length of
  // zero.
  EXPECT_EQ(E_WorkoutExtensions::GetTotalStaticHoldLength(none), 0);
  EXPECT_EQ(E_WorkoutExtensions::GetTotalStaticHoldLengthFloat(none), 0.0f);
  EXPECT_EQ(E_WorkoutExtensions::GetStaticHoldWeightedSum(none), 0.0f);
  EXPECT_EQ(E_WorkoutExtensions::GetAvgRangeOfMotion(none), 0.0f);
  EXPECT_EQ(E_WorkoutExtensions::GetTotalStaticHoldLength(half), 2);       // 2.5
  EXPECT_EQ(E_WorkoutExtensions::GetTotalStaticHoldLength(threeHalf), 4);  // 3.5
  EXPECT_EQ(E_WorkoutExtensions::GetTotalStaticHoldLength(near), 3);
  // Each height is weighted by its duration: 40 * 1.5 + 80 * 1.0 = 140.
  EXPECT_FLOAT_EQ(E_WorkoutExtensions::GetStaticHoldWeightedSum(half), 140.0f);
  // The weighted sum over the unrounded length, 140 / 2.5 = 56; a plain mean of the heights would
  // give 60.
  EXPECT_FLOAT_EQ(E_WorkoutExtensions::GetAvgRangeOfMotion(half), 56.0f);
}

TEST_F(StoreTest, UnreadableFileIsSetAsideNeverOverwrittenAndTheStoreStartsEmpty) {
  // A valid history to damage.
  {
    Proc p(clock_);
    for (int i = 0; i < 40; ++i) Add(p, "Arm", "2024-03-19T08:00:00", 60 + i, {QVRStaticHold(50.0f, 2.0f)});
    ASSERT_TRUE(p.SaveCurrentState());
  }
  const auto good = *storage::ReadFile(File());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> garbage(3000, 0x5a);
  const Case cases[] = {
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"garbage", garbage},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    WorkoutDatabase::Reset();
    QVRWorkoutSaveLoadManager::SetDataFolder(folder_);
    // Clears the file set aside by the previous case, so that each case starts with just its own
    // damaged file.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_TRUE(storage::AtomicReplaceFile(File(), c.bytes));
    LogCapture logs;
    Proc p(clock_);
    EXPECT_TRUE(p.Workouts.empty()) << c.what;
    // DebugOn is false here, so errors are logged even when the debug messages are off.
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "cannot read " + File().string())) << c.what;
    const auto aside = QVRWorkoutSaveLoadManager::LastSetAside();
    ASSERT_TRUE(aside) << c.what;
    EXPECT_EQ(aside->parent_path(), folder_);
    // rfind with position 0 tests for a prefix; the rest of the name is left open.
    EXPECT_EQ(aside->filename().string().rfind("workouts.dat.unreadable-", 0), 0u) << *aside;
    // The damaged file is moved, not copied, which frees the name for the next save.
    EXPECT_FALSE(std::filesystem::exists(File()));
    // Recording goes on in a new file; the kept one is never touched.
    Add(p, "Neck", "2024-03-20T09:00:00", 10);
    ASSERT_TRUE(p.SaveCurrentState());
    EXPECT_EQ(*storage::ReadFile(*aside), c.bytes) << c.what;
    WorkoutDatabase::Reset();
    Proc fresh(clock_);
    fresh.LoadAllWorkoutsFromDB();
    EXPECT_EQ(fresh.Workouts.size(), 1u) << c.what;
  }
}

TEST_F(StoreTest, FailedSaveIsReportedAndKeepsTheOldFile) {
  Proc p(clock_);
  Add(p, "Arm", "2024-03-19T08:00:00", 60);
  ASSERT_TRUE(p.SaveCurrentState());
  const auto before = *storage::ReadFile(File());
  // The folder becomes unwritable: replace it by a file of the same name elsewhere.
  QVRWorkoutSaveLoadManager::SetDataFolder(File() / "not-a-folder");
  // This workout exists in memory alone, since the data folder now lies beneath a regular file and
  // nothing can be created there.
  Add(p, "Arm", "2024-03-19T09:00:00", 60);
  LogCapture logs;
  EXPECT_FALSE(p.SaveCurrentState());
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "SaveLoadManager: cannot save"));
  EXPECT_EQ(*storage::ReadFile(File()), before);
}

TEST_F(StoreTest, DeleteSaveFileRemovesTheWorkoutsForGood) {
  Proc p(clock_);
  Add(p, "Arm", "2024-03-19T08:00:00", 60);
  Add(p, "Neck", "2024-03-19T09:00:00", 60);
  ASSERT_TRUE(p.SaveCurrentState());
  Proc other(clock_);  // another view of the same store
  other.LoadAllWorkoutsFromDB();
  ASSERT_EQ(other.Workouts.size(), 2u);
  p.DeleteSaveFile();
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_TRUE(p.Workouts.empty());
  // Deleting also empties the shared database, so another processor finds nothing when it queries
  // again.
  other.LoadAllWorkoutsFromDB();
  EXPECT_TRUE(other.Workouts.empty());
  // The next save must not write them back, and a new workout is kept on its own.
  ASSERT_TRUE(p.SaveCurrentState());
  WorkoutDatabase::Reset();
  Proc fresh(clock_);
  fresh.LoadAllWorkoutsFromDB();
  EXPECT_TRUE(fresh.Workouts.empty());
  Add(fresh, "Spine", "2024-03-20T08:00:00", 60);
  ASSERT_TRUE(fresh.SaveCurrentState());
  WorkoutDatabase::Reset();
  Proc again(clock_);
  again.LoadAllWorkoutsFromDB();
  ASSERT_EQ(again.Workouts.size(), 1u);
  EXPECT_EQ(again.Workouts[0].type(), "Spine");
}

TEST_F(StoreTest, AddingThroughAnUninitializedProcessorKeepsTheHistoryOnDisk) {
  {
    Proc p(clock_);
    Add(p, "Arm", "2024-03-19T08:00:00", 60);
    ASSERT_TRUE(p.SaveCurrentState());
  }
  WorkoutDatabase::Reset();
  Proc lazy(clock_, /*shouldInitialize=*/false);
  Add(lazy, "Neck", "2024-03-20T08:00:00", 60);
  // Add put Neck in the list, then the load appended Arm from the file and Neck from the database.
  EXPECT_EQ(lazy.LoadAllSavedWorkouts().size(), 3u);  // the added one twice: Saved appends
  ASSERT_TRUE(lazy.SaveCurrentState());
  WorkoutDatabase::Reset();
  Proc fresh(clock_);
  fresh.LoadAllWorkoutsFromDB();
  // The doubled list entry does not become a second row: saving writes the database, not the list.
  EXPECT_EQ(fresh.Workouts.size(), 2u);
  Proc query(clock_, /*shouldInitialize=*/false);
  // The processor above already brought the file into the shared database, so this load must not
  // import it again.
  EXPECT_EQ(query.LoadAllSavedWorkouts().size(), 2u);  // each workout once
}

TEST_F(StoreTest, PropertyWritesReachTheFile) {
  Proc p(clock_);
  // The returned entity is a handle on the stored workout: the setters below need no further call
  // before the save.
  E_Workout w = Add(p, "Arm", "2024-03-19T08:00:00", 60, {QVRStaticHold(1.0f, 1.0f)});
  w.SetType("Spine");
  w.SetEndEpochDate(w.startEpochDate() + 90);
  (*w.staticHolds())[0].SetDuration(4.5f);
  // The arguments are duration, then height, the reverse of QVRStaticHold's constructor; the last
  // check below reads 30 back as the height.
  w.AddStaticHold(2.0f, 30.0f);
  ASSERT_TRUE(p.SaveCurrentState());
  WorkoutDatabase::Reset();
  Proc fresh(clock_);
  fresh.LoadSpineWorkoutsFromDB();
  ASSERT_EQ(fresh.Workouts.size(), 1u);
  EXPECT_EQ(fresh.Workouts[0].endEpochDate() - fresh.Workouts[0].startEpochDate(), 90);
  ASSERT_EQ(fresh.Workouts[0].staticHolds()->size(), 2u);
  EXPECT_EQ((*fresh.Workouts[0].staticHolds())[0].duration(), 4.5f);
  EXPECT_EQ((*fresh.Workouts[0].staticHolds())[1].heightAvgPercent(), 30.0f);
}

}  // namespace
}  // namespace pp

namespace pp {
namespace {

// The game keeps its history in memory; a parent adds a workout from the command line while
// it runs. Neither save may drop the other's workout.
TEST_F(StoreTest, SavesFromTwoRunsKeepBothRunsWorkouts) {
  {
    Proc game(clock_);
    Add(game, "Arm", "2024-03-18T08:00:00", 60);
    ASSERT_TRUE(game.SaveCurrentState());
  }
  // Another run (a child process with its own copy of the store) loads, adds and saves.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The fork copied the parent's rows, so the child drops them and has to get Arm from the file,
    // as a separate run would.
    WorkoutDatabase::Reset();
    Proc cli(clock_);
    Add(cli, "Neck", "2024-03-19T09:00:00", 30, {QVRStaticHold(55.0f, 4.0f)});
    // _exit skips destructors and the fixture's TearDown, which would delete the folder the parent
    // still uses. The exit status carries the result of the save.
    _exit(cli.SaveCurrentState() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Waiting first makes sure the child's save is complete before the parent writes the same file.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // This run never reread the file; its next save must keep the other run's workout.
  Proc game(clock_, /*shouldInitialize=*/false);
  // No Reset has happened in this process, so memory holds Arm and Spine while the file holds Arm
  // and Neck. The save has to merge them into three, with Arm kept once.
  Add(game, "Spine", "2024-03-20T09:00:00", 45);
  ASSERT_TRUE(game.SaveCurrentState());
  ASSERT_TRUE(game.SaveCurrentState());  // nothing new on disk: no second copy

  WorkoutDatabase::Reset();
  Proc fresh(clock_);
  fresh.LoadAllWorkoutsFromDB();
  ASSERT_EQ(fresh.Workouts.size(), 3u);
  std::vector<std::string> types;
  for (auto& w : fresh.Workouts) types.push_back(w.type());
  // Sorted by name because this test is about which workouts survive, not their order.
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"Arm", "Neck", "Spine"}));
  for (auto& w : fresh.Workouts) {
    if (w.type() != "Neck") continue;
    // A merged workout must bring its holds along, not just its own row.
    const auto holds = w.staticHolds();
    ASSERT_TRUE(holds && holds->size() == 1u);
    EXPECT_FLOAT_EQ((*holds)[0].duration(), 4.0f);
  }
}

}  // namespace
}  // namespace pp
