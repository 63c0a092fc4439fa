// Chart layouts as a table of cases, and one painted chart checked by its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "pp/charts/chart.h"
#include "pp/image/image.h"
#include "pp/render/frame.h"
#include "pp/render/painter.h"
#include "pp/render/text.h"

namespace pp::charts {
namespace {

/// Ten units per byte: layouts do not depend on the installed fonts.
float FixedWidth(const std::string& text, const ChartStyle&) { return 10.0f * static_cast<float>(text.size()); }

const Rect kArea{0, 0, 1000, 500};

// Runs on both layouts of each case, since an empty or zero-sized range could divide by zero and
// give NaN or infinity. The two mapping calls at the end test the axis scaling even when there are
// no bars, ticks or lines to loop over.
bool AllFinite(const ChartLayout& L) {
  auto ok = [](float v) { return std::isfinite(v); };
  for (const auto& b : L.bars)
    if (!ok(b.rect.x) || !ok(b.rect.y) || !ok(b.rect.width) || !ok(b.rect.height)) return false;
  for (const auto& t : L.yTicks)
    if (!ok(t.y)) return false;
  for (const auto& l : L.lines)
    for (const auto& p : l.points)
      if (!ok(p.x) || !ok(p.y)) return false;
  return ok(L.XToPixel(L.xMin)) && ok(L.YToPixel(0));
}

// One row of the table: setUp fills two fresh charts and check gets both layouts. A case that
// touches only one chart leaves the other empty, so that one still goes through Layout and
// AllFinite as empty input.
struct Case {
  const char* name;
  std::function<void(BarChart&, LineChart&)> setUp;
  std::function<void(const ChartLayout& bars, const ChartLayout& lines)> check;
};

TEST(ChartLayoutTest, Cases) {
  const Case cases[] = {
      {"empty: one slot, y range 0..1, no bars, no labels but the blank one",
       [](BarChart& b, LineChart&) {
         b.xAxis.valueLabels = {" "};
         b.yAxis.labelCount = 2;
       },
       [](const ChartLayout& L, const ChartLayout&) {
         EXPECT_TRUE(L.bars.empty());
         EXPECT_TRUE(L.xLabels.empty());
         EXPECT_EQ(L.xMin, 0.0f);
         EXPECT_EQ(L.xMax, 0.0f);
         EXPECT_EQ(L.yMax, 1.0f);
         ASSERT_EQ(L.yTicks.size(), 2u);
         EXPECT_EQ(L.yTicks[0].label, "0");
         EXPECT_EQ(L.yTicks[1].label, "1");
         // Pixel y grows downwards, so the tick for the maximum lies on plot.y, the top edge.
         EXPECT_FLOAT_EQ(L.yTicks[1].y, L.plot.y);
       }},
      {"empty with bounds 8..14 and y maximum 0 (all metrics 0)",
       [](BarChart& b, LineChart& l) {
         // Fifteen entries, x 0 to 14, against the bounds 8..14: seven bars stay (8 to 14) and
         // eight entries (0 to 7) are counted as clipped below.
         for (int x = 0; x <= 14; ++x) b.data().entries.push_back({x, 0.0f});
         b.xAxis.min = 8;
         b.xAxis.max = 14;
         // A maximum of 0 would leave a y range of no height to divide by; the layout is expected
         // to use 1 instead.
         b.yAxis.max = 0.0f;
         // The first point lies outside the bounds, yet two points are expected: the segment is
         // cut where it enters the plot, not dropped.
         l.data().entries = {{0, 0}, {14, 0}};
         l.xAxis.min = 8;
         l.xAxis.max = 14;
         l.yAxis.max = 0.0f;
       },
       [](const ChartLayout& L, const ChartLayout& lines) {
         EXPECT_EQ(L.yMax, 1.0f);
         EXPECT_EQ(L.bars.size(), 7u);
         for (const auto& bar : L.bars) EXPECT_FLOAT_EQ(bar.rect.height, 0.0f);
         EXPECT_EQ(L.clippedBelowMin, 8);
         EXPECT_EQ(lines.yMax, 1.0f);
         ASSERT_EQ(lines.lines[0].points.size(), 2u);
         EXPECT_FLOAT_EQ(lines.lines[0].points[0].x, lines.plot.x);  // cut at the plot's edge
       }},
      {"one bar fills its slot's middle and reaches the top at the maximum",
       [](BarChart& b, LineChart&) {
         b.data().entries = {{3, 2.0f}};
         b.xAxis.valueLabels = {"3/4"};
       },
       [](const ChartLayout& L, const ChartLayout&) {
         ASSERT_EQ(L.bars.size(), 1u);
         const Rect& r = L.bars[0].rect;
         EXPECT_NEAR(r.center().x, L.plot.center().x, 0.01f);
         EXPECT_FLOAT_EQ(r.y, L.plot.y);
         EXPECT_FLOAT_EQ(r.yMax(), L.plot.yMax());
         // With a single entry the slot is as wide as the plot, so the bar may take up to 72% of
         // the plot's width; 0.01 allows for rounding.
         EXPECT_LE(r.width, L.plot.width * 0.72f + 0.01f);
         ASSERT_EQ(L.xLabels.size(), 1u);
         EXPECT_EQ(L.xLabels[0].text, "3/4");
         EXPECT_NEAR(L.xLabels[0].x, r.center().x, 0.01f);
       }},
      {"the reference line at the maximum meets the tallest bar's top",
       [](BarChart& b, LineChart& l) {
         b.data().entries = {{0, 1}, {1, 7}, {2, 3}};
         b.xAxis.min = 0;
         b.xAxis.max = 14;
         b.yAxis.max = 8;
         l.data(0).entries = {{0, 1}, {1, 4}, {2, 3.6f}};
         l.data(1).entries = {{0, 7}, {14, 7}};
         l.data(1).kind = LineKind::Reference;
         l.xAxis.min = 0;
         l.xAxis.max = 14;
         l.yAxis.max = 8;
       },
       [](const ChartLayout& L, const ChartLayout& lines) {
         ASSERT_EQ(L.bars.size(), 3u);
         // Bar 1 and the reference line both stand for 7 under a y maximum of 8, so equal pixels
         // show that the two charts map y alike. This needs the same bounds, maximum and area on
         // both.
         const float top = L.bars[1].rect.y;
         ASSERT_EQ(lines.lines.size(), 2u);
         const auto& ref = lines.lines[1];
         EXPECT_EQ(ref.kind, LineKind::Reference);
         ASSERT_EQ(ref.points.size(), 2u);
         EXPECT_FLOAT_EQ(ref.points[0].y, top);
         EXPECT_FLOAT_EQ(ref.points[1].y, top);
         EXPECT_FLOAT_EQ(ref.points[1].x, lines.XToPixel(14));
         // The average's points sit over the bars' centres.
         EXPECT_NEAR(lines.lines[0].points[1].x, L.bars[1].rect.center().x, 0.01f);
       }},
      {"54 weekly entries on the axis 1..52: both ends left out and counted",
       [](BarChart& b, LineChart& l) {
         for (int x = 0; x <= 53; ++x) {
           b.data().entries.push_back({x, static_cast<float>(x % 5)});
           // The blanks keep each label's index equal to its entry's x. The multiples of 8 from 0
           // to 48 give seven texts, and losing w0 leaves the six expected below.
           b.xAxis.valueLabels.push_back(x % 8 == 0 ? "w" + std::to_string(x) : " ");
           l.data().entries.push_back({static_cast<float>(x), 2.0f});
         }
         b.xAxis.min = 1;
         b.xAxis.max = 52;
         l.xAxis.min = 1;
         l.xAxis.max = 52;
       },
       [](const ChartLayout& L, const ChartLayout& lines) {
         EXPECT_EQ(L.bars.size(), 52u);
         EXPECT_EQ(L.clippedBelowMin, 1);
         EXPECT_EQ(L.clippedAboveMax, 1);
         for (const auto& bar : L.bars) {
           EXPECT_GE(bar.rect.x, L.plot.x);
           EXPECT_LE(bar.rect.xMax(), L.plot.xMax());
         }
         // w0 is outside; w8 .. w48 are drawn.
         ASSERT_EQ(L.xLabels.size(), 6u);
         EXPECT_EQ(L.xLabels.front().text, "w8");
         const auto& pts = lines.lines[0].points;
         // Line points sit at slot centres, so the line reaches the plot's edges only through its
         // segments to the outside points 0 and 53, cut at the border.
         EXPECT_FLOAT_EQ(pts.front().x, lines.plot.x);
         EXPECT_FLOAT_EQ(pts.back().x, lines.plot.xMax());
       }},
      {"a value above the y maximum is cut at the top",
       [](BarChart& b, LineChart&) {
         b.data().entries = {{0, 250}, {1, 40}};
         b.yAxis.max = 100;
       },
       [](const ChartLayout& L, const ChartLayout&) {
         ASSERT_EQ(L.bars.size(), 2u);
         // 250 against a maximum of 100 keeps its bar, with the top held at the plot's edge and
         // the flag telling it apart from a value of exactly 100.
         EXPECT_TRUE(L.bars[0].cutAtTop);
         EXPECT_FLOAT_EQ(L.bars[0].rect.y, L.plot.y);
         EXPECT_FALSE(L.bars[1].cutAtTop);
       }},
      {"overlapping labels: the later one is skipped",
       [](BarChart& b, LineChart&) {
         for (int x = 0; x < 60; ++x) {
           b.data().entries.push_back({x, 1});
           // Five bytes make each label 50 units wide, while 60 slots in at most 1000 units are
           // under 17 units each, so most labels have to go.
           b.xAxis.valueLabels.push_back("12/31");
         }
       },
       [](const ChartLayout& L, const ChartLayout&) {
         // Needs at least two labels, or the spacing loop below would pass without comparing
         // anything.
         ASSERT_GT(L.xLabels.size(), 1u);
         EXPECT_LT(L.xLabels.size(), 60u);
         for (size_t i = 1; i < L.xLabels.size(); ++i) EXPECT_GE(L.xLabels[i].x - L.xLabels[i - 1].x, 50.0f);
       }},
      {"right to left: time runs leftwards, the y axis is on the right",
       [](BarChart& b, LineChart&) {
         b.style.rightToLeft = true;
         b.data().entries = {{0, 1}, {1, 2}, {2, 3}};
         // FixedWidth counts UTF-8 bytes, and an Arabic digit takes two, so these labels measure
         // 50, 50 and 70 units.
         b.xAxis.valueLabels = {"١/٣", "٨/٣", "١٥/٣"};
       },
       [](const ChartLayout& L, const ChartLayout&) {
         ASSERT_EQ(L.bars.size(), 3u);
         // Bars stay in entry order while their x falls, unlike xLabels, which are checked below
         // in screen order.
         EXPECT_GT(L.bars[0].rect.x, L.bars[1].rect.x);
         EXPECT_GT(L.bars[1].rect.x, L.bars[2].rect.x);
         EXPECT_FLOAT_EQ(kArea.xMax() - L.plot.xMax(), ChartStyle{}.axisInset);
         ASSERT_EQ(L.xLabels.size(), 3u);
         // Screen order, left to right: the newest first.
         EXPECT_EQ(L.xLabels[0].text, "١٥/٣");
         EXPECT_EQ(L.xLabels[2].text, "١/٣");
       }},
      {"tick labels: fractions keep one decimal",
       [](BarChart& b, LineChart&) {
         b.data().entries = {{0, 1.5f}};
         // Four labels over 0..1.5 are 0.5 apart: 0, 0.5, 1 and 1.5. The whole number is written
         // without a decimal.
         b.yAxis.labelCount = 4;
       },
       [](const ChartLayout& L, const ChartLayout&) {
         ASSERT_EQ(L.yTicks.size(), 4u);
         EXPECT_EQ(L.yTicks[1].label, "0.5");
         EXPECT_EQ(L.yTicks[2].label, "1");
         EXPECT_EQ(L.yTicks[3].label, "1.5");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BarChart bars;
    LineChart lines;
    c.setUp(bars, lines);
    const ChartLayout bl = bars.Layout(kArea, FixedWidth);
    const ChartLayout ll = lines.Layout(kArea, FixedWidth);
    EXPECT_TRUE(AllFinite(bl));
    EXPECT_TRUE(AllFinite(ll));
    // A failed ASSERT inside check returns from that lambda only, so the remaining cases still
    // run.
    c.check(bl, ll);
  }
}

TEST(ChartPaintTest, BarsLinesAndLabelsInEveryScript) {
  FrameBuffer frame(960, 420);
  {
    Painter p(frame);
    p.Clear(Color::Hex(0xFFF4E0));
    BarChart bars;
    LineChart lines;
    const char* labels[] = {"3/4", "三月", "มี.ค.", "١٥/٣", "5.3"};
    for (int x = 0; x <= 14; ++x) {
      // Gives values from 0 to 10, so no bar passes the y maximum of 10; bar 1 gets 7, the one
      // sampled below.
      bars.data().entries.push_back({x, static_cast<float>((x * 7) % 11)});
      // Every third entry takes the next label: x 0, 3, 6, 9 and 12 use indices 0 to 4, all five
      // scripts.
      bars.xAxis.valueLabels.push_back(x % 3 == 0 ? labels[x / 3] : " ");
    }
    bars.data().entries.push_back({15, 4});  // beyond the bound: a hint on the right
    bars.xAxis.min = 0;
    bars.xAxis.max = 14;
    bars.yAxis.max = 10;
    bars.yAxis.labelCount = 3;
    lines.data(0).entries = {{2, 3}, {5, 6}, {9, 5}, {14, 7}};
    lines.data(1).entries = {{0, 10}, {14, 10}};
    lines.data(1).kind = LineKind::Reference;
    // Copies the bounds so that the points line up with the bars; the axis is then disabled here
    // because the bar chart already has one.
    lines.xAxis = bars.xAxis;
    lines.xAxis.enabled = false;
    lines.yAxis.max = 10;
    lines.yAxis.enabled = false;
    const Rect area{0, 0, 960, 420};
    bars.Paint(p, area);
    lines.Paint(p, area);

    // Lays the bars out again for the painted area, to learn where bar 1 ended up in the frame.
    const ChartLayout L = bars.Layout(area);
    EXPECT_EQ(L.clippedAboveMax, 1);
    // Every label script has its glyphs.
    for (const char* l : labels) EXPECT_EQ(TextLayout(l, TextStyle{}).MissingGlyphs(), 0) << l;
    // Bar 1 (value 7) is filled with the bar colour in its lower part.
    const auto& b1 = L.bars[1].rect;
    // The sample is right of the centre but inside the bar, 10 pixels above its foot. The average
    // line starts at x 2 and the reference line runs at 10, so neither crosses this spot.
    const Rgba8 c = frame.At(static_cast<int>(b1.center().x + b1.width * 0.2f), static_cast<int>(b1.yMax() - 10));
    EXPECT_NEAR(c.r, 0x4C, 8);
    EXPECT_NEAR(c.g, 0xC9, 8);
    EXPECT_NEAR(c.b, 0xF0, 8);
  }
  // Ink under the plot: the labels were drawn.
  int ink = 0;
  // Counts bluish dark pixels in the bottom 50 rows. The background's red is 0xFF, so bare
  // background adds nothing to the count.
  for (int y = 370; y < 420; ++y)
    for (int x = 0; x < 960; ++x) ink += frame.At(x, y).b > 0x70 && frame.At(x, y).r < 0x70 ? 1 : 0;
  EXPECT_GT(ink, 100);
  EXPECT_TRUE(SavePng(frame.ToImage(), "chart_paint.png"));
}

}  // namespace
}  // namespace pp::charts
