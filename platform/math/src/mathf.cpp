/*
 * Scalar helpers for stepping towards a target, tolerant comparison, wrapping and angles. The only
 * state carried between calls is the velocity the caller passes to SmoothDamp.
 */
#include "pp/math/mathf.h"

#include <cmath>

namespace pp::mathf {

float MoveTowards(float current, float target, float maxDelta) {
  // Returning target itself prevents overshoot: from 9 towards 10 with step 3 gives 10.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + std::copysign(maxDelta, target - current);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Polynomial approximation of exp(-x), the decay of a critically damped spring.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float original = target;
  const float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // The step passed the real target, so it lands there and the velocity becomes zero.
  if ((original - current > 0.0f) == (out > original)) {
    out = original;
    velocity = deltaTime > 0 ? (out - original) / deltaTime : 0.0f;
  }
  return out;
}

bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8.0f);
}

// floor makes negatives wrap upwards: t = -1, length = 3 gives 2. length must not be zero.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }

float DeltaAngle(float current, float target) {
  // Shortest signed turn: 350 to 10 gives 20, and 0 to 190 gives -170.
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

}  // namespace pp::mathf
