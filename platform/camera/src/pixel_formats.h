// Internal: camera pixel formats to RGBA8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "pp/image/image.h"

namespace pp::camera {

/// YUYV 4:2:2 (Y0 U Y1 V per two pixels, BT.601 limited range, as UVC webcams send it) to
/// RGBA. `stride` bytes per source row. `out` must be width x height.
void YuyvToRgba(const uint8_t* src, size_t stride, Image& out);

/// Motion-JPEG frames (libavcodec's decoder; webcams often omit the Huffman tables, which it
/// supplies). One decoder per camera, reused for every frame.
class MjpegDecoder {
 public:
  MjpegDecoder();
  ~MjpegDecoder();
  MjpegDecoder(const MjpegDecoder&) = delete;
  MjpegDecoder& operator=(const MjpegDecoder&) = delete;
  /// False (with `error`) for a broken frame; `out` is resized to the frame's size.
  bool Decode(std::span<const uint8_t> jpeg, Image& out, std::string* error = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pp::camera
