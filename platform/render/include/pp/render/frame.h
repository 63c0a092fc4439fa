// The frame the renderer draws into: 32-bit pixels, premultiplied alpha, native-endian
// 0xAARRGGBB words, row 0 at the top (the layout SDL calls ARGB8888).
#pragma once

#include <cstdint>
#include <memory>

#include "pp/image/image.h"

namespace pp {

class FrameBuffer {
 public:
  FrameBuffer();
  FrameBuffer(int width, int height);
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  /// Reallocates when the size changes (the content is then undefined).
  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }  // bytes per row
  const uint8_t* data() const;
  uint8_t* data();

  /// Un-premultiplied colour of one pixel; x, y must be inside the frame.
  Rgba8 At(int x, int y) const;
  /// A straight-alpha RGBA copy (for PNG files and tests).
  Image ToImage() const;

  /// The rasteriser surface (cairo_surface_t*); for the engine's own drawing code only.
  void* native() const { return surface_; }

 private:
  void* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
};

}  // namespace pp
