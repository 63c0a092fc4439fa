// Upper-body tracking state: the latest 33 BlazePose world joints, the calibrated low and high
// hand heights and each arm's progress between them (0 = hand at the low height, 1 = at the
// high one). Scene singleton: a second instance destroys its own object.
//
// Joints are BlazePoseSample::worldJoints (the same array): scene units, y grows UPWARD. The
// on-screen left hand is joint 15 and the on-screen right hand joint 16 (BodyPoint order; the
// picture is a mirror image). Frame-loop thread only.
#pragma once

#include <memory>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/vision/blazepose/blazepose_sample.h"

namespace pp::tracking {

/// The 33 landmarks, as the tracking names them (index = worldJoints index).
enum class BodyPoint : int {
  NOSE = 0, RIGHT_EYE_INNER, RIGHT_EYE, RIGHT_EYE_OUTER, LEFT_EYE_INNER, LEFT_EYE, LEFT_EYE_OUTER, RIGHT_EAR,
  LEFT_EAR, MOUTH_RIGHT, MOUTH_LEFT, RIGHT_SHOULDER, LEFT_SHOULDER, RIGHT_ELBOW, LEFT_ELBOW, RIGHT_WRIST,
  LEFT_WRIST, RIGHT_PINKY_KNUCKLE, LEFT_PINKY_KNUCKLE, RIGHT_INDEX_KNUCKLE, LEFT_INDEX_KNUCKLE,
  RIGHT_THUMB_KNUCKLE, LEFT_THUMB_KNUCKLE, RIGHT_HIP, LEFT_HIP, RIGHT_KNEE, LEFT_KNEE, RIGHT_ANKLE, LEFT_ANKLE,
  RIGHT_HEEL, LEFT_HEEL, RIGHT_FOOT_INDEX, LEFT_FOOT_INDEX
};

enum class TrackingType { UpperBodyTracking = 0 };
enum class TrackingInput { CameraFeed = 0, ExternalVideo = 1, VideoAnalysis = 2 };

class QVRTrackingHelper : public Behaviour {
 public:
  static QVRTrackingHelper* Instance() { return instance_; }

  TrackingType trackingType = TrackingType::UpperBodyTracking;
  TrackingInput trackingInput = TrackingInput::CameraFeed;
  bool isMultithreaded = false;
  float trackingTime = 0.0f, trackingLostTime = 0.0f;  // seconds while capture runs
  float accuracy = 0.0f;                               // percent
  static inline bool HasCaptureStarted = false;
  static inline bool HasTrackingLost = false;

  /// Calibrated heights (world y). "left" is the on-screen left hand (joint 15).
  float onScreenleftHandLow = 0.0f, onScreenleftHandHigh = 0.0f;
  float onScreenrightHandLow = 0.0f, onScreenrightHandHigh = 0.0f;
  float onScreenleftShoulderCalibrated = 0.0f, onScreenrightShoulderCalibrated = 0.0f;
  float leftHandProgress = 0.0f, rightHandProgress = 0.0f;  // 0..1

  /// The driver's worldJoints (null before any pose was published).
  static inline std::shared_ptr<vision::blazepose::WorldJoints> LatestPositions;
  static inline float ScoreThreshold = 0.0f;
  float dampVelocityLeft = 0.0f, dampVelocityRight = 0.0f;
  Vec3 faceTrackingRotation{};

  static Vec3 Joint(BodyPoint p);
  static float RightHandYPosition() { return Joint(BodyPoint::RIGHT_WRIST).y; }
  static float LeftHandYPosition() { return Joint(BodyPoint::LEFT_WRIST).y; }
  static float RightShoulderYPosition() { return Joint(BodyPoint::RIGHT_SHOULDER).y; }
  static float LeftShoulderYPosition() { return Joint(BodyPoint::LEFT_SHOULDER).y; }
  static float RightWaistYPosition() { return Joint(BodyPoint::RIGHT_HIP).y; }
  static float LeftWaistYPosition() { return Joint(BodyPoint::LEFT_HIP).y; }
  static Vec3 RightHandPosition() { return Joint(BodyPoint::RIGHT_WRIST); }
  static Vec3 LeftHandPosition() { return Joint(BodyPoint::LEFT_WRIST); }

  void SetLatestJointData(std::shared_ptr<vision::blazepose::WorldJoints> joints) { LatestPositions = std::move(joints); }
  float GetCurrentProgressBasedOnLatestData_LeftHand() const;
  float GetCurrentProgressBasedOnLatestData_RightHand() const;
  /// Hands now as the high points, the hips as the low points, the shoulders as calibrated.
  void SaveCurrentAsCalibratedPoints();
  /// "Low" or "High": a five-second countdown in QVRTechUI's calibratingText, then the hands'
  /// heights become that end. Any other value does nothing.
  void SetCalibration(const std::string& val);
  void SetTrackingStatus(bool started) { HasCaptureStarted = started; }
  void CalculateTrackingTime();
  float GetThreshold() const { return ScoreThreshold; }
  void SetTrackingMode(TrackingType type) { trackingType = type; }
  void SetMultithreading() { isMultithreaded = !isMultithreaded; }

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;
  void OnTearDown() override;

 private:
  Routine CalibrationCountdown(std::string which);
  static inline QVRTrackingHelper* instance_ = nullptr;
  Connection lost_, detected_;
};

}  // namespace pp::tracking
