/*
 * Fills in the placement fields of rectangle transforms and tests laid-out rectangles against the
 * screen. Stretch and Place change only the inputs; ContainsScreenPoint and ScreenRect read the
 * rectangle and matrix of the last layout, so they see a change only after UISystem lays out
 * again.
 */
#include "pp/ui/layout.h"

#include <algorithm>

#include "pp/core/world.h"

namespace pp::ui {

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  // Insets of 10 left and 30 right in a parent 200 wide give a width of 200 - 40 = 160 and an
  // offset of -10, so the edges lie at 10 and 170.
  sizeDelta = {-(left + right), -(bottom + top)};
  anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size) {
  anchorMin = anchorMax = pivot = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  // A zero scale leaves the matrix without an inverse, which ScreenToLocal needs, so such a
  // rectangle contains no point.
  if (!laidOut_ || std::abs(toScreen_.Determinant()) < 1e-12) return false;
  const Vec2 p = ScreenToLocal(screen);
  return p.x >= rect_.xMin() && p.x <= rect_.xMax() && p.y >= rect_.yMin() && p.y <= rect_.yMax();
}

Rect RectTransform::ScreenRect() const {
  // All four corners are mapped because under rotation any of them can be the outermost.
  const Vec2 c[4] = {toScreen_.Apply(rect_.min()), toScreen_.Apply({rect_.xMax(), rect_.yMin()}),
                     toScreen_.Apply(rect_.max()), toScreen_.Apply({rect_.xMin(), rect_.yMax()})};
  Vec2 mn = c[0], mx = c[0];
  for (const Vec2& p : c) {
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
  }
  return Rect::MinMax(mn, mx);
}

Canvas& CreateCanvas(World& world, std::string name, Vec2 referenceResolution, float match) {
  Object& o = world.CreateObject(std::move(name));
  o.AddComponent<RectTransform>();
  auto& c = o.AddComponent<Canvas>();
  c.referenceResolution = referenceResolution;
  c.matchWidthOrHeight = match;
  return c;
}

RectTransform& CreateRect(Object& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
  Object& o = parent.world().CreateObject(std::move(name), &parent);
  auto& rt = o.AddComponent<RectTransform>();
  rt.Place(anchor, position, size);
  return rt;
}

RectTransform& CreateStretched(Object& parent, std::string name, float left, float bottom, float right, float top) {
  Object& o = parent.world().CreateObject(std::move(name), &parent);
  auto& rt = o.AddComponent<RectTransform>();
  rt.Stretch(left, bottom, right, top);
  return rt;
}

}  // namespace pp::ui
