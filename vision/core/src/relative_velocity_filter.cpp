/*
 * Smooths a scalar with a low-pass whose weight follows recent speed: slow changes are damped,
 * fast ones pass almost unchanged. Each accepted sample updates the state that the next call
 * differences against.
 */
#include "pp/vision/relative_velocity_filter.h"

#include <cmath>

namespace pp::vision {

float RelativeVelocityFilter::Apply(double time, float valueScale, float value) {
  // A repeated or earlier timestamp returns the raw value and leaves the state untouched, which
  // keeps every duration in the window positive.
  if (has_ && time <= lastTime_) return value;
  float alpha = 1.0f;
  if (has_) {
    window_.push_back({static_cast<double>(value) * valueScale - static_cast<double>(lastValue_) * lastScale_,
                       time - lastTime_});
    while (static_cast<int>(window_.size()) > windowSize_) window_.pop_front();
    double distance = 0.0, duration = 0.0;
    for (const Step& s : window_) {
      distance += s.distance;
      duration += s.duration;
    }
    const double speed = distance / duration;
    // With velocityScale_ 10 and speed 0.1, alpha is 1 - 1/2 = 0.5; at speed 0 it is 0 and the
    // output holds.
    alpha = static_cast<float>(1.0 - 1.0 / (1.0 + velocityScale_ * std::abs(speed)));
    filtered_ += alpha * (value - filtered_);
  } else {
    filtered_ = value;
  }
  has_ = true;
  lastTime_ = time;
  lastValue_ = value;
  lastScale_ = valueScale;
  return filtered_;
}

void RelativeVelocityFilter::Reset() {
  // Clearing has_ is enough for the remaining fields, as the next sample overwrites them before
  // they are read.
  has_ = false;
  window_.clear();
}

}  // namespace pp::vision
