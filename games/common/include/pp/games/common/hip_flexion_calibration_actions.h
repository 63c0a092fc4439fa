// Results of the automatic leg calibration, in world units of the camera view's plane (foot
// heights grow downward in the picture). HipFlexionData is the listener. Every trigger raises
// its event only when someone listens. Frame-loop thread only.
#pragma once

#include "pp/core/event.h"

namespace pp::games::common {

struct HipFlexionCalibrationActions {
  /// rightHigh, leftLow.
  static inline Event<float, float> onRightHighComplete;
  /// leftHigh, rightLow.
  static inline Event<float, float> onLeftHighComplete;
  /// Leg lengths (knee to foot): right, left.
  static inline Event<float, float> onLegLengthRecorded;

  static void TriggerRightHighComplete(float rightHigh, float leftLow) { onRightHighComplete.Trigger(rightHigh, leftLow); }
  static void TriggerLeftHighComplete(float leftHigh, float rightLow) { onLeftHighComplete.Trigger(leftHigh, rightLow); }
  static void TriggerLegLengthRecorded(float right, float left) { onLegLengthRecorded.Trigger(right, left); }
};

}  // namespace pp::games::common
