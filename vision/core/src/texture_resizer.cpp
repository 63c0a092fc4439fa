#include "pp/vision/texture_resizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "pp/math/quat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pp::vision {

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

namespace {

// Source texel index under the wrap mode, fixed at compile time for the per-pixel loops.
template <WrapMode kWrap>
inline int WrapIndexOf(int i, int n) {
  if constexpr (kWrap == WrapMode::Border) return i < 0 || i >= n ? -1 : i;
  if constexpr (kWrap == WrapMode::Clamp) return i < 0 ? 0 : (i >= n ? n - 1 : i);
  const int m = i % n;
  return m < 0 ? m + n : m;
}

// One bilinear tap set: texel indices (after wrapping) and 8-bit weights.
struct Tap {
  int a, b, w;
  bool inside;
};

// floor, through an integer where that is exact (the library's floor is a call on baseline
// x86-64).
inline double FloorOf(double t) {
  if (std::abs(t) < 1073741824.0) {
    const double i = static_cast<double>(static_cast<int>(t));
    return i > t ? i - 1.0 : i;
  }
  return std::floor(t);
}

// Positions within 1e-6 texel of a texel centre are snapped onto it: a 1:1 copy (mirrored or
// not) then reads exactly one texel instead of blending two with weights 0 and 256. (The
// nearest centre is taken as floor(t + 0.5); it differs from nearbyint only on halves, which
// are never within 1e-6.)
inline double Snap(double t) {
  const double r = FloorOf(t + 0.5);
  return std::abs(t - r) < 1e-6 ? r : t;
}

struct Blit {
  const Image& src;
  Image& dst;
  int W, H, sw, sh;
  double ia, ib, ic, id, tx, ty;
  double su, sv, ou, ov;
  const uint8_t* sp;
  size_t sstride;

  template <WrapMode kWrap>
  Tap TapX(double u) const {
    const double sx = Snap((u * su + ou) * sw - 0.5);
    const double f = FloorOf(sx);
    const int i = static_cast<int>(f);
    return Tap{WrapIndexOf<kWrap>(i, sw), WrapIndexOf<kWrap>(i + 1, sw), static_cast<int>((sx - f) * 256.0 + 0.5),
               u >= 0.0 && u <= 1.0};
  }
  template <WrapMode kWrap>
  Tap TapY(double v) const {
    const double sy = Snap((1.0 - (v * sv + ov)) * sh - 0.5);
    const double f = FloorOf(sy);
    const int i = static_cast<int>(f);
    return Tap{WrapIndexOf<kWrap>(i, sh), WrapIndexOf<kWrap>(i + 1, sh), static_cast<int>((sy - f) * 256.0 + 0.5),
               v >= 0.0 && v <= 1.0};
  }
  const uint8_t* Texel(int x, int y) const {
    static constexpr uint8_t kBlack[4] = {0, 0, 0, 255};
    if (x < 0 || y < 0) return kBlack;
    return sp + static_cast<size_t>(y) * sstride + static_cast<size_t>(x) * 4;
  }
  void Blend(uint8_t* o, const Tap& x, const Tap& y) const {
    const uint8_t* p00 = Texel(x.a, y.a);
    const uint8_t* p10 = Texel(x.b, y.a);
    const uint8_t* p01 = Texel(x.a, y.b);
    const uint8_t* p11 = Texel(x.b, y.b);
#if defined(__SSE2__)
    // The same integer sums on four channels at once: each row's blend is at most 255 * 256 and
    // fits 16 bits; the vertical blend is formed in 32 bits from the low and high product halves.
    auto pixel = [](const uint8_t* p) {
      int32_t v;
      std::memcpy(&v, p, 4);
      return _mm_cvtsi32_si128(v);
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(256 - x.w)), _mm_set1_epi16(static_cast<int16_t>(x.w)));
    const __m128i topPair = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi32(pixel(p00), pixel(p10)), zero), wx);
    const __m128i bottomPair = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi32(pixel(p01), pixel(p11)), zero), wx);
    const __m128i top = _mm_add_epi16(topPair, _mm_srli_si128(topPair, 8));
    const __m128i bottom = _mm_add_epi16(bottomPair, _mm_srli_si128(bottomPair, 8));
    const __m128i wTop = _mm_set1_epi16(static_cast<int16_t>(256 - y.w)), wBottom = _mm_set1_epi16(static_cast<int16_t>(y.w));
    const __m128i t32 = _mm_unpacklo_epi16(_mm_mullo_epi16(top, wTop), _mm_mulhi_epu16(top, wTop));
    const __m128i b32 = _mm_unpacklo_epi16(_mm_mullo_epi16(bottom, wBottom), _mm_mulhi_epu16(bottom, wBottom));
    const __m128i sum = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(t32, b32), _mm_set1_epi32(32768)), 16);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, zero), zero);
    const int32_t out = _mm_cvtsi128_si32(bytes);
    std::memcpy(o, &out, 4);
#else
    for (int ch = 0; ch < 4; ++ch) {
      const int top = p00[ch] * (256 - x.w) + p10[ch] * x.w;
      const int bottom = p01[ch] * (256 - x.w) + p11[ch] * x.w;
      o[ch] = static_cast<uint8_t>((top * (256 - y.w) + bottom * y.w + 32768) >> 16);
    }
#endif
  }

  // No rotation (mirroring and scaling only): u depends on the column alone and v on the row
  // alone, so the taps are computed once per column and once per row.
  template <WrapMode kWrap>
  void AxisAligned() const {
    // Kept between frames (per thread: the worker resizes too) so a frame allocates nothing.
    thread_local std::vector<Tap> columns;
    columns.resize(static_cast<size_t>(W));
    bool allColumnsExact = true;
    for (int px = 0; px < W; ++px) {
      Tap& t = columns[static_cast<size_t>(px)];
      t = TapX<kWrap>(ia * ((px + 0.5) / W - tx));
      allColumnsExact = allColumnsExact && t.inside && t.w == 0 && t.a >= 0;
    }
    for (int py = 0; py < H; ++py) {
      const Tap row = TapY<kWrap>(id * (1.0 - (py + 0.5) / H - ty));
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
          std::memcpy(out + static_cast<size_t>(px) * 4, Texel(col.a, row.a), 4);
        else
          Blend(out + static_cast<size_t>(px) * 4, col, row);
      }
    }
  }

  // Any affine transform: the quad point of target pixel (px, py) is
  // u = ia qx + ib qy, v = ic qx + id qy; the column products ia qx and ic qx are computed once
  // per column and the row products once per row (the same products and sums, so the same
  // bytes as evaluating the formula per pixel).
  template <WrapMode kWrap>
  void General() const {
    thread_local std::vector<double> columnU, columnV;
    columnU.resize(static_cast<size_t>(W));
    columnV.resize(static_cast<size_t>(W));
    for (int px = 0; px < W; ++px) {
      const double qx = (px + 0.5) / W - tx;
      columnU[static_cast<size_t>(px)] = ia * qx;
      columnV[static_cast<size_t>(px)] = ic * qx;
    }
    for (int py = 0; py < H; ++py) {
      const double qy = 1.0 - (py + 0.5) / H - ty;  // y up
      const double rowU = ib * qy, rowV = id * qy;
      uint8_t* out = dst.row(py);
      for (int px = 0; px < W; ++px) {
        const double u = columnU[static_cast<size_t>(px)] + rowU;
        const double v = columnV[static_cast<size_t>(px)] + rowV;
        if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0) continue;
        Blend(out + static_cast<size_t>(px) * 4, TapX<kWrap>(u), TapY<kWrap>(v));
      }
    }
  }

  template <WrapMode kWrap>
  void Run(bool axisAligned) const {
    if (axisAligned)
      AxisAligned<kWrap>();
    else
      General<kWrap>();
  }
};

}  // namespace

void BlitResize(const Image& src, Image& dst, const ResizeMaterial& material, WrapMode wrap) {
  const int W = dst.width(), H = dst.height();
  const int sw = src.width(), sh = src.height();
  if (W == 0 || H == 0 || sw == 0 || sh == 0) return;
  const Mat4& m = material.vertTransform;
  // Vertex position p' = A p + t (x/y part of the transform); a target point q came from
  // quad point p = A^-1 (q - t).
  const double a = m.at(0, 0), b = m.at(0, 1), c = m.at(1, 0), d = m.at(1, 1);
  const double det = a * d - b * c;
  if (std::abs(det) < 1e-12) return;  // degenerate quad covers nothing
  const Blit blit{src,     dst,      W,   H, sw, sh, d / det, -b / det, -c / det, a / det, m.at(0, 3), m.at(1, 3),
                  material.uvRect.x, material.uvRect.y, material.uvRect.z, material.uvRect.w, src.data(), src.stride()};
  const bool axisAligned = b == 0.0 && c == 0.0;
  switch (wrap) {
    case WrapMode::Border:
      return blit.Run<WrapMode::Border>(axisAligned);
    case WrapMode::Clamp:
      return blit.Run<WrapMode::Clamp>(axisAligned);
    default:
      return blit.Run<WrapMode::Repeat>(axisAligned);
  }
}

}  // namespace pp::vision
