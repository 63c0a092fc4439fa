// The top-reached effect of the leg and arm games: UserActions::leftPFX / rightPFX play
// `pack` (its sound and particles) at the left or right point, the place of that side's bar.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"

namespace pp::games::common {

class TopReachFx final : public Behaviour {
 public:
  FXPackPtr pack;
  /// Where each side plays: the object's position when set, else the fixed world point.
  Ref<Object> leftObject, rightObject;
  Vec3 left{}, right{};
  void OnEnable() override;
};

}  // namespace pp::games::common
