// Private helpers shared by the render sources (never included by public headers).
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pp/image/image.h"
#include "pp/math/color.h"
#include "pp/render/painter.h"

namespace pp::detail {

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
inline Rgba8 ToRgba8(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

inline cairo_matrix_t ToCairo(const Affine2& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.e, m.f);
  return c;
}
inline Affine2 FromCairo(const cairo_matrix_t& c) { return {c.xx, c.yx, c.xy, c.yy, c.x0, c.y0}; }

/// Straight RGBA rows into a premultiplied ARGB32 surface of the same size.
void CopyImageToSurface(const Image& image, cairo_surface_t* surface);
/// A new premultiplied copy of `src` with every colour multiplied by `tint` (rgb only).
cairo_surface_t* TintedCopy(cairo_surface_t* src, Rgba8 tint);

}  // namespace pp::detail
