// A CPU "render texture": an RGBA image that producers (camera, video, vision debug views)
// write and consumers (raw-image widgets, sprites) show. `version` grows on every change so
// consumers can refresh cached copies only when needed. Single-threaded: write on the frame
// loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pp/image/image.h"

namespace pp {

class RenderTexture {
 public:
  RenderTexture() = default;
  RenderTexture(int width, int height, std::string name = {}) : image_(width, height), name_(std::move(name)) {}

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  const Image& image() const { return image_; }
  /// Mutable access; call MarkUpdated() after writing.
  Image& mutableImage() { return image_; }
  void MarkUpdated() { ++version_; }
  /// Replaces the content (reusing storage when the size matches).
  void Assign(const Image& img) {
    image_ = img;
    ++version_;
  }
  uint64_t version() const { return version_; }
  const std::string& name() const { return name_; }

 private:
  Image image_;
  uint64_t version_ = 1;
  std::string name_;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace pp
