/*
 * Turns renderer components into painter calls by combining the camera's world-to-frame map with
 * the object's own transform. Local space has y up, while sprites and text are painted in a space
 * with y down, so both add a flip; meshes pass their vertices through unflipped.
 */
#include "pp/render/renderer.h"

#include <algorithm>

#include <cmath>

#include "pp/core/object.h"

namespace pp {

Affine2 Renderer::LocalToWorld2D() const {
  const Mat4 m = transform().localToWorldMatrix();
  // The first index picks the basis vector and m[3] holds the translation. The z parts are
  // dropped, since depth matters only for sorting.
  return {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1], m.m[3][0], m.m[3][1]};
}

Rect SpriteRenderer::LocalBounds() const {
  Vec2 s = size;
  // A zero in either component discards both, so {2, 0} also gives the sprite's natural size.
  if ((s.x == 0 || s.y == 0) && sprite) s = sprite->worldSize();
  const Vec2 p = overridePivot || !sprite ? pivot : sprite->pivot;
  return {-p.x * s.x, -p.y * s.y, s.x, s.y};
}

void SpriteRenderer::Draw(Painter& painter, const Affine2& worldToFrame) {
  if (!sprite || color.a <= 0) return;
  const Rect b = LocalBounds();
  painter.SetTransform(worldToFrame * LocalToWorld2D() * Affine2::Scale(1, -1));
  // The flip negates y, so the old top edge becomes the start of the rectangle: bounds from y 0 to
  // 1 turn into -1 to 0.
  const Rect dest{b.x, -(b.y + b.height), b.width, b.height};
  if (cutouts.empty()) {
    painter.DrawSprite(*sprite, dest, color, flipX, flipY);
    return;
  }
  std::vector<Vec3> flipped(cutouts);  // into the drawing space, whose y points down
  for (Vec3& d : flipped) d.y = -d.y;
  painter.Save();
  painter.ClipOutDiscs(dest, flipped);
  painter.DrawSprite(*sprite, dest, color, flipX, flipY);
  painter.Restore();
}

// A false answer just costs a clear, so every doubtful case returns false early. It leaves its
// transform on the painter; the caller has to save and restore.
bool SpriteRenderer::CoversFrame(Painter& painter, const Affine2& worldToFrame) {
  if (!sprite || color.a < 1.0f || !cutouts.empty() || flipX || flipY) return false;
  const Rect b = LocalBounds();
  painter.SetTransform(worldToFrame * LocalToWorld2D() * Affine2::Scale(1, -1));
  return painter.SpriteCoversFrame(*sprite, {b.x, -(b.y + b.height), b.width, b.height}, color);
}

void MeshRenderer::Draw(Painter& painter, const Affine2& worldToFrame) {
  painter.SetTransform(worldToFrame * LocalToWorld2D());
  const bool textured = texture && !texture->empty() && uvs.size() == vertices.size();
  const bool perVertex = colors.size() == vertices.size();
  const int n = static_cast<int>(vertices.size());
  // Leftover indices are ignored: seven indices give two faces.
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const int i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;  // bad index: skip the face
    const Vec2 p[3] = {vertices[i0], vertices[i1], vertices[i2]};
    if (textured) {
      const Vec2 uv[3] = {uvs[i0], uvs[i1], uvs[i2]};
      painter.TexturedTriangle(p, uv, *texture, color);
    } else {
      const Color c[3] = {perVertex ? colors[i0] * color : color, perVertex ? colors[i1] * color : color,
                          perVertex ? colors[i2] * color : color};
      painter.FillTriangle(p, c);
    }
  }
}

void TextRenderer::Draw(Painter& painter, const Affine2& worldToFrame) {
  if (text.empty()) return;
  const Affine2 m = worldToFrame * LocalToWorld2D();
  const double scale = std::hypot(m.a, m.b);  // frame pixels per local unit
  if (scale <= 1e-6) return;
  TextStyle px = style;
  // Text is laid out at its final pixel size and the transform below divides the scale out again.
  // A size of 0.8 at 100 pixels per unit is shaped at 80.
  px.size = static_cast<float>(style.size * scale);
  px.wrapWidth = static_cast<float>(style.wrapWidth * scale);
  layout_.SetStyle(px);
  layout_.SetText(text);
  if (maxWidth > 0.0f) {
    const float limit = static_cast<float>(maxWidth * scale);
    for (int i = 0; i < 3 && layout_.Size().x > limit; ++i) {  // glyph widths are not quite linear
      // At size 50, width 400 and limit 200, the next size is 0.98 * 50 * 0.5 = 24.5; the 2%
      // margin helps it settle within three rounds.
      px.size *= 0.98f * limit / layout_.Size().x;
      if (px.wrapWidth > 0.0f) px.wrapWidth = std::min(px.wrapWidth, limit);
      layout_.SetStyle(px);
    }
  }
  painter.SetTransform(m * Affine2::Scale(1.0 / scale, -1.0 / scale));
  const Vec2 sz = layout_.Size();
  // The pivot counts from the bottom but the layout runs down, so pivot.y = 0 puts the whole text
  // above the position.
  painter.DrawText(layout_, {-pivot.x * sz.x, -(1.0f - pivot.y) * sz.y});
}

}  // namespace pp
