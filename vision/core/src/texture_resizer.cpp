#include "pp/vision/texture_resizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "pp/math/quat.h"

namespace pp::vision {
namespace {

// Source texel index under the wrap mode.
// Border: -1 for texels outside the source (read as opaque black).
inline int WrapIndex(int i, int n, WrapMode wrap) {
  if (wrap == WrapMode::Border) return i < 0 || i >= n ? -1 : i;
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

  auto texel = [&](int tx, int ty) -> const uint8_t* {
    static constexpr uint8_t kBlack[4] = {0, 0, 0, 255};
    if (tx < 0 || ty < 0) return kBlack;
    return sp + static_cast<size_t>(ty) * sstride + static_cast<size_t>(tx) * 4;
  };
  // One bilinear tap set: texel indices (after wrapping) and 8-bit weights.
  struct Tap {
    int a, b, w;
    bool inside;
  };
  // Positions within 1e-6 texel of a texel centre are snapped onto it: a 1:1 copy (mirrored or
  // not) then reads exactly one texel instead of blending two with weights 0 and 256.
  auto snap = [](double t) {
    const double r = std::nearbyint(t);
    return std::abs(t - r) < 1e-6 ? r : t;
  };
  auto tapX = [&](double u) {
    const double sx = snap((u * su + ou) * sw - 0.5);
    const double f = std::floor(sx);
    const int i = static_cast<int>(f);
    return Tap{WrapIndex(i, sw, wrap), WrapIndex(i + 1, sw, wrap), static_cast<int>((sx - f) * 256.0 + 0.5),
               u >= 0.0 && u <= 1.0};
  };
  auto tapY = [&](double v) {
    const double sy = snap((1.0 - (v * sv + ov)) * sh - 0.5);
    const double f = std::floor(sy);
    const int i = static_cast<int>(f);
    return Tap{WrapIndex(i, sh, wrap), WrapIndex(i + 1, sh, wrap), static_cast<int>((sy - f) * 256.0 + 0.5),
               v >= 0.0 && v <= 1.0};
  };
  auto blend = [&](uint8_t* o, const Tap& x, const Tap& y) {
    const uint8_t* p00 = texel(x.a, y.a);
    const uint8_t* p10 = texel(x.b, y.a);
    const uint8_t* p01 = texel(x.a, y.b);
    const uint8_t* p11 = texel(x.b, y.b);
    for (int ch = 0; ch < 4; ++ch) {
      const int top = p00[ch] * (256 - x.w) + p10[ch] * x.w;
      const int bottom = p01[ch] * (256 - x.w) + p11[ch] * x.w;
      o[ch] = static_cast<uint8_t>((top * (256 - y.w) + bottom * y.w + 32768) >> 16);
    }
  };

  if (b == 0.0 && c == 0.0) {
    // No rotation (mirroring and scaling only): u depends on the column alone and v on the row
    // alone, so the taps are computed once per column and once per row. Same arithmetic as
    // the general path below, hence the same bytes.
    // Kept between frames (per thread: the worker resizes too) so a frame allocates nothing.
    thread_local std::vector<Tap> columns;
    columns.resize(static_cast<size_t>(W));
    bool allColumnsExact = true;
    for (int px = 0; px < W; ++px) {
      Tap& t = columns[static_cast<size_t>(px)];
      t = tapX(ia * ((px + 0.5) / W - tx));
      allColumnsExact = allColumnsExact && t.inside && t.w == 0 && t.a >= 0;
    }
    for (int py = 0; py < H; ++py) {
      const Tap row = tapY(id * (1.0 - (py + 0.5) / H - ty));
      if (!row.inside) continue;
      uint8_t* out = dst.row(py);
      const bool exactRow = row.w == 0 && row.a >= 0;
      if (exactRow && allColumnsExact) {
        const uint8_t* srcRow = sp + static_cast<size_t>(row.a) * sstride;
        for (int px = 0; px < W; ++px)
          std::memcpy(out + static_cast<size_t>(px) * 4, srcRow + static_cast<size_t>(columns[static_cast<size_t>(px)].a) * 4, 4);
        continue;
      }
      for (int px = 0; px < W; ++px) {
        const Tap& col = columns[static_cast<size_t>(px)];
        if (!col.inside) continue;
        if (exactRow && col.w == 0 && col.a >= 0)
          std::memcpy(out + static_cast<size_t>(px) * 4, texel(col.a, row.a), 4);
        else
          blend(out + static_cast<size_t>(px) * 4, col, row);
      }
    }
    return;
  }

  for (int py = 0; py < H; ++py) {
    const double qy = 1.0 - (py + 0.5) / H - ty;  // y up
    uint8_t* out = dst.row(py);
    for (int px = 0; px < W; ++px) {
      const double qx = (px + 0.5) / W - tx;
      const double u = ia * qx + ib * qy;
      const double v = ic * qx + id * qy;
      if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0) continue;
      blend(out + static_cast<size_t>(px) * 4, tapX(u), tapY(v));
    }
  }
}

}  // namespace pp::vision
