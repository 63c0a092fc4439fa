// Bar and line charts: data sets, axes with bounds, ticks and labels, a reference line, and
// the layout that places them in a rectangle.
//
//   charts::BarChart bars;
//   bars.data().entries = {{0, 3}, {1, 5}};
//   bars.xAxis.valueLabels = {"3/4", "3/11"};
//   bars.xAxis.min = 0;  bars.xAxis.max = 52;  bars.yAxis.max = 6;  bars.yAxis.labelCount = 3;
//   bars.Refresh();
//   bars.Paint(painter, rect);            // or charts::BarChartView in a UI canvas
//
// Units: every length of ChartStyle is in the painter's user units at Paint (canvas units
// inside a UI canvas, points on a PDF page); text is shaped at the painter's pixel scale.
//
// Axis ranges: x runs over whole slots, [min - 0.5, max + 0.5], so the bars at the bounds are
// drawn whole and a bar chart and a line chart with the same x bounds line up; y runs from 0
// to its maximum. An empty or degenerate range never divides by zero: no entries give the
// single slot 0, a y maximum that is not above 0 becomes 1.
//
// Entries outside the bounds: bars beyond the x bounds are left out and counted, and a
// chevron at that edge of the plot shows that there is more data that way; bars above the y
// maximum are cut at the top of the plot and carry a small notch. Lines are cut where they
// leave the x range (interpolated at the edge) and clipped to the plot vertically.
//
// Right to left: with ChartStyle::rightToLeft the x axis runs from right to left and the y
// axis sits on the right; label texts are shaped in their own script either way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pp/math/color.h"
#include "pp/math/rect.h"
#include "pp/math/vec.h"

namespace pp {
class Painter;
}

namespace pp::charts {

struct BarEntry {
  int x = 0;
  float y = 0.0f;
};

struct LineEntry {
  float x = 0.0f;
  float y = 0.0f;
};

struct BarDataSet {
  std::vector<BarEntry> entries;
  Color color = Color::Hex(0x4CC9F0);
};

enum class LineKind {
  Series,    // solid, with a dot on each entry
  Reference  // dashed, without dots (a maximum, a goal)
};

struct LineDataSet {
  std::vector<LineEntry> entries;
  Color color = Color::Hex(0xFF9F43);
  LineKind kind = LineKind::Series;
};

struct XAxis {
  /// Bounds in entry positions; unset: the smallest and largest entry position.
  std::optional<float> min, max;
  /// Custom value labels: label i belongs to entry i of the first data set (in order). Blank
  /// labels (only spaces) are not drawn; labels that would overlap the one before are skipped.
  std::vector<std::string> valueLabels;
  /// False: neither axis line nor labels (a chart laid over another one).
  bool enabled = true;
};

struct YAxis {
  /// Unset: the largest entry value.
  std::optional<float> max;
  /// Ticks from 0 to the maximum, both included; at least 2.
  int labelCount = 5;
  bool enabled = true;
};

struct ChartStyle {
  std::string fontFamily;  // empty: the game's default family
  float fontSize = 28.0f;
  Color ink = Color::Hex(0x3D2C8D);
  Color grid = Color::Hex(0x3D2C8D, 0.14f);
  /// Plot insets from the chart's rectangle; the y labels live in the inset on the axis side,
  /// the x labels in the bottom one.
  float axisInset = 96.0f;
  float bottomInset = 60.0f;
  float topInset = 20.0f;
  float farInset = 20.0f;
  float lineWidth = 6.0f;
  float outlineWidth = 3.0f;
  bool rightToLeft = false;
};

/// Everything a chart draws, in the painter's user space (y down). Computed by Layout.
struct ChartLayout {
  Rect plot;
  float xMin = 0, xMax = 0;  // effective bounds (entry positions)
  float yMax = 1;            // effective maximum (> 0)
  bool rightToLeft = false;

  struct Tick {
    float value;
    float y;  // pixel row
    std::string label;
  };
  std::vector<Tick> yTicks;

  struct XLabel {
    int entry;
    std::string text;
    float x;  // centre
  };
  std::vector<XLabel> xLabels;

  struct Bar {
    int dataSet, entry;
    Rect rect;
    bool cutAtTop;  // the value is above the y maximum
  };
  std::vector<Bar> bars;

  struct Line {
    int dataSet;
    LineKind kind;
    Color color;
    std::vector<Vec2> points;  // in the x range; y may lie outside the plot (clipped when drawn)
  };
  std::vector<Line> lines;

  /// Bar entries beyond the x bounds, on the low-position and the high-position side.
  int clippedBelowMin = 0, clippedAboveMax = 0;

  float XToPixel(float x) const;
  float YToPixel(float y) const;
};

/// Text width in user units for a label at the style's font size (used to skip overlapping
/// labels); the default shapes the text with the game's text engine.
using MeasureText = std::function<float(const std::string& text, const ChartStyle& style)>;
float ShapedTextWidth(const std::string& text, const ChartStyle& style);

class Chart {
 public:
  XAxis xAxis;
  YAxis yAxis;
  ChartStyle style;

  /// Call after changing entries, axes or style; views redo their layout then.
  void Refresh() { ++version_; }
  uint64_t version() const { return version_; }

 protected:
  uint64_t version_ = 0;
};

class BarChart : public Chart {
 public:
  /// Never empty: the first data set always exists.
  std::vector<BarDataSet> dataSets{1};
  /// Space between neighbouring bars, user units (bars never get narrower than a quarter of
  /// their slot).
  float barSpacing = 4.0f;

  BarDataSet& data(size_t i = 0);
  ChartLayout Layout(const Rect& area, const MeasureText& measure = ShapedTextWidth) const;
  /// Grid, axes, labels, bars and hints inside `area` (y down).
  void Paint(Painter& painter, const Rect& area) const;
  void Paint(Painter& painter, const ChartLayout& layout) const;
};

class LineChart : public Chart {
 public:
  /// Never empty: the first data set always exists.
  std::vector<LineDataSet> dataSets{1};

  LineDataSet& data(size_t i = 0);
  ChartLayout Layout(const Rect& area, const MeasureText& measure = ShapedTextWidth) const;
  void Paint(Painter& painter, const Rect& area) const;
  void Paint(Painter& painter, const ChartLayout& layout) const;
};

/// Tick label text: whole numbers without decimals, others with at most one ("2.5").
std::string TickLabel(float value);

}  // namespace pp::charts
