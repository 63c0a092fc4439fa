/*
 * Checks how a collector turns game and hold events, together with a changing range value, into
 * saved workouts. Events go through the static WorkoutActions, and the value comes from a shared
 * cell that is read as frames run. Two times are at work: hold lengths add up the frame steps,
 * while a workout's start and end are read from the wall clock. A workout is saved when the game
 * ends, or when the world is torn down with a game still running.
 */
#include <gtest/gtest.h>

#include "pp/core/world.h"
#include "pp/workouts/workout_actions.h"
#include "pp/workouts/workout_data_collector.h"
#include "store_fixture.h"

namespace pp {
namespace {

class CollectorTest : public test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    world_ = std::make_unique<World>(WorldOptions{1, nullptr, &clock_});
    cell_ = std::make_shared<FloatRef>("rom");
    recorder_ = &world_->CreateObject("recorder").AddComponent<WorkoutDataCollector>();
    recorder_->type = WorkoutType::ShoulderFlexion;
    recorder_->rangeOfMotionValue = cell_;
    // Type and cell are set before this first frame, whose step of 0 s adds no time.
    world_->Frame(0.0);
  }
  void TearDown() override {
    // The world goes first: its teardown may still save a running game, which needs the store and
    // the clock of the base fixture.
    world_.reset();
    StoreTest::TearDown();
  }
  /// Frames of `dt` seconds with the cell at `value` (the wall clock only moves when a test
  /// moves it).
  void Play(int frames, double dt, float value) {
    for (int i = 0; i < frames; ++i) {
      // Set before the frame, so that this frame's step is weighted with the new value.
      cell_->SetVal(value);
      world_->Frame(dt);
    }
  }
  /// The workouts in the store, as a fresh run sees them in the file.
  std::vector<E_Workout> Stored() {
    WorkoutDatabase::Reset();
    WorkoutDataProcessor p(clock_);
    p.LoadAllWorkoutsFromDB();
    return p.Workouts;
  }

  std::unique_ptr<World> world_;
  std::shared_ptr<FloatRef> cell_;
  // Owned by the world, so it must not be used after world_.reset().
  WorkoutDataCollector* recorder_ = nullptr;
};

TEST_F(CollectorTest, RecordsHoldsAsTimeWeightedMeansAndSavesAtGameEnd) {
  WorkoutActions::StartStaticHold();  // before the game: ignored
  Play(5, 0.1, 90.0f);
  WorkoutActions::StartGame();
  EXPECT_EQ(recorder_->gameStartTime(), Ts("2024-03-20T10:00:00"));
  WorkoutActions::StartStaticHold();
  Play(10, 0.1, 40.0f);  // 1 s at 40
  Play(10, 0.05, 70.0f);  // 0.5 s at 70
  Play(5, 0.1, 0.0f);  // value 0: adds nothing
  WorkoutActions::EndStaticHold();
  ASSERT_EQ(recorder_->staticHolds().size(), 1u);
  EXPECT_NEAR(recorder_->staticHolds()[0].Duration(), 1.5f, 1e-5f);
  // (1 s x 40 + 0.5 s x 70) / 1.5 s = 50. Counting the 0.5 s at value 0 would give 37.5, and a
  // plain mean over the 20 other frames 55.
  EXPECT_NEAR(recorder_->staticHolds()[0].HeightAvgPercent(), 50.0f, 1e-4f);
  WorkoutActions::EndStaticHold();  // none open: harmless
  Play(3, 0.1, 30.0f);              // no hold open: not counted
  clock_.Advance(std::chrono::seconds(95));
  WorkoutActions::EndGame();
  EXPECT_TRUE(recorder_->savedWorkout());
  WorkoutActions::StartGame();  // a second game in the same scene is not recorded
  WorkoutActions::EndGame();

  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  // ShoulderFlexion is stored under the key "Arm".
  EXPECT_EQ(stored[0].type(), "Arm");
  EXPECT_EQ(stored[0].startEpochDate(), Ts("2024-03-20T10:00:00"));
  // Exactly the 95 s by which the clock was advanced; the played frames do not move the end time.
  EXPECT_EQ(stored[0].endEpochDate(), Ts("2024-03-20T10:01:35"));
  EXPECT_EQ(stored[0].currentMax(), 100.0f);
  ASSERT_EQ(stored[0].staticHolds()->size(), 1u);
  EXPECT_NEAR((*stored[0].staticHolds())[0].heightAvgPercent(), 50.0f, 1e-4f);
}

TEST_F(CollectorTest, HoldsAtZeroOrTooShortStayOpenAndRunOn) {
  WorkoutActions::StartGame();
  WorkoutActions::StartStaticHold();
  Play(20, 0.1, 0.0f);
  WorkoutActions::EndStaticHold();
  EXPECT_TRUE(recorder_->staticHolds().empty());  // 2 s at 0: duration 0, never appended
  EXPECT_TRUE(recorder_->staticHoldActive());
  Play(1, 0.05, 60.0f);
  WorkoutActions::EndStaticHold();  // 0.05 s: stays open
  EXPECT_TRUE(recorder_->staticHolds().empty());
  // A start while a hold is open continues it instead of clearing it: (0.05 s x 60 + 0.05 s x 20)
  // / 0.1 s = 40. Beginning anew would leave 0.05 s, too short to be appended.
  WorkoutActions::StartStaticHold();
  Play(1, 0.05, 20.0f);
  WorkoutActions::EndStaticHold();  // 0.1 s accumulated over both: appended
  ASSERT_EQ(recorder_->staticHolds().size(), 1u);
  EXPECT_NEAR(recorder_->staticHolds()[0].Duration(), 0.1f, 1e-6f);
  EXPECT_NEAR(recorder_->staticHolds()[0].HeightAvgPercent(), 40.0f, 1e-4f);
}

TEST_F(CollectorTest, ExactlyTheMinimumCountsAtAnEndEventButNotAtGameEnd) {
  WorkoutActions::StartGame();
  WorkoutActions::StartStaticHold();
  Play(1, 0.1, 50.0f);
  // Compared exactly on purpose: a single frame of 0.1 s hits the limit itself, which a sum of
  // smaller steps might miss through rounding.
  EXPECT_EQ(recorder_->staticHoldDuration(), 0.1f);
  WorkoutActions::EndStaticHold();
  EXPECT_EQ(recorder_->staticHolds().size(), 1u);

  WorkoutActions::StartStaticHold();
  Play(1, 0.1, 50.0f);  // exactly 0.1 s still open at game end: dropped
  WorkoutActions::EndGame();
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  // Only the hold closed by its own end event is stored. That event accepts a duration equal to
  // the minimum, while the end of the game asks for more.
  EXPECT_EQ(stored[0].staticHolds()->size(), 1u);
}

TEST_F(CollectorTest, HoldOpenAtGameEndCountsWhenLongerThanTheMinimum) {
  WorkoutActions::StartGame();
  WorkoutActions::StartStaticHold();
  Play(3, 0.1, 50.0f);
  WorkoutActions::EndGame();
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_TRUE(stored[0].staticHolds());
  EXPECT_NEAR((*stored[0].staticHolds())[0].duration(), 0.3f, 1e-5f);
}

TEST_F(CollectorTest, EndGameThenTearDownSavesOnce) {
  WorkoutActions::StartGame();
  WorkoutActions::EndGame();
  // Teardown saves only a game that is still running, and EndGame has already closed this one.
  world_.reset();  // scene torn down
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(CollectorTest, TearDownWithoutEndGameSavesWithTheTearDownTime) {
  WorkoutActions::StartGame();
  clock_.Advance(std::chrono::seconds(42));
  WorkoutActions::StartGame();  // a second start just moves the start time
  clock_.Advance(std::chrono::seconds(30));
  world_.reset();
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].startEpochDate(), Ts("2024-03-20T10:00:42"));
  // 42 s + 30 s after 10:00:00; only the start was moved by the second StartGame.
  EXPECT_EQ(stored[0].endEpochDate(), Ts("2024-03-20T10:01:12"));
  // A workout without holds comes back with no list at all rather than an empty one, so check
  // before dereferencing.
  EXPECT_FALSE(stored[0].staticHolds().has_value());
}

TEST_F(CollectorTest, NothingIsSavedWithoutAGameAndUndefinedMatchesNoExercise) {
  // No game was started, so teardown writes nothing, not even an empty file. It also removes the
  // fixture's recorder, which would otherwise hear the static events below and save a second
  // workout.
  world_.reset();
  EXPECT_FALSE(std::filesystem::exists(File()));

  World world(WorldOptions{1, nullptr, &clock_});
  auto& r = world.CreateObject("r").AddComponent<WorkoutDataCollector>();
  r.type = WorkoutType::NONE;
  r.rangeOfMotionValue = cell_;
  world.Frame(0.0);
  WorkoutActions::StartGame();
  WorkoutActions::EndGame();
  WorkoutDataProcessor p(clock_);
  p.LoadAllWorkoutsFromDB();
  ASSERT_EQ(p.Workouts.size(), 1u);
  EXPECT_EQ(p.Workouts[0].type(), "Undefined");
  for (auto q : {&WorkoutDataProcessor::LoadNeckWorkoutsFromDB, &WorkoutDataProcessor::LoadArmWorkoutsFromDB,
                 &WorkoutDataProcessor::LoadSpineWorkoutsFromDB, &WorkoutDataProcessor::LoadLegRaiseWorkoutsFromDB,
                 &WorkoutDataProcessor::LoadKneeAngleWorkoutsFromDB}) {
    (p.*q)();
    // Each loader replaces the contents of p.Workouts, so the "Undefined" workout loaded above has
    // to disappear.
    EXPECT_TRUE(p.Workouts.empty());
  }
}

TEST_F(CollectorTest, DisabledRecorderIgnoresTheHub) {
  recorder_->SetEnabled(false);
  WorkoutActions::StartGame();
  EXPECT_FALSE(recorder_->isTracking());
  // Enabled again, the same recorder reacts to the next start.
  recorder_->SetEnabled(true);
  WorkoutActions::StartGame();
  EXPECT_TRUE(recorder_->isTracking());
}

}  // namespace
}  // namespace pp
