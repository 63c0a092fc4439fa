#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace pp {

/// Seeded random source. Integers in [a, b), floats in [a, b].
class Random {
 public:
  Random() : engine_(std::random_device{}()) {}
  explicit Random(uint64_t seed) : engine_(seed) {}

  void Seed(uint64_t seed) { engine_.seed(seed); }
  /// Uniform integer in [a, b); returns a when b <= a.
  int Range(int a, int b);
  /// Uniform float in [a, b] (either order).
  float Range(float a, float b);
  /// Uniform float in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }
  std::mt19937_64& engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

/// Swaps each position i, from the first to the second-last, with a uniformly chosen
/// position from i to the end (an unbiased Fisher-Yates shuffle).
template <class T>
void Shuffle(std::vector<T>& list, Random& random) {
  const int n = static_cast<int>(list.size());
  for (int i = 0; i + 1 < n; ++i) {
    const int j = random.Range(i, n);
    using std::swap;
    swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
  }
}

}  // namespace pp
