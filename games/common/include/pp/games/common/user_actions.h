// Input events of the leg and arm games: a limb reached the top or is back down, and the
// requests for the top-reached effect on one side. Every trigger raises its event only when
// someone listens. Frame-loop thread only.
#pragma once

#include "pp/core/event.h"

namespace pp::games::common {

struct UserActions {
  static inline Event<> onRightReachedTop;
  static inline Event<> onLeftReachedTop;
  static inline Event<> onRightReachedDown;
  static inline Event<> onLeftReachedDown;
  static inline Event<> leftPFX;
  static inline Event<> rightPFX;

  static void RightReachedTop() { onRightReachedTop.Trigger(); }
  static void LeftReachedTop() { onLeftReachedTop.Trigger(); }
  static void RightReachedDown() { onRightReachedDown.Trigger(); }
  static void LeftReachedDown() { onLeftReachedDown.Trigger(); }
  static void PlayLeftSliderPFX() { leftPFX.Trigger(); }
  static void PlayRighSliderPFX() { rightPFX.Trigger(); }
};

}  // namespace pp::games::common
