/*
 * Computes the angle between 3D vectors, clamping the cosine so rounding cannot make acos return
 * NaN.
 */
#include "pp/math/vec.h"

#include <algorithm>

namespace pp {

float Vec3::Angle(Vec3 a, Vec3 b) {
  const float denom = std::sqrt(a.SqrLength() * b.SqrLength());
  if (denom < 1e-15f) return 0.0f;
  const float c = std::clamp(Dot(a, b) / denom, -1.0f, 1.0f);
  return std::acos(c) * 57.29577951308232f;
}

}  // namespace pp
