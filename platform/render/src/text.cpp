/*
 * Shapes and measures text with Pango. A layout keeps its text and style next to the Pango object,
 * and a change to either rebuilds the object's settings from both, so the measuring functions
 * describe the latest values. All layouts share one font context, and sizes are in pixels.
 */
#include "pp/render/text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <utility>
#include <cmath>

namespace pp {

namespace {

PangoLayout* L(void* p) { return static_cast<PangoLayout*>(p); }

/// One shaping context for the process: hinting is off so that a layout measures the same at
/// every transform it is later drawn with.
PangoContext* SharedContext() {
  // Built on first use by a static initialiser and kept for the whole process, since layouts
  // created at any time refer to it.
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, o);
    cairo_font_options_destroy(o);
    return c;
  }();
  return context;
}

}  // namespace

TextLayout::TextLayout() : layout_(pango_layout_new(SharedContext())) { Rebuild(); }
TextLayout::TextLayout(std::string_view text, const TextStyle& style)
    : layout_(pango_layout_new(SharedContext())), text_(text), style_(style) {
  Rebuild();
}
TextLayout::~TextLayout() {
  if (layout_) g_object_unref(L(layout_));
}
// The source is left without a Pango object; Rebuild creates a new one when a different text or
// style is set on it.
TextLayout::TextLayout(TextLayout&& o) noexcept
    : layout_(std::exchange(o.layout_, nullptr)), text_(std::move(o.text_)), style_(std::move(o.style_)) {}
TextLayout& TextLayout::operator=(TextLayout&& o) noexcept {
  if (this != &o) {
    if (layout_) g_object_unref(L(layout_));
    layout_ = std::exchange(o.layout_, nullptr);
    text_ = std::move(o.text_);
    style_ = std::move(o.style_);
  }
  return *this;
}

void TextLayout::SetText(std::string_view text) {
  // Shaping is costly, and TextRenderer sets style and text on every draw; unchanged values stop
  // here.
  if (text == text_) return;
  text_ = std::string(text);
  Rebuild();
}

void TextLayout::SetStyle(const TextStyle& style) {
  if (style == style_) return;
  style_ = style;
  Rebuild();
}

void TextLayout::Rebuild() {
  if (!layout_) layout_ = pango_layout_new(SharedContext());
  PangoLayout* l = L(layout_);
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, style_.fontFamily.c_str());
  // Pango counts 1024 units per pixel, so size 16 becomes 16384. An absolute size is not scaled by
  // the screen resolution, and the floor of one unit keeps zero or negative sizes out.
  pango_font_description_set_absolute_size(d, std::max(1.0, std::round(style_.size * PANGO_SCALE * 1.0)));
  pango_font_description_set_weight(d, style_.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, style_.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  // Invalid UTF-8 would be rejected whole by the shaper; show what is valid instead.
  const char* end = nullptr;
  if (g_utf8_validate(text_.data(), static_cast<gssize>(text_.size()), &end)) {
    pango_layout_set_text(l, text_.data(), static_cast<int>(text_.size()));
  } else {
    gchar* fixed = g_utf8_make_valid(text_.data(), static_cast<gssize>(text_.size()));
    // The repaired copy may differ in length from the original, so -1 lets Pango read up to the
    // terminating null.
    pango_layout_set_text(l, fixed, -1);
    g_free(fixed);
  }
  // Pango takes -1 as no wrapping; zero and negative widths are mapped to it.
  pango_layout_set_width(l, style_.wrapWidth > 0 ? static_cast<int>(style_.wrapWidth * PANGO_SCALE) : -1);
  pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  if (style_.lineSpacing != 1.0f) pango_layout_set_line_spacing(l, std::max(0.1f, style_.lineSpacing));
  // Pango mirrors left and right for right-to-left paragraphs; alignment here is physical.
  const bool rtl = pango_layout_get_direction(l, 0) == PANGO_DIRECTION_RTL;
  PangoAlignment a = PANGO_ALIGN_CENTER;
  // In a right-to-left paragraph Pango's RIGHT lands on the physical left, so asking for Left has
  // to pass RIGHT.
  if (style_.align == TextAlign::Left) a = rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
  if (style_.align == TextAlign::Right) a = rtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
  pango_layout_set_alignment(l, a);
}

Vec2 TextLayout::Size() const {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(L(layout_), nullptr, &logical);
  // Wrapped text reports its box and not its ink: a 120 pixel line in a 200 pixel wrap width
  // measures 200, which keeps pivots steady as the words change.
  const float w = style_.wrapWidth > 0 ? style_.wrapWidth : static_cast<float>(logical.x + logical.width);
  return {w, static_cast<float>(logical.y + logical.height)};
}

int TextLayout::LineCount() const { return pango_layout_get_line_count(L(layout_)); }

// Returns the left and right ink edges of a line in x and y, in pixels. Walks the lines from the
// top; a number that matches no line, negative ones included, gives zeros.
Vec2 TextLayout::LineExtent(int line) const {
  PangoLayoutIter* it = pango_layout_get_iter(L(layout_));
  Vec2 out{};
  int i = 0;
  do {
    if (i == line) {
      PangoRectangle ink, logical;
      pango_layout_iter_get_line_extents(it, &ink, &logical);
      out = {static_cast<float>(ink.x) / PANGO_SCALE, static_cast<float>(ink.x + ink.width) / PANGO_SCALE};
      break;
    }
    ++i;
  } while (pango_layout_iter_next_line(it));
  // The iterator belongs to the caller, so both ways out of the loop, a match or the last line,
  // lead here.
  pango_layout_iter_free(it);
  return out;
}

int TextLayout::MissingGlyphs() const { return pango_layout_get_unknown_glyphs_count(L(layout_)); }

bool TextLayout::RightToLeft() const { return pango_layout_get_direction(L(layout_), 0) == PANGO_DIRECTION_RTL; }

void* TextLayout::native() const { return layout_; }

}  // namespace pp
