// End to end: a synthetic seated knee-extension recording (pp_vision_synth) replayed through
// the pose driver and the body-part lookup, headless, into the knee measurement: each scripted
// extension reads as the goal angle on one knee while the other hangs, alternating sides, with
// the knees recognised as beside the hips.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pp/core/world.h"
#include "pp/games/common/knee_extension_input.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/render/camera.h"
#include "pp/tracking/body_positions.h"
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"
#include "pp/testsupport/game_scene.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/synth/synth.h"

namespace pp::games::common {
namespace {

namespace synth = vision::synth;
using Angles = TToucanLeftRightKneeAngleCalculator;
using Posture = TToucanBodyAngleCalculator;

constexpr double kFrame = 1.0 / 60.0;

struct Sample {
  double t;
  float left, right;
  bool beside;  // knees beside the hips: not STRAIGHT
};

TEST(KneeReplay, SyntheticExtensionsReadAsTheScriptedAnglesOnAlternatingKnees) {
  synth::Options o;
  o.exercise = synth::Exercise::KneeExtension;
  o.reps = 2;
  o.holdSeconds = 2.0;
  o.side = synth::Side::Alternate;
  o.seed = 5;
  const float goal = static_cast<float>(synth::GoalAngle(o));

  std::vector<Sample> samples;
  {
    World world;
    world.RegisterScene("knee", [](World& w) {
      auto& cam = w.CreateObject("Main Camera");
      cam.SetTag("MainCamera");
      cam.AddComponent<Camera>();
      LegCalibrationOptions lo;
      lo.angleMode = true;
      BuildLegCalibrationScreen(w, lo);
      w.CreateObject("KneeAngles").AddComponent<Angles>();
      w.CreateObject("Posture").AddComponent<Posture>();
    });
    double start = -1;
    testsupport::ReplayRecording(world, synth::Synthesize(o), [&] { world.LoadSceneNow("knee"); }, kFrame, 60 * 60, [&](int) {
      world.Frame(kFrame);
      if (!tracking::BodyPositions::Exist()) return;
      if (start < 0) start = world.time().time();
      const auto* posture = world.FindAnyObject<Posture>();
      samples.push_back({world.time().time() - start, Angles::currentLeftKneeAngle, Angles::currentRightKneeAngle,
                         posture && posture->bodyAngle != Posture::BodyAngle::STRAIGHT});
    });
  }
  vision::MoveNetSinglePoseSample::bodyJoints.reset();
  tracking::QVRStickmanRegionBoundCheckerMovenet::areAllRegionsGreen = false;
  Angles::currentLeftKneeAngle = Angles::currentRightKneeAngle = 0;
  Posture::isCorrectBodyAngle = false;
  ASSERT_GT(samples.size(), 100u) << "the replay published no joints";

  const auto reps = synth::PlanReps(o);
  ASSERT_EQ(reps.size(), 2u);
  std::vector<bool> leftExtended;
  for (const auto& r : reps) {
    // The middle of the hold, clear of the driver's smoothing at either end.
    int n = 0, correct = 0;
    float lo = 90, hi = 0, other = 0;
    bool left = false;
    for (const auto& s : samples) {
      if (s.t < r.holdStart + 0.5 || s.t > r.holdEnd - 0.3) continue;
      ++n;
      correct += s.beside;
      left = s.left > s.right;
      const float moving = std::max(s.left, s.right);
      lo = std::min(lo, moving);
      hi = std::max(hi, moving);
      other = std::max(other, std::min(s.left, s.right));
    }
    ASSERT_GT(n, 30);
    EXPECT_NEAR(lo, goal, 8.0f);
    EXPECT_NEAR(hi, goal, 8.0f);
    EXPECT_LT(other, 15.0f) << "the resting knee";
    // A pure side view has the shoulders on top of each other, so at the slider's neutral 1 it
    // reads TURNED; the scene's slider value decides where ANGLED begins.
    EXPECT_GT(correct, n * 9 / 10) << "the knees read as beside the hips";
    leftExtended.push_back(left);
  }
  EXPECT_NE(leftExtended[0], leftExtended[1]) << "alternating sides";

  // At rest before the first rep both shins hang.
  for (const auto& s : samples)
    if (s.t > 0.5 && s.t < reps[0].start - 0.2) {
      EXPECT_LT(s.left, 15.0f);
      EXPECT_LT(s.right, 15.0f);
    }
}

}  // namespace
}  // namespace pp::games::common
