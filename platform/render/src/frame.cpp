/*
 * Owns the Cairo surface behind a FrameBuffer and converts between Image's straight RGBA bytes and
 * Cairo's premultiplied 32-bit ARGB pixels. Code that touches the pixels directly flushes the
 * surface first and marks it dirty after writing, so Cairo's own drawing and the direct access see
 * each other's results. Pixels are handled as whole uint32_t values, which makes the shifts
 * independent of byte order.
 */
#include "pp/render/frame.h"

#include <cairo.h>

#include <cstring>

#include "cairo_util.h"

namespace pp {

namespace detail {

// The surface has to be at least as large as the image; the loops run over the image's size and
// check nothing.
void CopyImageToSurface(const Image& image, cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  uint8_t* dst = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* s = image.row(y);
    auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * stride);
    for (int x = 0; x < image.width(); ++x, s += 4) {
      const uint32_t a = s[3];
      uint32_t r = s[0], g = s[1], b = s[2];
      if (a != 255) {
        // Rounded division by 255.
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      // Premultiplied, so no colour exceeds its alpha: a red of 200 at alpha 128 is stored as (200
      // * 128 + 127) / 255 = 100.
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
}

// The caller owns the returned surface and has to destroy it. Multiplying premultiplied colours by
// at most 255 / 255 keeps them within their alpha, which is copied unchanged.
cairo_surface_t* TintedCopy(cairo_surface_t* src, Rgba8 tint) {
  const int w = cairo_image_surface_get_width(src);
  const int h = cairo_image_surface_get_height(src);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(src);
  cairo_surface_flush(out);
  const uint8_t* sdata = cairo_image_surface_get_data(src);
  uint8_t* ddata = cairo_image_surface_get_data(out);
  const int ss = cairo_image_surface_get_stride(src);
  const int ds = cairo_image_surface_get_stride(out);
  const uint32_t tr = tint.r, tg = tint.g, tb = tint.b;
  for (int y = 0; y < h; ++y) {
    const auto* s = reinterpret_cast<const uint32_t*>(sdata + static_cast<size_t>(y) * ss);
    auto* d = reinterpret_cast<uint32_t*>(ddata + static_cast<size_t>(y) * ds);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = s[x];
      const uint32_t r = (((p >> 16) & 0xff) * tr + 127) / 255;
      const uint32_t g = (((p >> 8) & 0xff) * tg + 127) / 255;
      const uint32_t b = ((p & 0xff) * tb + 127) / 255;
      d[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

}  // namespace detail

namespace {
cairo_surface_t* S(void* p) { return static_cast<cairo_surface_t*>(p); }
}  // namespace

FrameBuffer::FrameBuffer() = default;
FrameBuffer::FrameBuffer(int width, int height) { Resize(width, height); }
FrameBuffer::~FrameBuffer() {
  if (surface_) cairo_surface_destroy(S(surface_));
}

void FrameBuffer::Resize(int width, int height) {
  // Cairo surfaces of zero size hold no pixels, so both sides are at least 1.
  width = std::max(1, width);
  height = std::max(1, height);
  // The same size keeps the surface and its pixels. Any other size replaces it with a cleared one,
  // and pointers taken from data() before are then invalid.
  if (surface_ && width == width_ && height == height_) return;
  if (surface_) cairo_surface_destroy(S(surface_));
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  width_ = width;
  height_ = height;
  stride_ = cairo_image_surface_get_stride(S(surface_));
}

const uint8_t* FrameBuffer::data() const { return surface_ ? cairo_image_surface_get_data(S(surface_)) : nullptr; }
uint8_t* FrameBuffer::data() { return surface_ ? cairo_image_surface_get_data(S(surface_)) : nullptr; }

// Needs an existing surface and coordinates inside it; neither is checked.
Rgba8 FrameBuffer::At(int x, int y) const {
  cairo_surface_flush(S(surface_));
  const uint32_t p = reinterpret_cast<const uint32_t*>(data() + static_cast<size_t>(y) * stride_)[x];
  const uint32_t a = p >> 24;
  if (a == 0) return {0, 0, 0, 0};
  // Undoes the premultiplication with rounding: 100 at alpha 128 gives (25500 + 64) / 128 = 199,
  // so a value stored from 200 can come back one lower. The limit of 255 catches colours above
  // their alpha.
  auto un = [a](uint32_t v) { return static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a)); };
  return {un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff), static_cast<uint8_t>(a)};
}

Image FrameBuffer::ToImage() const {
  Image img(width_, height_);
  // A default-constructed buffer has no surface to read from.
  if (!surface_) return img;
  cairo_surface_flush(S(surface_));
  for (int y = 0; y < height_; ++y) {
    const auto* s = reinterpret_cast<const uint32_t*>(data() + static_cast<size_t>(y) * stride_);
    uint8_t* d = img.row(y);
    for (int x = 0; x < width_; ++x, d += 4) {
      const uint32_t p = s[x];
      const uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (a != 255 && a != 0) {
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      } else if (a == 0) {
        // Fully transparent pixels have no colour to recover, and dividing by their alpha would be
        // a division by zero.
        r = g = b = 0;
      }
      d[0] = static_cast<uint8_t>(r);
      d[1] = static_cast<uint8_t>(g);
      d[2] = static_cast<uint8_t>(b);
      d[3] = static_cast<uint8_t>(a);
    }
  }
  return img;
}

}  // namespace pp
