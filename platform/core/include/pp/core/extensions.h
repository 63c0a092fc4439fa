// Small numeric helpers shared by every game.
#pragma once

#include <cstddef>
#include <vector>

namespace pp {

struct FloatExtensions {
  /// Maps v from [a, b] onto [c, d], unclamped: (v - a) / (b - a) * (d - c) + c.
  static constexpr float Remap(float v, float a, float b, float c, float d) { return (v - a) / (b - a) * (d - c) + c; }
};

struct IntExtensions {
  /// Next index in a list of `length` items, wrapping from the last to 0.
  static constexpr int Increment(int index, int length) {
    if (length <= 0) return 0;
    return index + 1 >= length ? 0 : index + 1;
  }
  /// Previous index in a list of `length` items, wrapping from 0 to the last.
  static constexpr int Decrement(int index, int length) {
    if (length <= 0) return 0;
    return index - 1 < 0 ? length - 1 : index - 1;
  }
  template <class T>
  static int Increment(int index, const std::vector<T>& list) { return Increment(index, static_cast<int>(list.size())); }
  template <class T>
  static int Decrement(int index, const std::vector<T>& list) { return Decrement(index, static_cast<int>(list.size())); }
};

}  // namespace pp
