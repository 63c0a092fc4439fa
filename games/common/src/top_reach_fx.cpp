/*
 * While enabled, fires the effect pack on the left or right event, at that side's object or at its
 * fixed fallback point.
 */
#include "pp/games/common/top_reach_fx.h"

#include "pp/core/object.h"
#include "pp/games/common/user_actions.h"

namespace pp::games::common {

void TopReachFx::OnEnable() {
  auto at = [](const Ref<Object>& o, Vec3 fallback) {
    // Looked up on each event, so a moving object is followed.
    const Object* p = o.get();
    return p ? p->transform().position() : fallback;
  };
  WhileEnabled(UserActions::leftPFX.Subscribe([this, at] { QVR_FXActions::TriggerFXPackAtPosition(pack, at(leftObject, left)); }));
  WhileEnabled(UserActions::rightPFX.Subscribe([this, at] { QVR_FXActions::TriggerFXPackAtPosition(pack, at(rightObject, right)); }));
}

}  // namespace pp::games::common
