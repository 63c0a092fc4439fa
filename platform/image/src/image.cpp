/*
 * Stores RGBA pixels in one tightly packed buffer and moves them to and from image files with the
 * stb libraries. Loading reads the bytes, checks the header's size against kMaxImageSide, checks
 * that a BMP is complete, and only then decodes; saving encodes to memory first and then replaces
 * the file. Failures come back as nullopt or false, with the reason in the optional error string.
 */
#include "pp/image/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "pp/storage/files.h"

namespace pp {

// Resize must come first, because Fill writes only to the pixels that exist. A negative side gives
// an empty image, and Fill then does nothing.
Image::Image(int width, int height, Rgba8 fill) { Resize(width, height), Fill(fill); }

Rgba8 Image::at(int x, int y) const {
  assert(x >= 0 && y >= 0 && x < width_ && y < height_);
  const uint8_t* p = row(y) + static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void Image::set(int x, int y, Rgba8 c) {
  assert(x >= 0 && y >= 0 && x < width_ && y < height_);
  uint8_t* p = row(y) + static_cast<size_t>(x) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Image::Fill(Rgba8 c) {
  // Written as i + 3 < size rather than i < size - 3, which would wrap around for an empty buffer.
  for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
    pixels_[i] = c.r;
    pixels_[i + 1] = c.g;
    pixels_[i + 2] = c.b;
    pixels_[i + 3] = c.a;
  }
}

// Keeps old bytes by buffer offset, not by coordinate: going from 4 x 2 to 2 x 4 keeps all 32
// bytes, but they now form other rows. Bytes added by growth are zero. One negative side makes
// both zero.
void Image::Resize(int width, int height) {
  if (width < 0 || height < 0) width = height = 0;
  width_ = width;
  height_ = height;
  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

namespace {

/// A BMP's pixel rows end where its header says; the decoder reads missing bytes as zeros
/// (black pixels) instead of failing, so a truncated file is caught here. Only uncompressed
/// layouts have a size to check; the others are left to the decoder.
std::optional<std::string> TruncatedBmp(std::span<const uint8_t> b) {
  if (b.size() < 2 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  // Multi-byte BMP fields are little-endian. A field that runs past the end reads as 0.
  auto u16 = [&](size_t at) -> uint64_t { return at + 2 <= b.size() ? uint64_t(b[at]) | uint64_t(b[at + 1]) << 8 : 0; };
  auto u32 = [&](size_t at) -> uint64_t { return at + 4 <= b.size() ? u16(at) | u16(at + 2) << 16 : 0; };
  if (b.size() < 26) return "truncated BMP header";
  const uint64_t offset = u32(10), headerSize = u32(14);
  int64_t width = 0, height = 0;
  uint64_t bits = 0, compression = 0;
  // The 12-byte header stores its sides in 16 bits; the longer ones use 32 bits and add a
  // compression field.
  if (headerSize == 12) {
    width = static_cast<int16_t>(u16(18));
    height = static_cast<int16_t>(u16(20));
    bits = u16(24);
  } else {
    if (b.size() < 34) return "truncated BMP header";
    width = static_cast<int32_t>(u32(18));
    // Signed, because a negative height marks rows stored top to bottom; the size below uses its
    // absolute value.
    height = static_cast<int32_t>(u32(22));
    bits = u16(28);
    compression = u32(30);
  }
  // 0 is plain pixels; 3 and 6 are plain pixels with channel masks.
  if (compression != 0 && compression != 3 && compression != 6) return std::nullopt;  // run-length etc.
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
  // bytes instead of 9.
  const uint64_t rowBytes = (static_cast<uint64_t>(std::llabs(width)) * bits + 31) / 32 * 4;
  const uint64_t need = offset + rowBytes * static_cast<uint64_t>(std::llabs(height));
  if (need > b.size()) {
    return "truncated BMP: " + std::to_string(b.size()) + " bytes, its pixels need " + std::to_string(need);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Image> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("empty image data");
  // stb takes the length as an int, so the cast below must not overflow.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("image data too large");
  int w = 0, h = 0, n = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  // Reads only the header, so an oversized image is refused before memory is allocated for its
  // pixels.
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) return fail(std::string("not a supported image: ") + stbi_failure_reason());
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
  }
  if (auto why = TruncatedBmp(bytes)) return fail(*why);
  // The final 4 asks for RGBA whatever the file holds; n still receives the file's own channel
  // count. The result therefore has the w * h * 4 bytes that the copy below expects.
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  if (!pixels) return fail(std::string("cannot decode image: ") + stbi_failure_reason());
  Image img(w, h);
  std::memcpy(img.data(), pixels, img.bytes().size());
  stbi_image_free(pixels);
  return img;
}

std::optional<Image> LoadImageFile(const std::filesystem::path& path, std::string* error) {
  std::string why;
  auto bytes = storage::ReadFile(path, &why);
  if (!bytes) {
    // No bytes and no reason from ReadFile is reported as a missing file.
    if (error) *error = why.empty() ? "no such file: " + path.string() : why;
    return std::nullopt;
  }
  auto img = DecodeImage(*bytes, &why);
  if (!img && error) *error = path.string() + ": " + why;
  return img;
}

std::optional<std::vector<uint8_t>> EncodePng(const Image& image, std::string* error) {
  if (image.empty()) {
    if (error) *error = "cannot encode an empty image";
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  // Captures nothing, so that it converts to the C function pointer stb needs; the output vector
  // travels through ctx. It appends, so the data may arrive in several pieces.
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(sink, &out, image.width(), image.height(), 4, image.data(),
                              static_cast<int>(image.stride()))) {
    if (error) *error = "PNG encoding failed";
    return std::nullopt;
  }
  return out;
}

bool SavePng(const Image& image, const std::filesystem::path& path, std::string* error) {
  auto png = EncodePng(image, error);
  // When encoding fails, the file on disk is not touched.
  return png && storage::AtomicReplaceFile(path, *png, error);
}

}  // namespace pp
