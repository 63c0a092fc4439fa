// 2D drawing on the frame: a thin layer over the CPU rasteriser that keeps its headers out of
// the rest of the engine. Coordinates are in the painter's current user space; a fresh
// painter maps one unit to one frame pixel with the origin at the TOP-left, y down.
// Transforms, clips and the opacity multiplier are saved and restored together.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "pp/math/color.h"
#include "pp/math/rect.h"
#include "pp/math/vec.h"

namespace pp {

class FrameBuffer;
class Sprite;
class Texture;
class TextLayout;

/// 2D affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Affine2 {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Affine2 Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine2 Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine2 Rotate(double radians);
  /// this * o: apply `o` first, then this.
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  Vec2 Apply(Vec2 p) const {
    return {static_cast<float>(a * p.x + c * p.y + e), static_cast<float>(b * p.x + d * p.y + f)};
  }
  Vec2 ApplyVector(Vec2 v) const { return {static_cast<float>(a * v.x + c * v.y), static_cast<float>(b * v.x + d * v.y)}; }
  double Determinant() const { return a * d - b * c; }
  /// Identity when the map is singular.
  Affine2 Inverse() const;
};

enum class LineCap { Butt, Round };

class Painter {
 public:
  /// Draws into `frame`, which must outlive the painter.
  explicit Painter(FrameBuffer& frame);
  /// Draws on a rasteriser surface (cairo_surface_t*) of `width` x `height` units that
  /// outlives the painter; for the engine's own code (PDF pages).
  Painter(void* nativeSurface, int width, int height);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  int width() const;
  int height() const;

  // --- state ------------------------------------------------------------------------
  void Save();
  void Restore();
  /// Replaces the user-to-pixel map. A singular map (zero or non-finite scale) is kept but
  /// draws nothing, clips nothing and leaves the rasteriser untouched until Restore or the
  /// next invertible SetTransform: anything that small is invisible anyway.
  void SetTransform(const Affine2& m);
  /// Applies `m` before the current map (m is in the current user space).
  void Transform(const Affine2& m);
  Affine2 transform() const;
  /// False while the current map is singular (drawing is skipped).
  bool drawable() const;
  /// False once the rasteriser has failed; everything drawn after that is lost for the frame.
  bool ok() const;
  /// The rasteriser's failure text ("no error status" while ok()).
  const char* error() const;
  /// Logs the first failure of this painter, naming `what` was drawn last (debug builds call
  /// it after every object so a broken drawing is found by name).
  void CheckStatus(std::string_view what);
  /// Multiplies the opacity of everything drawn until Restore.
  void MultiplyOpacity(float alpha);
  float opacity() const;
  void ClipRect(const Rect& r);
  /// Clips to a pie slice: angles in radians, measured in user space from +x towards +y,
  /// sweeping from `start` by `sweep` (negative: the other way).
  void ClipPie(Vec2 center, float radius, double start, double sweep);
  /// Clips to `r` without the discs (x, y centre and z radius, user space): what lies inside
  /// any disc is not drawn (a bitten sprite).
  void ClipOutDiscs(const Rect& r, std::span<const Vec3> discs);

  // --- shapes -----------------------------------------------------------------------
  /// Fills the whole frame (ignores transform, clip and opacity).
  void Clear(Color c);
  void FillRect(const Rect& r, Color c);
  void FillRoundedRect(const Rect& r, float radius, Color c);
  void StrokeRoundedRect(const Rect& r, float radius, float lineWidth, Color c);
  void FillCircle(Vec2 center, float radius, Color c);
  void StrokeCircle(Vec2 center, float radius, float lineWidth, Color c);
  void FillPolygon(std::span<const Vec2> points, Color c);
  void Line(Vec2 a, Vec2 b, float width, Color c, LineCap cap = LineCap::Round);
  void Polyline(std::span<const Vec2> points, float width, Color c);
  /// One triangle with a colour per corner (blended across the face).
  void FillTriangle(const Vec2 p[3], const Color c[3]);
  /// One triangle of `texture`; uv in 0..1 with v = 0 at the texture's top row.
  void TexturedTriangle(const Vec2 p[3], const Vec2 uv[3], const Texture& texture, Color tint);

  // --- images -----------------------------------------------------------------------
  /// Draws the sprite filling `dest` (user space, dest.y is the top edge in y-down space).
  /// SVG sprites are rasterised at the pixel size they will cover and cached. `tint`
  /// multiplies the colours.
  void DrawSprite(Sprite& sprite, const Rect& dest, Color tint = Color::White(), bool flipX = false,
                  bool flipY = false);
  /// True when DrawSprite(sprite, dest, tint) here would cover the whole frame with opaque
  /// pixels (an opaque raster drawn pixel-aligned over all of it, at full opacity, no clip).
  bool SpriteCoversFrame(Sprite& sprite, const Rect& dest, Color tint);
  /// Nine-slice drawing: the sprite's corners keep their size (`border` in sprite pixels:
  /// left, bottom, right, top), its edges and centre stretch to fill `dest`. `unitsPerPixel`
  /// maps sprite pixels to user units (borders shrink when `dest` is too small for them).
  void DrawSpriteSliced(Sprite& sprite, const Rect& dest, Vec4 border, float unitsPerPixel = 1.0f,
                        Color tint = Color::White());
  /// Draws the `uv` part of the texture (0..1, v down) into `dest`.
  void DrawTexture(const Texture& texture, const Rect& dest, const Rect& uv = {0, 0, 1, 1},
                   Color tint = Color::White());
  /// Draws a text layout with its top-left corner at `topLeft`; the layout's colour is
  /// multiplied by `tint`.
  void DrawText(const TextLayout& layout, Vec2 topLeft, Color tint = Color::White());

  /// The rasteriser context (cairo_t*); for the engine's own drawing code only.
  void* native() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pp
