/*
 * Maps linear progress from 0 to 1 onto a chosen easing curve. Input is clamped first, so the
 * formulas can rely on that range and the curves start at 0 and end at 1. In-between values may
 * leave the range for the back and elastic curves. The functions hold no state, and the bounce
 * variants all derive from one helper by mirroring and halving.
 */
#include "pp/math/easing.h"

#include <cmath>

#include "pp/math/mathf.h"

namespace pp {
namespace {

constexpr float kBack = 1.70158f;

float OutBounce(float t) {
  // n equals d squared, so the first arc reaches 1 exactly at t = 1 / d.
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  // Each later arc is the same parabola recentred on its own low point, here 1.5 / d with height
  // 0.75. The tests must stay in ascending order because each relies on the earlier ones having
  // failed.
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  using std::pow;
  using std::sin;
  using std::cos;
  using std::sqrt;
  t = mathf::Clamp01(t);
  constexpr float pi = mathf::kPi;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // In-out curves switch formula at the midpoint, where both halves give 0.5; t = 0.75 gives 1 -
    // 0.25 / 2 = 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * pow(t, 4.0f) : 1 - pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InQuint: return pow(t, 5.0f);
    case Ease::OutQuint: return 1 - pow(1 - t, 5.0f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * pow(t, 5.0f) : 1 - pow(-2 * t + 2, 5.0f) / 2;
    case Ease::InSine: return 1 - cos(t * pi / 2);
    case Ease::OutSine: return sin(t * pi / 2);
    case Ease::InOutSine: return -(cos(pi * t) - 1) / 2;
    // The exponential only approaches zero: at t = 0 it would give 2^-10, about 0.001, so the
    // endpoint is returned explicitly.
    case Ease::InExpo: return t == 0 ? 0 : pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t == 1 ? 1 : 1 - pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? pow(2.0f, 20 * t - 10) / 2 : (2 - pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - sqrt(1 - t * t);
    case Ease::OutCirc: return sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - sqrt(1 - 4 * t * t)) / 2 : (sqrt(1 - pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: return 1 + (kBack + 1) * pow(t - 1, 3.0f) + kBack * pow(t - 1, 2.0f);
    case Ease::InOutBack: {
      // Both halves share this enlarged overshoot factor; changing it in one alone makes them
      // differ in shape.
      constexpr float c = kBack * 1.525f;
      return t < 0.5f ? (pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) / 2
                      : (pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case Ease::InElastic:
      if (t == 0 || t == 1) return t;
      return -pow(2.0f, 10 * t - 10) * sin((t * 10 - 10.75f) * (2 * pi / 3));
    case Ease::OutElastic:
      if (t == 0 || t == 1) return t;
      return pow(2.0f, -10 * t) * sin((t * 10 - 0.75f) * (2 * pi / 3)) + 1;
    case Ease::InOutElastic: {
      if (t == 0 || t == 1) return t;
      constexpr float c = 2 * pi / 4.5f;
      return t < 0.5f ? -(pow(2.0f, 20 * t - 10) * sin((20 * t - 11.125f) * c)) / 2
                      : (pow(2.0f, -20 * t + 10) * sin((20 * t - 11.125f) * c)) / 2 + 1;
    }
    // An ease-in is the ease-out turned around in both time and value.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only for a value outside the listed enumerators; it behaves as linear.
  return t;
}

}  // namespace pp
