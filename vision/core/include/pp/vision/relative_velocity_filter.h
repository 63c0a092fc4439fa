// Landmark smoothing that follows fast moves and calms slow ones: a low-pass filter whose
// strength comes from the value's speed over the last few samples. Speed is measured on the
// value times a per-sample scale (1 / the body's size on screen), so the filter behaves the
// same for a child near the camera and one far away.
//
// alpha = 1 - 1 / (1 + velocityScale * |speed|), speed = the sum of the last `windowSize`
// scaled differences / the sum of their durations (seconds); the output moves by alpha towards
// each new value. A sample not later than the previous one passes through unfiltered and is
// not remembered.
#pragma once

#include <deque>

#include "pp/math/vec.h"

namespace pp::vision {

class RelativeVelocityFilter {
 public:
  explicit RelativeVelocityFilter(int windowSize = 5, float velocityScale = 10.0f)
      : windowSize_(windowSize < 1 ? 1 : windowSize), velocityScale_(velocityScale) {}

  float Apply(double timeSeconds, float valueScale, float value);
  void Reset();

 private:
  struct Step {
    double distance, duration;
  };
  int windowSize_;
  float velocityScale_;
  bool has_ = false;
  double lastTime_ = 0.0;
  float lastValue_ = 0.0f, lastScale_ = 1.0f, filtered_ = 0.0f;
  std::deque<Step> window_;
};

/// The filter per component of a point.
class RelativeVelocityFilter3 {
 public:
  explicit RelativeVelocityFilter3(int windowSize = 5, float velocityScale = 10.0f)
      : x_(windowSize, velocityScale), y_(windowSize, velocityScale), z_(windowSize, velocityScale) {}
  Vec3 Apply(double timeSeconds, float valueScale, Vec3 v) {
    return {x_.Apply(timeSeconds, valueScale, v.x), y_.Apply(timeSeconds, valueScale, v.y),
            z_.Apply(timeSeconds, valueScale, v.z)};
  }
  void Reset() {
    x_.Reset();
    y_.Reset();
    z_.Reset();
  }

 private:
  RelativeVelocityFilter x_, y_, z_;
};

}  // namespace pp::vision
