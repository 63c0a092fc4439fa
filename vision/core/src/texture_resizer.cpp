#include "pp/vision/texture_resizer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pp/math/quat.h"

namespace pp::vision {
namespace {

// Source texel index under the wrap mode.
inline int WrapIndex(int i, int n, WrapMode wrap) {
  if (wrap == WrapMode::Clamp) return i < 0 ? 0 : (i >= n ? n - 1 : i);
  const int m = i % n;
  return m < 0 ? m + n : m;
}

}  // namespace

const Mat4 TextureResizer::PUSH_MATRIX = Mat4::Translate({0.5f, 0.5f, 0.0f});
const Mat4 TextureResizer::POP_MATRIX = Mat4::Translate({-0.5f, -0.5f, 0.0f});

Vec4 TextureResizer::GetTextureST(float srcAspect, float dstAspect, AspectMode mode) {
  switch (mode) {
    case AspectMode::None:
      return {1, 1, 0, 0};
    case AspectMode::Fit:
      if (srcAspect > dstAspect) {
        const float s = srcAspect / dstAspect;
        return {1, s, 0, (1 - s) / 2};
      } else {
        const float s = dstAspect / srcAspect;
        return {s, 1, (1 - s) / 2, 0};
      }
    case AspectMode::Fill:
      if (srcAspect > dstAspect) {
        const float s = dstAspect / srcAspect;
        return {s, 1, (1 - s) / 2, 0};
      } else {
        const float s = srcAspect / dstAspect;
        return {1, s, 0, (1 - s) / 2};
      }
  }
  throw std::invalid_argument("Unknown aspect mode");
}

Vec4 TextureResizer::GetTextureST(const Image& sourceTex, const ResizeOptions& options) {
  return GetTextureST(static_cast<float>(sourceTex.width()) / static_cast<float>(sourceTex.height()),
                      static_cast<float>(options.width) / static_cast<float>(options.height), options.aspectMode);
}

Mat4 TextureResizer::GetVertTransform(float rotation, bool mirrorHorizontal, bool mirrorVertical) {
  const Vec3 scale{mirrorHorizontal ? -1.0f : 1.0f, mirrorVertical ? -1.0f : 1.0f, 1.0f};
  return PUSH_MATRIX * Mat4::TRS({0, 0, 0}, Quat::Euler(0, 0, rotation), scale) * POP_MATRIX;
}

const RenderTexturePtr& TextureResizer::Resize(const Image& texture, const ResizeOptions& options, WrapMode wrap) {
  material_.vertTransform = GetVertTransform(options.rotationDegree, options.mirrorHorizontal, options.mirrorVertical);
  material_.uvRect = GetTextureST(texture, options);
  return ApplyResize(texture, options.width, options.height, false, wrap);
}

const RenderTexturePtr& TextureResizer::Resize(const Image& texture, int width, int height, bool fillBackground,
                                               const Mat4& transform, Vec4 uvRect, WrapMode wrap) {
  material_.vertTransform = transform;
  material_.uvRect = uvRect;
  return ApplyResize(texture, width, height, fillBackground, wrap);
}

const RenderTexturePtr& TextureResizer::ApplyResize(const Image& texture, int width, int height, bool fillBackground,
                                                    WrapMode wrap) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
    throw std::invalid_argument("resize: bad target size " + std::to_string(width) + "x" + std::to_string(height));
  if (!resizeTexture_ || resizeTexture_->width() != width || resizeTexture_->height() != height)
    resizeTexture_ = std::make_shared<RenderTexture>(width, height, "resize");
  Image& dst = resizeTexture_->mutableImage();
  if (fillBackground) dst.Fill({0, 0, 0, 255});
  if (!texture.empty()) BlitResize(texture, dst, material_, wrap);
  resizeTexture_->MarkUpdated();
  return resizeTexture_;
}

void BlitResize(const Image& src, Image& dst, const ResizeMaterial& material, WrapMode wrap) {
  const int W = dst.width(), H = dst.height();
  const int sw = src.width(), sh = src.height();
  if (W == 0 || H == 0 || sw == 0 || sh == 0) return;
  const Mat4& m = material.vertTransform;
  // Vertex position p' = A p + t (x/y part of the transform); a target point q came from
  // quad point p = A^-1 (q - t).
  const double a = m.at(0, 0), b = m.at(0, 1), c = m.at(1, 0), d = m.at(1, 1);
  const double tx = m.at(0, 3), ty = m.at(1, 3);
  const double det = a * d - b * c;
  if (std::abs(det) < 1e-12) return;  // degenerate quad covers nothing
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  const double su = material.uvRect.x, sv = material.uvRect.y, ou = material.uvRect.z, ov = material.uvRect.w;
  const uint8_t* sp = src.data();
  const size_t sstride = src.stride();

  for (int py = 0; py < H; ++py) {
    const double qy = 1.0 - (py + 0.5) / H - ty;  // y up
    uint8_t* out = dst.row(py);
    for (int px = 0; px < W; ++px) {
      const double qx = (px + 0.5) / W - tx;
      const double u = ia * qx + ib * qy;
      const double v = ic * qx + id * qy;
      if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0) continue;
      // Source texel coordinates (top row first), centres at +0.5.
      const double sx = (u * su + ou) * sw - 0.5;
      const double sy = (1.0 - (v * sv + ov)) * sh - 0.5;
      const double fx0 = std::floor(sx), fy0 = std::floor(sy);
      const int wx = static_cast<int>((sx - fx0) * 256.0 + 0.5);
      const int wy = static_cast<int>((sy - fy0) * 256.0 + 0.5);
      const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
      const int xa = WrapIndex(x0, sw, wrap), xb = WrapIndex(x0 + 1, sw, wrap);
      const int ya = WrapIndex(y0, sh, wrap), yb = WrapIndex(y0 + 1, sh, wrap);
      const uint8_t* p00 = sp + static_cast<size_t>(ya) * sstride + static_cast<size_t>(xa) * 4;
      const uint8_t* p10 = sp + static_cast<size_t>(ya) * sstride + static_cast<size_t>(xb) * 4;
      const uint8_t* p01 = sp + static_cast<size_t>(yb) * sstride + static_cast<size_t>(xa) * 4;
      const uint8_t* p11 = sp + static_cast<size_t>(yb) * sstride + static_cast<size_t>(xb) * 4;
      uint8_t* o = out + static_cast<size_t>(px) * 4;
      for (int ch = 0; ch < 4; ++ch) {
        const int top = p00[ch] * (256 - wx) + p10[ch] * wx;
        const int bottom = p01[ch] * (256 - wx) + p11[ch] * wx;
        o[ch] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
      }
    }
  }
}

}  // namespace pp::vision
