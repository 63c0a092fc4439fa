// The event hub that links the instruction pages with the calibration of a camera game, and
// the two small scene components whose buttons raise it.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/event.h"

namespace pp::shell::onboarding {

struct QVRNavigationActions {
  static inline Event<> OnPortraitInstructionOkayTapped;
  static inline Event<> onCalibrationStarted;
  static inline Event<> onCalibrationCompleted;
  static inline Event<> onInfoButtonTapped;

  static void TriggerPortraitInstructionOkayTapped() { OnPortraitInstructionOkayTapped.Trigger(); }
  static void TriggerCalibrationStarted() { onCalibrationStarted.Trigger(); }
  static void TriggerCalibrationCompleted() { onCalibrationCompleted.Trigger(); }
  static void TriggerInfoButtonTapped() { onInfoButtonTapped.Trigger(); }
};

/// Bound to scene buttons: "start the calibration", "show the instructions again".
class NavigationActionContainer final : public Behaviour {
 public:
  void TriggerCalibrationStart() { QVRNavigationActions::TriggerCalibrationStarted(); }
  void TriggerInfoButtonTapped() { QVRNavigationActions::TriggerInfoButtonTapped(); }
};

/// Bound to a calibration's start and end (the leg, knee and arm calibrations raise these).
class CalibrationEventTrigger final : public Behaviour {
 public:
  void TriggerCalibrationStart() { QVRNavigationActions::TriggerCalibrationStarted(); }
  void TriggerCalibrationCompleted() { QVRNavigationActions::TriggerCalibrationCompleted(); }
};

}  // namespace pp::shell::onboarding
