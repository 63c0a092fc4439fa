// Head rotation and the face tracking values on synthetic face recordings replayed through the
// face driver, and the edge rules of the face components.
#include <gtest/gtest.h>

#include <cmath>

#include "pp/audio/microphone.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/render/camera.h"
#include "pp/ui/layout.h"
#include "pp/tracking/face_tracking.h"
#include "pp/vision/face/head_pose.h"
#include "pp/vision/face/face_mesh_sample.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"

namespace pp::tracking {
namespace {

namespace synth = vision::synth;
using vision::face::FaceMeshSample;

// Two noise-free repetitions with holds of 2 s. A test that needs another exercise or some noise
// changes the returned options before synthesizing.
synth::Options Neck(double angle = 40) {
  synth::Options o;
  o.exercise = synth::Exercise::NeckExtension;
  o.reps = 2;
  o.holdSeconds = 2.0;
  o.angle = angle;
  o.noise = 0.0;
  return o;
}

// Estimates the pose in each frame that has landmarks and compares it with the synthesizer's own
// values for the same moment, keeping the largest error per axis so that one bad frame is enough
// to fail.
TEST(HeadPose, ReadsTheSyntheticHeadAndMouth) {
  struct Case {
    synth::Exercise exercise;
    double angle;
  };
  for (const Case c : {Case{synth::Exercise::NeckExtension, 40}, Case{synth::Exercise::NeckExtension, 70},
                       Case{synth::Exercise::SpineExtension, 40}}) {
    synth::Options o = Neck(c.angle);
    o.exercise = c.exercise;
    // With jitter on the landmarks the estimates can't match exactly, hence the tolerances of 2 to
    // 3 degrees below.
    o.noise = 0.003;
    const auto rec = synth::Synthesize(o);
    double worst = 0, worstYaw = 0, worstRoll = 0;
    int open = 0, closed = 0;
    for (const auto& f : rec.frames) {
      ASSERT_TRUE(f.face);
      // The face record must be there in every frame, but it may hold no landmarks, and then there
      // is nothing to estimate.
      if (f.face->landmarks.empty()) continue;
      const auto pose = EstimateHeadPose(f.face->landmarks);
      ASSERT_TRUE(pose);
      const synth::FacePose truth = synth::FaceAt(o, f.camera.time);
      worst = std::max(worst, std::abs(pose->pitchDegrees - truth.pitchDegrees));
      worstYaw = std::max(worstYaw, std::abs(pose->yawDegrees - truth.yawDegrees));
      worstRoll = std::max(worstRoll, std::abs(pose->rollDegrees - truth.rollDegrees));
      // Only a fully open or fully closed mouth is judged. Frames in between, while it opens or
      // closes, fit neither limit and are left out of both counts.
      if (truth.mouth > 0.99) {
        EXPECT_GT(pose->mouthOpening, 0.1f);
        ++open;
      } else if (truth.mouth == 0) {
        EXPECT_LT(pose->mouthOpening, 0.05f);
        ++closed;
      }
    }
    EXPECT_LT(worst, 3.0) << "pitch, angle " << c.angle;
    EXPECT_LT(worstYaw, 3.0);
    EXPECT_LT(worstRoll, 2.0);
    // The mouth checks sit inside conditions and would pass unnoticed if no frame met them, so
    // enough open and closed frames are demanded.
    EXPECT_GT(open, 30);
    EXPECT_GT(closed, 100);
  }
  // 468 points that all lie at the origin span no face, and ten points are too few. Both must give
  // no pose instead of meaningless angles.
  EXPECT_FALSE(EstimateHeadPose(std::vector<Vec3>(468)));
  EXPECT_FALSE(EstimateHeadPose(std::vector<Vec3>(10)));
}

// The face scene as the head games build it: driver, controller and shared values on one
// object, the on-screen face on another; a replayed recording in place of camera and models.
struct FaceScene {
  // Plain pointers to components on the world's objects, so they must not be used once that World
  // is gone.
  FaceMeshSample* driver;
  QVRtfLiteCustomFaceMeshController* controller;
  QVRCalibrateAndroidFaceMesh* calibrate;
  CustomFaceMeshManager* manager;
  FaceExpressionWeights* squirrel;
  FaceExpressionWeights* shown;
  explicit FaceScene(World& world) {
    Object& o = world.CreateObject("FaceMesh");
    driver = &o.AddComponent<FaceMeshSample>();
    squirrel = &world.CreateObject("Squirrel").AddComponent<FaceExpressionWeights>();
    controller = &o.AddComponent<QVRtfLiteCustomFaceMeshController>();
    controller->faceMeshSample.Reset(driver);
    controller->squirrelFace.Reset(squirrel);
    calibrate = &o.AddComponent<QVRCalibrateAndroidFaceMesh>();
    Object& face = world.CreateObject("CustomFace");
    shown = &face.AddComponent<FaceExpressionWeights>();
    manager = &face.AddComponent<CustomFaceMeshManager>();
    manager->_customFace.Reset(shown);
    manager->minimumHeadPosition = 0.0f;
    manager->maxHeadPosition = 2.0f;
  }
};

// The first hold sets the calibration and the second is measured against it. The counters check
// that each event fires once per change and not once per frame.
TEST(FaceTracking, NeckExtensionRecordingDrivesTiltLabelEventsAndCalibration) {
  const synth::Options o = Neck(45);
  World world;
  // Added ahead of the scene, so the replay is already in place when the driver starts and no
  // model gets loaded.
  world.AddSystem<vision::movement::Replay>(synth::Synthesize(o), false);
  FaceScene scene(world);
  int found = 0, lost = 0, mouth = 0, lookUp = 0, shownOpen = 0, shownClose = 0, started = 0;
  // The connections stay in locals so that the subscriptions last until the end of the test.
  auto c1 = scene.controller->onFaceFound.Subscribe([&] { ++found; });
  auto c2 = scene.controller->onFaceLost.Subscribe([&] { ++lost; });
  auto c3 = scene.controller->onMouthOpen.Subscribe([&] { ++mouth; });
  auto c4 = scene.manager->OnLookUP.Subscribe([&] { ++lookUp; });
  auto c5 = scene.manager->OnMouthOpen.Subscribe([&] { ++shownOpen; });
  auto c6 = scene.manager->OnMouthClose.Subscribe([&] { ++shownClose; });
  auto c7 = scene.calibrate->onCalibrationSceneStarted.Subscribe([&] { ++started; });
  const auto reps = synth::PlanReps(o);
  bool calibrated = false;
  float atRest = -1, inHold = -1, progressInHold = -1, progressAtRest = -1;
  // The limit of 15 s of frames ends the loop even if the replay never reports that it has
  // finished.
  for (int i = 0; i < 60 * 15 && !world.GetSystem<vision::movement::Replay>()->finished(); ++i) {
    world.Frame(1.0 / 60.0);
    // The clock is read after Frame has run, so one step is taken off to date the frame just
    // handled.
    const double t = world.time().unscaledTime() - 1.0 / 60.0;
    // Half a second into the first hold the head is at its full tilt and still, so the height
    // taken as the high point is the held one.
    if (!calibrated && t > reps[0].holdStart + 0.5) {
      scene.calibrate->CalibrateHigh();
      calibrated = true;
      EXPECT_NEAR(scene.calibrate->_calibrateLow, scene.calibrate->_calibrateHigh - 0.6f, 1e-5f);
    }
    // The window is 0.02 s wide, a little more than a step of 0.0167 s, so at least one frame
    // falls into it. If two do, the later reading stays. The start values of -1 would show up a
    // sample that was never taken.
    if (std::abs(t - 1.8) < 0.01) atRest = std::stof(scene.calibrate->faceRotXString);
    if (std::abs(t - (reps[1].holdStart + 0.8)) < 0.01) {
      inHold = std::stof(scene.calibrate->faceRotXString);
      progressInHold = QVRCalibrateAndroidFaceMesh::debugProgress;
    }
    if (std::abs(t - (reps[1].end + 1.0)) < 0.01) progressAtRest = QVRCalibrateAndroidFaceMesh::debugProgress;
  }
  // The label shows twice the pitch value: the head pitch over 35 degrees.
  EXPECT_NEAR(atRest, 0.0f, 0.11f);
  // 45 / 35 is 1.286 and the label has one decimal, so an exact reading shows 1.3. The tolerance
  // also lets 1.2 pass, but not 1.4, which is 0.114 off.
  EXPECT_NEAR(inHold, 45.0f / 35.0f, 0.11f);
  EXPECT_GT(progressInHold, 0.9f);  // the calibrated high point is 0.2 below the held height
  EXPECT_LT(progressAtRest, progressInHold);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(lost, 1);  // the first frame, before the face shows
  EXPECT_EQ(mouth, 2);  // once per hold
  EXPECT_EQ(lookUp, 2);
  EXPECT_EQ(shownOpen, 2);
  EXPECT_EQ(shownClose, 2);
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(scene.driver->faceDetect);  // replaying: no model was loaded
  EXPECT_TRUE(scene.driver->tracking());
}

// The pitch points lie on the line (35 - pitch) / 70: 35 gives 0, level gives 0.5 and -35 gives 1.
// An angle of 325 is first turned into -35.
TEST(FaceTracking, PitchAndYawTargetsAndTheTiltLabel) {
  EXPECT_FLOAT_EQ(QVRCalibrateAndroidFaceMesh::PitchTarget(35), 0.0f);
  EXPECT_FLOAT_EQ(QVRCalibrateAndroidFaceMesh::PitchTarget(-35), 1.0f);
  EXPECT_FLOAT_EQ(QVRCalibrateAndroidFaceMesh::PitchTarget(0), 0.5f);
  EXPECT_FLOAT_EQ(QVRCalibrateAndroidFaceMesh::PitchTarget(360 - 35), 1.0f);  // above 180: minus 360
  EXPECT_FLOAT_EQ(QVRCalibrateAndroidFaceMesh::YawTarget(180), 0.5f);
  // Yaw is centred on 180, and 25 degrees below that already reach the end of the range.
  EXPECT_FLOAT_EQ(QVRCalibrateAndroidFaceMesh::YawTarget(155), 1.0f);
  EXPECT_EQ(QVRCalibrateAndroidFaceMesh::FormatTilt(2 * 0.5f), "1.0");
  EXPECT_EQ(QVRCalibrateAndroidFaceMesh::FormatTilt(0.26f), "0.3");
}

// A scene whose face is set by hand: the controller reads the driver's state directly.
struct HandFace {
  World world;
  // Must stay declared after world: members are built in this order, and Make fills the world it
  // is handed.
  FaceScene scene = Make(world);
  static FaceScene Make(World& w) {
    w.AddSystem<vision::movement::Replay>(vision::movement::Recording{}, false);  // no models, no camera
    FaceScene s(w);
    // One frame lets the components start before a test subscribes or writes any driver state.
    w.Frame(1.0 / 60.0);  // started
    return s;
  }
  // Puts all keypoints on one spot and lowers only keypoint 14 by mouthGap, so a gap of 0 is a
  // closed mouth. The values stay for the following frames until the next call.
  void Set(float score, Vec3 at = {0, 0, 0}, float mouthGap = 0.0f) {
    FaceMeshSample& d = *scene.driver;
    vision::face::FaceMesh::Result r;
    r.score = score;
    d.meshResult = r;
    d.faceKeypoints.fill(at);
    d.faceKeypoints[14] = at + Vec3{0, -mouthGap, 0};
  }
};

TEST(FaceTracking, KiwiLostRuleAndCalibrateHigh) {
  // A face lost near the middle, on either side, raises the lowered-down event in place of the
  // plain one. The cases put the limit between 0.39 and 0.5 from the centre.
  for (const auto& [x, lowered] : {std::pair{0.3f, true}, std::pair{0.5f, false}, std::pair{-0.39f, true}}) {
    HandFace h;
    h.scene.controller->isKiwi = true;
    h.Set(20.0f, {x / 0.2f, 1.0f, 0});
    // The face has to count as present before the counters are attached, so that they see only the
    // loss provoked below.
    h.world.Frame(1.0 / 60.0);
    int plain = 0, down = 0;
    auto a = h.scene.controller->onFaceLost.Subscribe([&] { ++plain; });
    auto b = h.scene.controller->onFaceLostWhenLoweredDownInKiwi.Subscribe([&] { ++down; });
    // The set x was divided by 0.2 to undo this scaling: 0.3 becomes 1.5, and 0.2 x 1.5 settles on
    // 0.3 again.
    for (int i = 0; i < 30; ++i) h.world.Frame(1.0 / 60.0);  // facePosX settles on 0.2 x the proxy's x
    EXPECT_NEAR(QVRCalibrateAndroidFaceMesh::facePosX, x, 1e-5f);
    h.Set(10.0f, {x / 0.2f, 1.0f, 0});  // exactly 10 changes nothing
    h.world.Frame(1.0 / 60.0);
    EXPECT_EQ(plain + down, 0);
    h.Set(9.0f, {x / 0.2f, 1.0f, 0});
    h.world.Frame(1.0 / 60.0);
    EXPECT_EQ(down, lowered ? 1 : 0) << x;
    EXPECT_EQ(plain, lowered ? 0 : 1) << x;
    h.world.Frame(1.0 / 60.0);
    EXPECT_EQ(plain + down, 1);  // once per transition
  }
  HandFace h;
  h.scene.calibrate->CalibrateHigh();  // no face yet: nothing
  EXPECT_EQ(h.scene.calibrate->_calibrateHigh, 0.0f);
  h.Set(20.0f, {0, 1.0f, 0});
  h.world.Frame(1.0 / 60.0);
  int off = 0;
  // Attached after the call without a face, so the count covers the successful calibration alone.
  auto c = h.scene.calibrate->onCalibrationModeOff.Subscribe([&] { ++off; });
  h.scene.calibrate->CalibrateHigh();
  // The high point is set 0.2 below the face's height of 1.0, which gives 0.8, and the low point
  // 0.6 below that, which gives 0.2.
  EXPECT_FLOAT_EQ(h.scene.calibrate->_calibrateHigh, 0.8f);
  EXPECT_FLOAT_EQ(h.scene.calibrate->_calibrateLow, 0.2f);
  EXPECT_EQ(off, 1);
}

TEST(FaceTracking, CalibrationBalloonPopsWhenTheFaceReachesItAndThePointerRides) {
  HandFace h;
  Object& balloonObj = h.world.CreateObject("Balloon");
  balloonObj.transform().SetPosition({3.0f, 2.0f, 0.0f});
  auto& balloon = balloonObj.AddComponent<BalloonsRaycastingToDetectFace>();
  balloon.face.Reset(h.scene.controller);
  int hits = 0;
  auto c = balloon.OnHit.Subscribe([&] { ++hits; });
  Object& camObj = h.world.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  // The size is half the view's height, so the camera at the origin sees y from -5 to 5.
  camObj.AddComponent<Camera>().orthographicSize = 5.0f;
  auto& canvas = h.world.CreateObject("Canvas").AddComponent<ui::RectTransform>();
  canvas.sizeDelta = {1080.0f, 1080.0f};
  Object& pointerObj = h.world.CreateObject("Pointer");
  auto& pointerRect = pointerObj.AddComponent<ui::RectTransform>();
  auto& pointer = pointerObj.AddComponent<FaceHeadCalibrationPointer>();
  pointer.androidCalibrationARFaceMesh.Reset(h.scene.controller);
  pointer.canvas.Reset(&canvas);
  for (const float y : {0.0f, 1.0f, 1.6f}) {  // still below the balloon at 2 (radius 0.35)
    h.Set(20.0f, {-1.0f, y, 0});
    for (int i = 0; i < 3; ++i) h.world.Frame(1.0 / 50.0);
    EXPECT_EQ(hits, 0) << y;
    EXPECT_FLOAT_EQ(balloonObj.transform().position().x, -1.0f);  // follows the face across
  }
  // The pointer sits at the face's height in the camera's view: y 1.6 of -5..5 is 0.66 up.
  h.world.Frame(1.0 / 50.0);
  // The anchored position counts from the canvas's middle, so half the height comes off. For a
  // height of 1080 that is 712.8 - 540 = 172.8.
  EXPECT_NEAR(pointerRect.anchoredPosition.y, (6.6f / 10.0f) * canvas.size().y - 0.5f * canvas.size().y, 1.0f);
  // Now 0.2 below the balloon's centre and so within its radius of 0.35, while 1.6 was still 0.4
  // away.
  h.Set(20.0f, {-1.0f, 1.8f, 0});
  for (int i = 0; i < 3; ++i) h.world.Frame(1.0 / 50.0);
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(balloonObj.activeSelf());
}

TEST(FaceTracking, VoiceInputReplacesTheMouth) {
  for (const bool voice : {false, true}) {
    World world;
    // Set before the components exist, so the choice already holds when they start.
    world.preferences().SetInt("VoiceInput", voice ? 1 : 0);
    world.AddSystem<vision::movement::Replay>(vision::movement::Recording{}, false);
    FaceScene scene(world);
    world.Frame(1.0 / 60.0);
    int meshMouth = 0, heard = 0, open = 0, close = 0;
    auto a = scene.controller->onMouthOpen.Subscribe([&] { ++meshMouth; });
    auto b = scene.controller->OnVoiceHeard.Subscribe([&] { ++heard; });
    auto c = scene.manager->OnMouthOpen.Subscribe([&] { ++open; });
    auto d = scene.manager->OnMouthClose.Subscribe([&] { ++close; });
    vision::face::FaceMesh::Result r;
    r.score = 20.0f;
    scene.driver->meshResult = r;
    scene.driver->faceKeypoints.fill({0, 1, 0});
    scene.driver->faceKeypoints[14] = {0, 0.6f, 0};  // wide open: 10 x 0.4 = 4 > 3
    for (int i = 0; i < 30; ++i) world.Frame(1.0 / 60.0);
    EXPECT_EQ(meshMouth, voice ? 0 : 1);
    EXPECT_EQ(open, voice ? 0 : 1);
    // Sent in both modes: without voice input the same signal must reach neither the controller's
    // event nor the manager's.
    VoiceActions::TriggerVoiceTresholdPassed();
    for (int i = 0; i < 10; ++i) world.Frame(1.0 / 60.0);
    EXPECT_EQ(heard, voice ? 1 : 0);
    if (voice) {
      EXPECT_EQ(open, 1);
      EXPECT_GT(scene.shown->GetBlendShapeWeight(FaceExpressionWeights::kMouthOpen), 70.0f);
    }
    VoiceActions::TriggerVoiceUnderTreshold();
    world.Frame(1.0 / 60.0);
    // Without voice input the count stays 0, because the keypoints still describe an open mouth.
    EXPECT_EQ(close, voice ? 1 : 0);
  }
}

TEST(FaceTracking, LookEventsFireOncePerCrossing) {
  World world;
  world.AddSystem<vision::movement::Replay>(vision::movement::Recording{}, false);
  FaceScene scene(world);
  int right = 0, left = 0;
  auto a = scene.manager->OnLookRight.Subscribe([&] { ++right; });
  auto b = scene.manager->OnLookLeft.Subscribe([&] { ++left; });
  // The first 0.8 fires right, while 0.9 and 0.76 remain on that side and add nothing. Going back
  // to 0.5 arms it again for the second 0.8. Then 0.2 fires left, and 0.1 does not repeat it.
  for (float yaw : {0.5f, 0.8f, 0.9f, 0.76f, 0.5f, 0.8f, 0.2f, 0.1f}) {
    QVRCalibrateAndroidFaceMesh::faceRotationValuesAlongYaxis = yaw;
    // Only the manager is run, not a whole frame, so no other component can replace the shared yaw
    // value written just before.
    scene.manager->OnUpdate();
  }
  EXPECT_EQ(right, 2);
  EXPECT_EQ(left, 1);
}

}  // namespace
}  // namespace pp::tracking
