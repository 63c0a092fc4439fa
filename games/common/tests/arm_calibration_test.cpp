// The shoulder game's stand-in scene ("5_Tomato_Scene") end to end: a synthetic arm-raise
// recording replayed into it headless, as `pebble-pals --movement FILE` runs it. The first hold
// completes the automatic calibration, the second reads both arms near the top on the progress
// cells, the rest after it near 0. Screens are saved (arm_calibration_*.png) for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "pp/catalog/game_catalog.h"
#include "pp/core/world.h"
#include "pp/games/common/arm_calibration_screen.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/shell/onboarding/onboarding_ui_manager.h"
#include "pp/image/image.h"
#include "pp/l10n/localization.h"
#include "pp/render/camera.h"
#include "pp/testsupport/game_scene.h"
#include "pp/tracking/qvr_stickman_region_bound_checker.h"
#include "pp/tracking/qvr_tech_ui.h"
#include "pp/tracking/qvr_tracking_helper.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"

namespace pp::games::common {
namespace {

namespace fs = std::filesystem;

TEST(ArmTryout, ASyntheticArmRaiseCalibratesThenFillsBothProgressCells) {
  vision::synth::Options o;
  o.exercise = vision::synth::Exercise::ShoulderFlexion;
  o.side = vision::synth::Side::Both;
  o.reps = 2;
  o.holdSeconds = 6.0;
  o.leadInSeconds = 1.0;
  // The plan comes from the same options as the synthesized recording, so its hold and end times
  // can serve as the moments to check.
  const auto reps = vision::synth::PlanReps(o);

  World world;
  // The translations are optional here: the checks compare terms, not translated text, so the test
  // also runs without the variable.
  if (const char* src = std::getenv("PP_SOURCE_DIR"))
    world.AddSystem<l10n::Localization>(fs::path(src) / "assets" / "l10n");
  testsupport::Screenshots shots(world);
  auto& replay = world.AddSystem<vision::movement::Replay>(vision::synth::Synthesize(o), false);
  RegisterArmTryoutScene(world);
  world.LoadSceneNow(catalog::Get(catalog::WorkoutType::ShoulderFlexion).sceneName);
  world.Frame(1.0 / 30);
  auto* screen = world.FindAnyObject<ArmCalibrationScreen>();
  ASSERT_NE(screen, nullptr);
  auto* cells = world.FindAnyObject<ArmProgressCells>();
  ASSERT_NE(cells, nullptr);
  int finished = 0;
  Connection c = screen->onFinished.Subscribe([&] { ++finished; });

  auto shot = [&](const char* name) { shots.Take(std::string("arm_calibration_") + name + ".png", 1.0 / 30); };
  // Takes an absolute time on the world's clock, not a duration. The replay's end also stops the
  // loop, so a time past the recording cannot hang the test.
  auto until = [&](double t) {
    while (world.time().unscaledTime() < t && !replay.finished()) world.Frame(1.0 / 30);
  };
  // 2.5 s into the first 6 s hold the circle is still filling, so this catches the state before
  // completion.
  until(reps[0].holdStart + 2.5);
  EXPECT_TRUE(tracking::QVR_StickmanRegionBoundChecker::areAllRegionsGreen);
  EXPECT_EQ(screen->instructionTerm(), "Hold still");
  shot("filling");
  until(reps[0].holdEnd);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(screen->finished());
  // The second hold comes after the calibration, so the cells now measure the arms against it; one
  // second in, both must read above 0.9.
  until(reps[1].holdStart + 1.0);
  EXPECT_GT(cells->leftHandProgress->Value(), 0.9f);
  EXPECT_GT(cells->rightHandProgress->Value(), 0.9f);
  shot("both_up");
  // The extra 1.2 s after the arms are down gives the cells time to fall back.
  until(reps[1].end + 1.2);
  EXPECT_LT(cells->leftHandProgress->Value(), 0.1f);
  EXPECT_LT(cells->rightHandProgress->Value(), 0.1f);
  // Still 1: the second raise moves the cells but must not finish the calibration again.
  EXPECT_EQ(finished, 1);
  // The handler holds a reference to the local counter, so it is cut off before the scene is
  // replaced and the counter goes away.
  c.Disconnect();
  // Loading an empty scene takes the tryout's objects out of play before the shared values below
  // are set.
  world.RegisterScene("after", [](World&) {});
  world.LoadSceneNow("after");
  // These fields are static and outlive the world, so without this a later test in the same
  // process would start with this test's pose results.
  vision::blazepose::BlazePoseSample::ResetPublished();
  vision::blazepose::BlazePoseSample::kamanFilterPasses = 7;
  tracking::QVR_StickmanRegionBoundChecker::areAllRegionsGreen = false;
}


/// A standing child in the view (world units, y up): arms down, hips inside the frame.
/// `dx`/`dy` shift the whole body; `leftUp`/`rightUp` raise the on-screen left (joint 15) and
/// right (joint 16) hand above the head.
std::shared_ptr<vision::blazepose::WorldJoints> Pose(float dx, float dy, bool leftUp, bool rightUp) {
  auto j = std::make_shared<vision::blazepose::WorldJoints>();
  // Joint positions are offsets from the centre of the camera view, so the poses stay in place
  // relative to the frame if the layout moves.
  const float cx = LegCalibrationLayout::kViewCenter.x, cy = LegCalibrationLayout::kViewCenter.y;
  auto set = [&](int i, float x, float y) { (*j)[static_cast<size_t>(i)] = {cx + x + dx, cy + y + dy, 0}; };
  for (int i = 0; i <= 10; ++i) set(i, 0.05f * static_cast<float>(i % 3) - 0.05f, 1.6f);  // head
  set(11, -0.5f, 0.9f);
  set(12, 0.5f, 0.9f);
  set(13, -0.65f, 0.3f);
  set(14, 0.65f, 0.3f);
  set(15, -0.7f, leftUp ? 1.9f : -0.9f);
  set(16, 0.7f, rightUp ? 1.9f : -0.9f);
  // Odd joints go with the left wrist and even ones with the right, 0.05 beyond it. With leftUp,
  // 17, 19 and 21 sit at 1.95 while 18, 20 and 22 stay at -0.95.
  for (int i = 17; i <= 22; ++i) set(i, i % 2 ? -0.72f : 0.72f, (i % 2 ? leftUp : rightUp) ? 1.95f : -0.95f);
  set(23, -0.35f, -0.6f);
  set(24, 0.35f, -0.6f);
  // The legs run down in steps of 0.1, from -1.4 at joint 25 to -2.1 at joint 32, odd joints on
  // the left.
  for (int i = 25; i <= 32; ++i) set(i, i % 2 ? -0.35f : 0.35f, -1.4f - 0.1f * static_cast<float>(i - 25));
  return j;
}

// Plays a row of poses through one running screen and checks where the hint panels stand after
// each, then holds both arms up until the screen finishes.
TEST(ArmCalibrationHints, TheHintsFollowTheFrameTheAngleAndTheArms) {
  using shell::onboarding::kHintOnScreen;
  using shell::onboarding::QVROnboardingUIManager;
  // The three places a hint can stand: parked off to the left, on screen, parked off to the right.
  constexpr float L = shell::onboarding::kHintParkedLeft, O = kHintOnScreen, R = shell::onboarding::kHintParkedRight;
  enum class P { Rest, Out, Low, OneUp, BothUp };
  struct Step {
    double at;  // seconds: the pose from here on, the panels checked 1.6 s later (watch 1 s, move 0.425 s)
    P pose;
    const char* what;
    // Expected positions of makeBodyVisibleTweenText, phonePlacementAngleTween, liftOneLegTween
    // and liftOtherLegTween, in that order. The arm hints use the two leg tweens.
    float body, angle, one, other;
    const char* term;  // the banner's, which the arm hints carry
  };
  // The rows depend on their order, since the panels keep their state between them. The same Rest
  // pose expects the arm hint parked right at 0 s but on screen at 4 s, once the step-back text
  // has been shown.
  const Step steps[] = {
      {0.0, P::Rest, "seen, arms down: the banner alone", L, L, R, R, "Hint Raise One Arm"},
      {2.0, P::Out, "beside the frame: step back, the arm hint out right", O, R, R, R, "Make sure we can see your whole body"},
      {4.0, P::Rest, "back in: the text out left, the arm hint in", L, L, O, R, "Hint Raise One Arm"},
      {6.0, P::Low, "hips below the frame: tilt the screen, the arm hint out right", L, O, R, R, "Make sure we can see your whole body"},
      {8.0, P::Rest, "hips back: the angle hint out left, the arm hint in", L, L, O, R, "Hint Raise One Arm"},
      {10.0, P::OneUp, "one arm up: the other arm's hint takes over", L, L, L, O, "Hint Raise Other Arm"},
      {12.0, P::BothUp, "both up and still: hold still on the same hint", L, L, L, O, "Hold still"},
  };
  World world;
  if (const char* src = std::getenv("PP_SOURCE_DIR"))
    world.AddSystem<l10n::Localization>(fs::path(src) / "assets" / "l10n");
  testsupport::Screenshots shots(world);
  // Static results left by an earlier test are cleared before this test sets its own score.
  vision::blazepose::BlazePoseSample::ResetPublished();
  vision::blazepose::BlazePoseSample::score = 0.9f;
  world.RegisterScene("arms", [](World& w) {
    w.screen().orientation = ScreenOrientation::Portrait;
    Object& camObj = w.CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.orthographicSize = 5.0f;
    cam.backgroundColor = Color::Hex(0x8fd3f4);
    ArmCalibrationOptions o;
    // No pose driver: the run helper below publishes the joints itself, so nothing else may write
    // them.
    o.withPoseDriver = false;
    BuildArmCalibrationScreen(w, o);
  });
  world.LoadSceneNow("arms");
  auto* m = world.FindAnyObject<QVROnboardingUIManager>();
  auto* screen = world.FindAnyObject<ArmCalibrationScreen>();
  ASSERT_TRUE(m && screen);
  // Plays up to an absolute world time. Calling it again with the same pose continues the hold, as
  // the joints come out with the same coordinates.
  auto run = [&](double until, P pose) {
    // Out shifts the body 2 units to the right; Low drops it by 1.8, which takes the hips from
    // -0.6 to -2.4 below the view centre.
    auto joints = pose == P::Out     ? Pose(2.0f, 0, false, false)
                  : pose == P::Low   ? Pose(0, -1.8f, false, false)
                  : pose == P::OneUp ? Pose(0, 0, true, false)
                  : pose == P::BothUp ? Pose(0, 0, true, true)
                                      : Pose(0, 0, false, false);
    while (world.time().unscaledTime() < until) {
      // Published before the frame runs, so that frame's update already sees the pose.
      vision::blazepose::BlazePoseSample::worldJoints = joints;
      world.Frame(1.0 / 30);
    }
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The watch second and the 0.425 s move end at 1.425 s, so a check at 1.6 s leaves about five
    // frames to spare.
    run(s.at + 1.6, s.pose);
    EXPECT_FLOAT_EQ(m->makeBodyVisibleTweenText->position(), s.body);
    EXPECT_FLOAT_EQ(m->phonePlacementAngleTween->position(), s.angle);
    EXPECT_FLOAT_EQ(m->liftOneLegTween->position(), s.one);
    EXPECT_FLOAT_EQ(m->liftOtherLegTween->position(), s.other);
    EXPECT_EQ(screen->instructionTerm(), s.term);
    EXPECT_FLOAT_EQ(m->phoneMovePanel->position(), L) << "no camera pictures: nothing moved";
    if (s.pose == P::Low || s.pose == P::OneUp) {
      shots.Take(std::string("arm_hint_") + (s.pose == P::Low ? "fix_angle" : "other_arm") + ".png", 1.0 / 30);
    }
    // Holds the pose for the remaining 0.4 s, so the next row starts exactly at its own time.
    run(s.at + 2.0, s.pose);
  }
  // Held up and still, the circle fills and the screen finishes: the hints park for the game.
  run(22.0, P::BothUp);
  // The arms have been up since 12 s, so the fill has had 10 s to complete by now.
  ASSERT_TRUE(screen->finished());
  EXPECT_FLOAT_EQ(m->liftOtherLegTween->position(), R);
  EXPECT_FALSE(m->isOtherLegCalibrated) << "a new calibration starts with one arm";
  world.RegisterScene("after", [](World&) {});
  world.LoadSceneNow("after");
  vision::blazepose::BlazePoseSample::ResetPublished();
  vision::blazepose::BlazePoseSample::kamanFilterPasses = 7;
  tracking::QVR_StickmanRegionBoundChecker::areAllRegionsGreen = false;
}

}  // namespace
}  // namespace pp::games::common
