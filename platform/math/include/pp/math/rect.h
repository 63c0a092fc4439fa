/*
 * Stores a rectangle as corner plus size and derives the far edges on demand, so changing x or y
 * moves the whole rectangle.
 */
#pragma once

#include "pp/math/vec.h"

namespace pp {

/// Axis-aligned rectangle: x, y is the minimum corner; width and height may be zero.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vec2 min() const { return {x, y}; }
  constexpr Vec2 max() const { return {x + width, y + height}; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vec2 size() const { return {width, height}; }
  // Half-open on both axes: with x = 0 and width = 10, 0 is inside and 10 is not, so neighbours
  // sharing an edge do not both claim it.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  constexpr bool Overlaps(const Rect& o) const {
    return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
  }
  // mn must not exceed mx on either axis; otherwise a size goes negative and Contains rejects
  // every point.
  static constexpr Rect MinMax(Vec2 mn, Vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace pp
