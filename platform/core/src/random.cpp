#include "pp/core/random.h"

namespace pp {

int Random::Range(int a, int b) {
  if (b <= a) return a;
  std::uniform_int_distribution<int> d(a, b - 1);
  return d(engine_);
}

float Random::Range(float a, float b) {
  if (a > b) std::swap(a, b);
  if (a == b) return a;
  // Inclusive upper bound: draw on a 24-bit lattice over [0, 1].
  const uint64_t r = engine_() >> 40;  // 24 bits
  const float t = static_cast<float>(r) / static_cast<float>((1u << 24) - 1);
  return a + (b - a) * t;
}

}  // namespace pp
