/*
 * Paints bar and line charts into a rectangle, reusing each view's last computed layout until the
 * chart's version or the rectangle changes.
 */
#include "pp/charts/chart_view.h"

#include "pp/render/painter.h"

namespace pp::charts {

namespace {
template <class C>
const ChartLayout& Cached(const C& chart, const Rect& r, std::optional<ChartLayout>& cache, uint64_t& version,
                          Rect& rect) {
  // The empty cache is tested first, so the starting values of version and rect don't matter.
  if (!cache || version != chart.version() || !(rect == r)) {
    cache = chart.Layout(r);
    version = chart.version();
    rect = r;
  }
  return *cache;
}
}  // namespace

const ChartLayout& BarChartView::layout(const Rect& r) { return Cached(chart, r, layout_, version_, rect_); }
const ChartLayout& LineChartView::layout(const Rect& r) { return Cached(chart, r, layout_, version_, rect_); }

void BarChartView::Paint(Painter& painter, const Rect& r) {
  painter.Save();
  // Set between Save and Restore so that the view's alpha applies to this chart only.
  painter.MultiplyOpacity(drawColor().a);
  chart.Paint(painter, layout(r));
  painter.Restore();
}

void LineChartView::Paint(Painter& painter, const Rect& r) {
  painter.Save();
  painter.MultiplyOpacity(drawColor().a);
  chart.Paint(painter, layout(r));
  painter.Restore();
}

}  // namespace pp::charts
