/*
 * Loads pictures and turns them into cairo surfaces that are ready to paint. A texture is one
 * updatable surface; a sprite holds either a bitmap or an SVG document, and makes rasters on
 * demand for each size and tint, keeping the recent ones in a small cache. For each raster the
 * painted rectangle is found once, so that drawing can skip transparent margins. The asset
 * functions on top find the asset folder and share loaded sprites by relative path, with failures
 * remembered too.
 */
#include "pp/render/sprite.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>

#include "cairo_util.h"
#include "pp/core/log.h"
#include "pp/storage/files.h"


namespace pp {

namespace {

cairo_surface_t* S(void* p) { return static_cast<cairo_surface_t*>(p); }
constexpr size_t kMaxSvgBytes = 8u << 20;
constexpr size_t kRasterCacheSize = 12;

cairo_surface_t* SurfaceFromImage(const Image& image) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width(), image.height());
  detail::CopyImageToSurface(image, s);
  return s;
}

}  // namespace

// --- Texture -------------------------------------------------------------------------

Texture::Texture() = default;
Texture::Texture(const Image& image) { Update(image); }
Texture::~Texture() {
  if (surface_) cairo_surface_destroy(S(surface_));
}
// The source keeps its sync key but loses its surface. Sync also tests the surface, so a
// moved-from texture is filled again instead of being taken for current.
Texture::Texture(Texture&& o) noexcept
    : surface_(std::exchange(o.surface_, nullptr)),
      width_(std::exchange(o.width_, 0)),
      height_(std::exchange(o.height_, 0)),
      syncedFrom_(o.syncedFrom_),
      syncedVersion_(o.syncedVersion_) {}
Texture& Texture::operator=(Texture&& o) noexcept {
  if (this != &o) {
    if (surface_) cairo_surface_destroy(S(surface_));
    surface_ = std::exchange(o.surface_, nullptr);
    width_ = std::exchange(o.width_, 0);
    height_ = std::exchange(o.height_, 0);
    syncedFrom_ = o.syncedFrom_;
    syncedVersion_ = o.syncedVersion_;
  }
  return *this;
}

void Texture::Update(const Image& image) {
  if (image.empty()) {
    if (surface_) cairo_surface_destroy(S(surface_));
    surface_ = nullptr;
    width_ = height_ = 0;
    return;
  }
  // The surface is replaced only when the size changes; an image of the same size is copied into
  // the existing one.
  if (!surface_ || width_ != image.width() || height_ != image.height()) {
    if (surface_) cairo_surface_destroy(S(surface_));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width(), image.height());
    width_ = image.width();
    height_ = image.height();
  }
  detail::CopyImageToSurface(image, S(surface_));
}

void Texture::Sync(const RenderTexture& source) {
  // A source is recognised by its address and version together, so repeated calls with an
  // unchanged render texture cost no copy.
  if (syncedFrom_ == &source && syncedVersion_ == source.version() && surface_) return;
  Update(source.image());
  syncedFrom_ = &source;
  syncedVersion_ = source.version();
}

// --- Sprite --------------------------------------------------------------------------

/// The painted part of a raster (see Sprite::PaintedRaster), made once per raster.
struct Crop {
  bool done = false;
  Sprite::Painted painted;
  cairo_surface_t* own = nullptr;  // the cropped copy, when it is not the raster itself

  // Destroys just the cropped copy. When painted.surface is the raster itself, that surface
  // belongs to the sprite and is released there.
  void Release() {
    if (own) cairo_surface_destroy(own);
    own = nullptr;
    done = false;
  }
  // Scans the raster on the first call and returns the stored result afterwards. The result may
  // point at the raster, so Release has to come before the raster is destroyed or replaced.
  const Sprite::Painted& Of(cairo_surface_t* raster) {
    if (done) return painted;
    done = true;
    painted = {};
    // Cairo requires a flush before pixels are read directly, so that pending drawing has reached
    // memory.
    cairo_surface_flush(raster);
    const int w = cairo_image_surface_get_width(raster), h = cairo_image_surface_get_height(raster);
    painted.rasterWidth = w;
    painted.rasterHeight = h;
    if (cairo_image_surface_get_format(raster) != CAIRO_FORMAT_ARGB32) {  // no alpha: all painted
      painted.surface = raster;
      painted.width = w;
      painted.height = h;
      painted.opaque = true;
      return painted;
    }
    const uint8_t* data = cairo_image_surface_get_data(raster);
    const int stride = cairo_image_surface_get_stride(raster);
    // The bounds start inverted, so the first painted pixel sets all of them, and x1 still at -1
    // after the loop means that none was found.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    bool opaque = true;
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
      int first = -1, last = -1;
      for (int x = 0; x < w; ++x) {
        // ARGB32 pixels are native 32-bit words with alpha in the top byte, so the shift works for
        // either byte order.
        const uint32_t a = row[x] >> 24;
        // Transparent margins count as well. An opaque result therefore means that every pixel is
        // solid and the painted rectangle is the whole raster.
        if (a != 255) opaque = false;
        if (a == 0) continue;
        if (first < 0) first = x;
        last = x;
      }
      if (first < 0) continue;
      x0 = std::min(x0, first);
      x1 = std::max(x1, last);
      y0 = std::min(y0, y);
      y1 = y;
    }
    // The surface stays null here although the raster size is already filled in; callers have to
    // test the surface.
    if (x1 < 0) return painted;  // nothing painted
    painted.x = x0;
    painted.y = y0;
    painted.width = x1 - x0 + 1;
    painted.height = y1 - y0 + 1;
    painted.opaque = opaque;
    // A translucent raster without margins gains nothing from a copy, so it is used directly.
    if (!opaque && painted.width == w && painted.height == h) {
      painted.surface = raster;
      return painted;
    }
    // A copy of the rectangle; without an alpha channel when opaque, so that the rasteriser
    // copies it instead of blending.
    own = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, painted.width, painted.height);
    cairo_surface_flush(own);
    uint8_t* out = cairo_image_surface_get_data(own);
    const int ostride = cairo_image_surface_get_stride(own);
    // Both formats use four bytes per pixel, so rows can be copied unchanged; RGB24 ignores the
    // top byte. With the painted part starting at (27, 22), the first copy reads row 22 from byte
    // 108.
    for (int y = 0; y < painted.height; ++y)
      std::memcpy(out + static_cast<size_t>(y) * ostride, data + static_cast<size_t>(y0 + y) * stride + x0 * 4,
                  static_cast<size_t>(painted.width) * 4);
    // Tells cairo that the pixels were changed behind its back; otherwise it may go on using stale
    // cached contents.
    cairo_surface_mark_dirty(own);
    painted.surface = own;
    return painted;
  }
};

struct Sprite::Impl {
  RsvgHandle* svg = nullptr;
  cairo_surface_t* bitmap = nullptr;
  // Covers the untinted bitmap, which is not a cache entry. Tinted copies of it carry their crop
  // in their own entry.
  Crop bitmapCrop;
  struct Entry {
    int w, h;
    Rgba8 tint;
    cairo_surface_t* surface;
    Crop crop;
  };
  // A list, so that moving an entry to the front or dropping another leaves the remaining entries
  // and their crops in place.
  std::list<Entry> cache;  // most recently used first

  ~Impl() {
    for (auto& e : cache) {
      e.crop.Release();
      cairo_surface_destroy(e.surface);
    }
    bitmapCrop.Release();
    if (bitmap) cairo_surface_destroy(bitmap);
    if (svg) g_object_unref(svg);
  }
  Entry* FindEntry(int w, int h, Rgba8 tint) {
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->w == w && it->h == h && it->tint == tint) {
        // Splicing relinks the node without copying it, so the entry's surface and crop keep a
        // single owner.
        if (it != cache.begin()) cache.splice(cache.begin(), cache, it);
        return &cache.front();
      }
    }
    return nullptr;
  }
  cairo_surface_t* Find(int w, int h, Rgba8 tint) {
    Entry* e = FindEntry(w, h, tint);
    return e ? e->surface : nullptr;
  }
  // Takes ownership of the surface and evicts from the old end. The new entry is in front and
  // survives, but a surface returned earlier is destroyed once its entry is evicted, so callers
  // should not hold one across many raster requests.
  cairo_surface_t* Insert(int w, int h, Rgba8 tint, cairo_surface_t* s) {
    cache.push_front({w, h, tint, s, {}});
    while (cache.size() > kRasterCacheSize) {
      cache.back().crop.Release();
      cairo_surface_destroy(cache.back().surface);
      cache.pop_back();
    }
    return s;
  }
};

Sprite::Sprite() : impl_(std::make_unique<Impl>()) {}
Sprite::~Sprite() = default;

bool Sprite::isVector() const { return impl_->svg != nullptr; }

SpritePtr Sprite::FromSvgText(std::string_view svg, std::string name, std::string* error) {
  GError* gerr = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), static_cast<gsize>(svg.size()), &gerr);
  if (!handle) {
    if (error) *error = name + ": not a valid SVG document (" + (gerr ? gerr->message : "unknown error") + ")";
    if (gerr) g_error_free(gerr);
    return nullptr;
  }
  double w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
    // No absolute size: fall back to the viewBox.
    gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
    RsvgLength lw, lh;
    RsvgRectangle vb;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &vb);
    if (hasViewBox && vb.width > 0 && vb.height > 0) {
      w = vb.width;
      h = vb.height;
    } else {
      if (error) *error = name + ": the SVG document has no size and no viewBox";
      g_object_unref(handle);
      return nullptr;
    }
  }
  // Checked after the viewBox fallback, so the limit applies to whichever size was chosen.
  if (w > 16384 || h > 16384) {
    if (error) *error = name + ": the SVG document is too large";
    g_object_unref(handle);
    return nullptr;
  }
  SpritePtr s(new Sprite());
  // From here on the sprite owns the handle and its destructor releases it. The error returns
  // above have to release it themselves.
  s->impl_->svg = handle;
  // Nine-slice borders travel with the file: <svg data-border="left bottom right top">.
  const std::string_view head = svg.substr(0, std::min<size_t>(svg.size(), 1024));
  // The key is 12 characters long, so the quote sits at at + 12 and the value starts at at + 13.
  // In <svg data-border='20 ... the key is at 5, the quote at 17 and the first digit at 18.
  if (const size_t at = head.find("data-border="); at != std::string_view::npos && at + 13 < head.size()) {
    const char quote = head[at + 12];  // either quote style
    // Without a closing quote the text stays empty, fewer than four numbers are read and the
    // border keeps its default.
    const size_t end = head.find(quote, at + 13);
    float v[4] = {0, 0, 0, 0};
    const std::string text(head.substr(at + 13, end == std::string_view::npos ? 0 : end - (at + 13)));
    if ((quote == '"' || quote == '\'') &&
        std::sscanf(text.c_str(), "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) == 4)
      s->border = {std::max(0.0f, v[0]), std::max(0.0f, v[1]), std::max(0.0f, v[2]), std::max(0.0f, v[3])};
  }
  s->name_ = std::move(name);
  s->pixelSize_ = {static_cast<float>(w), static_cast<float>(h)};
  return s;
}

SpritePtr Sprite::LoadSvg(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  // The size is checked before reading, so an oversized file is never loaded into memory.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    if (error) *error = path.string() + ": cannot read the file (" + ec.message() + ")";
    return nullptr;
  }
  if (size > kMaxSvgBytes) {
    if (error) *error = path.string() + ": the SVG file is larger than 8 MiB";
    return nullptr;
  }
  auto text = storage::ReadTextFile(path, error);
  if (!text) return nullptr;
  return FromSvgText(*text, path.string(), error);
}

SpritePtr Sprite::FromImage(const Image& image, std::string name) {
  if (image.empty()) return nullptr;
  SpritePtr s(new Sprite());
  s->impl_->bitmap = SurfaceFromImage(image);
  s->name_ = std::move(name);
  s->pixelSize_ = {static_cast<float>(image.width()), static_cast<float>(image.height())};
  return s;
}

SpritePtr Sprite::LoadBitmap(const std::filesystem::path& path, std::string* error) {
  auto img = LoadImageFile(path, error);
  if (!img) return nullptr;
  return FromImage(*img, path.string());
}

SpritePtr Sprite::Load(const std::filesystem::path& path, std::string* error) {
  std::string ext = path.extension().string();
  // The parameter is unsigned char because tolower is undefined for negative values, which bytes
  // of a UTF-8 name can have where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".svg" ? LoadSvg(path, error) : LoadBitmap(path, error);
}

// Returns a surface that the sprite keeps owning, or null when there is nothing to rasterise.
// Rasters come from the cache where possible, and rasterCount_ grows only when a new one is made.
void* Sprite::Raster(int w, int h, Rgba8 tint) {
  // Opacity is left out of the key, so a sprite that fades keeps using one raster instead of
  // making one per alpha value.
  tint.a = 255;
  const bool tinted = tint != Rgba8{255, 255, 255, 255};
  if (impl_->bitmap) {
    if (!tinted) return impl_->bitmap;
    // A bitmap has a single resolution, so the requested size is ignored and its tinted copies are
    // stored under size 0 x 0.
    if (auto* s = impl_->Find(0, 0, tint)) return s;
    ++rasterCount_;
    return impl_->Insert(0, 0, tint, detail::TintedCopy(impl_->bitmap, tint));
  }
  if (!impl_->svg || w <= 0 || h <= 0) return nullptr;
  if (auto* s = impl_->Find(w, h, tint)) return s;
  if (tinted) {
    // The plain raster is made or found first and then recoloured. A first tinted request thus
    // adds two rasters, while another tint at that size adds one, as long as the plain raster is
    // still cached.
    cairo_surface_t* base = static_cast<cairo_surface_t*>(Raster(w, h, {255, 255, 255, 255}));
    if (!base) return nullptr;
    ++rasterCount_;
    return impl_->Insert(w, h, tint, detail::TintedCopy(base, tint));
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  // Stretch to the requested size (sprites fill their rectangle like bitmaps do).
  cairo_scale(cr, w / pixelSize_.x, h / pixelSize_.y);
  // The viewport is in document units and the scale above maps it to pixels: a 100 x 100 document
  // asked for at 200 x 50 is scaled by 2 and 0.5.
  const RsvgRectangle viewport{0, 0, pixelSize_.x, pixelSize_.y};
  GError* gerr = nullptr;
  // A failed render is logged, but its surface is still cached, so the message does not repeat on
  // every draw while the entry lasts.
  if (!rsvg_handle_render_document(impl_->svg, cr, &viewport, &gerr)) {
    log::Error("sprite ", name_, ": SVG rendering failed: ", gerr ? gerr->message : "unknown error");
    if (gerr) g_error_free(gerr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  ++rasterCount_;
  return impl_->Insert(w, h, tint, s);
}

Sprite::Painted Sprite::PaintedRaster(int w, int h, Rgba8 tint) {
  auto* raster = static_cast<cairo_surface_t*>(Raster(w, h, tint));
  if (!raster) return {};
  if (raster == impl_->bitmap) return impl_->bitmapCrop.Of(raster);
  // Raster() just made or found the entry: it is the most recent one.
  for (auto& e : impl_->cache)
    if (e.surface == raster) return e.crop.Of(raster);
  return {};
}

// --- Assets --------------------------------------------------------------------------

namespace {

// Tries the environment variable, then an installation, then the folders around the executable,
// and falls back to the storage layer's answer. The order matters: an explicit setting has to win
// over anything found by searching.
std::filesystem::path FindAssetFolder() {
  if (const char* env = std::getenv("PEBBLE_PALS_ASSETS"); env && *env) return storage::AssetsFolder();
  // An installed game uses its own assets, whatever folders lie above its prefix.
  if (!storage::InstalledDataFolder().empty()) return storage::AssetsFolder();
  std::error_code ec;
  std::filesystem::path dir = storage::ExecutableFolder();
  // Looks in the executable's folder and up to three parents. The count also ends the walk at the
  // root, whose parent is the root itself.
  for (int up = 0; up < 4 && !dir.empty(); ++up) {
    if (std::filesystem::is_directory(dir / "assets" / "ui", ec)) return dir / "assets";
    dir = dir.parent_path();
  }
  return storage::AssetsFolder();
}

const char* kPlaceholderSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
    R"(<rect x="2" y="2" width="60" height="60" rx="14" fill="#ff5fa2" stroke="#5b2a86" stroke-width="4"/>)"
    R"(<path d="M22 22 L42 42 M42 22 L22 42" stroke="#ffffff" stroke-width="7" stroke-linecap="round"/></svg>)";

// Guards the sprite table. It is held while a file loads, so two threads asking for the same
// sprite cannot load it twice.
std::mutex gAssetMutex;
std::map<std::string, SpritePtr, std::less<>>& SpriteTable() {
  static auto* t = new std::map<std::string, SpritePtr, std::less<>>();  // process lifetime
  return *t;
}

}  // namespace

// Decided on the first call and then fixed; later changes to the environment have no effect.
std::filesystem::path Assets::Folder() {
  static const std::filesystem::path folder = FindAssetFolder();
  return folder;
}

std::filesystem::path Assets::Path(const std::string& relative) { return Folder() / relative; }

SpritePtr Assets::TryGetSprite(const std::string& relative) {
  std::lock_guard lock(gAssetMutex);
  auto& table = SpriteTable();
  if (auto it = table.find(relative); it != table.end()) return it->second;
  std::string error;
  SpritePtr s;
  // Refuses two dots anywhere in the path, so a name such as a..b.svg is turned down too.
  if (relative.find("..") != std::string::npos)
    error = relative + ": asset paths may not leave the asset folder";
  else
    s = Sprite::Load(Folder() / relative, &error);
  if (!s) log::Error("asset ", error);
  // A stored null makes later calls return at the lookup, without touching the disk or the log.
  table[relative] = s;  // remembered either way: a broken file is reported once
  return s;
}

// Has the same lookup as TryGetSprite but never passes its null on: all failed paths share one
// placeholder, parsed at the first failure.
SpritePtr Assets::GetSprite(const std::string& relative) {
  if (auto s = TryGetSprite(relative)) return s;
  static SpritePtr placeholder = Sprite::FromSvgText(kPlaceholderSvg, "placeholder");
  return placeholder;
}

}  // namespace pp
