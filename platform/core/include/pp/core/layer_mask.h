// A set of object layers (0..31) as bits; physics queries and collision rules take one.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace pp {

inline constexpr int kLayerCount = 32;

struct LayerMask {
  // A default-made mask holds every layer; use None() to start from an empty one.
  uint32_t bits = 0xffffffffu;

  static constexpr LayerMask All() { return {0xffffffffu}; }
  static constexpr LayerMask None() { return {0u}; }
  static constexpr LayerMask Of(std::initializer_list<int> layers) {
    uint32_t b = 0;
    // Layers outside 0..31 are skipped, because shifting by a negative amount or by 32 or more is
    // undefined. Of({0, 3, 40}) gives bits 1 + 8 = 9.
    for (int l : layers)
      if (l >= 0 && l < kLayerCount) b |= 1u << l;
    return {b};
  }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < kLayerCount && (bits & (1u << layer)) != 0;
  }
  constexpr LayerMask With(int layer) const { return {bits | (layer >= 0 && layer < kLayerCount ? 1u << layer : 0u)}; }
  // An out-of-range layer clears nothing: ~0 keeps every bit.
  constexpr LayerMask Without(int layer) const { return {bits & ~(layer >= 0 && layer < kLayerCount ? 1u << layer : 0u)}; }
  constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace pp
