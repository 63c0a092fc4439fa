// Lines and points for debug overlays, in world units, drawn by the main camera above the
// world's renderers and below the UI. Shapes live for one rendered frame unless given a
// duration in seconds of real time.
#pragma once

#include <vector>

#include "pp/math/color.h"
#include "pp/math/vec.h"

namespace pp {

class Painter;
struct Affine2;

class DebugDraw {
 public:
  /// `width` in frame pixels.
  void Line(Vec2 a, Vec2 b, Color c = Color::Red(), float width = 2.0f, float seconds = 0.0f);
  /// `radius` in frame pixels.
  void Point(Vec2 p, Color c = Color::Red(), float radius = 4.0f, float seconds = 0.0f);
  void Rect(Vec2 min, Vec2 max, Color c = Color::Red(), float width = 2.0f, float seconds = 0.0f);
  void Clear() { shapes_.clear(); }
  size_t size() const { return shapes_.size(); }

  /// Draws every shape, then drops those whose time ran out.
  void Flush(Painter& painter, const Affine2& worldToFrame, float realDeltaSeconds);

 private:
  struct Shape {
    Vec2 a, b;
    Color color;
    float size;
    float remaining;
    bool point;
  };
  std::vector<Shape> shapes_;
};

}  // namespace pp
