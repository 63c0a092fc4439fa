/*
 * Builds the matrix that maps a region of interest onto the unit square, and measures how far two
 * rectangles overlap. The two parts are independent. Matrix products apply right to left: centre
 * the point on the origin, transform it, move it back.
 */
#include "pp/vision/geometry/rect_transformation.h"

#include <algorithm>

#include "pp/math/quat.h"

namespace pp::vision::geometry {

const Mat4 RectTransformationCalculator::POP_MATRIX = Mat4::Translate({0.5f, 0.5f, 0.0f});
const Mat4 RectTransformationCalculator::PUSH_MATRIX = Mat4::Translate({-0.5f, -0.5f, 0.0f});

Mat4 RectTransformationCalculator::CalcMatrix(const Options& o) {
  const Quat r = Quat::AngleAxis(o.rotationDegree, {0.0f, 0.0f, 1.0f});
  const float sx = o.rect.width * o.scale.x;
  const float sy = o.rect.height * o.scale.y;
  const Vec2 centre = o.rect.center();
  const Vec3 c = r * Vec3{centre.x - 0.5f, centre.y - 0.5f, 0.0f};
  // Unrotated and unshifted, centre x 0.75 and width 0.5 give a translation of -0.5, so x 0.5..1
  // lands on 0..1. sx and sy are divisors and must be non-zero.
  const Mat4 m = Mat4::TRS({-(sx * o.shift.x + c.x) / sx, -(sy * o.shift.y + c.y) / sy, 0.0f}, r,
                           {1.0f / sx, -1.0f / sy, 1.0f});
  if (!o.IsCameraModified()) return POP_MATRIX * m * PUSH_MATRIX;
  // Standing to the right of m, the camera correction acts on the centred frame before the crop
  // does.
  const Mat4 camera = Mat4::TRS({0.0f, 0.0f, 0.0f}, Quat::AngleAxis(-o.cameraRotationDegree, {0.0f, 0.0f, 1.0f}),
                                {o.mirrorHorizontal ? -1.0f : 1.0f, o.mirrorVertiacal ? -1.0f : 1.0f, 1.0f});
  return POP_MATRIX * m * camera * PUSH_MATRIX;
}

float RectExtension::IntersectionOverUnion(const Rect& a, const Rect& b) {
  const float ax0 = std::min(a.xMin(), a.xMax()), ax1 = std::max(a.xMin(), a.xMax());
  const float ay0 = std::min(a.yMin(), a.yMax()), ay1 = std::max(a.yMin(), a.yMax());
  const float bx0 = std::min(b.xMin(), b.xMax()), bx1 = std::max(b.xMin(), b.xMax());
  const float by0 = std::min(b.yMin(), b.yMax()), by1 = std::max(b.yMin(), b.yMax());
  const float areaA = (ax1 - ax0) * (ay1 - ay0);
  const float areaB = (bx1 - bx0) * (by1 - by0);
  if (areaA <= 0.0f || areaB <= 0.0f) return 0.0f;
  // Each axis is clamped by itself: for gaps of 20 in x and 2 in y, -20 * -2 would otherwise count
  // as an overlap of 40.
  const float w = std::max(std::min(ax1, bx1) - std::max(ax0, bx0), 0.0f);
  const float h = std::max(std::min(ay1, by1) - std::max(ay0, by0), 0.0f);
  const float overlap = w * h;
  return overlap / (areaA + areaB - overlap);
}

}  // namespace pp::vision::geometry
