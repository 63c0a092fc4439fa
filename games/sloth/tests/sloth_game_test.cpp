// The sloth game's rules on a small hand-made board: two levels of two toys under the sloth's
// mouth, the face height set directly (as the face tracker would move the face object).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/games/common/user_movement_actions.h"
#include "pp/games/sloth/level_save_manager.h"
#include "pp/games/sloth/physics_props.h"
#include "pp/games/sloth/sloth_game.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/physics3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/workouts/float_ref.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::sloth {
namespace {

using namespace physics3d;
using common::UserMovementActions;

constexpr double kFrame = 1.0 / 50.0;

// Makes a level template with one trigger sphere per position. The list is captured by value
// because the template is built long after this call has returned. Triggers let a nut pass
// through, so a single nut can collect several toys below each other.
Template Level(const std::string& name, std::vector<Vec3> toys) {
  return Template{name, [toys](Object& root) {
                    root.AddComponent<GrapesLevelManager>();
                    for (size_t i = 0; i < toys.size(); ++i) {
                      Object& t = root.world().CreateObject("Toy" + std::to_string(i), &root);
                      t.transform().SetLocalPosition(toys[i]);
                      t.AddComponent<SphereCollider3D>(0.4f).SetTrigger(true);
                      t.AddComponent<GrapesToyTrigger>();
                      t.SetActive(false);  // the level activates its toys
                    }
                  }};
}

Template Nut() {
  return Template{"Nut", [](Object& root) {
                    root.SetTag(kNutTag);
                    auto& b = root.AddComponent<Rigidbody3D>();
                    b.SetContinuous(true);
                    b.SetMass(0.05f);
                    root.AddComponent<SphereCollider3D>(0.15f);
                    root.AddComponent<BallPhysics>();
                  }};
}

// A complete game in a bare world, with counters fed by the global workout and movement events.
// The world is declared first and so destroyed last, after the connections and references that
// depend on it.
class SlothGame : public ::testing::Test {
 protected:
  World w;
  Object* face = nullptr;
  GrapesGameManager* game = nullptr;
  SlothMouthBallSpawner* spawner = nullptr;
  std::shared_ptr<FloatRef> rom = std::make_shared<FloatRef>("RangeOfMotion");
  int holdsStarted = 0, holdsEnded = 0, gameEnds = 0, completed = 0, lows = 0, tops = 0;
  std::vector<Connection> c;

  void SetUp() override {
    Physics3D::Of(w);
    c.push_back(WorkoutActions::onStartStaticHold.Subscribe([this] { ++holdsStarted; }));
    c.push_back(WorkoutActions::onEndStaticHold.Subscribe([this] { ++holdsEnded; }));
    c.push_back(WorkoutActions::onEndGame.Subscribe([this] { ++gameEnds; }));
    c.push_back(UserMovementActions::OnPlayerLowPosition.Subscribe([this] { ++lows; }));
    c.push_back(UserMovementActions::OnPlayerTopPosition.Subscribe([this] { ++tops; }));
    face = &w.CreateObject("FaceMesh");
    Object& board = w.CreateObject("Board_Level_Design");
    Object& g = w.CreateObject("GameManager");
    // Kept inactive until the levels, the face, the board and the spawner are wired, so that the
    // components start up with everything in place; the single frame at the end of SetUp then
    // brings up the first level.
    g.SetActive(false);
    game = &g.AddComponent<GrapesGameManager>();
    game->allGrapesLevels = {Level("L0", {{0, -1, 0}, {0, -2.5f, 0}}), Level("L1", {{0, -1.5f, 0}, {0, -3, 0}})};
    // Both levels repeat, so the store is set up with two levels and two repeating ones.
    game->levelsToRepeatAfterCompletion = game->allGrapesLevels;
    game->levelsParentGO.Reset(&board);
    game->customFaceMesh.Reset(face);
    game->rangeOfMotionValue = rom;
    game->itemToEarnOnComplete = "ToyEarnedStatus";
    Object& mouth = w.CreateObject("Mouth");
    mouth.transform().SetPosition({0, 1, 0});
    mouth.transform().SetEulerAngles({90, 0, 0});  // forward points down
    spawner = &g.AddComponent<SlothMouthBallSpawner>();
    spawner->spawnPoint.Reset(&mouth);
    spawner->nutTemplate = Nut();
    spawner->ballForce = 0.1f;
    g.SetActive(true);
    w.Run(1, kFrame);
  }
  // Disconnects the handlers while the counters they write to through this fixture still exist.
  void TearDown() override { c.clear(); }
  void FaceAt(float y) { face->transform().SetPosition({0, y, 0}); }
  // Adding 0.5 rounds to the nearest frame, since a quotient just below a whole number would
  // otherwise lose one. 0.1 s gives 5 frames.
  void Seconds(double s) { w.Run(static_cast<int>(s / kFrame + 0.5), kFrame); }
  Object* LevelObject() { return game->currentActiveGrapesLevel.get(); }
};

TEST_F(SlothGame, NutsCollectToysAndAClearedLevelOpensOnTheNextWithoutNutsInBetween) {
  ASSERT_NE(LevelObject(), nullptr);
  EXPECT_EQ(LevelObject()->name(), "L0") << "first game ever: the first level";
  EXPECT_FLOAT_EQ(Physics3D::Of(w).gravity().y, -7.0f);
  FaceAt(1.0f);
  game->StartGame();
  // Shooting for only 0.1 s lets out a single nut, so the score of 2 below shows that it went
  // through the first toy and reached the second.
  spawner->UserWantsToShoot();
  Seconds(0.1);
  spawner->UserWantsToStopShooting();  // one nut falls through both toys
  Seconds(1.5);
  EXPECT_EQ(game->currentScore, 2);
  EXPECT_EQ(w.preferences().GetInt(kGrapesHighScoreKey), 2);
  EXPECT_TRUE(game->isNewLevelActivating);
  // The request to shoot is held while the next level is opening, so the spawner itself has to
  // refuse it. The count of 0 also means that the nut from before is gone.
  spawner->UserWantsToShoot();
  Seconds(0.3);
  EXPECT_EQ(spawner->liveNuts(), 0) << "no nuts while the curtain runs";
  spawner->UserWantsToStopShooting();
  Seconds(2.0);
  EXPECT_FALSE(game->isNewLevelActivating);
  ASSERT_NE(LevelObject(), nullptr);
  EXPECT_EQ(LevelObject()->name(), "L1");
  EXPECT_EQ(w.preferences().GetInt("Grapes_completed_level_count"), 1);
  spawner->UserWantsToShoot();
  Seconds(0.2);
  EXPECT_GE(spawner->liveNuts(), 1) << "shooting again on the new level";
}

TEST_F(SlothGame, PostureDropBeforeTheFirstPointEndsTheHoldOnly) {
  FaceAt(1.0f);
  game->StartGame();
  Seconds(0.5);
  EXPECT_EQ(holdsStarted, 1);
  // The height is mapped from the range 0.35 to 2.0 onto 0 to 1, so a face at 1.0 gives 0.65 /
  // 1.65, about 0.39.
  EXPECT_NEAR(rom->Value(), (1.0f - 0.35f) / (2.0f - 0.35f), 1e-4f);
  FaceAt(0.6f);  // exactly 0.6 is down
  // Longer than the 4 s countdown, so a countdown started by mistake would have ended the game by
  // now. The low position is still reported just once in all that time.
  Seconds(5.0);
  EXPECT_EQ(holdsEnded, 1);
  EXPECT_EQ(lows, 1);
  EXPECT_FALSE(game->isGameFinished) << "no countdown before a point";
  EXPECT_FALSE(game->lostPostureBubbleShowing());
}

TEST_F(SlothGame, PostureDropAfterAPointCountsDownOverFourSecondsAndComingBackResets) {
  FaceAt(1.0f);
  game->StartGame();
  // The countdown runs only once there is a score, so the point is given directly instead of by a
  // nut.
  game->IncrementScore(1);
  Seconds(0.2);
  FaceAt(0.3f);
  Seconds(2.0);
  EXPECT_TRUE(game->lostPostureBubbleShowing());
  // At a rate of 0.75, the 2 s use up 1.5 of the 3 counts; the remaining 1.5 is shown as 2.
  EXPECT_EQ(game->_countdownValue, 2);
  FaceAt(1.0f);  // back up: the countdown starts over next time
  Seconds(0.2);
  EXPECT_FALSE(game->lostPostureBubbleShowing());
  EXPECT_FLOAT_EQ(game->secondInLostPose, 0.0f);
  FaceAt(0.3f);
  // 3.9 s use up 2.925 of the 3 counts, so the game still runs; the next 0.3 s bring it to 3.15
  // and end it. Had the earlier 2 s been carried over, it would be finished already.
  Seconds(3.9);
  EXPECT_FALSE(game->isGameFinished);
  Seconds(0.3);
  EXPECT_TRUE(game->isGameFinished) << "3 / 0.75 = 4 s of lost posture";
  EXPECT_EQ(gameEnds, 1);
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(w.preferences(), "ToyEarnedStatus"));
}

TEST_F(SlothGame, BackButtonWithoutPointsLeavesWithoutEndingTheWorkoutAndTrackingLossPausesAfterASecond) {
  FaceAt(1.0f);
  game->StartGame();
  game->SetTimeScaleIfTrackingLost(0.0f);
  // Half a second without tracking is within the one second allowed, so the game keeps its normal
  // speed.
  Seconds(0.5);
  EXPECT_FLOAT_EQ(w.time().timeScale(), 1.0f);
  // 40 frames add 0.8 s, which makes 1.3 s without tracking and passes the limit.
  w.Run(40, kFrame);  // real time runs on
  EXPECT_FLOAT_EQ(w.time().timeScale(), 0.0f);
  // Tracking that returns restores the speed at once, without a frame in between.
  game->SetTimeScaleIfTrackingLost(1.0f);
  EXPECT_FLOAT_EQ(w.time().timeScale(), 1.0f);
  game->TappingBackButtonInMiniGame();
  // With a score of 0 the button neither reports an end nor earns the reward, so leaving early
  // does not count as a workout.
  EXPECT_EQ(gameEnds, 0);
  EXPECT_FALSE(game->isGameFinished);
  EXPECT_FALSE(RewardSaveManager::HasEarnedRewardToday(w.preferences(), "ToyEarnedStatus"));
  game->IncrementScore(3);
  game->TappingBackButtonInMiniGame();
  EXPECT_TRUE(game->isGameFinished) << "with points the back button completes the game";
  EXPECT_EQ(gameEnds, 1);
}

TEST_F(SlothGame, AllLevelsDoneOncePlaysFromTheRepeatListAndTheHelperPicksLevels) {
  // The fixture's game has already started on its first level, so this count matters only to a
  // store set up afterwards.
  w.preferences().SetInt("Grapes_completed_level_count", 2);
  World& world = w;
  Object& g2 = world.CreateObject("GameManager2");
  auto& dup = g2.AddComponent<GrapesGameManager>();
  // The fixture's manager came first and stays the active one; the later one marks itself as the
  // duplicate.
  EXPECT_TRUE(dup.isDuplicate()) << "one game per scene";
  auto& helper = world.CreateObject("Helper").AddComponent<GrapesLevelHelper>();
  // Two templates exist, but only the level built from the first is in the world, so the helper
  // finds one.
  ASSERT_EQ(helper.levels.size(), 1u);
  helper.ActivateLevel(5);  // out of range: ignored
  EXPECT_TRUE(helper.levels[0]->object().activeSelf());
  // A new game reads the completed count: the level now comes from the shuffled list.
  LevelOrderStore store(w.preferences(), w.random());
  store.Setup(kGrapesLevelKey, 2, 2);
  // Reading back 2 also shows that kGrapesLevelKey leads to the same stored key as the name
  // written out above.
  EXPECT_EQ(store.completedLevelCount, 2);
}

}  // namespace
}  // namespace pp::games::sloth
