// Text shaping in the scripts the game ships (Latin, Chinese, Thai, Arabic, Hebrew).
#include <gtest/gtest.h>

#include "pp/render/frame.h"
#include "pp/render/painter.h"
#include "pp/render/text.h"

namespace pp {
namespace {

// `language` only labels failure messages; `rtl` is the direction the layout must detect from the
// text itself, since no direction is passed in.
struct Sample {
  const char* language;
  const char* text;
  bool rtl;
};
const Sample kSamples[] = {
    {"English", "Well done, Pebble Pals!", false},
    {"Chinese", "做得好！我们一起玩吧", false},
    {"Thai", "เก่งมาก มาเล่นด้วยกันนะ", false},
    {"Arabic", "أحسنت! هيا نلعب معا", true},
    {"Hebrew", "כל הכבוד! בואו נשחק", true},
};

TEST(Text, EveryScriptHasGlyphsAndTheRightDirection) {
  for (const Sample& s : kSamples) {
    TextLayout layout(s.text, TextStyle{});
    EXPECT_EQ(layout.MissingGlyphs(), 0) << s.language;
    EXPECT_EQ(layout.RightToLeft(), s.rtl) << s.language;
    // Loose lower bounds in pixels: they catch an empty or collapsed layout without tying the test
    // to exact font metrics.
    EXPECT_GT(layout.Size().x, 50) << s.language;
    EXPECT_GT(layout.Size().y, 20) << s.language;
  }
  TextLayout tofu("\xF0\x9F\x80\x80\xF0\x9F\x80\x81", TextStyle{.fontFamily = "Quicksand"});  // mahjong tiles
  (void)tofu;  // fallback fonts may or may not have them; must not crash
  // The bytes 0xFF and 0xFE never occur in well-formed UTF-8; valid text stands on both sides of
  // them.
  TextLayout invalid(std::string("ok \xff\xfe bytes"), TextStyle{});
  EXPECT_GT(invalid.Size().x, 0) << "invalid UTF-8 is shown as far as it is valid";
}

/// Column range [first, last] of pixels darker than mid-grey in rows [y0, y1).
std::pair<int, int> InkColumns(const FrameBuffer& f, int y0, int y1) {
  // Starting inverted makes a frame without ink return {width, -1}, so callers can detect it by
  // last < first.
  int first = f.width(), last = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < f.width(); ++x)
      if (f.At(x, y).r < 128) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

// Left and Right mean the physical edges of the box for both directions, so the Arabic line must
// not swap them.
TEST(Text, PhysicalAlignmentHoldsForRightToLeftLines) {
  // A 400 px wide box starting at x = 50 on a 600 px frame.
  for (TextAlign align : {TextAlign::Left, TextAlign::Right, TextAlign::Center}) {
    for (const char* text : {"أحسنت! هيا نلعب", "Well done!"}) {
      FrameBuffer frame(600, 100);
      Painter p(frame);
      // InkColumns counts dark pixels, so the background has to be light.
      p.Clear(Color::White());
      TextStyle style;
      style.size = 32;
      style.wrapWidth = 400;
      style.align = align;
      TextLayout layout(text, style);
      p.DrawText(layout, {50, 20});
      const auto [first, last] = InkColumns(frame, 0, 100);
      ASSERT_GE(last, first) << text;
      if (align == TextAlign::Right) {
        EXPECT_NEAR(last, 450, 6) << text << ": the line ends at the right edge";
      } else if (align == TextAlign::Left) {
        EXPECT_NEAR(first, 50, 6) << text << ": the line starts at the left edge";
      } else {
        // The box centre is 50 + 400 / 2 = 250; dividing by 2.0 keeps the half pixel when the sum
        // is odd.
        EXPECT_NEAR((first + last) / 2.0, 250, 6) << text;
      }
    }
  }
}

TEST(Text, WrappingMakesMoreLinesWithinTheWidth) {
  TextStyle style;
  style.size = 20;
  style.wrapWidth = 120;
  TextLayout layout("The cat and the dog play together in the sunny room", style);
  EXPECT_GE(layout.LineCount(), 3);
  // The extent's y is a horizontal position here, not a height; 121 allows one pixel over the wrap
  // width of 120.
  for (int i = 0; i < layout.LineCount(); ++i) EXPECT_LE(layout.LineExtent(i).y, 121.0f);
  // Zero turns wrapping off, and SetStyle must lay the same text out again, dropping the earlier
  // line breaks.
  style.wrapWidth = 0;
  layout.SetStyle(style);
  EXPECT_EQ(layout.LineCount(), 1);
}

}  // namespace
}  // namespace pp
