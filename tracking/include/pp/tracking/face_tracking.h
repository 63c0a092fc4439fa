// Face tracking on the face-mesh source: the values the head games read, computed each frame
// from the face driver (vision/face FaceMeshSample).
//
//   QVRtfLiteCustomFaceMeshController  face proxy (position, direction, size), mouth opening and
//                                      the face's mouth expression weight, face found / lost and
//                                      mouth-open events, voice events when "VoiceInput" is 1
//   QVRCalibrateAndroidFaceMesh        the shared statics: pitch and yaw values 0..1, the
//                                      horizontal face offset, the calibrated height progress,
//                                      the head-tilt label text; CalibrateHigh
//   CustomFaceMeshManager              the on-screen face that mirrors the child: its expression
//                                      weights, rotation and height; look and mouth events
//   FaceExpressionWeights              expression weights of a cartoon face (index 6 = mouth)
//
// The proxy's direction comes from the head pose of the landmarks (head_pose.h), expressed in
// the proxy's frame: its local pitch is `pitchOffsetDegrees` minus the head pitch (positive =
// nose down, so an upright head reads +35 and the pitch value starts at 0) and its world yaw
// is 180 minus the head yaw (180 = facing the camera). docs/face-tracking.md has the numbers.
//
// Frame loop only; the face driver's results of this frame are read in OnUpdate.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/vec.h"
#include "pp/vision/face/head_pose.h"
#include "pp/vision/face/face_mesh_sample.h"

namespace pp::ui {
class Text;
class RectTransform;
}

namespace pp::tracking {

using vision::face::EstimateHeadPose;
using vision::face::HeadPose;

/// Expression weights of a face rig, 0..100 (index 6: mouth open).
class FaceExpressionWeights : public Behaviour {
 public:
  static constexpr int kMouthOpen = 6;
  std::array<float, 8> weights{};
  float GetBlendShapeWeight(int i) const { return i >= 0 && i < 8 ? weights[static_cast<size_t>(i)] : 0.0f; }
  void SetBlendShapeWeight(int i, float w) {
    if (i >= 0 && i < 8) weights[static_cast<size_t>(i)] = w;
  }
};

/// Reads "VoiceInput": voice input is on only when it is exactly 1.
bool VoiceInputOn(World& world);

class QVRtfLiteCustomFaceMeshController : public Behaviour {
 public:
  // --- scene ---
  Ref<vision::face::FaceMeshSample> faceMeshSample;
  Ref<FaceExpressionWeights> squirrelFace;
  /// Optional visible stand-in for the proxy: takes its position, rotation and scale.
  Ref<Object> testCube;
  int index = 9;
  float scaleFactor = 1.0f;
  float mouthOpeningFactor = 100.0f;
  bool isKiwi = false;
  /// Proxy pitch of an upright head (degrees, nose down positive).
  float pitchOffsetDegrees = 35.0f;
  /// Height of the proxy's first child above the proxy (world units).
  float childHeight = 0.0f;

  // --- state ---
  float meshScale = 0.0f;
  float mouthOpeningDistance = 0.0f;
  bool isFaceLost = false;
  bool isMouthOpened = false;
  bool isVoiceInputOff = true;
  /// The proxy: position (world units of the face plane), local pitch and world yaw (degrees,
  /// Unity-style), uniform scale. `hasProxy` once a face was seen.
  bool hasProxy = false;
  Vec3 proxyPosition{};
  float proxyPitch = 35.0f;
  float proxyYaw = 180.0f;
  float proxyScale = 0.0f;
  /// The head pose of the latest mesh (unsmoothed).
  std::optional<HeadPose> headPose;

  Event<> onFaceLost, onFaceFound, onFaceLostWhenLoweredDownInKiwi, onMouthOpen, OnVoiceHeard;

  float ProxyChildHeight() const { return proxyPosition.y + childHeight; }

  void OnSetUp() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  void UpdateProxy(float dt);
  void UpdatePresence();
};

class QVRCalibrateAndroidFaceMesh : public Behaviour {
 public:
  // --- published (frame loop only) ---
  static inline float faceRotationValuesAlongXAxis = 0.0f;
  static inline float faceRotationValuesAlongYaxis = 0.0f;
  static inline float facePosX = 0.0f;
  static inline float debugProgress = 0.0f;
  static inline FaceExpressionWeights* faceMesh = nullptr;

  // --- scene ---
  Ref<ui::Text> faceRotXtext;

  // --- state ---
  float faceRotXVal = 0.0f;
  /// The label's text as last written (also without a label).
  std::string faceRotXString = "0.0";
  Ref<QVRtfLiteCustomFaceMeshController> customARFace;
  float _calibrateHigh = 0.0f;
  float _calibrateLow = 0.0f;
  float currentStretchValue = 0.0f;
  float stretchingProgress = 0.0f;

  Event<> onCalibrationSceneStarted, onCalibrationModeOff;

  /// High point = the proxy child's height - 0.2, low point 0.6 below it; then
  /// onCalibrationModeOff. Nothing without a proxy.
  void CalibrateHigh();
  void SetCalibrationModeOff() { onCalibrationModeOff.Trigger(); }
  /// "N1": one decimal, '.' as separator (the frog parses it back).
  static std::string FormatTilt(float value);
  /// InverseLerp(35, -35, p) with p the proxy's local pitch (above 180 taken minus 360).
  static float PitchTarget(float proxyLocalPitch);
  /// InverseLerp(25, -25, yaw - 180) of the proxy's world yaw.
  static float YawTarget(float proxyWorldYaw);

  void OnSetUp() override;
  void OnEnable() override;
  void OnUpdate() override;
  void OnTearDown() override;
};

class CustomFaceMeshManager : public Behaviour {
 public:
  // --- scene ---
  Ref<FaceExpressionWeights> _customFace;
  float maxHeadPosition = 2.0f;
  float minimumHeadPosition = 0.0f;

  // --- state ---
  float rotationAroundXAxis = 0.0f;
  float rotationAroundYaxis = 0.0f;
  bool isTriggerUp = false, isTriggerLeft = false, isTriggerRight = false, isTriggerMouth = false;
  bool isVoiceDetected = false;
  bool isVoiceInputOff = true;

  Event<> OnLookUP, OnLookRight, OnLookLeft, OnMouthOpen, OnMouthClose;

  void OnSetUp() override;
  void OnEnable() override;
  void OnUpdate() override;
};

/// The calibration screen's pointer: rides up and down the canvas at the face's height as the
/// main camera sees it (the face proxy raised by `offsetAndroidARFace`); x stays.
class FaceHeadCalibrationPointer : public Behaviour {
 public:
  Ref<QVRtfLiteCustomFaceMeshController> androidCalibrationARFaceMesh;
  float offsetAndroidARFace = 0.0f;
  float offsetARKitFace = 0.0f;  // the AR source's offset; unused on the face-mesh source
  Ref<ui::RectTransform> canvas;
  /// The pointer's own rectangle (this object's when unset).
  Ref<ui::RectTransform> pointer;
  float maxHighPoint = -1000.0f;

  void ResetPointerPosition() { maxHighPoint = -1000.0f; }
  void OnUpdate() override;
};

/// A calibration balloon on the face-mesh source: it floats at its own height (`offset`, world
/// units of the face plane) above the face's x, and pops when the face reaches it: when the face
/// (the proxy's first child) comes within `hitRadius` of it, it deactivates its object and
/// raises OnHit. (The AR source finds its face by a trigger contact with "Squirrel"; here the
/// face is the proxy of the controller.)
class BalloonsRaycastingToDetectFace : public Behaviour {
 public:
  Ref<QVRtfLiteCustomFaceMeshController> face;
  /// Its own height; taken from its position when it starts unless set.
  std::optional<float> offset;
  float hitRadius = 0.35f;
  bool isLowCalibrationBalloon = false;
  Event<> OnHit;

  void OnStart() override;
  void OnFixedStep() override;
};

}  // namespace pp::tracking
