// The bunny jumper end to end, headless: synthetic movement recordings replayed into the
// scene the way `pebble-pals --movement FILE` runs them (calibration from two long holds,
// then alternating leg raises), the finish button, the game-over panel, the workout in the
// workout store, the reward flag and the way back to the room; and a whole climb of 20 jumps
// ending on the balloons, the winning scene and the next biome.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pp/catalog/game_catalog.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/games/bunny/bunny_game.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/games/common/user_actions.h"
#include "pp/input/input.h"
#include "pp/navigation/scene_names.h"
#include "pp/testsupport/game_scene.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/synth/synth.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::bunny {
namespace {

namespace fs = std::filesystem;
namespace movement = vision::movement;
namespace synth = vision::synth;

constexpr double kFrame = 1.0 / 60.0;

const char* Scene() { return catalog::Get(catalog::WorkoutType::HipFlexion).sceneName; }
const char* RewardKey() { return catalog::Get(catalog::WorkoutType::HipFlexion).rewardSaveKey; }

synth::Options Calibration() {
  synth::Options o;
  o.reps = 2;
  o.holdSeconds = 8.0;
  o.seed = 7;
  return o;
}

/// A minute of alternating raises held 2 s each.
synth::Options Minute() {
  synth::Options o;
  o.reps = 10;
  o.holdSeconds = 2.0;
  o.side = synth::Side::Alternate;
  o.seconds = 60.0;
  o.seed = 11;
  return o;
}

class BunnyGame : public testsupport::GameSceneTest {
 protected:
  void SetUp() override {
    MakeWorld({.label = "bunny-game", .shotPrefix = "bunny_", .seed = 1, .frameSeconds = kFrame});
    RegisterBunnyScene(*world_);
    connections_.push_back(BBunny_PlayerActions::onPlayerInputJump.Subscribe([this](BBunny_Direction d) {
      (d == BBunny_Direction::Left ? leftInputs_ : rightInputs_)++;
    }));
  }
  void TearDown() override {
    GameSceneTest::TearDown();
    vision::MoveNetSinglePoseSample::bodyJoints.reset();
    vision::MoveNetSinglePoseSample::legConfidenceScore = 0.0f;
    tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = false;
  }
  /// Loads the game and closes its instruction pages ("Let's go!").
  void LoadGame() {
    world_->LoadSceneNow(Scene());
    if (auto* pages = world_->FindAnyObject<common::InstructionScreen>()) pages->Start();
  }
  /// Replays `rec` into the scene to its end (and one more second); a picture is taken at
  /// `shotAt` seconds when given.
  void Replay(const movement::Recording& rec, double shotAt = -1, const char* shotName = nullptr) {
    const int shotFrame = shotAt < 0 ? -1 : static_cast<int>(shotAt / kFrame);
    testsupport::ReplayRecording(*world_, rec, [this] { LoadGame(); }, kFrame, 200 * 60, [&](int frame) {
      if (frame == shotFrame) Shot(shotName);
      else world_->Frame(kFrame);
    });
    world_->Run(60, kFrame);
  }
  /// Presses the finish button and runs until the room is loaded (at most 5 s).
  bool FinishAndWaitForRoom() {
    auto* score = world_->FindAnyObject<BBunny_ScoreManager>();
    if (!score) return false;
    score->FinishGame();
    for (int i = 0; i < 300 && world_->activeSceneName() != scene_names::kMeta; ++i) world_->Frame(kFrame);
    return world_->activeSceneName() == scene_names::kMeta;
  }
  /// For tests that raise the leg events themselves: a child in view (no lost-tracking freeze).
  static void InView() {
    vision::MoveNetSinglePoseSample::bodyJoints = std::make_shared<vision::BodyJoints>();
    vision::MoveNetSinglePoseSample::legConfidenceScore = 0.9f;
  }
  void Escape() {
    input_->Push(KeyDown{Key::Escape});
    world_->Frame(kFrame);
    input_->Push(KeyUp{Key::Escape});
    world_->Frame(kFrame);
  }

  int leftInputs_ = 0, rightInputs_ = 0;
};

TEST_F(BunnyGame, AMinuteOfAlternatingRaisesClimbsScoresAndEarnsTheReward) {
  movement::Recording rec = synth::Synthesize(Calibration());
  movement::Append(rec, synth::Synthesize(Minute()));
  prefs().SetInt(kHighScoreKey, 3);  // a previous best to beat
  Replay(rec, 10.0, "calibration");
  Shot("play");

  // One jump per raise, on its side; each landing is a point.
  const auto* jump = world_->FindAnyObject<BunnyJumpBehaviour>();
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(leftInputs_, 5);
  EXPECT_EQ(rightInputs_, 5);
  EXPECT_EQ(jump->jumpsMade(), 10);
  EXPECT_EQ(BBunny_GameManager::jumpCount, 10);
  // Five left and five right: back above the start, ten platforms up.
  const Vec3 at = jump->transform().position();
  EXPECT_NEAR(at.x, 0.0f, 1e-3f);
  EXPECT_NEAR(at.y, 65.0f, 1e-3f);
  auto* score = world_->FindAnyObject<BBunny_ScoreManager>();
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->score(), 10);
  // The new best is written as soon as it is beaten, not at the end.
  EXPECT_EQ(prefs().GetInt(kHighScoreKey), 10);
  EXPECT_EQ(prefs().GetInt(RewardKey(), 0), 0);
  // Something was worn from the platforms.
  const auto* cosmetics = world_->FindAnyObject<BBunnyCosmeticsManager>();
  ASSERT_NE(cosmetics, nullptr);
  EXPECT_GE(cosmetics->equippedCount(), 1);
  // Every jump and landing has its effect; the leg's top is marked too.
  EXPECT_EQ(fx_["BunnyJump"], 10);
  EXPECT_EQ(fx_["BunnyLand"], 10);
  EXPECT_EQ(fx_["LegTopReached"], 10);
  EXPECT_GE(fx_["BunnyCarrot"] + fx_["BunnyCosmetic"], 5);

  // The finish button: the reward, the game-over panel, then back to the room.
  score->FinishGame();
  EXPECT_EQ(prefs().GetInt(RewardKey(), 0), 1);
  ASSERT_NE(world_->Find("GameOverCanvas"), nullptr);
  EXPECT_TRUE(world_->Find("GameOverCanvas")->activeSelf());
  world_->Run(30, kFrame);
  Shot("game_over");
  EXPECT_EQ(world_->Find("BunnyHudCanvas"), nullptr);  // hidden at the end (inactive)
  world_->Run(30, kFrame);
  ASSERT_NE(world_->Find("OkButton"), nullptr);
  world_->FindAnyObject<UIManagerMiniGame>()->GoBackToMetaScene();
  for (int i = 0; i < 300 && world_->activeSceneName() != scene_names::kMeta; ++i) world_->Frame(kFrame);
  EXPECT_EQ(world_->activeSceneName(), scene_names::kMeta);

  // The workout: one hold per raise.
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].type(), "HipFlexion");
  const auto holds = saved[0].staticHolds();
  ASSERT_TRUE(holds);
  EXPECT_EQ(holds->size(), 10u);
  for (const auto& h : *holds) {
    EXPECT_NEAR(h.duration(), 2.0, 0.5);
    EXPECT_GT(h.heightAvgPercent(), 60.0f);
  }
}

TEST_F(BunnyGame, NoRaisesScoresNothingAndGoesStraightBackToTheRoom) {
  synth::Options still = Minute();
  still.reps = 0;
  still.seconds = 20.0;
  movement::Recording rec = synth::Synthesize(Calibration());
  movement::Append(rec, synth::Synthesize(still));
  Replay(rec);
  auto* score = world_->FindAnyObject<BBunny_ScoreManager>();
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->score(), 0);
  EXPECT_EQ(leftInputs_ + rightInputs_, 0);
  ASSERT_TRUE(FinishAndWaitForRoom());
  EXPECT_EQ(prefs().GetInt(RewardKey(), 0), 0);
  EXPECT_FALSE(prefs().HasKey(kHighScoreKey));
  // The workout was recorded (the calibration was completed), without holds.
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  const auto holds = saved[0].staticHolds();
  EXPECT_TRUE(!holds || holds->size() == 0u);
}

// The calibration completes while the second leg is still held up: play starts with that leg
// raised, which is not a raise (no jump, no hold) until it has come down.
TEST_F(BunnyGame, ALegStillRaisedWhenTheCalibrationEndsIsNotARaise) {
  synth::Options longHolds = Calibration();
  longHolds.holdSeconds = 14.0;
  synth::Options two = Minute();
  two.reps = 2;
  two.seconds = 16.0;
  movement::Recording rec = synth::Synthesize(longHolds);
  movement::Append(rec, synth::Synthesize(two));
  int holdsStarted = 0;
  connections_.push_back(WorkoutActions::onStartStaticHold.Subscribe([&] { ++holdsStarted; }));
  Replay(rec);
  EXPECT_EQ(leftInputs_, 1);
  EXPECT_EQ(rightInputs_, 1);
  EXPECT_EQ(holdsStarted, 2);
}

TEST_F(BunnyGame, EscapeMidGameFinishesItRecordsTheWorkoutAndThenLeavesTheGameOverPanel) {
  LoadGame();
  InView();
  world_->Run(30, kFrame);
  world_->FindAnyObject<common::LegCalibrationScreen>()->onFinished.Trigger();
  common::UserActions::LeftReachedTop();
  world_->Run(90, kFrame);
  auto* score = world_->FindAnyObject<BBunny_ScoreManager>();
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->score(), 1);
  Escape();
  EXPECT_TRUE(score->finished());
  EXPECT_EQ(prefs().GetInt(RewardKey(), 0), 1);
  EXPECT_EQ(Saved().size(), 1u);  // saved at the end of the game, not only when the scene goes
  ASSERT_NE(world_->Find("GameOverCanvas"), nullptr);
  Escape();
  for (int i = 0; i < 300 && world_->activeSceneName() != scene_names::kMeta; ++i) world_->Frame(kFrame);
  EXPECT_EQ(world_->activeSceneName(), scene_names::kMeta);
}

// The child steps out of view and a jump starts: 1 s after leaving the game freezes (the bunny
// hangs in the air, raises do nothing), after 2 s the lost-tracking panel says so; back in
// view the jump lands and play goes on.
TEST_F(BunnyGame, OutOfViewFreezesThePlayAndShowsTheLostTrackingPanel) {
  LoadGame();
  InView();
  world_->Run(30, kFrame);
  world_->FindAnyObject<common::LegCalibrationScreen>()->onFinished.Trigger();
  world_->Run(30, kFrame);
  auto* jump = world_->FindAnyObject<BunnyJumpBehaviour>();
  ASSERT_NE(jump, nullptr);
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.05f;  // gone
  world_->Run(42, kFrame);
  common::UserActions::RightReachedTop();  // the last raise before the freeze
  world_->Run(33, kFrame);
  EXPECT_EQ(world_->time().timeScale(), 0.0f);
  const Vec3 frozenAt = jump->transform().position();
  EXPECT_GT(frozenAt.x, 0.2f);  // on its way to (1.5, 6.5)
  EXPECT_LT(frozenAt.x, 1.3f);
  common::UserActions::LeftReachedTop();  // ignored while frozen
  world_->Run(60, kFrame);
  EXPECT_EQ(jump->transform().position().x, frozenAt.x);
  Object* panel = world_->FindIncludingInactive("LostTrackingPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->activeSelf());
  world_->Run(20, kFrame);
  Shot("lost_tracking");
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.9f;
  world_->Run(90, kFrame);
  EXPECT_EQ(world_->time().timeScale(), 1.0f);
  EXPECT_EQ(jump->jumpsMade(), 1);
  EXPECT_NEAR(jump->transform().position().y, 6.5f, 1e-3f);
  EXPECT_EQ(world_->FindAnyObject<BBunny_ScoreManager>()->score(), 1);
}

TEST_F(BunnyGame, AFinishedClimbShowsTheWinningSceneAndMovesToTheNextBiome) {
  prefs().SetInt(kBiomeIndexKey, 7);  // beyond the three biomes: wraps to 1
  LoadGame();
  InView();
  world_->Run(30, kFrame);
  auto* creator = world_->FindAnyObject<BBunny_BiomeCreator>();
  ASSERT_NE(creator, nullptr);
  EXPECT_EQ(creator->currentBiomeIndex, 1);
  world_->FindAnyObject<common::LegCalibrationScreen>()->onFinished.Trigger();

  // 21 raises, one every 1.25 s: 20 jumps, the last on the balloons; the 21st does nothing.
  auto* jump = world_->FindAnyObject<BunnyJumpBehaviour>();
  auto* gen = world_->FindAnyObject<BBunny_PlatformGenerator>();
  ASSERT_NE(jump, nullptr);
  ASSERT_NE(gen, nullptr);
  int balloonDuos = 0;
  for (int i = 0; i < 21; ++i) {
    if (i == 19) {
      BBunny_PlatformDuo* duo = gen->currentPlatforms.get();
      ASSERT_NE(duo, nullptr);
      balloonDuos += duo->leftPlatform->item == PlatformItem::Balloon && duo->rightPlatform->item == PlatformItem::Balloon;
    }
    if (i % 2) {
      common::UserActions::LeftReachedTop();
    } else {
      common::UserActions::RightReachedTop();
    }
    if (i == 20) {
      EXPECT_EQ(jump->jumpsMade(), 20) << "a 21st raise jumped";
    }
    world_->Run(75, kFrame);
  }
  EXPECT_EQ(balloonDuos, 1);
  EXPECT_EQ(fx_["BunnyBalloon"], 1);
  // The balloon was collected by the 20th landing: the winning scene shows within 2 s.
  Object* win = world_->FindIncludingInactive("WinSetup");
  ASSERT_NE(win, nullptr);
  bool shown = win->activeSelf();
  for (int i = 0; i < 240 && !shown; ++i) {
    world_->Frame(kFrame);
    shown = win->activeSelf();
  }
  EXPECT_TRUE(shown);
  world_->Run(60, kFrame);
  Shot("win");
  world_->Run(8 * 60, kFrame);
  Shot("next_biome");
  EXPECT_FALSE(win->activeSelf());
  EXPECT_EQ(creator->currentBiomeIndex, 2);
  EXPECT_EQ(prefs().GetInt(kBiomeIndexKey), 2);
  EXPECT_EQ(BBunny_GameManager::jumpCount, 0);
  EXPECT_NEAR(jump->transform().position().y, 0.0f, 1e-4f);
  // 20 landings and one point for the climb.
  EXPECT_EQ(world_->FindAnyObject<BBunny_ScoreManager>()->score(), 21);
  // A new climb can start.
  common::UserActions::RightReachedTop();
  world_->Run(75, kFrame);
  EXPECT_EQ(BBunny_GameManager::jumpCount, 1);
}

}  // namespace
}  // namespace pp::games::bunny
