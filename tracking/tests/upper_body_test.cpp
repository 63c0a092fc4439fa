// Upper-body tracking: arm progress, the automatic calibration's timing (score limit, the filling
// circle, draining while the hands move) and, end to end, a synthetic arm-raise recording
// replayed through the BlazePose driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "pp/core/world.h"
#include "pp/tracking/qvr_stickman_region_bound_checker.h"
#include "pp/tracking/qvr_tech_ui.h"
#include "pp/tracking/qvr_tomato_calibration.h"
#include "pp/tracking/qvr_tracking_helper.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"

namespace pp::tracking {
namespace {

using vision::blazepose::BlazePoseSample;
using vision::blazepose::WorldJoints;

constexpr double kDt = 1.0 / 60.0;

// A standing body in world units (y up): hips at 0, shoulders at 1, hands at `left` / `right`
// (joint 15 = on-screen left hand, 16 = right).
std::shared_ptr<WorldJoints> Body(float left, float right) {
  auto j = std::make_shared<WorldJoints>();
  for (auto& p : *j) p = {0.0f, 0.5f, 0.0f};
  (*j)[size_t(BodyPoint::RIGHT_SHOULDER)] = {-0.3f, 1.0f, 0};
  (*j)[size_t(BodyPoint::LEFT_SHOULDER)] = {0.3f, 1.0f, 0};
  (*j)[size_t(BodyPoint::RIGHT_HIP)] = {-0.2f, 0.0f, 0};
  (*j)[size_t(BodyPoint::LEFT_HIP)] = {0.2f, 0.0f, 0};
  (*j)[size_t(BodyPoint::RIGHT_WRIST)] = {-0.4f, left, 0};
  (*j)[size_t(BodyPoint::LEFT_WRIST)] = {0.4f, right, 0};
  return j;
}

// A tracking object in its own world, driven by joints written into the driver's statics.
struct Rig {
  Rig() {
    BlazePoseSample::ResetPublished();
    BlazePoseSample::kamanFilterPasses = 7;
    QVR_StickmanRegionBoundChecker::areAllRegionsGreen = true;
    Object& o = world_.CreateObject("Tracking");
    helper_ = &o.AddComponent<QVRTrackingHelper>();
    ui_ = &o.AddComponent<QVRTechUI>();
    cal_ = &o.AddComponent<QVRTomatoCalibration>();
    done_ = cal_->onAutoCalibrationDone.Subscribe([this] { ++completions_; });
  }
  ~Rig() {
    BlazePoseSample::ResetPublished();
    BlazePoseSample::kamanFilterPasses = 7;
    QVR_StickmanRegionBoundChecker::areAllRegionsGreen = false;
  }
  // Frames of 1/60 s with the hands at the given heights; returns the frames stepped.
  int Hold(double seconds, float left, float right, const std::function<bool()>& until = {}) {
    int n = 0;
    for (; n < static_cast<int>(seconds / kDt + 0.5); ++n) {
      BlazePoseSample::worldJoints = Body(left, right);
      world_.Frame(kDt);
      if (until && until()) return n + 1;
    }
    return n;
  }

  Connection done_;  // before the world: disconnected after it went
  World world_;
  QVRTrackingHelper* helper_ = nullptr;
  QVRTechUI* ui_ = nullptr;
  QVRTomatoCalibration* cal_ = nullptr;
  int completions_ = 0;
};

class ArmCalibration : public ::testing::Test, public Rig {};

TEST_F(ArmCalibration, UncalibratedProgressIsZeroAndTheTimedCountdownTakesTheHands) {
  Hold(0.5, 0.1f, 0.1f);
  EXPECT_EQ(helper_->onScreenleftHandHigh, 0.0f);
  EXPECT_EQ(helper_->leftHandProgress, 0.0f);
  EXPECT_EQ(ui_->LeftHandProgress(), 0.0f);

  cal_->SetEnabled(false);  // the automatic calibration would clear the countdown text
  helper_->SetCalibration("Middle");
  world_.Frame(kDt);
  EXPECT_EQ(ui_->calibratingTextValue(), "");
  helper_->SetCalibration("High");
  world_.Frame(kDt);
  EXPECT_EQ(ui_->calibratingTextValue(), "Calibrating High in 5 seconds ...");
  Hold(4.2, 1.6f, 1.4f);
  EXPECT_EQ(ui_->calibratingTextValue(), "Calibrating High in 1 seconds ...");
  Hold(1.0, 1.6f, 1.4f);
  EXPECT_EQ(ui_->calibratingTextValue(), "High Positions are calibrated !");
  EXPECT_FLOAT_EQ(helper_->onScreenleftHandHigh, 1.6f);
  EXPECT_FLOAT_EQ(helper_->onScreenrightHandHigh, 1.4f);
}

TEST(ArmCalibrationScore, CircleNeedsAScoreAbove055ThenFillsInAboutFourSeconds) {
  struct Case {
    float score;
    bool completes;
  };
  for (const Case c : {Case{0.55f, false}, Case{0.56f, true}}) {
    SCOPED_TRACE(c.score);
    Rig r;
    BlazePoseSample::score = c.score;
    r.Hold(0.2, -0.5f, -0.5f);  // arms down
    const int frames = r.Hold(6.0, 1.5f, 1.3f, [&] { return r.completions_ > 0; });
    EXPECT_EQ(r.completions_ > 0, c.completes);
    if (!c.completes) {
      EXPECT_FALSE(r.cal_->hadHighCalibrationStarted);
      continue;
    }
    // 1 s before the filling starts, then 1 / 0.35 = 2.86 s of filling.
    EXPECT_NEAR(frames * kDt, 1.0 + 1.0 / 0.35, 0.05);
    EXPECT_FLOAT_EQ(r.helper_->onScreenleftHandHigh, 1.5f);
    EXPECT_FLOAT_EQ(r.helper_->onScreenleftHandLow, 0.0f);  // the hips
    EXPECT_EQ(BlazePoseSample::kamanFilterPasses, 15);
    EXPECT_FALSE(r.cal_->canCalibrate);
    // Held on: no second calibration until the arms were down again.
    r.Hold(5.0, 1.5f, 1.3f);
    EXPECT_EQ(r.completions_, 1);
    r.Hold(0.5, -0.5f, -0.5f);
    EXPECT_TRUE(r.cal_->canCalibrate);
    // Progress: 0 at the hips, 1 at the calibrated top, the panel's value following.
    r.Hold(0.5, 0.75f, 0.0f);
    EXPECT_NEAR(r.helper_->leftHandProgress, 0.5f, 1e-5);
    EXPECT_NEAR(r.ui_->LeftHandProgress(), 0.5f, 0.01f);
    EXPECT_EQ(r.helper_->rightHandProgress, 0.0f);
  }
}

TEST_F(ArmCalibration, MovingHandsTurnTheCircleOrangeAndDrainIt) {
  BlazePoseSample::score = 0.9f;
  Hold(0.2, -0.5f, -0.5f);
  Hold(2.5, 1.5f, 1.5f);  // 1 s wait, 1.5 s of filling
  ASSERT_TRUE(cal_->startCircleForwardGreenFilling);
  const float before = cal_->fill();
  EXPECT_NEAR(before, 0.35f * 1.5f, 0.03f);
  // One hand moves by 0.02 per frame: velocity 0.02 (left) and 0 (right).
  float h = 1.5f;
  for (int i = 0; i < 10; ++i) {
    h += 0.02f;
    BlazePoseSample::worldJoints = Body(h, 1.5f);
    world_.Frame(kDt);
  }
  EXPECT_TRUE(cal_->turnCircleOrange);
  EXPECT_FALSE(cal_->hadHighCalibrationStarted);
  // 10 frames of dt x (0.02 + 0) / 2 x 15 drain each.
  EXPECT_NEAR(cal_->fill(), before - 10 * kDt * 0.01f * 15.0f, 0.01f);
  EXPECT_EQ(completions_, 0);
  // Out of the frame: red, and the circle can not start.
  QVR_StickmanRegionBoundChecker::areAllRegionsGreen = false;
  Hold(2.0, 1.5f, 1.5f);
  EXPECT_TRUE(cal_->turnCircleRed);
  EXPECT_FALSE(cal_->hadHighCalibrationStarted);
}

TEST(UpperBodyReplay, ASyntheticArmRaiseCalibratesAndGivesProgressAtBothEnds) {
  BlazePoseSample::ResetPublished();
  vision::synth::Options o;
  o.exercise = vision::synth::Exercise::ShoulderFlexion;
  o.side = vision::synth::Side::Both;
  o.reps = 2;
  o.holdSeconds = 6.0;  // the first hold calibrates, the second plays
  o.leadInSeconds = 1.0;
  World world;
  auto& replay = world.AddSystem<vision::movement::Replay>(vision::synth::Synthesize(o), false);
  Object& pose = world.CreateObject("BlazePose");
  pose.AddComponent<BlazePoseSample>();
  Object& t = world.CreateObject("Tracking");
  auto& helper = t.AddComponent<QVRTrackingHelper>();
  t.AddComponent<QVRTechUI>();
  // The calibration on its own object, switched off once done as the game scene does.
  Object& calObj = world.CreateObject("Calibration");
  auto& cal = calObj.AddComponent<QVRTomatoCalibration>();
  QVR_StickmanRegionBoundChecker::areAllRegionsGreen = true;
  int done = 0;
  double doneAt = 0;
  Connection c = cal.onAutoCalibrationDone.Subscribe([&] {
    ++done;
    doneAt = world.time().unscaledTime();
    calObj.SetActive(false);
  });
  const auto reps = vision::synth::PlanReps(o);
  float restLeft = 1, restRight = 1, topLeft = 0, topRight = 0;
  while (!replay.finished()) {
    world.Frame(1.0 / 30.0);
    const double now = world.time().unscaledTime() - 1.0 / 30.0;
    if (now > reps[1].holdStart + 1.0 && now < reps[1].holdEnd) {
      topLeft = std::min(topLeft == 0 ? 1.0f : topLeft, helper.leftHandProgress);
      topRight = std::min(topRight == 0 ? 1.0f : topRight, helper.rightHandProgress);
    }
    if (now > reps[1].end + 1.0) {
      restLeft = std::min(restLeft, helper.leftHandProgress);
      restRight = std::min(restRight, helper.rightHandProgress);
    }
  }
  QVR_StickmanRegionBoundChecker::areAllRegionsGreen = false;
  EXPECT_EQ(done, 1);
  EXPECT_GT(doneAt, reps[0].holdStart);
  EXPECT_LT(doneAt, reps[0].holdEnd);
  EXPECT_GT(topLeft, 0.9f);
  EXPECT_GT(topRight, 0.9f);
  EXPECT_LT(restLeft, 0.1f);
  EXPECT_LT(restRight, 0.1f);
  BlazePoseSample::ResetPublished();
  BlazePoseSample::kamanFilterPasses = 7;
}

}  // namespace
}  // namespace pp::tracking

namespace pp::tracking {
namespace {

TEST(UpperBodyFrame, BarsTurnRedBeyondTheirLimitAndTheHipRulesTheBottom) {
  World world;
  auto bar = [&](const char* name, Vec2 at) {
    auto& o = world.CreateObject(name);
    o.transform().SetPosition({at.x, at.y, 0});
    return Ref<SpriteRenderer>(&o.AddComponent<SpriteRenderer>());
  };
  auto& checker = world.CreateObject("Frame").AddComponent<QVR_StickmanRegionBoundChecker>();
  checker.rightRegion = bar("Right", {2, 0});
  checker.leftRegion = bar("Left", {-2, 0});
  checker.topRegion = bar("Top", {0, 2});
  checker.bottomRegion = bar("Bottom", {0, -1});
  checker.allRegions = {checker.rightRegion, checker.leftRegion, checker.topRegion, checker.bottomRegion};
  auto& hint = world.CreateObject("Hint");
  checker.adjustPhoneAngleText.Reset(&hint);
  struct Case {
    const char* what;
    BodyPoint joint;
    Vec2 at;
    int red;  // index into allRegions, -1: all green
    bool hint;
  };
  const Case cases[] = {
      {"inside", BodyPoint::NOSE, {0, 1.5f}, -1, false},
      {"a hand beyond the right bar", BodyPoint::LEFT_WRIST, {2.1f, 0.5f}, 0, false},
      {"a hand beyond the left bar", BodyPoint::RIGHT_WRIST, {-2.1f, 0.5f}, 1, false},
      {"raised hands above the top bar", BodyPoint::RIGHT_INDEX_KNUCKLE, {0, 2.2f}, 2, false},
      {"the right hip below the bottom bar", BodyPoint::RIGHT_HIP, {-0.2f, -1.2f}, 3, true},
      {"only the left hip below: hint, bar green", BodyPoint::LEFT_HIP, {0.2f, -1.2f}, -1, true},
      {"a knee below the bottom bar counts for nothing", BodyPoint::LEFT_KNEE, {0.2f, -1.5f}, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto joints = Body(0.5f, 0.5f);
    (*joints)[size_t(c.joint)] = {c.at.x, c.at.y, 0};
    checker.Check(joints.get());
    for (size_t i = 0; i < checker.allRegions.size(); ++i)
      EXPECT_EQ(checker.allRegions[i]->color == checker.overlappingRegionColor, static_cast<int>(i) == c.red) << i;
    EXPECT_EQ(QVR_StickmanRegionBoundChecker::areAllRegionsGreen, c.red < 0);
    EXPECT_EQ(hint.activeSelf(), c.hint);
  }
  QVR_StickmanRegionBoundChecker::areAllRegionsGreen = false;
}

}  // namespace
}  // namespace pp::tracking
