/*
 * Stores each value and fires triggers when it crosses either of two thresholds; the flags
 * remember the side, so staying there fires nothing, and one jump can cross both.
 */
#include "pp/workouts/float_ref.h"

namespace pp {

void FloatRef::SetVal(float v) {
  _val = v;
  if (!_isRaising && v >= startRaiseThreshold) {
    _isRaising = true;
    onStartRaising.Trigger();
  } else if (_isRaising && v < startRaiseThreshold) {
    _isRaising = false;
    onStopRaising.Trigger();
  }
  if (v < raiseThreshold && _isInUpPosition) {
    _isInUpPosition = false;
    onStartDrop.Trigger();
    return;
  }
  if (v >= raiseThreshold && !_isInUpPosition) {
    _isInUpPosition = true;
    onRaisedEnough.Trigger();
  }
}

}  // namespace pp
