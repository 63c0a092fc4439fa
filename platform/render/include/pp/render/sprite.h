// Images that renderers draw.
//
// Texture: a bitmap in the rasteriser's pixel format, made from an RGBA image (camera
// frames, PNG sprites). Sprite: a drawable asset with a natural size, pivot and pixels per
// world unit, backed by an SVG document or a bitmap. An SVG sprite is rasterised once per
// pixel size it is drawn at; the rasters are kept in a small per-sprite cache (least recently
// used goes first), and tinted copies likewise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "pp/image/image.h"
#include "pp/image/render_texture.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"

namespace pp {

class Texture {
 public:
  Texture();
  explicit Texture(const Image& image);
  ~Texture();
  Texture(Texture&&) noexcept;
  Texture& operator=(Texture&&) noexcept;

  /// Replaces the pixels (reusing storage when the size is unchanged).
  void Update(const Image& image);
  /// Updates from a render texture when its version changed since the last call.
  void Sync(const RenderTexture& source);
  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  /// cairo_surface_t*; for the engine's own drawing code only.
  void* native() const { return surface_; }

 private:
  void* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  const RenderTexture* syncedFrom_ = nullptr;
  uint64_t syncedVersion_ = 0;
};

class Sprite;
using SpritePtr = std::shared_ptr<Sprite>;

class Sprite {
 public:
  ~Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  /// SVG documents up to 8 MiB; nullptr with `error` set for unreadable or invalid files.
  static SpritePtr LoadSvg(const std::filesystem::path& path, std::string* error = nullptr);
  static SpritePtr FromSvgText(std::string_view svg, std::string name, std::string* error = nullptr);
  /// PNG, JPEG or BMP.
  static SpritePtr LoadBitmap(const std::filesystem::path& path, std::string* error = nullptr);
  static SpritePtr FromImage(const Image& image, std::string name = {});
  /// By extension: .svg goes to LoadSvg, anything else to LoadBitmap.
  static SpritePtr Load(const std::filesystem::path& path, std::string* error = nullptr);

  const std::string& name() const { return name_; }
  bool isVector() const;
  /// Natural size in pixels (the SVG's intrinsic size or the bitmap's size).
  Vec2 pixelSize() const { return pixelSize_; }
  /// Natural pixels per world unit (world renderers); default 100.
  float pixelsPerUnit = 100.0f;
  /// Pivot in 0..1 of the sprite's size, (0, 0) the bottom-left corner.
  Vec2 pivot{0.5f, 0.5f};
  /// Nine-slice borders in natural pixels (x left, y bottom, z right, w top); zero: none.
  Vec4 border{};
  /// Size in world units at scale 1.
  Vec2 worldSize() const { return pixelSize_ / pixelsPerUnit; }

  /// A raster of `w` x `h` pixels with `tint` applied (cairo_surface_t*, owned by the cache,
  /// valid until the next call). Bitmap sprites return their one bitmap (tinted copy when
  /// tinted); callers scale it.
  void* Raster(int w, int h, Rgba8 tint);
  /// The painted part of Raster(w, h, tint): the smallest rectangle holding every pixel that
  /// is not fully transparent, as its own surface (`surface`, cairo_surface_t*, owned by the
  /// cache like the raster) at (`x`, `y`) in the raster. `opaque`: every pixel of the raster
  /// is opaque (the surface then has no alpha channel, so drawing it is a copy). Drawing it
  /// there gives the same pixels as drawing the whole raster, without the transparent rest.
  /// `surface` is null when nothing is painted.
  struct Painted {
    void* surface = nullptr;
    int x = 0, y = 0, width = 0, height = 0;  // in raster pixels
    int rasterWidth = 0, rasterHeight = 0;
    bool opaque = false;
  };
  Painted PaintedRaster(int w, int h, Rgba8 tint);
  /// Rasters made so far (cache misses); for tests and benchmarks.
  int rasterCount() const { return rasterCount_; }

 private:
  struct Impl;
  Sprite();
  std::unique_ptr<Impl> impl_;
  std::string name_;
  Vec2 pixelSize_;
  int rasterCount_ = 0;
};

/// Loads sprites by path relative to the asset folder and keeps them for the process.
/// The asset folder is $PEBBLE_PALS_ASSETS, else the installed game's own assets
/// (storage::InstalledDataFolder()), else `assets/` next to (or one, two or three levels
/// above) the executable, else storage::AssetsFolder() (the source tree's `assets/`).
class Assets {
 public:
  static std::filesystem::path Folder();
  static std::filesystem::path Path(const std::string& relative);
  /// The sprite at `relative` (e.g. "ui/button_green.svg"); a missing or broken file logs
  /// an error once and gives a visible placeholder sprite, so a scene still shows.
  static SpritePtr GetSprite(const std::string& relative);
  /// nullptr when the file is missing or broken (error logged).
  static SpritePtr TryGetSprite(const std::string& relative);
};

}  // namespace pp
