// RGBA images in memory: camera frames, decoded photos, rendered frames.
// Layout: 8-bit R, G, B, A per pixel, not premultiplied, row 0 is the TOP row, rows tightly
// packed (stride = width * 4).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pp {

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba8&) const = default;
};

class Image {
 public:
  Image() = default;
  Image(int width, int height, Rgba8 fill = {0, 0, 0, 0});

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  size_t stride() const { return static_cast<size_t>(width_) * 4; }

  uint8_t* data() { return pixels_.data(); }
  const uint8_t* data() const { return pixels_.data(); }
  std::span<uint8_t> bytes() { return pixels_; }
  std::span<const uint8_t> bytes() const { return pixels_; }
  uint8_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * stride(); }
  const uint8_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * stride(); }

  /// Unchecked in release builds; x, y must be inside the image.
  Rgba8 at(int x, int y) const;
  void set(int x, int y, Rgba8 c);
  void Fill(Rgba8 c);
  /// Keeps the buffer when the size is unchanged (frames reuse their storage).
  void Resize(int width, int height);

  bool operator==(const Image&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

/// Largest side accepted from files; larger images are refused as hostile or broken.
inline constexpr int kMaxImageSide = 16384;

/// Decodes PNG, JPEG or BMP bytes. nullopt with `error` set when the bytes are not a
/// supported image or exceed kMaxImageSide.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<Image> LoadImageFile(const std::filesystem::path& path, std::string* error = nullptr);
/// PNG encoding; the file is replaced atomically.
std::optional<std::vector<uint8_t>> EncodePng(const Image& image, std::string* error = nullptr);
bool SavePng(const Image& image, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace pp
