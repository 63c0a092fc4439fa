/*
 * Collects debug lines and points in world coordinates and draws them in Flush, once per frame,
 * with widths and radii in pixels whatever the zoom. Lifetimes shrink only after drawing, so a
 * shape with seconds = 0 still appears in exactly one Flush, provided dt is not negative.
 */
#include "pp/render/debug_draw.h"

#include <algorithm>
#include <cmath>

#include "pp/render/painter.h"

namespace pp {

void DebugDraw::Line(Vec2 a, Vec2 b, Color c, float width, float seconds) {
  shapes_.push_back({a, b, c, width, seconds, false});
}
// Stored in the same list as lines, with both ends equal and the radius in the size field.
void DebugDraw::Point(Vec2 p, Color c, float radius, float seconds) { shapes_.push_back({p, p, c, radius, seconds, true}); }
void DebugDraw::Rect(Vec2 mn, Vec2 mx, Color c, float width, float seconds) {
  Line({mn.x, mn.y}, {mx.x, mn.y}, c, width, seconds);
  Line({mx.x, mn.y}, {mx.x, mx.y}, c, width, seconds);
  Line({mx.x, mx.y}, {mn.x, mx.y}, c, width, seconds);
  Line({mn.x, mx.y}, {mn.x, mn.y}, c, width, seconds);
}

void DebugDraw::Flush(Painter& painter, const Affine2& worldToFrame, float dt) {
  // Shapes are sized in frame pixels: transform the points, draw untransformed.
  painter.SetTransform({});
  for (const Shape& s : shapes_) {
    const Vec2 a = worldToFrame.Apply(s.a);
    if (s.point) {
      painter.FillCircle(a, s.size, s.color);
    } else {
      painter.Line(a, worldToFrame.Apply(s.b), s.size, s.color);
    }
  }
  for (Shape& s : shapes_) s.remaining -= dt;
  std::erase_if(shapes_, [](const Shape& s) { return s.remaining <= 0.0f; });
}

}  // namespace pp
