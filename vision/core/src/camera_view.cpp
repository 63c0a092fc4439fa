#include "pp/vision/camera_view.h"

#include <algorithm>
#include <cmath>

#include "pp/core/object.h"
#include "pp/render/sprite.h"

namespace pp::vision {
namespace {

bool SameMaterial(const ResizeMaterial& a, const ResizeMaterial& b) {
  return a.vertTransform == b.vertTransform && a.uvRect == b.uvRect;
}

/// The material's quad on the target's unit square (x right, y up): p' = A p + t.
struct Quad {
  double a, b, c, d, tx, ty;
  explicit Quad(const Mat4& m) : a(m.at(0, 0)), b(m.at(0, 1)), c(m.at(1, 0)), d(m.at(1, 1)), tx(m.at(0, 3)), ty(m.at(1, 3)) {}
  double det() const { return a * d - b * c; }
  /// The quad is the target square itself (identity, mirrors, quarter turns about the centre):
  /// invertible, and every corner of the unit square lands on a corner.
  bool FillsTarget() const {
    if (std::abs(det()) < 1e-9) return false;
    auto unit = [](double v) { return std::abs(v) < 1e-6 || std::abs(v - 1.0) < 1e-6; };
    for (const double x : {0.0, 1.0})
      for (const double y : {0.0, 1.0})
        if (!unit(a * x + b * y + tx) || !unit(c * x + d * y + ty)) return false;
    return true;
  }
};

// Pixels along one edge of the drawn rectangle: at least 1, at most the picture's own pixels
// (a larger rectangle is scaled up by the rasteriser).
int DrawnPixels(double length, int pictureSize) {
  if (!std::isfinite(length)) return pictureSize;
  return std::clamp(static_cast<int>(std::lround(length)), 1, pictureSize);
}

}  // namespace

std::array<Vec3, 4> CameraView::GetWorldCorners() const {
  const Transform& t = transform();
  const float hx = size.x * 0.5f, hy = size.y * 0.5f;
  return {t.TransformPoint({-hx, -hy, 0}), t.TransformPoint({-hx, hy, 0}), t.TransformPoint({hx, hy, 0}),
          t.TransformPoint({hx, -hy, 0})};
}

bool CameraView::Resampled::Update(const RenderTexture& texture, const ResizeMaterial& m, WrapMode w, int width,
                                   int height) {
  if (from == &texture && version == texture.version() && SameMaterial(material, m) && wrap == w &&
      image.width() == width && image.height() == height)
    return false;
  image.Resize(width, height);
  // Pixels the material's quad leaves uncovered are black, like the letterbox bars.
  if (!SameMaterial(m, ResizeMaterial{})) image.Fill({0, 0, 0, 255});
  BlitResize(texture.image(), image, m, w);
  from = &texture;
  version = texture.version();
  material = m;
  wrap = w;
  return true;
}

const Image& CameraView::shownImage() {
  if (texture && !texture->image().empty())
    shown_.Update(*texture, material, wrap, texture->image().width(), texture->image().height());
  return shown_.image;
}

bool CameraView::DrawMapped(Painter& painter) {
  const Quad quad(material.vertTransform);
  if (wrap == WrapMode::Repeat || !quad.FillsTarget()) return false;
  const Image& src = texture->image();
  const double sw = src.width(), sh = src.height();
  const double su = material.uvRect.x, sv = material.uvRect.y, ou = material.uvRect.z, ov = material.uvRect.w;
  // The part of the picture the quad shows, in picture pixels (x right, y down).
  const double x0 = std::min(ou, ou + su) * sw, x1 = std::max(ou, ou + su) * sw;
  const double y0 = (1.0 - std::max(ov, ov + sv)) * sh, y1 = (1.0 - std::min(ov, ov + sv)) * sh;
  if (!(x1 > x0) || !(y1 > y0)) return true;  // an empty part shows nothing

  // Local space here is y down, the rectangle centred on the origin. Local -> the target's unit
  // square (y up) -> the quad's uv (the inverse of A p + t) -> texture space -> picture pixels.
  const double w = size.x, h = size.y;
  const Affine2 toTarget{1.0 / w, 0, 0, -1.0 / h, 0.5, 0.5};
  const double det = quad.det();
  const double ia = quad.d / det, ib = -quad.b / det, ic = -quad.c / det, id = quad.a / det;
  const Affine2 toQuad{ia, ic, ib, id, -(ia * quad.tx + ib * quad.ty), -(ic * quad.tx + id * quad.ty)};
  const Affine2 toTexture{su, 0, 0, sv, ou, ov};
  const Affine2 toPixels{sw, 0, 0, -sh, 0, sh};
  const Affine2 pixelsToLocal = (toPixels * toTexture * toQuad * toTarget).Inverse();

  const Rect local{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  painter.ClipRect(local);
  double px0 = x0, py0 = y0, px1 = x1, py1 = y1;
  if (wrap == WrapMode::Border && (x0 < 0 || y0 < 0 || x1 > sw || y1 > sh)) {
    // Black bars where the part reaches past the picture.
    painter.FillRect(local, Color{0, 0, 0, color.a});
    px0 = std::max(px0, 0.0), py0 = std::max(py0, 0.0), px1 = std::min(px1, sw), py1 = std::min(py1, sh);
    if (!(px1 > px0) || !(py1 > py0)) return true;
  }
  picture_.Sync(*texture);
  painter.Transform(pixelsToLocal);
  // Past the picture's edges (clamp wrap) the rasteriser repeats the edge pixels.
  const Rect part{static_cast<float>(px0), static_cast<float>(py0), static_cast<float>(px1 - px0),
                  static_cast<float>(py1 - py0)};
  const Rect uv{static_cast<float>(px0 / sw), static_cast<float>(py0 / sh), static_cast<float>((px1 - px0) / sw),
                static_cast<float>((py1 - py0) / sh)};
  painter.DrawTexture(picture_, part, uv, color);
  return true;
}

void CameraView::DrawResampled(Painter& painter, const Affine2& localToFrame) {
  const Image& src = texture->image();
  const Vec2 across = localToFrame.ApplyVector({size.x, 0});
  const Vec2 up = localToFrame.ApplyVector({0, size.y});
  const int width = DrawnPixels(std::hypot(across.x, across.y), src.width());
  const int height = DrawnPixels(std::hypot(up.x, up.y), src.height());
  if (resampled_.Update(*texture, material, wrap, width, height)) resampledTexture_.Update(resampled_.image);
  painter.DrawTexture(resampledTexture_, Rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y}, Rect{0, 0, 1, 1}, color);
}

void CameraView::Draw(Painter& painter, const Affine2& worldToFrame) {
  if (!texture || texture->image().empty() || size.x == 0 || size.y == 0) return;
  const Affine2 localToFrame = worldToFrame * LocalToWorld2D();
  painter.Transform(localToFrame);
  // Local space is y up; the texture's top row goes to the top edge.
  painter.Transform(Affine2::Scale(1, -1));
  if (!DrawMapped(painter)) DrawResampled(painter, localToFrame);
}

}  // namespace pp::vision
