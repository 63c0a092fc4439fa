// Draws a source image into an output render texture of a requested size through a rotate /
// mirror vertex transform and a scale/offset rectangle in texture space, on the CPU. This is
// the "Hidden/TFLite/Resize" blit, pass 0:
//
//   - the quad whose vertices span the unit square (uv = position) is transformed by
//     `_VertTransform` (4x4, only its x/y affine part matters) and drawn over the whole target,
//     whose unit square maps to the full texture (x right, y UP: y = 0 is the bottom row);
//   - each covered target pixel centre samples the source bilinearly at uv * _UVRect.xy +
//     _UVRect.zw (texture space, v = 0 at the source's bottom row);
//   - samples outside the source follow its wrap mode (clamp, repeat or black border);
//   - target pixels the quad does not cover keep their content, black after `fillBackground`.
//
// Images are stored top row first (pp::Image), so with the identity transform and rectangle
// the output is an upright copy. Sampling uses 8-bit fractional weights in integer arithmetic:
// the result is exact and the same on every machine.
//
// Ownership: the resizer owns its output texture; it is reused from call to call and replaced
// (a new RenderTexture) only when the requested size changes, so holders of the old pointer
// keep a valid, stale image.
#pragma once

#include <cstdint>

#include "pp/image/image.h"
#include "pp/image/render_texture.h"
#include "pp/math/mat4.h"
#include "pp/math/vec.h"

namespace pp::vision {

enum class AspectMode : int32_t { None = 0, Fit = 1, Fill = 2 };

/// How a source is sampled outside its edges: edge texels repeated, the picture tiled, or
/// opaque black (letterbox bars).
enum class WrapMode { Clamp, Repeat, Border };

struct ResizeOptions {
  int width = 0;   // pixels
  int height = 0;  // pixels
  float rotationDegree = 0.0f;  // about the view axis, counter-clockwise
  bool mirrorHorizontal = false;
  bool mirrorVertical = false;
  AspectMode aspectMode = AspectMode::None;
};

/// The two shader properties of the blit material.
struct ResizeMaterial {
  Mat4 vertTransform;         // "_VertTransform"
  Vec4 uvRect{1, 1, 0, 0};    // "_UVRect": scale x, scale y, offset x, offset y
};

class TextureResizer {
 public:
  /// Translation by (+0.5, +0.5, 0) and by (-0.5, -0.5, 0): rotate and mirror about the
  /// centre of the unit target square.
  static const Mat4 PUSH_MATRIX;
  static const Mat4 POP_MATRIX;

  /// Sets the transform from the options and the rectangle from GetTextureST, then blits.
  const RenderTexturePtr& Resize(const Image& texture, const ResizeOptions& options, WrapMode wrap = WrapMode::Clamp);
  /// Blits with the given transform and rectangle.
  const RenderTexturePtr& Resize(const Image& texture, int width, int height, bool fillBackground, const Mat4& transform,
                                 Vec4 uvRect, WrapMode wrap = WrapMode::Clamp);
  /// Blits with the current material into a `width` x `height` output.
  const RenderTexturePtr& ApplyResize(const Image& texture, int width, int height, bool fillBackground,
                                      WrapMode wrap = WrapMode::Clamp);

  /// (scale x, scale y, offset x, offset y) that crops (Fill), letterboxes (Fit) or keeps
  /// (None) a source of aspect `srcAspect` in a target of aspect `dstAspect`. Any other mode
  /// throws std::invalid_argument("Unknown aspect mode").
  static Vec4 GetTextureST(float srcAspect, float dstAspect, AspectMode mode);
  static Vec4 GetTextureST(const Image& sourceTex, const ResizeOptions& options);
  /// PUSH x TRS(0, rotation about z, (+-1, +-1, 1)) x POP: mirrors first, then rotates.
  static Mat4 GetVertTransform(float rotation, bool mirrorHorizontal, bool mirrorVertical);

  /// The output texture (null before the first resize).
  const RenderTexturePtr& texture() const { return resizeTexture_; }
  const ResizeMaterial& material() const { return material_; }
  Vec4 UVRect() const { return material_.uvRect; }
  void SetUVRect(Vec4 r) { material_.uvRect = r; }
  const Mat4& VertexTransfrom() const { return material_.vertTransform; }
  void SetVertexTransfrom(const Mat4& m) { material_.vertTransform = m; }

  void Dispose() { resizeTexture_.reset(); }

 private:
  RenderTexturePtr resizeTexture_;
  ResizeMaterial material_;
};

/// The blit itself: draws `src` into `dst` (already of the target size) with `material`.
void BlitResize(const Image& src, Image& dst, const ResizeMaterial& material, WrapMode wrap);

}  // namespace pp::vision
