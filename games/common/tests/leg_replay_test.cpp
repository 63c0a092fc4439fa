// End to end: synthetic movement recordings replayed into the bunny scene (the leg stand-in)
// headless, the way `pebble-pals --movement FILE` runs them: calibration from two long holds,
// then five alternating leg raises held 2 s each; the workout saved on leaving the scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "pp/catalog/game_catalog.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/games/common/bb_leg_lift_controller.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/games/common/leg_tryout_scene.h"
#include "pp/games/common/user_actions.h"
#include "pp/testsupport/game_scene.h"
#include "pp/testsupport/shared_data.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/synth/synth.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_actions.h"
#include "pp/workouts/workout_data_processor.h"

namespace pp::games::common {
namespace {

namespace fs = std::filesystem;
namespace movement = vision::movement;
namespace synth = vision::synth;

constexpr double kFrame = 1.0 / 60.0;

/// `b` played right after `a` (one frame interval later), camera ids counting on.
movement::Recording Then(movement::Recording a, const movement::Recording& b) {
  movement::Append(a, b);
  return a;
}

synth::Options Calibration() {
  synth::Options o;
  // Left, then right, each held until its circle has filled: 1 s of grace and 3 s of filling,
  // with time to spare for the jitter that drains it now and then.
  o.reps = 2;
  o.holdSeconds = 8.0;
  o.seed = 7;
  return o;
}

synth::Options Play() {
  synth::Options o;
  o.reps = 5;
  o.holdSeconds = 2.0;
  o.side = synth::Side::Alternate;
  o.seed = 11;
  return o;
}

class LegReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::MakeTempFolder("leg-replay");
    WorkoutDatabase::Reset();
    QVRWorkoutSaveLoadManager::SetDataFolder(folder_);
    world_ = std::make_unique<World>(WorldOptions{1, nullptr, &clock_});
    world_->RegisterScene(catalog::Get(catalog::WorkoutType::HipFlexion).sceneName, BuildLegTryoutScene);
    world_->RegisterScene("after", [](World&) {});
    auto note = [this](std::vector<double>& at) { return [this, &at] { at.push_back(world_->time().time()); }; };
    connections_.push_back(UserActions::onLeftReachedTop.Subscribe(note(leftTops_)));
    connections_.push_back(UserActions::onRightReachedTop.Subscribe(note(rightTops_)));
    connections_.push_back(WorkoutActions::onStartStaticHold.Subscribe(note(holdStarts_)));
    connections_.push_back(WorkoutActions::onEndStaticHold.Subscribe(note(holdEnds_)));
    connections_.push_back(WorkoutActions::onStartGame.Subscribe(note(gameStarts_)));
  }
  void TearDown() override {
    connections_.clear();
    world_.reset();
    vision::MoveNetSinglePoseSample::bodyJoints.reset();
    tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = false;
    WorkoutDatabase::Reset();
    fs::remove_all(folder_);
  }
  /// Replays `rec` into the bunny scene to its end (and one more second), then leaves it.
  void Replay(const movement::Recording& rec) {
    testsupport::ReplayRecording(
        *world_, rec, [this] { world_->LoadSceneNow(catalog::Get(catalog::WorkoutType::HipFlexion).sceneName); }, kFrame,
        200 * 60);
    world_->Run(60, kFrame);
    world_->LoadSceneNow("after");  // tears the scene down: the recorder saves
  }
  std::vector<E_Workout> Saved() {
    WorkoutDatabase::Reset();
    WorkoutDataProcessor p(clock_);
    p.LoadAllWorkoutsFromDB();
    return p.Workouts;
  }

  fs::path folder_;
  ManualWallClock clock_{std::chrono::system_clock::now()};
  std::unique_ptr<World> world_;
  std::vector<Connection> connections_;
  std::vector<double> leftTops_, rightTops_, holdStarts_, holdEnds_, gameStarts_;
};

TEST_F(LegReplay, CalibratesThenCountsEachRaiseAndSavesItsHold) {
  const synth::Options cal = Calibration(), play = Play();
  const double playStart = synth::Duration(cal) + 1.0 / play.fps;
  Replay(Then(synth::Synthesize(cal), synth::Synthesize(play)));

  ASSERT_EQ(gameStarts_.size(), 1u) << "the calibration did not complete";
  EXPECT_LT(gameStarts_[0], playStart + play.leadInSeconds);  // before the first scripted raise

  // One reached-top event per scripted raise, on its side, during its hold.
  const std::vector<synth::Rep> reps = synth::PlanReps(play);
  ASSERT_EQ(reps.size(), 5u);
  std::vector<double> left, right;
  for (const auto& r : reps) (r.side == synth::Side::Left ? left : right).push_back(playStart + r.holdStart);
  ASSERT_EQ(leftTops_.size(), left.size());
  ASSERT_EQ(rightTops_.size(), right.size());
  auto during = [&](double t, double start) { return t > start - 1.0 && t < start + play.holdSeconds; };
  for (size_t i = 0; i < left.size(); ++i) EXPECT_TRUE(during(leftTops_[i], left[i])) << leftTops_[i];
  for (size_t i = 0; i < right.size(); ++i) EXPECT_TRUE(during(rightTops_[i], right[i])) << rightTops_[i];

  // The saved workout: one hold per raise, each as long as the game held it (to a frame).
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].type(), "HipFlexion");
  const auto holds = saved[0].staticHolds();
  ASSERT_TRUE(holds);
  ASSERT_EQ(holds->size(), 5u);
  ASSERT_EQ(holdStarts_.size(), 5u);
  ASSERT_EQ(holdEnds_.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const double held = holdEnds_[i] - holdStarts_[i];
    EXPECT_NEAR((*holds)[i].duration(), held, kFrame + 1e-4) << "hold " << i;
    // From the top of the rise to the start of the lowering: about the scripted 2 s.
    EXPECT_NEAR(held, play.holdSeconds, 0.5) << "hold " << i;
    // A raise to the calibrated height: the foot lifted about a thigh's length, shown as a
    // share of the shin's length (clamped at 100).
    EXPECT_GT((*holds)[i].heightAvgPercent(), 60.0f) << "hold " << i;
    EXPECT_LE((*holds)[i].heightAvgPercent(), 100.0f) << "hold " << i;
  }
}

TEST_F(LegReplay, AChildPartlyOutOfTheFrameNeverCompletesTheCalibration) {
  // Framed too low: everything higher in the picture, the head above the top bar.
  movement::Recording rec = Then(synth::Synthesize(Calibration()), synth::Synthesize(Play()));
  for (auto& f : rec.frames)
    if (f.movenet)
      for (auto& k : f.movenet->keypoints) k.y -= 0.16f;
  Replay(rec);
  EXPECT_TRUE(gameStarts_.empty());
  EXPECT_TRUE(leftTops_.empty());
  EXPECT_TRUE(rightTops_.empty());
  EXPECT_TRUE(Saved().empty());
}

}  // namespace
}  // namespace pp::games::common
