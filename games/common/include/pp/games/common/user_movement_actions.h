// Posture and mouth events of the head games: the child reached the top position or dropped
// from it, opened or closed the mouth. Every trigger raises its event only when someone
// listens. Frame-loop thread only.
#pragma once

#include "pp/core/event.h"

namespace pp::games::common {

struct UserMovementActions {
  static inline Event<> OnPlayerTopPosition;
  static inline Event<> OnPlayerLowPosition;
  static inline Event<> OnPlayerOpenedMouth;
  static inline Event<> OnPlayerClosedMouth;

  static void TriggerPlayerTopPosition() { OnPlayerTopPosition.Trigger(); }
  static void TriggerPlayerLowPosition() { OnPlayerLowPosition.Trigger(); }
  static void TriggerPlayerOpenedMouth() { OnPlayerOpenedMouth.Trigger(); }
  static void TriggerPlayerClosedMouth() { OnPlayerClosedMouth.Trigger(); }
};

}  // namespace pp::games::common
