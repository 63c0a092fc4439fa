// Text layout and shaping (all scripts, right-to-left, wrapping) for world and UI text.
// Sizes are in pixels of the surface the layout is drawn on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pp/math/color.h"
#include "pp/math/vec.h"

namespace pp {

/// The game's text face with fall-backs for Chinese, Thai, Arabic and Hebrew.
inline constexpr const char* kDefaultFontFamily =
    "Quicksand, Noto Sans, Noto Sans CJK SC, Noto Sans Thai, Noto Sans Arabic, Noto Sans Hebrew, DejaVu Sans";

enum class TextAlign { Left, Center, Right };

struct TextStyle {
  std::string fontFamily = kDefaultFontFamily;
  float size = 24.0f;  // pixels (em size)
  bool bold = true;
  bool italic = false;
  Color color = Color::Black();
  /// Physical alignment of lines within the wrap width, whatever the script's direction.
  TextAlign align = TextAlign::Left;
  /// Wrap at this width in pixels; <= 0 keeps each paragraph on one line.
  float wrapWidth = 0.0f;
  float lineSpacing = 1.0f;  // multiple of the font's natural line height
  bool operator==(const TextStyle&) const = default;
};

class TextLayout {
 public:
  TextLayout();
  TextLayout(std::string_view text, const TextStyle& style);
  ~TextLayout();
  TextLayout(TextLayout&&) noexcept;
  TextLayout& operator=(TextLayout&&) noexcept;

  /// Each setter re-shapes only when the value changed.
  void SetText(std::string_view text);
  void SetStyle(const TextStyle& style);
  const std::string& text() const { return text_; }
  const TextStyle& style() const { return style_; }

  /// Logical size in pixels: the wrap width (when set) or the widest line, by the line
  /// heights.
  Vec2 Size() const;
  /// Horizontal extent [left, right] of the inked line `line` within Size().
  Vec2 LineExtent(int line) const;
  int LineCount() const;
  /// Characters for which no installed font had a glyph.
  int MissingGlyphs() const;
  /// True when the first paragraph reads right to left.
  bool RightToLeft() const;

  /// PangoLayout*; for the engine's own drawing code only.
  void* native() const;

 private:
  void Rebuild();
  void* layout_ = nullptr;
  std::string text_;
  TextStyle style_;
};

}  // namespace pp
