/*
 * Counts down in whole numbers after a start delay and triggers effect packs as the number
 * changes; the caller drives it with Advance until that returns true, and Reset arms it again,
 * delay included.
 */
#include "pp/games/common/lost_posture_countdown.h"

#include <cmath>

namespace pp::games::common {

void LostPostureCountdown::Reset() {
  fresh_ = true;
  seconds_ = 0.0f;
  prevValue_ = -1;
}

// With a length of 3 and 1.2 counted, this gives 3 - 1 = 2.
int LostPostureCountdown::value() const { return static_cast<int>(length) - static_cast<int>(std::floor(seconds_)); }

bool LostPostureCountdown::Advance(float dt) {
  if (fresh_) {
    fresh_ = false;
    delayLeft_ = delay;
  }
  if (finished()) return true;
  delayLeft_ -= dt;
  if (delayLeft_ > 0.0f) return false;
  seconds_ += dt * rate;
  const int v = value();
  if (v != prevValue_) {
    const int whole = static_cast<int>(length) - v;
    const FXPackPtr& pack = whole == 0 ? countDown3 : v == 2 ? countDown2 : v == 1 ? countDown1 : nullptr;
    if (pack) QVR_FXActions::TriggerFXPackAtPosition(pack, {});
    prevValue_ = v;
  }
  return finished();
}

}  // namespace pp::games::common
