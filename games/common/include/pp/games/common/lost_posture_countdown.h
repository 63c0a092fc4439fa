// The 3-2-1 countdown of the head games once the child has lost the exercise posture after
// scoring: after `delay` seconds of lost posture the count runs `rate` counted seconds per
// second; the shown value is 3 minus the whole counted seconds, and the game is over once more
// than `length` seconds are counted. Each new value plays its sound once (3 when the count
// starts, then 2 and 1). Regaining the posture resets everything, so the next loss counts
// from 3 again with its sound. Plain data, advanced by its owner's frame time.
#pragma once

#include "pp/fx/fx.h"

namespace pp::games::common {

class LostPostureCountdown {
 public:
  /// Seconds of lost posture before the count starts (frog 0.625, sloth 0).
  float delay = 0.625f;
  /// Counted seconds per second of lost posture (frog 1, sloth 0.75).
  float rate = 1.0f;
  /// Counted seconds after which the game is over.
  float length = 3.0f;
  FXPackPtr countDown3, countDown2, countDown1;

  /// Posture regained (or a new game): back to the start.
  void Reset();
  /// One frame of lost posture. True once the count has run out (and on every later call).
  bool Advance(float dt);

  /// True once the delay is over (the value is to be shown).
  bool counting() const { return delayLeft_ <= 0.0f; }
  /// 3, 2, 1 (0 in the last frame before the end).
  int value() const;
  /// Counted seconds.
  float secondInLostPose() const { return seconds_; }
  bool finished() const { return seconds_ > length; }

 private:
  float delayLeft_ = 0.625f;
  bool fresh_ = true;  // no frame since the last reset: the delay is taken from `delay`
  float seconds_ = 0.0f;
  int prevValue_ = -1;  // value of the previous counting frame; -1 after a reset
};

}  // namespace pp::games::common
