/*
 * Turns drawing calls made in user space into Cairo operations on a frame or on another Cairo
 * surface handed in. Beside the Cairo context, the painter keeps a running opacity and any user
 * map that cannot be inverted, and Save and Restore move all of this together. Shapes build a
 * path, set a colour scaled by the opacity, then fill or stroke it. Sprites and textures first
 * obtain a pixel surface and then share one routine that maps it onto the destination, while
 * textured triangles solve their own map. Apart from Clear, drawing and clipping do nothing while
 * the map is singular.
 */
#include "pp/render/painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "cairo_util.h"
#include "pp/core/log.h"
#include "pp/render/frame.h"
#include "pp/render/sprite.h"
#include "pp/render/text.h"

namespace pp {

using detail::ToByte;

// The fields form the map x' = a*x + c*y + e, y' = b*x + d*y + f. A quarter turn gives {0, 1, -1,
// 0, 0, 0}, which takes (1, 0) to (0, 1): counter-clockwise where y points up, clockwise on a
// frame where y points down.
Affine2 Affine2::Rotate(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

Affine2 Affine2::Inverse() const {
  const double det = Determinant();
  // A determinant this small would blow the divisions up, so a default-constructed map is returned
  // instead. The limit is absolute: a uniform scale of 1e-7 has determinant 1e-14 and already
  // counts as not invertible. Callers that must tell the cases apart have to test the determinant
  // themselves.
  if (std::abs(det) < 1e-12) return {};
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The translation is undone after the linear part, so it is the old offset sent through the
  // inverted 2x2 matrix and negated.
  return {ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

struct Painter::Impl {
  cairo_t* cr = nullptr;
  int width = 0;
  int height = 0;
  float opacity = 1.0f;
  /// Set while the user-to-pixel map is singular (a zero or non-finite scale): Cairo puts a
  /// context that is handed such a matrix into a sticky error state that silently drops every
  /// later drawing of the frame, so the map is kept here instead and nothing is drawn.
  bool singular = false;
  Affine2 singularMap;
  bool reported = false;  // the first rasteriser failure was logged
  struct Saved {
    float opacity;
    bool singular;
    Affine2 singularMap;
  };
  // Grows and shrinks in step with Cairo's own save stack; it holds just the values that Cairo
  // does not store.
  std::vector<Saved> stack;

  static bool Invertible(const Affine2& m) {
    const double det = m.Determinant();
    // The determinant is tested for finiteness as well, because finite entries can still overflow
    // when multiplied, for example 1e200 * 1e200.
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.e) && std::isfinite(m.f) && std::isfinite(det) && det != 0.0;
  }
  /// Installs `m` when it can be drawn with; otherwise remembers it and skips drawing.
  void Apply(const Affine2& m) {
    if (Invertible(m)) {
      const cairo_matrix_t c = detail::ToCairo(m);
      cairo_set_matrix(cr, &c);
      singular = false;
    } else {
      singular = true;
      // Cairo keeps its last usable matrix here. Current() therefore has to answer from this copy,
      // so that a later Transform composes with the map that was asked for and not with the stale
      // one.
      singularMap = m;
    }
  }
  Affine2 Current() const {
    if (singular) return singularMap;
    cairo_matrix_t c;
    cairo_get_matrix(cr, &c);
    return detail::FromCairo(c);
  }

  void SetColor(Color c) const { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * opacity); }
  void RoundedRectPath(const Rect& r, float radius) const {
    // The radius is limited to half the shorter side so that opposite corners cannot overlap: 30
    // on a 100 x 40 rectangle becomes 20, giving semicircular ends. A negative radius becomes 0
    // and takes the plain rectangle path.
    const double rad = std::max(0.0, std::min<double>(radius, std::min(std::abs(r.width), std::abs(r.height)) * 0.5));
    if (rad <= 0.0) {
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      return;
    }
    const double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const double h = std::numbers::pi / 2;
    // Without a new sub-path, the first arc would be joined by a line to any current point left
    // over from earlier.
    cairo_new_sub_path(cr);
    // Only the corners are drawn explicitly. Cairo links the end of one arc to the start of the
    // next with a straight line, which forms the sides, so the arcs must stay in this order around
    // the shape.
    cairo_arc(cr, x1 - rad, y0 + rad, rad, -h, 0);
    cairo_arc(cr, x1 - rad, y1 - rad, rad, 0, h);
    cairo_arc(cr, x0 + rad, y1 - rad, rad, h, 2 * h);
    cairo_arc(cr, x0 + rad, y0 + rad, rad, 2 * h, 3 * h);
    cairo_close_path(cr);
  }
  /// Paints `surface` (w x h pixels) mapped onto `dest` in user space.
  /// `fast`: bilinear sampling when scaled (camera pictures, redrawn every frame); otherwise
  /// the rasteriser's good filter, which averages every source pixel when shrinking.
  /// `part`: only this painted part of the w x h raster is drawn, at its place in it (the
  /// rest is transparent), so that the rasteriser does not walk the empty pixels.
  void PaintSurface(cairo_surface_t* surface, int w, int h, const Rect& dest, float alpha, bool flipX, bool flipY,
                    const Rect* uv = nullptr, bool fast = false, const Sprite::Painted* part = nullptr) const {
    // Callers check for a singular map before coming here. The zero sizes are refused because they
    // would make the scale below singular and put the context into its error state.
    if (w <= 0 || h <= 0 || dest.width == 0 || dest.height == 0 || alpha <= 0.0f) return;
    if (!std::isfinite(dest.x) || !std::isfinite(dest.y) || !std::isfinite(dest.width) || !std::isfinite(dest.height))
      return;
    cairo_save(cr);
    cairo_translate(cr, dest.x, dest.y);
    // `uv` is given in fractions of the surface and converted to pixels: {0.25, 0, 0.5, 1} on a 64
    // x 32 surface selects the 32 x 32 pixels that start at x = 16.
    Rect src = uv ? Rect{uv->x * w, uv->y * h, uv->width * w, uv->height * h} : Rect{0, 0, float(w), float(h)};
    if (src.width == 0 || src.height == 0) {
      cairo_restore(cr);
      return;
    }
    // Only a part of the surface needs the clip; a whole surface ends where `dest` does (pixels
    // outside it are transparent), and leaving the clip out keeps a rotated or fractional
    // drawing from compositing through a clip mask.
    if (uv) {
      // The clip is set while one unit still means one user unit. After the scaling below, the
      // same numbers would be read as source pixels.
      cairo_rectangle(cr, 0, 0, dest.width, dest.height);
      cairo_clip(cr);
    }
    // Each later call acts on a point earlier, so a source pixel is first shifted by -src, then
    // flipped, then scaled, then moved to `dest`. Reordering these calls changes the result.
    cairo_scale(cr, dest.width / src.width, dest.height / src.height);
    if (flipX) {
      // Mirrors within the source width: x becomes src.width - x, so on a 64 pixel wide source x =
      // 10 lands at 54. Without the shift, the mirrored picture would lie to the left of `dest`.
      cairo_translate(cr, src.width, 0);
      cairo_scale(cr, -1, 1);
    }
    if (flipY) {
      cairo_translate(cr, 0, src.height);
      cairo_scale(cr, 1, -1);
    }
    cairo_translate(cr, -src.x, -src.y);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The 2% tolerance lets a near-natural size be copied without resampling: a 100 pixel raster
    // asked to cover 101 pixels has scale 1.01 and is drawn 100 pixels wide. A flipped picture has
    // a scale near -1 on that axis and so never qualifies.
    const bool unit = m.xy == 0 && m.yx == 0 && std::abs(m.xx - 1) < 0.02 && std::abs(m.yy - 1) < 0.02;
    if (unit) {
      // Pixel-aligned blit: the fast path of the rasteriser and crisp edges.
      cairo_matrix_init_translate(&m, std::round(m.x0), std::round(m.y0));
      cairo_set_matrix(cr, &m);
    }
    // The source is tied to the matrix in force at this call, so it has to be set after the matrix
    // is final. A painted part is placed at its own offset, while the mapping above still uses the
    // full raster size.
    if (part && !uv)
      cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(part->surface), part->x, part->y);
    else
      cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), unit ? CAIRO_FILTER_NEAREST : fast ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
    // Without a clip, the paint below reaches the whole surface, so pixels outside the picture
    // must be transparent or its edges would smear across the frame. With `uv` the clip bounds the
    // paint, and padding keeps the outermost pixels from fading into transparency when filtered.
    cairo_pattern_set_extend(cairo_get_source(cr), uv ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    if (alpha >= 1.0f)
      cairo_paint(cr);
    else
      cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
  }
};

Painter::Painter(FrameBuffer& frame) : impl_(std::make_unique<Impl>()) {
  // The context takes its own reference to the surface.
  impl_->cr = cairo_create(static_cast<cairo_surface_t*>(frame.native()));
  impl_->width = frame.width();
  impl_->height = frame.height();
  cairo_set_antialias(impl_->cr, CAIRO_ANTIALIAS_GOOD);
}

// The size is taken on trust from the caller and does not limit drawing; SpriteCoversFrame
// compares against it.
Painter::Painter(void* nativeSurface, int width, int height) : impl_(std::make_unique<Impl>()) {
  impl_->cr = cairo_create(static_cast<cairo_surface_t*>(nativeSurface));
  impl_->width = width;
  impl_->height = height;
  cairo_set_antialias(impl_->cr, CAIRO_ANTIALIAS_GOOD);
}

Painter::~Painter() {
  // Flushing completes pending drawing, so that the surface's pixels can be read directly once the
  // painter is gone.
  cairo_surface_flush(cairo_get_target(impl_->cr));
  cairo_destroy(impl_->cr);
}

int Painter::width() const { return impl_->width; }
int Painter::height() const { return impl_->height; }
void* Painter::native() const { return impl_->cr; }

void Painter::Save() {
  cairo_save(impl_->cr);
  // The singular map is saved too: the matrix that Cairo has just saved may be an older one that
  // is not meant to be used.
  impl_->stack.push_back({impl_->opacity, impl_->singular, impl_->singularMap});
}
void Painter::Restore() {
  if (impl_->stack.empty()) return;  // unbalanced Restore: ignore rather than corrupt
  cairo_restore(impl_->cr);
  impl_->opacity = impl_->stack.back().opacity;
  impl_->singular = impl_->stack.back().singular;
  impl_->singularMap = impl_->stack.back().singularMap;
  impl_->stack.pop_back();
}
void Painter::SetTransform(const Affine2& m) { impl_->Apply(m); }
// The new map acts first and the current one after it, so nested calls work in the coordinates of
// their parent.
void Painter::Transform(const Affine2& m) { impl_->Apply(impl_->Current() * m); }
Affine2 Painter::transform() const { return impl_->Current(); }
bool Painter::drawable() const { return !impl_->singular; }
bool Painter::ok() const { return cairo_status(impl_->cr) == CAIRO_STATUS_SUCCESS; }
const char* Painter::error() const { return cairo_status_to_string(cairo_status(impl_->cr)); }
void Painter::CheckStatus(std::string_view what) {
  // Cairo errors are sticky, so a check after each drawing names the one that failed. The flag
  // then keeps the same error from being logged again for the life of this painter.
  if (impl_->reported || ok()) return;
  impl_->reported = true;
  log::Error("render: drawing '", what, "' failed (", error(), "); nothing after it is drawn this frame");
}
// Opacity can only go down between Save and Restore: two calls with 0.5 give 0.25, and a factor
// above 1 is treated as 1.
void Painter::MultiplyOpacity(float alpha) { impl_->opacity *= std::clamp(alpha, 0.0f, 1.0f); }
float Painter::opacity() const { return impl_->opacity; }

void Painter::ClipRect(const Rect& r) {
  if (impl_->singular) return;
  cairo_rectangle(impl_->cr, r.x, r.y, r.width, r.height);
  // A clip intersects the one already in force, so it can only shrink; Restore brings the earlier
  // one back.
  cairo_clip(impl_->cr);
}
void Painter::ClipPie(Vec2 center, float radius, double start, double sweep) {
  if (impl_->singular) return;
  cairo_t* cr = impl_->cr;
  cairo_move_to(cr, center.x, center.y);
  // The sign of the sweep must choose the function. cairo_arc adds full turns until the end angle
  // is not less than the start, so a sweep of -90 degrees given to it would cover the other 270
  // degrees. Either arc first draws the line from the centre to its start.
  if (sweep >= 0)
    cairo_arc(cr, center.x, center.y, radius, start, start + sweep);
  else
    cairo_arc_negative(cr, center.x, center.y, radius, start, start + sweep);
  cairo_close_path(cr);
  cairo_clip(cr);
}

void Painter::ClipOutDiscs(const Rect& r, std::span<const Vec3> discs) {
  if (impl_->singular) return;
  cairo_t* cr = impl_->cr;
  // The rule is put back by hand, since wrapping this in a Cairo save and restore would also throw
  // away the clip being built.
  const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_new_path(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  // Clipping to the rectangle first is needed for discs that stick out of it. Under the even-odd
  // rule, the part of a disc outside the rectangle is crossed once and would otherwise count as
  // inside.
  cairo_clip(cr);
  // One clip per disc (the rectangle with a hole), so overlapping discs cut their union.
  for (const Vec3& d : discs) {
    // Written as a negated comparison so that a NaN radius is skipped too.
    if (!(d.z > 0.0f) || !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) continue;
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_new_sub_path(cr);
    // Inside the disc both outlines are counted, which makes an even number and so a hole; the
    // rest of the rectangle counts one and stays.
    cairo_arc(cr, d.x, d.y, d.z, 0, 2 * M_PI);
    cairo_clip(cr);
  }
  cairo_set_fill_rule(cr, rule);
}

// Replaces every pixel, alpha included, whatever clip, map or opacity is set; it also works while
// the map is singular. The caller's state comes back afterwards.
void Painter::Clear(Color c) {
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  cairo_paint(cr);
  cairo_restore(cr);
}

void Painter::FillRect(const Rect& r, Color c) {
  if (impl_->singular) return;
  // Invisible drawing is dropped before any path is built, so no leftover outline can join the
  // next shape.
  if (c.a * impl_->opacity <= 0) return;
  cairo_rectangle(impl_->cr, r.x, r.y, r.width, r.height);
  impl_->SetColor(c);
  cairo_fill(impl_->cr);
}
void Painter::FillRoundedRect(const Rect& r, float radius, Color c) {
  if (impl_->singular) return;
  if (c.a * impl_->opacity <= 0) return;
  impl_->RoundedRectPath(r, radius);
  impl_->SetColor(c);
  cairo_fill(impl_->cr);
}
void Painter::StrokeRoundedRect(const Rect& r, float radius, float lineWidth, Color c) {
  if (impl_->singular) return;
  if (c.a * impl_->opacity <= 0) return;
  impl_->RoundedRectPath(r, radius);
  impl_->SetColor(c);
  // The width is in user units and the stroke is centred on the outline: a width of 4 reaches 2
  // units to each side, so it extends beyond `r`.
  cairo_set_line_width(impl_->cr, lineWidth);
  cairo_stroke(impl_->cr);
}
void Painter::FillCircle(Vec2 center, float radius, Color c) {
  if (impl_->singular) return;
  if (c.a * impl_->opacity <= 0 || radius <= 0) return;
  cairo_new_sub_path(impl_->cr);
  cairo_arc(impl_->cr, center.x, center.y, radius, 0, 2 * std::numbers::pi);
  impl_->SetColor(c);
  cairo_fill(impl_->cr);
}
void Painter::StrokeCircle(Vec2 center, float radius, float lineWidth, Color c) {
  if (impl_->singular) return;
  if (c.a * impl_->opacity <= 0 || radius <= 0) return;
  cairo_new_sub_path(impl_->cr);
  cairo_arc(impl_->cr, center.x, center.y, radius, 0, 2 * std::numbers::pi);
  impl_->SetColor(c);
  cairo_set_line_width(impl_->cr, lineWidth);
  cairo_stroke(impl_->cr);
}
void Painter::FillPolygon(std::span<const Vec2> points, Color c) {
  if (impl_->singular) return;
  if (points.size() < 3 || c.a * impl_->opacity <= 0) return;
  cairo_move_to(impl_->cr, points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(impl_->cr, points[i].x, points[i].y);
  cairo_close_path(impl_->cr);
  impl_->SetColor(c);
  cairo_fill(impl_->cr);
}
void Painter::Line(Vec2 a, Vec2 b, float width, Color c, LineCap cap) {
  if (impl_->singular) return;
  if (c.a * impl_->opacity <= 0) return;
  cairo_t* cr = impl_->cr;
  // Cap, join and width stay set in the context, so each open stroke sets those it depends on. A
  // round cap lengthens the line by half its width at both ends.
  cairo_set_line_cap(cr, cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  impl_->SetColor(c);
  cairo_stroke(cr);
}
void Painter::Polyline(std::span<const Vec2> points, float width, Color c) {
  if (impl_->singular) return;
  if (points.size() < 2 || c.a * impl_->opacity <= 0) return;
  cairo_t* cr = impl_->cr;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
  impl_->SetColor(c);
  cairo_stroke(cr);
}

void Painter::FillTriangle(const Vec2 p[3], const Color c[3]) {
  if (impl_->singular) return;
  cairo_t* cr = impl_->cr;
  // One shared colour needs no gradient, so the plain polygon fill does the job; it also applies
  // the opacity itself.
  if (c[0] == c[1] && c[1] == c[2]) {
    FillPolygon(std::span<const Vec2>(p, 3), c[0]);
    return;
  }
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  cairo_mesh_pattern_begin_patch(mesh);
  cairo_mesh_pattern_move_to(mesh, p[0].x, p[0].y);
  cairo_mesh_pattern_line_to(mesh, p[1].x, p[1].y);
  cairo_mesh_pattern_line_to(mesh, p[2].x, p[2].y);
  const float o = impl_->opacity;
  for (int i = 0; i < 3; ++i) cairo_mesh_pattern_set_corner_color_rgba(mesh, i, c[i].r, c[i].g, c[i].b, c[i].a * o);
  // A mesh patch has four corners, and the triangle closes back onto p[0], so the fourth corner
  // coincides with the first. It needs the same colour, because a corner left unset would be
  // transparent black and fade the triangle near p[0].
  cairo_mesh_pattern_set_corner_color_rgba(mesh, 3, c[0].r, c[0].g, c[0].b, c[0].a * o);
  cairo_mesh_pattern_end_patch(mesh);
  cairo_move_to(cr, p[0].x, p[0].y);
  cairo_line_to(cr, p[1].x, p[1].y);
  cairo_line_to(cr, p[2].x, p[2].y);
  cairo_close_path(cr);
  cairo_set_source(cr, mesh);
  cairo_fill(cr);
  // The context holds its own reference to the mesh as its current source, so this one can be
  // given up.
  cairo_pattern_destroy(mesh);
}

void Painter::TexturedTriangle(const Vec2 p[3], const Vec2 uv[3], const Texture& texture, Color tint) {
  if (impl_->singular) return;
  if (texture.empty()) return;
  cairo_t* cr = impl_->cr;
  // Map texture pixels to user space: solve the affine map taking the uv triangle (in
  // pixels) onto p.
  const double w = texture.width(), h = texture.height();
  const double u0 = uv[0].x * w, v0 = uv[0].y * h, u1 = uv[1].x * w, v1 = uv[1].y * h, u2 = uv[2].x * w,
               v2 = uv[2].y * h;
  const Affine2 fromUv{u1 - u0, v1 - v0, u2 - u0, v2 - v0, u0, v0};  // unit triangle -> uv
  const Affine2 toUser{p[1].x - p[0].x, p[1].y - p[0].y, p[2].x - p[0].x, p[2].y - p[0].y, p[0].x, p[0].y};
  // A uv triangle with no area has no inverse map, so there is nothing to sample.
  if (std::abs(fromUv.Determinant()) < 1e-9) return;
  // Texture pixels go back to the unit triangle and from there onto `p`. With a 64 x 64 texture,
  // uv corners (0,0), (1,0), (0,1) and p = (0,0), (128,0), (0,64), the result doubles x and keeps
  // y.
  const Affine2 uvToUser = toUser * fromUv.Inverse();
  cairo_save(cr);
  cairo_move_to(cr, p[0].x, p[0].y);
  cairo_line_to(cr, p[1].x, p[1].y);
  cairo_line_to(cr, p[2].x, p[2].y);
  cairo_close_path(cr);
  // The clip comes before the transform because `p` is in user space. It is also what limits the
  // paint, since the padded texture has no end of its own.
  cairo_clip(cr);
  const cairo_matrix_t m = detail::ToCairo(uvToUser);
  cairo_transform(cr, &m);
  cairo_surface_t* surface = static_cast<cairo_surface_t*>(texture.native());
  cairo_surface_t* tinted = nullptr;
  const Rgba8 t = detail::ToRgba8(tint);
  // Colour tinting needs a modified copy of the pixels, so a white tint uses the texture directly.
  if (t.r != 255 || t.g != 255 || t.b != 255) surface = tinted = detail::TintedCopy(surface, t);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, tint.a * impl_->opacity);
  cairo_restore(cr);
  if (tinted) cairo_surface_destroy(tinted);
}

namespace {
/// Raster size of an SVG sprite drawn onto `dest` under `m`: the pixels it covers (0 x 0 for
/// bitmaps, which are scaled).
void RasterSize(const Sprite& sprite, const cairo_matrix_t& m, const Rect& dest, int& w, int& h) {
  w = h = 0;
  if (!sprite.isVector()) return;
  // This is the length of the transformed edge, so rotation does not change the raster size: a
  // width of 50 under scale 2 gives 100 pixels at any angle. The result is kept within 1 to 4096
  // per side.
  const double dw = std::hypot(m.xx * dest.width, m.yx * dest.width);
  const double dh = std::hypot(m.xy * dest.height, m.yy * dest.height);
  w = static_cast<int>(std::clamp(std::lround(dw), 1L, 4096L));
  h = static_cast<int>(std::clamp(std::lround(dh), 1L, 4096L));
}
}  // namespace

bool Painter::SpriteCoversFrame(Sprite& sprite, const Rect& dest, Color tint) {
  // The answer errs towards false: true is meant to say that the sprite hides everything under it,
  // so any translucency rules it out.
  if (impl_->singular || tint.a * impl_->opacity < 1.0f || dest.width == 0 || dest.height == 0) return false;
  if (!std::isfinite(dest.x) || !std::isfinite(dest.y) || !std::isfinite(dest.width) || !std::isfinite(dest.height))
    return false;
  cairo_t* cr = impl_->cr;
  // A clip set by the caller would leave pixels out.
  double cx0, cy0, cx1, cy1;
  cairo_save(cr);
  // With the identity map the clip extents come out in frame pixels, ready to compare with the
  // frame size.
  cairo_identity_matrix(cr);
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  cairo_restore(cr);
  if (cx0 > 0 || cy0 > 0 || cx1 < impl_->width || cy1 < impl_->height) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  Rgba8 t = detail::ToRgba8(tint);
  t.a = 255;
  int w = 0, h = 0;
  RasterSize(sprite, m, dest, w, h);
  const Sprite::Painted part = sprite.PaintedRaster(w, h, t);
  if (!part.surface || !part.opaque) return false;
  // The mapping PaintSurface uses; only its pixel-aligned blit is exact at the edges.
  const double sx = m.xx * dest.width / part.rasterWidth, sy = m.yy * dest.height / part.rasterHeight;
  if (m.xy != 0 || m.yx != 0 || sx <= 0 || sy <= 0 || std::abs(sx - 1) >= 0.02 || std::abs(sy - 1) >= 0.02) return false;
  // The same rounding as in the blit: an offset of -0.4 becomes 0 and can cover the left edge,
  // while 0.6 becomes 1 and leaves a column bare. The raster size is used because the blit does
  // not stretch it to `dest`.
  const double x0 = std::round(m.xx * dest.x + m.xy * dest.y + m.x0);
  const double y0 = std::round(m.yx * dest.x + m.yy * dest.y + m.y0);
  return x0 <= 0 && y0 <= 0 && x0 + part.rasterWidth >= impl_->width && y0 + part.rasterHeight >= impl_->height;
}

void Painter::DrawSprite(Sprite& sprite, const Rect& dest, Color tint, bool flipX, bool flipY) {
  if (impl_->singular) return;
  const float alpha = tint.a * impl_->opacity;
  if (alpha <= 0.0f || dest.width == 0 || dest.height == 0) return;
  if (!std::isfinite(dest.width) || !std::isfinite(dest.height)) return;
  Rgba8 t = detail::ToRgba8(tint);
  // Only the colour goes into the raster; transparency is applied when painting, so a fade does
  // not ask for a different raster at every step.
  t.a = 255;
  cairo_matrix_t m;
  cairo_get_matrix(impl_->cr, &m);
  int w = 0, h = 0;
  RasterSize(sprite, m, dest, w, h);
  const Sprite::Painted part = sprite.PaintedRaster(w, h, t);
  if (!part.surface) return;  // nothing painted (or no raster)
  impl_->PaintSurface(static_cast<cairo_surface_t*>(part.surface), part.rasterWidth, part.rasterHeight, dest, alpha,
                      flipX, flipY, nullptr, false, &part);
}

void Painter::DrawSpriteSliced(Sprite& sprite, const Rect& dest, Vec4 border, float unitsPerPixel, Color tint) {
  if (impl_->singular) return;
  const float alpha = tint.a * impl_->opacity;
  if (alpha <= 0.0f || dest.width <= 0 || dest.height <= 0) return;
  const Vec2 nat = sprite.pixelSize();
  if (nat.x <= 0 || nat.y <= 0) return;
  // Borders in user units, shrunk together when the destination is too small for them.
  float l = border.x * unitsPerPixel, b = border.y * unitsPerPixel, r = border.z * unitsPerPixel,
        t = border.w * unitsPerPixel;
  const float fx = (l + r) > dest.width ? dest.width / (l + r) : 1.0f;
  const float fy = (t + b) > dest.height ? dest.height / (t + b) : 1.0f;
  // One factor for both axes keeps the corners in proportion. Two borders of 20 in a width of 30
  // give 30 / 40 = 0.75, so each becomes 15 and the middle column vanishes.
  const float f = std::min(fx, fy);
  l *= f, r *= f, t *= f, b *= f;
  cairo_matrix_t m;
  cairo_get_matrix(impl_->cr, &m);
  const double k = std::hypot(m.xx, m.yx) * unitsPerPixel * f;  // frame pixels per sprite pixel
  Rgba8 tt = detail::ToRgba8(tint);
  tt.a = 255;
  int w = 0, h = 0;
  if (sprite.isVector()) {
    w = static_cast<int>(std::clamp(std::lround(nat.x * k), 1L, 4096L));
    h = static_cast<int>(std::clamp(std::lround(nat.y * k), 1L, 4096L));
  }
  auto* surface = static_cast<cairo_surface_t*>(sprite.Raster(w, h, tt));
  if (!surface) return;
  // The real size is read back, since a bitmap was asked for with 0 x 0.
  w = cairo_image_surface_get_width(surface);
  h = cairo_image_surface_get_height(surface);
  // Cuts are fractions of the natural size and so hold for any raster size. With a width of 100, a
  // left border of 20 and a right one of 30, they fall at 0, 0.2, 0.7 and 1. Rows start from the
  // top, hence border.w before border.y.
  const float su[4] = {0, border.x / nat.x, 1 - border.z / nat.x, 1};
  const float sv[4] = {0, border.w / nat.y, 1 - border.y / nat.y, 1};
  const float dx[4] = {dest.x, dest.x + l, dest.xMax() - r, dest.xMax()};
  const float dy[4] = {dest.y, dest.y + t, dest.yMax() - b, dest.yMax()};
  // Cells meet on whole frame pixels without antialiased clip edges, so no seams show.
  const cairo_antialias_t aa = cairo_get_antialias(impl_->cr);
  cairo_set_antialias(impl_->cr, CAIRO_ANTIALIAS_NONE);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const Rect cell{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
      const Rect uv{su[i], sv[j], su[i + 1] - su[i], sv[j + 1] - sv[j]};
      // A zero border, or a middle squeezed out by shrinking, leaves an empty cell.
      if (cell.width <= 0 || cell.height <= 0 || uv.width <= 0 || uv.height <= 0) continue;
      impl_->PaintSurface(surface, w, h, cell, alpha, false, false, &uv);
    }
  }
  cairo_set_antialias(impl_->cr, aa);
}

void Painter::DrawTexture(const Texture& texture, const Rect& dest, const Rect& uv, Color tint) {
  if (impl_->singular) return;
  if (texture.empty()) return;
  auto* surface = static_cast<cairo_surface_t*>(texture.native());
  cairo_surface_t* tinted = nullptr;
  Rgba8 t = detail::ToRgba8(tint);
  if (t.r != 255 || t.g != 255 || t.b != 255) surface = tinted = detail::TintedCopy(surface, t);
  // A full uv is passed as null to select the path without a clip, which also avoids padding.
  const bool fullUv = uv == Rect{0, 0, 1, 1};
  impl_->PaintSurface(surface, texture.width(), texture.height(), dest, tint.a * impl_->opacity, false, false,
                      fullUv ? nullptr : &uv, /*fast=*/true);
  if (tinted) cairo_surface_destroy(tinted);
}

void Painter::DrawText(const TextLayout& layout, Vec2 topLeft, Color tint) {
  if (impl_->singular) return;
  // The layout's own colour is multiplied by the tint, so a white tint leaves it as styled.
  const Color c = layout.style().color * tint;
  if (c.a * impl_->opacity <= 0 || layout.text().empty()) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_move_to(cr, topLeft.x, topLeft.y);
  impl_->SetColor(c);
  pango_cairo_show_layout(cr, static_cast<PangoLayout*>(layout.native()));
  cairo_restore(cr);
}

}  // namespace pp
