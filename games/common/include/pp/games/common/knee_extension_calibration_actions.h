// Results of the knee-extension hold-to-calibrate circles: each leg's extended knee angle in
// degrees. Raised by BBunnyAutoCalibrationChecker in angle mode; the knee-extension data store
// listens. Every trigger raises its event only when someone listens. Frame-loop thread only.
#pragma once

#include "pp/core/event.h"

namespace pp::games::common {

struct KneeExtensionCalibrationActions {
  static inline Event<float> onLeftHighComplete;
  static inline Event<float> onRightHighComplete;

  static void TriggerLeftHighCompleted(float angle) { onLeftHighComplete.Trigger(angle); }
  static void TriggerRightHighCompleted(float angle) { onRightHighComplete.Trigger(angle); }
};

}  // namespace pp::games::common
