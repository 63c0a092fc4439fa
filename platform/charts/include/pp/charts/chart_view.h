// Charts as UI graphics: a bar chart or a line chart drawn in its RectTransform's rectangle.
// Lengths of the chart's style are canvas units. The layout is kept until the chart's
// Refresh() or a change of the rectangle, so a frame without changes only paints.
#pragma once

#include <cstdint>
#include <optional>

#include "pp/charts/chart.h"
#include "pp/ui/widgets.h"

namespace pp::charts {

class BarChartView final : public ui::Graphic {
 public:
  BarChart chart;
  BarChartView() { raycastTarget = false; }
  void Paint(Painter& painter, const Rect& r) override;
  /// The layout of the last paint (or of `r` now when never painted at that size).
  const ChartLayout& layout(const Rect& r);

 private:
  std::optional<ChartLayout> layout_;
  uint64_t version_ = 0;
  Rect rect_;
};

class LineChartView final : public ui::Graphic {
 public:
  LineChart chart;
  LineChartView() { raycastTarget = false; }
  void Paint(Painter& painter, const Rect& r) override;
  const ChartLayout& layout(const Rect& r);

 private:
  std::optional<ChartLayout> layout_;
  uint64_t version_ = 0;
  Rect rect_;
};

}  // namespace pp::charts
