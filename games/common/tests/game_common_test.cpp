// The parts every game shares, each in a small scene of its own: the high-score store, the
// game-over panel's sequence and effects (rendered headless), the score box, pausing from the
// panel and from lost tracking, the back key and the camera sizing by screen shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/fx/fx.h"
#include "pp/games/common/face_calibration_screen.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/common/high_ar_camera_resize.h"
#include "pp/games/common/high_score.h"
#include "pp/games/common/lost_posture_countdown.h"
#include "pp/games/common/score_box_behaviour.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/render/camera.h"
#include "pp/render/frame.h"
#include "pp/render/render_system.h"
#include "pp/testsupport/game_scene.h"
#include "pp/ui/ui_system.h"
#include "pp/ui/widgets.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/workouts/game_flow_actions.h"

namespace pp::games::common {
namespace {

namespace fs = std::filesystem;
// The tests step the world by this fixed amount, so their timings do not depend on the speed of
// the machine.
constexpr double kFrame = 1.0 / 60.0;

// Holds a world with input, and counts the effect packs requested by name. A test loads its scene
// with `Scene`, steps it with `Run`, and then looks at the objects, the counts and the time scale.
class GameCommon : public ::testing::Test {
 protected:
  void SetUp() override {
    // The translations are found through the source folder, so the localization system is added
    // only when the environment names one.
    if (const char* src = std::getenv("PP_SOURCE_DIR"))
      world_.AddSystem<l10n::Localization>(fs::path(src) / "assets" / "l10n");
    input_ = &world_.AddSystem<InputSystem>();
    fx_ = QVR_FXActions::onFXPackRequested.Subscribe([this](const FXRequest& r) {
      // A request may come without a pack, which has no name to count under.
      if (r.pack) ++played_[r.pack->name];
    });
  }
  // The joints and the confidence are static and outlive the world; left set, they would leak into
  // the next test.
  void TearDown() override {
    vision::MoveNetSinglePoseSample::bodyJoints.reset();
    vision::MoveNetSinglePoseSample::legConfidenceScore = 0.0f;
  }
  /// Loads a scene built by `build` (with a main camera and the in-game UI).
  void Scene(std::function<void(World&)> build) {
    // `build` is captured by value because the registered scene keeps the function. `ui_` is
    // assigned before `build` runs, so a test's own builder can already use it.
    world_.RegisterScene("game", [this, build](World& w) {
      auto& cam = w.CreateObject("Main Camera");
      cam.SetTag("MainCamera");
      cam.AddComponent<Camera>().backgroundColor = Color::Hex(0x8fd3f4);
      ui_ = &BuildMiniGameUi(w);
      build(w);
    });
    world_.LoadSceneNow("game");
  }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest frame: a product that comes out as 41.999 gives 42 frames,
    // where the plain cast would drop one.
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) world_.Frame(kFrame);
  }
  // Press and release go into separate frames, so the key is up again before a test presses it a
  // second time.
  void Escape() {
    input_->Push(KeyDown{Key::Escape});
    world_.Frame(kFrame);
    input_->Push(KeyUp{Key::Escape});
    world_.Frame(kFrame);
  }
  float timeScale() { return world_.time().timeScale(); }

  World world_;
  InputSystem* input_ = nullptr;
  UIManagerMiniGame* ui_ = nullptr;
  Connection fx_;
  std::map<std::string, int> played_;
};

TEST_F(GameCommon, HighScoreIsWrittenAtOnceOnlyWhenBeatenAndDeleteRemovesEveryGamesBest) {
  Preferences& prefs = world_.preferences();
  prefs.SetInt("BunnyHighScore", 5);
  prefs.SetInt("KiwiHighScore", 2);
  int raised = 0;
  Connection c = GameFlowActions::OnHighscoreUpdated.Subscribe([&] { ++raised; });
  HighScoreStore best("BunnyHighScore");
  best.Load(prefs);
  struct Case {
    int score, best, raised;
    bool beaten;
  };
  // The cases run in order on one store and `raised` is a running total. Scores 3 and 5 leave the
  // best of 5 alone, since equalling it is not beating it; 6 raises the event once and 9 a second
  // time.
  for (const Case& k : {Case{3, 5, 0, false}, Case{5, 5, 0, false}, Case{6, 6, 1, true}, Case{9, 9, 2, true}}) {
    best.Offer(prefs, k.score);
    EXPECT_EQ(best.best(), k.best) << k.score;
    EXPECT_EQ(prefs.GetInt("BunnyHighScore"), k.best) << k.score;
    EXPECT_EQ(raised, k.raised) << k.score;
    EXPECT_EQ(best.beaten(), k.beaten) << k.score;
  }
  EXPECT_FALSE(prefs.dirty()) << "a new best is saved at once";
  HighScoreStore fresh("TomatoHighScore");
  fresh.Load(prefs);
  EXPECT_EQ(fresh.best(), 0);
  // No store was loaded for the Kiwi key in this test, yet its value goes too: deleting does not
  // depend on which stores are in use.
  HighScoreManager::DeleteHS(prefs);
  EXPECT_FALSE(prefs.HasKey("BunnyHighScore"));
  EXPECT_FALSE(prefs.HasKey("KiwiHighScore"));
}

// The panel's whole celebration with the room's pet: the reward drops, the pet jumps, the
// confetti falls; the high-score look when the best was beaten in this game, the win look
// otherwise; a time scale left at 0 is set back to 1. The high-score panel is rendered.
TEST_F(GameCommon, GameOverPanelDropsTheRewardThePetCelebratesAndTheConfettiFalls) {
  for (bool beaten : {false, true}) {
    SCOPED_TRACE(beaten ? "high score" : "win");
    played_.clear();
    GameOverPanel* panel = nullptr;
    Scene([&](World& w) {
      w.CreateObject("HighScore").AddComponent<HighScoreManager>();
      GameOverPanelOptions o;
      o.rewardSprite = "icons/balloon.svg";
      panel = &BuildGameOverPanel(w, o);
    });
    int dropped = 0, petDone = 0;
    Connection a = GameFlowActions::OnGameOverRewardDropped.Subscribe([&] { ++dropped; });
    Connection b = GameFlowActions::OnGameOverPetAnimFinished.Subscribe([&] { ++petDone; });
    Run(0.2);
    EXPECT_EQ(world_.Find("GameOverPetStage"), nullptr) << "the pet shows before the panel";
    // Raised before `Show`, as a best beaten during play would be. The numbers given to `Show` are
    // 12 and 12 in this round, 12 and 20 in the other.
    if (beaten) GameFlowActions::TriggerHighscoreUpdated();
    world_.time().SetTimeScale(0.0f);  // a freeze that outlived the game
    panel->Show(12, beaten ? 12 : 20);
    Run(0.1);
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_EQ(played_["GameOverHighScore"], beaten ? 1 : 0);
    EXPECT_EQ(played_["GameOverWin"], beaten ? 0 : 1);
    EXPECT_EQ(world_.Find("NewHighScore") != nullptr, beaten);
    EXPECT_EQ(panel->scoreText->text, "12");
    EXPECT_EQ(panel->bestText->text, beaten ? "12" : "20");
    EXPECT_EQ(world_.Find("Confetti"), nullptr);
    Run(1.0);
    EXPECT_EQ(dropped, 1);
    Run(2.0);  // the pet's happy jump (about 1.2 s)
    EXPECT_EQ(petDone, 1);
    Object* confetti = world_.Find("Confetti");
    ASSERT_NE(confetti, nullptr);
    // The confetti object has only just been found; its emitters need a few frames before there
    // are particles to count.
    Run(0.3);
    std::vector<ParticleSystem*> emitters;
    confetti->GetComponentsInChildren(emitters);
    ASSERT_EQ(emitters.size(), 2u);
    EXPECT_GT(emitters[0]->particleCount(), 10);
    if (beaten) {
      HeadlessPresenter presenter{HeadlessPresenter::Options{}};
      // The screen size is set before `Prepare`, which receives the screen.
      world_.screen().width = 720;
      world_.screen().height = 1280;
      presenter.Prepare(world_.screen());
      RenderSystem render(&presenter);
      // The scene may already have brought a UI system; one is installed only when there is none
      // to draw.
      render.AddLayer(world_.GetSystem<ui::UISystem>() ? world_.GetSystem<ui::UISystem>() : &ui::UISystem::Install(world_));
      render.Render(world_);
      EXPECT_TRUE(SaveFramePng(render.frame(), testsupport::ScreenshotPath("game_over_panel.png")));
    }
  }
}

TEST_F(GameCommon, ScoreBoxPopsPlaysItsSoundAndStarsOnEveryPoint) {
  ScoreBoxBehaviour* box = nullptr;
  Scene([&](World& w) { box = &MakeScoreBoxFx(*w.Find("Score"), 0, 900); });
  Run(0.1);
  GameFlowActions::TriggerScoreUpdated();
  // Short enough to catch the box while it is still enlarged; the half second after it lets the
  // scale settle back to 1.
  Run(0.15);
  EXPECT_EQ(box->points(), 1);
  EXPECT_EQ(played_["ScorePoint"], 1);
  EXPECT_GT(box->transform().localScale().x, 1.1f);
  EXPECT_GT(box->particles->particleCount(), 0);
  Run(0.5);
  EXPECT_NEAR(box->transform().localScale().x, 1.0f, 1e-3f);
}

// The panel and lost tracking each hold the time scale; it runs again only when neither does.
// A tracking loss shorter than the freeze delay never freezes; the lost-tracking panel waits
// its own 2 s. Escape closes the pause panel before it finishes anything; the scene going
// while paused leaves the next one running.
TEST_F(GameCommon, PausePanelAndLostTrackingShareTheTimeScaleAndEscapeClosesThePanelFirst) {
  // Joints and a high confidence have to be there before the scene starts, because missing joints
  // count as lost tracking.
  vision::MoveNetSinglePoseSample::bodyJoints = std::make_shared<vision::BodyJoints>();
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.9f;
  PausePanel* pause = nullptr;
  TrackingLostPause* lost = nullptr;
  int backs = 0, finishes = 0;
  Scene([&](World& w) {
    auto& hud = ui::CreateCanvas(w, "Hud", {1080, 1920});
    pause = &BuildPausePanel(w, hud.object(), {0, 1}, {96, -128});
    lost = &w.CreateObject("Lost").AddComponent<TrackingLostPause>();
    lost->ui.Reset(ui_);
    auto& back = w.CreateObject("Back").AddComponent<GameBackKey>();
    back.pause.Reset(pause);
    back.onBack = [&] { ++backs; };
  });
  Connection f = pause->onFinishRequested.Subscribe([&] { ++finishes; });
  Run(0.5);
  // The panel starts inactive, so it is looked up with the search that includes inactive objects.
  // The pointer is kept for the checks that follow.
  Object* lostPanel = world_.FindIncludingInactive("LostTrackingPanel");
  ASSERT_NE(lostPanel, nullptr);

  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.1f;  // out of view for 0.5 s
  Run(0.5);
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.9f;
  // After the short loss the child is in view again; the 1.5 s take the clock to 2 s after the
  // loss began, so a wait that was not cancelled would show here.
  Run(1.5);
  EXPECT_EQ(timeScale(), 1.0f);
  EXPECT_FALSE(lostPanel->activeSelf());

  pause->Open();
  // No frame runs between opening and this check: the panel stops time at once.
  EXPECT_EQ(timeScale(), 0.0f);
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.1f;
  // The time scale is already 0 from the pause panel, yet the 2 s wait of the lost-tracking panel
  // must still end. It therefore has to count unscaled time.
  Run(2.5);
  EXPECT_TRUE(lost->lost());
  EXPECT_TRUE(lostPanel->activeSelf());
  EXPECT_FALSE(lostPanel->GetComponent<FadeOutPanel>()->GetBool("FadeOut"));
  Escape();  // closes the panel, the child is still away
  EXPECT_FALSE(pause->isOpen());
  EXPECT_EQ(backs, 0);
  // Closing the panel gives up only its own hold; lost tracking still keeps the scale at 0.
  EXPECT_EQ(timeScale(), 0.0f);
  vision::MoveNetSinglePoseSample::bodyJoints.reset();  // no joints at all counts as lost too
  Run(0.2);
  EXPECT_EQ(timeScale(), 0.0f);
  // Both are restored, since either missing joints or a low confidence is enough to count as lost.
  vision::MoveNetSinglePoseSample::bodyJoints = std::make_shared<vision::BodyJoints>();
  vision::MoveNetSinglePoseSample::legConfidenceScore = 0.9f;
  Run(0.1);
  EXPECT_EQ(timeScale(), 1.0f);
  // The panel leaves by fading, so the test reads its fade flag instead of expecting it to be
  // inactive straight away.
  EXPECT_TRUE(lostPanel->GetComponent<FadeOutPanel>()->GetBool("FadeOut"));

  // With no panel open, the same key now reaches `onBack`.
  Escape();
  EXPECT_EQ(backs, 1);
  pause->Open();
  pause->Finish();
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(timeScale(), 1.0f);
  // Left open on purpose: the time scale belongs to the world, not the scene, so the hold must be
  // released when the scene goes.
  pause->Open();
  world_.RegisterScene("next", [](World&) {});
  world_.LoadSceneNow("next");
  EXPECT_EQ(timeScale(), 1.0f);
}

TEST(HighARCameraResizeTest, TallestMatchingEntrySetsTheSizeElseTheDefault) {
  HighARCameraResize r;
  r.defaultCameraSize = 6.0f;
  // Each entry is a height and a width, deliberately out of order. The one with width 0 has no
  // usable ratio and serves as the last resort, as the 1.2 case shows.
  r.aspectRatioSizes = {{{1920, 1080}, 6.5f}, {{2400, 1080}, 7.8f}, {{1080, 0}, 9.0f}, {{2160, 1080}, 7.2f}};
  struct Case {
    float ratio, size;
  };
  // An entry also matches a screen slightly below its ratio. 2400 / 1080 is 2.222: 2.215 still
  // gets 7.8, while 2.2 is too far below and falls to the 2160 entry's 7.2.
  for (const Case& k : {Case{2400.0f / 1080, 7.8f}, Case{2.215f, 7.8f}, Case{2.2f, 7.2f}, Case{2.0f, 7.2f}, Case{1.9f, 6.5f},
                        Case{1920.0f / 1080 - 0.005f, 6.5f}, Case{1.2f, 9.0f}})
    EXPECT_FLOAT_EQ(r.SizeFor(k.ratio), k.size) << k.ratio;
  r.aspectRatioSizes.pop_back();
  // With the last entry popped, index 2 is the one with width 0. Once it is gone nothing matches
  // 1.2, and the default of 6 remains.
  r.aspectRatioSizes.erase(r.aspectRatioSizes.begin() + 2);
  EXPECT_FLOAT_EQ(r.SizeFor(1.2f), 6.0f);
}

TEST_F(GameCommon, FaceCalibrationFillsWhileTheRaisedPositionIsHeldAndCalibratesOnce) {
  FaceCalibrationScreen* screen = nullptr;
  Scene([&](World& w) { screen = &BuildFaceCalibrationScreen(w); });
  bool seen = true, raised = false;
  int calibrations = 0, finished = 0;
  // The screen asks these functions instead of a camera, so changing the two flags between runs
  // plays the part of the child.
  screen->faceVisible = [&] { return seen; };
  screen->inRaisedPosition = [&] { return raised; };
  screen->calibrate = [&] { ++calibrations; };
  Connection c = screen->onFinished.Subscribe([&] { ++finished; });
  raised = true;
  Run(1.0);
  // One second fills half the ring, so a whole hold takes 2 s.
  EXPECT_NEAR(screen->progress(), 0.5f, 0.02f);
  raised = false;  // a wobble takes the ring back at the same pace
  Run(0.5);
  EXPECT_NEAR(screen->progress(), 0.25f, 0.02f);
  seen = false;  // out of view: the notice, and holding does not count
  raised = true;
  Run(1.0);
  EXPECT_TRUE(world_.FindIncludingInactive("FaceLostNotice")->activeSelf());
  // One second out of view would take away 0.5, but only 0.25 was left: the ring stops at 0.
  EXPECT_NEAR(screen->progress(), 0.0f, 0.02f);
  seen = true;
  // The position is still raised, so 2.1 s cover the 2 s hold from an empty ring with a little to
  // spare.
  Run(2.1);
  EXPECT_EQ(calibrations, 1);
  EXPECT_TRUE(screen->calibrated());
  EXPECT_FALSE(world_.FindIncludingInactive("FaceLostNotice")->activeSelf());
  EXPECT_EQ(finished, 0);
  Run(0.7);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(world_.FindIncludingInactive("FaceCalibrationCanvas")->activeSelf());
  // The position stays raised for longer than another full hold, which would calibrate again if
  // the finished screen still counted.
  Run(3.0);
  EXPECT_EQ(calibrations, 1);
}

TEST(LostPostureCountdown, FrogAndSlothTimings) {
  const struct {
    float delay, rate, endsAfter;
  } cases[] = {{0.625f, 1.0f, 3.625f}, {0.0f, 0.75f, 4.0f}};
  for (const auto& c : cases) {
    LostPostureCountdown cd;
    cd.delay = c.delay;
    cd.rate = c.rate;
    cd.Reset();
    const float dt = 1.0f / 60.0f;
    float t = 0;
    std::vector<int> values;
    // The limit of 10 s ends the loop if the countdown never finishes. The frame on which
    // `Advance` returns true is not added to `t`, one reason for the tolerance of two frames.
    while (!cd.Advance(dt) && t < 10) {
      t += dt;
      // A value is noted only when it changes. The empty check comes first because `back()` on an
      // empty vector is undefined.
      if (cd.counting() && (values.empty() || values.back() != cd.value())) values.push_back(cd.value());
    }
    EXPECT_NEAR(t, c.endsAfter, 2 * dt) << c.delay;
    // Has to stop the test on failure, since the next line reads up to `begin() + 3`.
    ASSERT_GE(values.size(), 3u) << c.delay;
    EXPECT_EQ(std::vector<int>(values.begin(), values.begin() + 3), (std::vector<int>{3, 2, 1})) << c.delay;
    // A finished countdown must be usable again: after the reset it is neither finished nor done
    // on its first step.
    cd.Reset();
    EXPECT_FALSE(cd.finished());
    EXPECT_FALSE(cd.Advance(dt));
  }
}

}  // namespace
}  // namespace pp::games::common
