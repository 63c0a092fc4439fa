// The sloth scene end to end, headless: the child sits up and opens the mouth (the face object
// and the mouth set as the face tracker would), the first level is cleared, the curtain opens on
// the second, the posture drops, the countdown ends the game, the game-over panel shows, and the
// workout, the reward and the level progress are stored. Pictures of three levels, a shatter and
// an explosion go to the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/games/sloth/physics_props.h"
#include "pp/games/sloth/sloth_game.h"
#include "pp/games/sloth/sloth_scene.h"
#include "pp/navigation/scene_names.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/testsupport/game_scene.h"
#include "pp/ui/widgets.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"

namespace pp::games::sloth {
namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 30.0;

class SlothScene : public testsupport::GameSceneTest {
 protected:
  void SetUp() override {
    MakeWorld({.label = "sloth-game", .shotPrefix = "sloth_", .seed = 1, .frameSeconds = kFrame});
    RegisterSlothScene(*world_);
    BeforeLoad();
    world_->LoadSceneNow(catalog::Get(catalog::WorkoutType::SpineExtension).sceneName);
    if (auto* pages = world_->FindAnyObject<common::InstructionScreen>()) pages->Start();  // "Let's go!"
    world_->Run(2, kFrame);
  }
  virtual void BeforeLoad() {}
  GrapesGameManager& Game() { return *world_->FindAnyObject<GrapesGameManager>(); }
  SlothMouthBallSpawner& Spawner() { return *world_->FindAnyObject<SlothMouthBallSpawner>(); }
  void FaceAt(float y) { world_->Find("customFaceMesh")->transform().SetPosition({0, y, 0}); }
  /// Runs `seconds` of frames, moving the wall clock along.
  void Play(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) {
      world_->Frame(kFrame);
      if (i % 30 == 0) clock_.Advance(std::chrono::seconds(1));
    }
  }
  /// Drops a nut straight onto the first object named `name` in the level.
  void DropNutOn(const char* name) {
    Object* target = world_->Find(name);
    ASSERT_NE(target, nullptr) << name;
    const Vec3 p = target->transform().position();
    world_->Instantiate(NutTemplate(), Vec3{p.x, p.y + 1.2f, 0}).SetActive(true);
  }
};

TEST_F(SlothScene, ClearsTheFirstLevelThenTheCountdownEndsTheGameWithItsWorkoutAndReward) {
  Shot("intro");
  EXPECT_EQ(Game().currentActiveGrapesLevel->name(), "Level_PegGarden");
  FaceAt(1.2f);  // sits up: the game starts
  Play(0.5);
  ASSERT_TRUE(Game().isGameStarted);
  Spawner().UserWantsToShoot();
  double t = 0;
  while (Game().currentScore < 3 && t < 40.0) {
    Play(1.0);
    t += 1.0;
    if (t == 3.0) Shot("shooting");
  }
  ASSERT_EQ(Game().currentScore, 3) << "the sweeping sloth reaches every toy of the first level";
  EXPECT_GT(fx_["SlothShoot"], 3);
  EXPECT_GT(fx_["NutBounce"], 0);
  Play(1.4);
  Shot("curtain");
  Play(1.5);
  EXPECT_EQ(Game().currentActiveGrapesLevel->name(), "Level_SlidingShelf");
  EXPECT_EQ(world_->preferences().GetInt("Grapes_completed_level_count"), 1);
  Shot("level2");
  Spawner().UserWantsToStopShooting();
  FaceAt(0.3f);  // slouches after points: 3-2-1 and the game is over
  Play(2.0);
  Shot("countdown");
  Play(2.5);
  ASSERT_TRUE(Game().isGameFinished);
  EXPECT_GE(fx_["CountDown3"], 1);
  EXPECT_GE(fx_["CountDown1"], 1);
  auto* over = world_->FindAnyObject<common::GameOverPanel>(true);
  ASSERT_NE(over, nullptr);
  EXPECT_TRUE(over->shown());
  Play(2.0);
  Shot("game_over");
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(world_->preferences(),
                                                      catalog::Get(catalog::WorkoutType::SpineExtension).rewardSaveKey));
  EXPECT_EQ(world_->preferences().GetInt("GrapesHighScore"), Game().currentScore);
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].type(), "Spine");
  const auto holds = saved[0].staticHolds();
  ASSERT_TRUE(holds);
  ASSERT_GE(holds->size(), 1u);
  EXPECT_NEAR((*holds)[0].heightAvgPercent(), (1.2f - 0.35f) / (2.0f - 0.35f), 0.02f);
  EXPECT_GT((*holds)[0].duration(), 3.0f);
  over->okButton->onClick.Trigger();
  for (int i = 0; i < 120 && world_->activeSceneName() != scene_names::kMeta; ++i) world_->Frame(kFrame);
  EXPECT_EQ(world_->activeSceneName(), scene_names::kMeta);
}

TEST_F(SlothScene, EveryLevelLoadsWithToysAndTheVaseShattersAndTheBarrelExplodes) {
  GrapesGameManager& game = Game();
  game.SetTestMode(true);
  const auto names = SlothLevelNames();
  ASSERT_GE(names.size(), 8u);
  for (size_t i = 1; i < names.size(); ++i) {
    game.LoadNextLevel();
    Play(0.1);
    ASSERT_NE(game.currentActiveGrapesLevel.get(), nullptr);
    EXPECT_EQ(game.currentActiveGrapesLevel->name(), names[i]);
    auto* level = game.currentActiveGrapesLevel->GetComponent<GrapesLevelManager>();
    ASSERT_NE(level, nullptr);
    EXPECT_GE(level->remaining(), 3) << names[i];
    if (std::string(names[i]) == "Level_Windmills") Shot("level_windmills");
    if (std::string(names[i]) == "Level_VaseShelf") {
      Shot("level_vases");
      DropNutOn("Vase");
      Play(0.6);
      Shot("shatter");
      EXPECT_GE(fx_["Shatter"], 1);
    }
    if (std::string(names[i]) == "Level_BoomCrates") {
      DropNutOn("Barrel");
      Play(0.5);
      Shot("explosion");
      EXPECT_GE(fx_["ConfettiBoom"], 1);
      Play(0.5);
      EXPECT_GE(fx_["Shatter"], 3) << "both crates in the blast shattered";
    }
  }
}

/// The child in front of the camera, replayed from a synthetic spine-extension recording: slumped,
/// then six long lifts of the upper body with the mouth open in the middle of each.
class SlothReplay : public SlothScene {
 protected:
  void BeforeLoad() override {
    vision::synth::Options o;
    o.exercise = vision::synth::Exercise::SpineExtension;
    o.reps = 6;
    o.holdSeconds = 8.0;
    o.seed = 5;
    world_->AddSystem<vision::movement::Replay>(vision::synth::Synthesize(o), false);
  }
};

TEST_F(SlothReplay, ARecordedChildCalibratesSitsUpFeedsTheSlothAndClearsTheFirstLevel) {
  const auto* replay = world_->GetSystem<vision::movement::Replay>();
  bool shot = false;
  for (int i = 0; i < 120 * 30 && !replay->finished() && !Game().isGameFinished; ++i) {
    Play(kFrame);
    if (!shot && Game().currentScore > 0) {
      Shot("replay_first_point");
      shot = true;
    }
  }
  EXPECT_TRUE(Game().isGameStarted || Game().isGameFinished) << "calibrated and sat up";
  EXPECT_GE(world_->preferences().GetInt("Grapes_completed_level_count"), 1) << "the first level was cleared";
  EXPECT_GE(Game().currentScore, 3);
  EXPECT_GT(fx_["SlothShoot"], 5) << "the open mouth shoots";
}

}  // namespace
}  // namespace pp::games::sloth
