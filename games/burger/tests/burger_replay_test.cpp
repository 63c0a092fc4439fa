// The burger builder's whole road, headless: the room's game button, the transition, then a
// synthetic arm-raise recording replayed into the game as `pebble-pals --movement FILE` runs
// it: the arm calibration (both arms held up), single-arm raises that build two burgers and
// both-arm holds that feed them to the monster; the finish, the reward, the game-over panel,
// the workout with its holds, and back in the room with the food in its bowl.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pp/catalog/game_catalog.h"
#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/games/burger/burger_game.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/navigation/scene_names.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/pet/pet_room.h"
#include "pp/pet/resource_container.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/shell/controllers.h"
#include "pp/shell/shell_scenes.h"
#include "pp/testsupport/game_scene.h"
#include "pp/testsupport/shared_data.h"
#include "pp/tracking/qvr_stickman_region_bound_checker.h"
#include "pp/ui/widgets.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_actions.h"
#include "pp/workouts/workout_data_processor.h"

namespace pp::games::burger {
namespace {

namespace fs = std::filesystem;
namespace synth = vision::synth;
constexpr double kFrame = 1.0 / 30.0;
constexpr int kIngredients = 3;  // per burger in this test (the scene's default is 6)

synth::Options Arms(synth::Side side, int reps, double hold, double rest) {
  synth::Options o;
  o.exercise = synth::Exercise::ShoulderFlexion;
  o.side = side;
  o.reps = reps;
  o.holdSeconds = hold;
  o.restSeconds = rest;
  o.leadInSeconds = 1.0;
  o.seed = 5 + reps;
  return o;
}

/// Calibration, then per burger: three alternating single-arm raises (held 1 s) and a
/// both-arm hold of 4.5 s (four bites of 0.75 s and the last) with 4.5 s of rest for the
/// monster's reaction.
vision::movement::Recording Session() {
  vision::movement::Recording rec = synth::Synthesize(Arms(synth::Side::Both, 1, 7.0, 1.5));
  for (int burger = 0; burger < 2; ++burger) {
    vision::movement::Append(rec, synth::Synthesize(Arms(synth::Side::Alternate, kIngredients, 1.0, 1.2)));
    vision::movement::Append(rec, synth::Synthesize(Arms(synth::Side::Both, 1, 4.5, 4.5)));
  }
  return rec;
}

TEST(BurgerReplay, ASyntheticArmSessionCalibratesBuildsAndFeedsTwoBurgersAndEarnsTheReward) {
  const fs::path folder = testsupport::MakeTempFolder("burger-replay");
  WorkoutDatabase::Reset();
  QVRWorkoutSaveLoadManager::SetDataFolder(folder);
  vision::blazepose::BlazePoseSample::ResetPublished();
  ManualWallClock clock{std::chrono::system_clock::now()};
  {
    World world(WorldOptions{9, nullptr, &clock});
    world.screen().width = 540;
    world.screen().height = 960;
    testsupport::Screenshots shots(world);
    auto shot = [&](const char* name) { shots.Take(std::string("burger_") + name + ".png", kFrame); };
    RegisterShellScenes(world, [](World& w) { BuildPetRoomContent(w); });
    RegisterBurgerScene(world);
    int holdsStarted = 0;
    std::vector<Connection> c;
    c.push_back(WorkoutActions::onStartStaticHold.Subscribe([&] { ++holdsStarted; }));

    const vision::movement::Recording rec = Session();
    // The replay's clock starts with the game's pose driver, as a camera would.
    const auto& replay = world.AddSystem<vision::movement::Replay>(rec, false);
    world.LoadSceneNow(scene_names::kMeta);
    world.Run(30, kFrame);
    auto* loader = world.FindAnyObject<MetaMiniGamesLoader>();
    ASSERT_NE(loader, nullptr);
    loader->LoadGame(catalog::WorkoutType::ShoulderFlexion);
    const char* game = catalog::Get(catalog::WorkoutType::ShoulderFlexion).sceneName;
    bool sawTransition = false;
    for (int i = 0; i < 10 * 30 && world.activeSceneName() != game; ++i) {
      world.Frame(kFrame);
      sawTransition |= world.activeSceneName() == scene_names::kMetaMiniTransition;
    }
    EXPECT_TRUE(sawTransition);
    ASSERT_EQ(world.activeSceneName(), game);
    if (auto* pages = world.FindAnyObject<common::InstructionScreen>()) pages->Start();  // "Let's go!"
    auto* builder = world.FindAnyObject<BurgerBuilder>();
    auto* manager = world.FindAnyObject<TomatoGameManager>();
    ASSERT_TRUE(builder && manager);
    builder->maxIngredients = kIngredients;
    bool calibrationShot = false, started = false;
    for (int frames = 0; !replay.finished() && frames < 200 * 30; ++frames) {
      if (!calibrationShot && frames == static_cast<int>(5.0 / kFrame)) {
        shot("calibration");
        calibrationShot = true;
        continue;
      }
      world.Frame(kFrame);
      if (!started && TomatoGameManager::hasGameStarted) started = true;
    }
    world.Run(30, kFrame);
    ASSERT_TRUE(started) << "the calibration finished and the game began";
    EXPECT_EQ(builder->burgersEaten(), 2);
    EXPECT_EQ(manager->currentScore, 2 * kPointsPerBurger);
    EXPECT_EQ(world.preferences().GetInt(kHighScoreKey), 2 * kPointsPerBurger);
    // One hold per single-arm raise and per both-arm lift at least.
    EXPECT_GE(holdsStarted, 2 * (kIngredients + 1));

    manager->FinishTheTomatoGameUsingBackButtonAndInvokeGameEndEvents();
    const char* rewardKey = catalog::Get(catalog::WorkoutType::ShoulderFlexion).rewardSaveKey;
    EXPECT_EQ(world.preferences().GetInt(rewardKey, 0), 1);
    auto* over = world.FindAnyObject<common::GameOverPanel>(true);
    ASSERT_NE(over, nullptr);
    ASSERT_TRUE(over->shown());
    world.Run(45, kFrame);
    shot("game_over");
    over->okButton->onClick.Trigger();
    for (int i = 0; i < 300 && world.activeSceneName() != scene_names::kMeta; ++i) world.Frame(kFrame);
    ASSERT_EQ(world.activeSceneName(), scene_names::kMeta);
    // The room fills its containers: the food earned today is in its bowl.
    world.Run(3 * 30, kFrame);
    EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(world.preferences(), rewardKey));
    bool foodShown = false;
    for (auto* c : world.FindObjects<ResourceContainer>())
      if (c->rewardToSpawn && c->rewardToSpawn->saveKey == std::string(rewardKey)) foodShown = !c->_items.empty();
    EXPECT_TRUE(foodShown);
    shot("room");
  }
  WorkoutDatabase::Reset();
  WorkoutDataProcessor p(clock);
  p.LoadAllWorkoutsFromDB();
  ASSERT_EQ(p.Workouts.size(), 1u);
  EXPECT_EQ(p.Workouts[0].type(), "Arm");
  const auto holds = p.Workouts[0].staticHolds();
  ASSERT_TRUE(holds);
  EXPECT_GE(holds->size(), static_cast<size_t>(2 * (kIngredients + 1)));
  int high = 0;
  for (const auto& h : *holds) high += h.heightAvgPercent() > 60.0f;
  EXPECT_GE(high, 2 * (kIngredients + 1)) << "raised arms record a high range of motion";
  tracking::QVR_StickmanRegionBoundChecker::areAllRegionsGreen = false;
  vision::blazepose::BlazePoseSample::ResetPublished();
  vision::blazepose::BlazePoseSample::kamanFilterPasses = 7;
  WorkoutDatabase::Reset();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace pp::games::burger
