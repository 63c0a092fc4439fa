// The frog game driven headless through its head-tilt text and the mouth event: the frog's
// height and the shooting threshold, holds and range of motion, the lost-posture countdown
// after the first point (and before it), the tongue catching soap and bad items, the
// open-mouth hint, the bubbles' field, the tracking pause; screenshots of the pond.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/instruction_mouth_open.h"
#include "pp/games/common/user_movement_actions.h"
#include "pp/games/frog/frog_game.h"
#include "pp/games/frog/frog_scene.h"
#include "pp/input/input.h"
#include "pp/navigation/scene_names.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/render/renderer.h"
#include "pp/testsupport/game_scene.h"
#include "pp/ui/widgets.h"
#include "pp/video/video_player.h"
#include "pp/workouts/workout_data_collector.h"

namespace pp::games::frog {
namespace {

constexpr double kFrame = 1.0 / 60.0;

const catalog::GameInfo& Row() { return catalog::Get(catalog::WorkoutType::NeckExtension); }

class FrogGame : public testsupport::GameSceneTest {
 protected:
  void SetUp() override {
    MakeWorld({.label = "frog-game", .shotPrefix = "frog_", .seed = 3, .frameSeconds = kFrame});
    RegisterKiwiScene(*world_);
    world_->LoadSceneNow(Row().sceneName);
    if (auto* pages = world_->FindAnyObject<common::InstructionScreen>()) pages->Start();  // "Let's go!"
    // The tilt text is written here, not by the face source (no camera in tests).
    // The calibration is the replay test's; here the play panel shows at once.
    for (const char* name : {"FaceTracker", "FaceCalibration", "FaceCalibrationCanvas"})
      if (Object* o = world_->FindIncludingInactive(name)) o->SetActive(false);
    if (Object* panel = world_->FindIncludingInactive("PlayPanel")) panel->SetActive(true);
    world_->Run(40, kFrame);  // the scene is revealed
    game_ = KiwiGameManager::instance();
    frog_ = world_->FindAnyObject<FrogController>();
    ASSERT_NE(game_, nullptr);
    ASSERT_NE(frog_, nullptr);
  }
  void Tilt(const char* text) { frog_->faceRotationX->text = text; }
  void Run(double seconds) { world_->Run(static_cast<int>(std::lround(seconds / kFrame)), kFrame); }
  void Start() {
    game_->StartGameUsingPlayButtonIcon();
    world_->Frame(kFrame);
  }
  /// Scores one point the way play does.
  void Point() { game_->IncrementScore(1); }
  /// Puts one bubble holding `item` on the tongue's path (the other bubbles away) and
  /// returns it.
  Bubble* BubbleOnThePath(const char* item) {
    auto* manager = BubblesManager::instance();
    Bubble* chosen = nullptr;
    for (auto& b : manager->allBubbles) {
      if (!chosen) {
        chosen = b.get();
        continue;
      }
      b->object().SetActive(false);
    }
    chosen->childItem->sprite = Assets::GetSprite(std::string("games/frog/") + item);
    chosen->transform().SetLocalPosition({0, 380, 0});  // field units: below the tongue's target
    chosen->body->SetVelocity({0, -1});
    return chosen;
  }
  const UIManagerMiniGame& ui() const { return *UIManagerMiniGame::Instance(); }
  bool BubbleOpen() const { return ui().lostPostureSpeechBubble->state() == tween::TwoStateAnimation::State::End; }
  WorkoutDataCollector& recorder() { return *world_->FindAnyObject<WorkoutDataCollector>(); }

  KiwiGameManager* game_ = nullptr;
  FrogController* frog_ = nullptr;
};

TEST(FrogText, TiltTextsAndScores) {
  const struct {
    const char* text;
    float value;
  } tilts[] = {{"0.4", 0.4f}, {"1,5", 1.5f}, {" 2.0 ", 2.0f}, {"abc", 0}, {"", 0}, {"0.4x", 0}, {"nan", 0}, {"-0.3", -0.3f}};
  for (const auto& t : tilts) EXPECT_FLOAT_EQ(ParseTilt(t.text), t.value) << t.text;
  EXPECT_EQ(FormatN0(0), "0");
  EXPECT_EQ(FormatN0(999), "999");
  EXPECT_EQ(FormatN0(1234567), "1,234,567");
  EXPECT_EQ(ItemName(Sprite::FromSvgText("<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>",
                                         "/home/bad/Soap/games/frog/bad_Boot.svg").get()),
            "bad_Boot");
}

TEST_F(FrogGame, TheFrogSettlesAtTheTiltAndCanShootFromTheThreshold) {
  const struct {
    const char* text;
    float y;
    bool canShoot;
  } cases[] = {{"0.4", 291.0f, true}, {"0.3", 274.5f, false}, {"1.8", 390.0f, true}, {"oops", 225.0f, false}};
  for (const auto& c : cases) {
    Tilt(c.text);
    Run(2.0);
    EXPECT_NEAR(frog_->frogY(), c.y, 0.05f) << c.text;
    EXPECT_EQ(frog_->canShoot, c.canShoot) << c.text;
  }
  // A face that goes out of view drops the frog, whatever the text says.
  Tilt("1.0");
  Run(1.0);
  frog_->FrogGoDownInWaterAsFaceIsNotVisible();
  Run(0.1);
  EXPECT_FLOAT_EQ(frog_->frogY(), kFrogLowY);
  EXPECT_FALSE(frog_->canShoot);
  frog_->FrogShowUpFromWaterAsFaceIsVisible();
  Run(1.0);
  EXPECT_TRUE(frog_->canShoot);
  Tilt("0.6");
  Run(0.3);
  Shot("rising");
  // The play panel plays the easy clip; the hard button switches to its clip.
  auto* info = world_->FindAnyObject<KiwiInfoManager>();
  ASSERT_NE(info, nullptr);
  auto* player = info->videoPlayer.get();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_GT(player->framesPresented(), 5u);
  EXPECT_EQ(info->selected(), 0);
  info->SetHardDifficultyImages();
  EXPECT_NE(player->url.string().find("kiwi_hard.mp4"), std::string::npos);
  Run(0.5);
  EXPECT_EQ(player->frameCount(), 36);
}

TEST_F(FrogGame, AHeadDropBeforeTheFirstPointKeepsTheHoldAndShowsNoCountdown) {
  Start();
  Tilt("0.5");
  Run(2.0);
  EXPECT_TRUE(game_->shActive);
  EXPECT_TRUE(recorder().staticHoldActive());
  EXPECT_NEAR(game_->rangeOfMotionValue->Value(), 50.0f, 0.5f);
  Tilt("0.0");
  Run(5.0);
  EXPECT_FALSE(frog_->isLostPostureBubbleActive);
  EXPECT_FALSE(BubbleOpen());
  EXPECT_TRUE(recorder().staticHoldActive());
  EXPECT_FALSE(game_->isGameFinished);
  EXPECT_EQ(fx_["CountDown3"], 0);
  // A tilt of 0.875 or more is a full range of motion.
  Tilt("0.9");
  Run(2.0);
  EXPECT_FLOAT_EQ(game_->rangeOfMotionValue->Value(), 100.0f);
}

TEST_F(FrogGame, AHeadDropAfterAPointCountsDownAndEndsThePlay) {
  Start();
  Tilt("0.8");
  Run(1.5);
  Point();
  Run(1.0);
  ASSERT_TRUE(recorder().staticHoldActive());
  Tilt("0.0");
  // The frog passes the threshold within a few frames; the count shows after 0.625 s.
  std::vector<std::string> shown;
  double down = -1;
  for (int i = 0; i < 6 * 60 && !game_->isGameFinished; ++i) {
    world_->Frame(kFrame);
    const double t = i * kFrame;
    if (frog_->isLostPostureBubbleActive && down < 0) down = t;
    const std::string& text = ui().inGameLostPostureTimerText.text;
    if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    if (i == 100) Shot("countdown");
  }
  ASSERT_GE(down, 0.0);
  ASSERT_TRUE(game_->isGameFinished);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], "3");
  EXPECT_EQ(shown[1], "2");
  EXPECT_EQ(shown[2], "1");
  EXPECT_EQ(fx_["CountDown3"], 1);
  EXPECT_EQ(fx_["CountDown2"], 1);
  EXPECT_EQ(fx_["CountDown1"], 1);
  EXPECT_NEAR(game_->secondInLostPose(), 3.0f, 2 * kFrame);
  // The hold ended when the bubble showed; the play's end earned the reward and ended the
  // workout; the game-over panel shows.
  EXPECT_FALSE(recorder().staticHoldActive());
  EXPECT_FALSE(recorder().isTracking());
  const auto saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].type(), "Neck");
  const auto holds = saved[0].staticHolds();
  ASSERT_TRUE(holds);
  ASSERT_EQ(holds->size(), 1u);
  EXPECT_NEAR((*holds)[0].duration(), 2.5, 0.3);
  EXPECT_NEAR((*holds)[0].heightAvgPercent(), 80.0f, 3.0f);
  EXPECT_EQ(prefs().GetInt(Row().rewardSaveKey, 0), 1);
  EXPECT_EQ(prefs().GetInt(Row().highScoreKey, 0), 1);
  Run(1.5);
  ASSERT_NE(world_->Find("GameOverCanvas"), nullptr);
  Shot("game_over");
  // OK leaves for the room.
  game_->FinishKiwiGameUsingBackButton();
  Run(1.5);
  EXPECT_EQ(world_->activeSceneName(), scene_names::kMeta);
}

TEST_F(FrogGame, LookingUpAtOneStopsTheCountdownAndTheNextDropCountsFromThreeAgain) {
  Start();
  Tilt("0.8");
  Run(1.5);
  Point();
  Tilt("0.0");
  for (int i = 0; i < 5 * 60 && ui().inGameLostPostureTimerText.text != "1"; ++i) world_->Frame(kFrame);
  ASSERT_EQ(ui().inGameLostPostureTimerText.text, "1");
  Tilt("0.8");
  Run(1.0);
  EXPECT_FALSE(frog_->isLostPostureBubbleActive);
  EXPECT_FALSE(BubbleOpen());
  EXPECT_EQ(ui().inGameLostPostureTimerText.text, "");
  EXPECT_FLOAT_EQ(game_->secondInLostPose(), 0.0f);
  EXPECT_FALSE(game_->isGameFinished);
  // A new hold started with the return to the top.
  EXPECT_TRUE(recorder().staticHoldActive());
  EXPECT_EQ(recorder().staticHolds().size(), 1u);
  Tilt("0.0");
  Run(1.5);
  EXPECT_EQ(ui().inGameLostPostureTimerText.text, "3");
  EXPECT_EQ(fx_["CountDown3"], 2);
  EXPECT_FALSE(game_->isGameFinished);
}

TEST_F(FrogGame, TheTongueEatsSoapForOnePointAndABadItemForAFace) {
  Tilt("1.0");
  Run(1.0);
  frog_->StartShootFrogTongueWithAnimationAndSound();  // before the play: ignored
  EXPECT_FALSE(frog_->isShooting);
  Start();
  Bubble* bubble = BubbleOnThePath("Soap_Bottle.svg");
  Run(0.05);
  frog_->StartShootFrogTongueWithAnimationAndSound();
  EXPECT_TRUE(frog_->isShooting);
  EXPECT_TRUE(world_->FindIncludingInactive("FrogMouthOpen")->activeSelf());
  frog_->StartShootFrogTongueWithAnimationAndSound();  // while shooting: ignored
  Run(0.25);
  EXPECT_TRUE(bubble->popped());
  EXPECT_EQ(fx_["FrogGrab"], 1);
  Shot("tongue_catch");
  Run(0.7);
  EXPECT_TRUE(world_->FindIncludingInactive("FrogEat")->activeSelf());
  Run(0.6);
  EXPECT_FALSE(frog_->isShooting);
  EXPECT_EQ(game_->currentScore, 1);
  EXPECT_TRUE(frog_->eatGood);
  EXPECT_EQ(fx_["FrogTongue"], 1);
  EXPECT_EQ(fx_["FrogSoap"], 1);

  // A bad item: the eat face for 0.5 s, then the bad face for 0.5 s, no point.
  Run(1.0);
  bubble = BubbleOnThePath("bad_Sock.svg");
  bubble->SpawnNewItemInBubbleAndSlideIn();
  Run(1.2);
  bubble->transform().SetLocalPosition({0, 380, 0});
  bubble->body->SetVelocity({0, -1});
  world_->Frame(kFrame);
  frog_->StartShootFrogTongueWithAnimationAndSound();
  Run(0.3 + 0.55 + 0.1);
  EXPECT_TRUE(world_->FindIncludingInactive("FrogEat")->activeSelf());
  EXPECT_FALSE(world_->FindIncludingInactive("FrogEatBad")->activeSelf());
  Run(0.5);
  EXPECT_TRUE(world_->FindIncludingInactive("FrogEatBad")->activeSelf());
  EXPECT_FALSE(frog_->eatGood);
  frog_->StartShootFrogTongueWithAnimationAndSound();  // a face is showing: ignored
  EXPECT_FALSE(world_->FindIncludingInactive("FrogMouthOpen")->activeSelf());
  Run(0.5);
  EXPECT_FALSE(world_->FindIncludingInactive("FrogEatBad")->activeSelf());
  EXPECT_EQ(game_->currentScore, 1);
  EXPECT_EQ(frog_->badEaten(), 1);
  EXPECT_EQ(fx_["FrogEatBad"], 1);
}

TEST_F(FrogGame, NoTongueWhileTheFrogIsDownDuringTheCountdown) {
  Start();
  Tilt("0.8");
  Run(1.5);
  Point();
  Tilt("0.0");
  Run(1.5);
  ASSERT_TRUE(frog_->isLostPostureBubbleActive);
  frog_->StartShootFrogTongueWithAnimationAndSound();
  EXPECT_FALSE(frog_->isShooting);
  EXPECT_EQ(fx_["FrogTongue"], 0);
}

TEST_F(FrogGame, TheOpenMouthHintComesAfterThreeSecondsAtTheTopAndStopsOnceTheMouthOpens) {
  auto* hint = world_->FindAnyObject<common::InstructionMouthOpen>();
  ASSERT_NE(hint, nullptr);
  Start();
  Tilt("0.8");
  Run(2.5);
  EXPECT_FALSE(hint->showing());
  Run(1.0);
  EXPECT_TRUE(hint->showing());
  Tilt("0.0");
  Run(1.0);
  EXPECT_FALSE(hint->showing());
  Tilt("0.8");
  Run(0.3);
  EXPECT_FALSE(hint->showing());
  Run(0.6);
  EXPECT_TRUE(hint->showing());
  frog_->StartShootFrogTongueWithAnimationAndSound();
  Run(1.0);
  EXPECT_TRUE(hint->completed());
  EXPECT_FALSE(hint->showing());
  Tilt("0.0");
  Run(1.0);
  Tilt("0.8");
  Run(4.0);
  EXPECT_FALSE(hint->showing());
}

TEST_F(FrogGame, BubblesDriftAtConstantSpeedInsideTheRegionAndComeBackAfterPops) {
  Run(20.0);
  auto* manager = BubblesManager::instance();
  ASSERT_EQ(manager->allBubbles.size(), 7u);
  int soap = 0;
  for (auto& b : manager->allBubbles) {
    const Vec3 p = b->transform().position();
    EXPECT_GE(p.x, BubbleRegionBounds::leftBound - 0.1f);
    EXPECT_LE(p.x, BubbleRegionBounds::rightBound + 0.1f);
    EXPECT_GE(p.y, BubbleRegionBounds::botomBound - 0.1f);
    EXPECT_LE(p.y, BubbleRegionBounds::topBound + 0.1f);
    const Vec2 v = b->body->velocity();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 1.0f, 0.05f);
    EXPECT_TRUE(b->itemVisible());
    soap += b->isBubbleSoap;
  }
  EXPECT_EQ(soap, 3);
  // Two soap bubbles popped: 0.3 s later they are gone, 1 s after that they slide back in and
  // float off again with their soap.
  Bubble* a = manager->allBubbles[0].get();
  Bubble* b = manager->allBubbles[1].get();
  a->RemoveItemFromBubble();
  b->RemoveItemFromBubble();
  Run(0.5);
  EXPECT_FALSE(a->object().activeSelf());
  Run(1.0);
  EXPECT_TRUE(a->object().activeSelf());
  EXPECT_TRUE(a->spawning());
  Run(1.5);
  EXPECT_FALSE(a->spawning());
  EXPECT_TRUE(a->itemVisible());
  EXPECT_NE(ItemName(a->childItem->sprite.get()).find("Soap"), std::string::npos);
  const Vec2 v = a->body->velocity();
  EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 1.0f, 0.05f);
}

TEST_F(FrogGame, LosingTheFaceWhileUpFreezesTheGameOneSecondLater) {
  Start();
  Tilt("0.8");
  Run(1.5);
  game_->SetTimeScaleIfTrackingLost(0.0f);
  Run(0.5);
  EXPECT_FLOAT_EQ(world_->time().timeScale(), 1.0f);
  Run(0.6);
  EXPECT_FLOAT_EQ(world_->time().timeScale(), 0.0f);
  game_->SetTimeScaleIfTrackingLost(1.0f);
  EXPECT_FLOAT_EQ(world_->time().timeScale(), 1.0f);
  // Down in the water there is nothing to freeze.
  Tilt("0.0");
  Run(2.0);
  game_->SetTimeScaleIfTrackingLost(0.0f);
  Run(1.5);
  EXPECT_FLOAT_EQ(world_->time().timeScale(), 1.0f);
}

}  // namespace
}  // namespace pp::games::frog
