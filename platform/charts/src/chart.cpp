/*
 * Turns chart data into plain geometry and then paints that geometry. Both Layout methods let
 * BaseLayout settle the bounds, the plot rectangle, the ticks and the x labels, and then place
 * their bars or lines with XToPixel and YToPixel, which read those bounds and that rectangle and
 * so need them set first. Paint with an area makes a layout and passes it to the Paint that draws:
 * axes first, data over them. Measuring and drawing of text share one cache of shaped labels.
 */
#include "pp/charts/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "pp/render/painter.h"
#include "pp/render/text.h"

namespace pp::charts {

namespace {

bool Finite(float v) { return std::isfinite(v); }

/// Frame pixels per user unit (text is shaped at this scale so it stays crisp).
double PixelScale(const Painter& p) {
  // The length of (a, b) stays the same under rotation: a scale of 2 with a quarter turn still
  // gives 2. The floor keeps the divisions in DrawText away from zero.
  const Affine2 m = p.transform();
  return std::max(1e-6, std::hypot(m.a, m.b));
}

TextStyle ShapeStyle(const ChartStyle& s, float scale) {
  TextStyle t;
  if (!s.fontFamily.empty()) t.fontFamily = s.fontFamily;
  t.size = s.fontSize * scale;
  t.bold = true;
  t.color = s.ink;
  return t;
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

/// Shared part of both layouts: bounds, plot rectangle, y ticks, x labels of `labelled`
/// (the first data set's positions, in entry order).
template <class Sets>
ChartLayout BaseLayout(const Chart& c, const Sets& sets, const Rect& area, const std::vector<float>& labelled,
                       const MeasureText& measure) {
  ChartLayout L;
  L.rightToLeft = c.style.rightToLeft;
  // The range starts inside out, so the first usable entry sets both ends and lo > hi afterwards
  // means there was none. Because top starts at 0, negative values never lower it.
  float lo = INFINITY, hi = -INFINITY, top = 0.0f;
  for (const auto& set : sets) {
    for (const auto& e : set.entries) {
      const float x = static_cast<float>(e.x);
      if (!Finite(x) || !Finite(e.y)) continue;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
      top = std::max(top, e.y);
    }
  }
  if (lo > hi) lo = hi = 0.0f;  // no entries: one slot at 0
  L.xMin = c.xAxis.min && Finite(*c.xAxis.min) ? *c.xAxis.min : lo;
  L.xMax = c.xAxis.max && Finite(*c.xAxis.max) ? *c.xAxis.max : hi;
  // Either bound may be set alone and miss the data: a minimum of 10 over entries that end at 5
  // collapses to the single slot 10.
  if (L.xMax < L.xMin) L.xMax = L.xMin;
  L.yMax = c.yAxis.max && Finite(*c.yAxis.max) ? *c.yAxis.max : top;
  // YToPixel divides by yMax, so this must come before the ticks are placed.
  if (!(L.yMax > 0.0f)) L.yMax = 1.0f;

  const ChartStyle& s = c.style;
  const float left = s.rightToLeft ? s.farInset : s.axisInset;
  const float right = s.rightToLeft ? s.axisInset : s.farInset;
  L.plot = {area.x + left, area.y + s.topInset, std::max(1.0f, area.width - left - right),
            std::max(1.0f, area.height - s.topInset - s.bottomInset)};

  const int n = std::max(2, c.yAxis.labelCount);
  // Steps of ten and more read as whole numbers ("267", not "267.2").
  const bool whole = L.yMax / static_cast<float>(n - 1) >= 10.0f;
  for (int k = 0; k < n; ++k) {
    // Only the text is rounded, the tick keeps its exact place. A maximum of 50 with 5 labels
    // steps by 12.5, so the line at 12.5 reads "13"; a maximum of 6 with 3 labels gives 0, 3 and
    // 6.
    const float v = L.yMax * static_cast<float>(k) / static_cast<float>(n - 1);
    L.yTicks.push_back({v, L.YToPixel(v), TickLabel(whole ? std::round(v) : v)});
  }

  if (c.xAxis.enabled) {
    float lastEdge = 0.0f;
    bool any = false;
    const float gap = s.fontSize * 0.4f;
    // Walk in screen order so that "the label before" is the one to the left.
    std::vector<size_t> order(std::min(labelled.size(), c.xAxis.valueLabels.size()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Being stable, the sort lets the earlier entry win when two labels fall on the same spot.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return L.XToPixel(labelled[a]) < L.XToPixel(labelled[b]);
    });
    for (size_t i : order) {
      const std::string& text = c.xAxis.valueLabels[i];
      const float x = labelled[i];
      if (Blank(text) || !Finite(x) || x < L.xMin || x > L.xMax) continue;
      const float centre = L.XToPixel(x);
      const float half = measure(text, s) * 0.5f;
      // With font size 28 the gap is 11.2. If the last kept label ends at 100, one centred at 130
      // with half width 20 starts at 110 and is skipped. A skipped label leaves lastEdge alone, so
      // the next is compared with the last one kept.
      if (any && centre - half < lastEdge + gap) continue;
      L.xLabels.push_back({static_cast<int>(i), text, centre});
      lastEdge = centre + half;
      any = true;
    }
  }
  return L;
}

/// Shaped labels by text and pixel size, drawn white and tinted: charts repaint the same few
/// dozen labels every frame, and shaping is most of a chart's cost. Frame-loop thread only
/// (charts are painted there); the cache is emptied when it grows past a few screens of labels.
const TextLayout& ShapedLabel(const std::string& text, const ChartStyle& style, float scale) {
  static std::unordered_map<std::string, TextLayout> cache;
  TextStyle ts = ShapeStyle(style, scale);
  ts.color = Color::White();
  // The separators keep the fields apart: without them "3" at size 28 and "32" at size 8 would
  // both start with "328.000000". Colour is not part of the key because the layout is always
  // white.
  std::string key = text;
  key += '\x1f';
  key += std::to_string(ts.size);
  key += '\x1f';
  key += ts.fontFamily;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Clearing destroys the layouts handed out before, so a caller may use the returned reference
  // only until the next call.
  if (cache.size() > 2048) cache.clear();
  return cache.emplace(std::move(key), TextLayout(text, ts)).first->second;
}

void DrawText(Painter& p, const std::string& text, const ChartStyle& style, Color color, float x, float y,
              TextAlign align, bool middle) {
  // Text is shaped in frame pixels and drawn through the inverse scale. At scale 2 a 28 unit font
  // is shaped at 56 and shrunk by half, and the measured size is divided by 2 to align it in user
  // units.
  const double scale = PixelScale(p);
  const TextLayout& layout = ShapedLabel(text, style, static_cast<float>(scale));
  const Vec2 size = layout.Size();
  const float w = static_cast<float>(size.x / scale), h = static_cast<float>(size.y / scale);
  const float left = align == TextAlign::Left ? x : align == TextAlign::Center ? x - w * 0.5f : x - w;
  const float topY = middle ? y - h * 0.5f : y;
  p.Save();
  p.Transform(Affine2::Translate(left, topY) * Affine2::Scale(1.0 / scale, 1.0 / scale));
  p.DrawText(layout, {0, 0}, color);
  p.Restore();
}

/// Grid lines, the base line and the labels of both axes.
void PaintAxes(Painter& p, const Chart& c, const ChartLayout& L) {
  const ChartStyle& s = c.style;
  if (c.yAxis.enabled) {
    const float labelX = L.rightToLeft ? L.plot.xMax() + s.fontSize * 0.5f : L.plot.x - s.fontSize * 0.5f;
    for (const auto& t : L.yTicks) {
      // The zero tick gets its label but no grid line, since the x axis line runs along that row.
      if (t.value > 0.0f) p.Line({L.plot.x, t.y}, {L.plot.xMax(), t.y}, std::max(1.0f, s.outlineWidth * 0.6f), s.grid);
      DrawText(p, t.label, s, s.ink, labelX, t.y, L.rightToLeft ? TextAlign::Left : TextAlign::Right, true);
    }
  }
  if (c.xAxis.enabled) {
    const float base = L.plot.yMax();
    p.Line({L.plot.x, base}, {L.plot.xMax(), base}, s.outlineWidth, s.ink);
    for (const auto& l : L.xLabels) DrawText(p, l.text, s, s.ink, l.x, base + s.fontSize * 0.35f, TextAlign::Center, false);
  }
}

/// A rounded chevron at the plot's left or right edge, pointing out of the plot: there are
/// entries beyond the x bounds on that side.
void PaintEdgeHint(Painter& p, const ChartLayout& L, const ChartStyle& s, bool leftEdge) {
  // In the label row just outside the plot, where it covers no bar.
  const float h = s.fontSize * 0.4f;
  const float cy = L.plot.yMax() + s.fontSize * 0.9f;
  // Both ends of the chevron stay outside the plot: at font size 28, h is 11.2, the tip lies about
  // 10 units out and the back about 2.
  const float tip = leftEdge ? L.plot.x - h * 0.9f : L.plot.xMax() + h * 0.9f;
  const float back = leftEdge ? tip + h * 0.7f : tip - h * 0.7f;
  const Vec2 pts[] = {{back, cy - h}, {tip, cy}, {back, cy + h}};
  p.Polyline(pts, s.outlineWidth * 1.2f, Color(s.ink.r, s.ink.g, s.ink.b, 0.55f));
}

void PaintDashed(Painter& p, const std::vector<Vec2>& pts, float width, Color color) {
  const float dash = width * 3.0f, gap = width * 2.2f;
  float phase = 0.0f;  // distance into the current dash+gap period
  for (size_t i = 1; i < pts.size(); ++i) {
    const Vec2 a = pts[i - 1], b = pts[i];
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    if (len <= 0.0f) continue;
    float t = 0.0f;
    while (t < len) {
      const bool on = phase < dash;
      // Each step ends at the end of the segment or of the current dash or gap, whichever is
      // nearer. The phase carries over corners: at width 10 (dash 30, gap 22) a segment of 40 ends
      // 10 into the gap, and the next one starts with the remaining 12.
      const float step = std::min(len - t, on ? dash - phase : dash + gap - phase);
      if (on) {
        const Vec2 s{a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len};
        const Vec2 e{a.x + (b.x - a.x) * (t + step) / len, a.y + (b.y - a.y) * (t + step) / len};
        p.Line(s, e, width, color);
      }
      t += step;
      phase += step;
      if (phase >= dash + gap) phase = 0.0f;
    }
  }
}

}  // namespace

float ChartLayout::XToPixel(float x) const {
  // The half slots at both ends put each whole position in the middle of its slot. With bounds 0
  // and 52 and a plot 530 wide, slots are 10 wide and x = 0 lands 5 from the edge.
  const float lo = xMin - 0.5f, hi = xMax + 0.5f;  // hi - lo >= 1
  const float t = (x - lo) / (hi - lo);
  return rightToLeft ? plot.xMax() - t * plot.width : plot.x + t * plot.width;
}

// Values are not clamped here: one above yMax gives a row above the plot, so callers limit or clip
// it themselves.
float ChartLayout::YToPixel(float y) const { return plot.yMax() - y / yMax * plot.height; }

float ShapedTextWidth(const std::string& text, const ChartStyle& style) {
  return ShapedLabel(text, style, 1.0f).Size().x;
}

std::string TickLabel(float value) {
  if (!Finite(value)) return "";
  const float r = std::round(value);
  char buf[32];
  // Values within 0.05 of a whole number lose the decimal: 2.96 gives "3", 2.94 gives "2.9".
  // Adding 0.0 turns a negative zero, as from -0.02, into plain "0".
  if (std::fabs(value - r) < 0.05f) std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(r) + 0.0);
  else std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
  return buf;
}

// --- bar chart ---------------------------------------------------------------------------

BarDataSet& BarChart::data(size_t i) {
  // Asking for set 2 of a one-set chart creates sets 1 and 2 with defaults. Growing can move the
  // sets, so references from earlier calls must not be kept across it.
  if (dataSets.size() <= i) dataSets.resize(i + 1);
  return dataSets[i];
}

ChartLayout BarChart::Layout(const Rect& area, const MeasureText& measure) const {
  std::vector<float> labelled;
  if (!dataSets.empty())
    for (const auto& e : dataSets[0].entries) labelled.push_back(static_cast<float>(e.x));
  ChartLayout L = BaseLayout(*this, dataSets, area, labelled, measure);
  const float slot = L.plot.width / (L.xMax - L.xMin + 1.0f);
  // The smallest of the three inner limits counts, but never less than a quarter slot or 1 unit.
  // With spacing 4 and font size 28, a slot of 10 gives a bar of 6, a slot of 5 gives 1.25 and a
  // slot of 200 gives 112.
  const float width = std::max({1.0f, slot * 0.25f, std::min({slot - barSpacing, slot * 0.72f, style.fontSize * 4.0f})});
  const float groupWidth = width;  // sets share a slot side by side
  const int sets = static_cast<int>(dataSets.size());
  for (int d = 0; d < sets; ++d) {
    const auto& entries = dataSets[d].entries;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
      const BarEntry& e = entries[i];
      const float x = static_cast<float>(e.x);
      if (!Finite(e.y)) continue;
      if (x < L.xMin) {
        ++L.clippedBelowMin;
        continue;
      }
      if (x > L.xMax) {
        ++L.clippedAboveMax;
        continue;
      }
      // Negative values become bars of no height; they stay in the layout and Paint passes over
      // them.
      const float v = std::max(0.0f, e.y);
      const bool cut = v > L.yMax;
      const float topY = L.YToPixel(std::min(v, L.yMax));
      const float w = groupWidth / static_cast<float>(sets);
      // The group is centred on the slot. Right to left the sets swap places, so set 0 is still
      // the first one in reading direction.
      const float left = L.XToPixel(x) - groupWidth * 0.5f + w * static_cast<float>(L.rightToLeft ? sets - 1 - d : d);
      L.bars.push_back({d, i, Rect{left, topY, w, L.plot.yMax() - topY}, cut});
    }
  }
  return L;
}

void BarChart::Paint(Painter& painter, const Rect& area) const { Paint(painter, Layout(area)); }

void BarChart::Paint(Painter& p, const ChartLayout& L) const {
  PaintAxes(p, *this, L);
  const ChartStyle& s = style;
  for (const auto& b : L.bars) {
    if (b.rect.height < 0.5f) continue;
    // Bars hold only the index of their set, so the layout must come from this chart with those
    // sets still in place.
    const Color fill = dataSets[b.dataSet].color;
    const float radius = std::min(b.rect.width * 0.35f, s.fontSize * 0.4f);
    p.FillRoundedRect(b.rect, radius, fill);
    if (b.rect.width > s.outlineWidth * 3.0f && b.rect.height > s.outlineWidth * 2.0f) {
      // A lighter shine down the left side, the house style's light from the top-left.
      const Color shine = Color::Lerp(fill, Color::White(), 0.45f);
      const float sw = b.rect.width * 0.18f;
      const float inset = s.outlineWidth * 1.5f;
      if (b.rect.height > radius + inset * 2.0f)
        p.FillRoundedRect({b.rect.x + inset, b.rect.y + std::max(radius * 0.7f, inset), sw,
                           std::max(0.0f, b.rect.height - std::max(radius * 0.7f, inset) - inset)},
                          sw * 0.5f, shine);
    }
    p.StrokeRoundedRect(b.rect, radius, s.outlineWidth * 0.8f, s.ink);
    if (b.cutAtTop) {
      // A white notch across the top: the bar goes on above the axis maximum.
      const float y = b.rect.y + s.outlineWidth * 2.5f;
      p.Line({b.rect.x, y}, {b.rect.xMax(), y - s.outlineWidth * 1.5f}, s.outlineWidth * 1.3f, Color::White());
    }
  }
  // Low positions lie on the left, or on the right when the axis runs right to left.
  if (L.clippedBelowMin > 0) PaintEdgeHint(p, L, s, !L.rightToLeft);
  if (L.clippedAboveMax > 0) PaintEdgeHint(p, L, s, L.rightToLeft);
}

// --- line chart --------------------------------------------------------------------------

LineDataSet& LineChart::data(size_t i) {
  if (dataSets.size() <= i) dataSets.resize(i + 1);
  return dataSets[i];
}

ChartLayout LineChart::Layout(const Rect& area, const MeasureText& measure) const {
  std::vector<float> labelled;
  if (!dataSets.empty())
    for (const auto& e : dataSets[0].entries) labelled.push_back(e.x);
  ChartLayout L = BaseLayout(*this, dataSets, area, labelled, measure);
  const float lo = L.xMin - 0.5f, hi = L.xMax + 0.5f;
  for (int d = 0; d < static_cast<int>(dataSets.size()); ++d) {
    const auto& set = dataSets[d];
    ChartLayout::Line line{d, set.kind, set.color, {}};
    auto add = [&](float x, float y) { line.points.push_back({L.XToPixel(x), L.YToPixel(std::max(0.0f, y))}); };
    const LineEntry* prev = nullptr;
    for (const auto& e : set.entries) {
      // An unusable entry is passed over without breaking the line: its neighbours are joined
      // directly.
      if (!Finite(e.x) || !Finite(e.y)) continue;
      if (prev) {
        // Cut the segment prev -> e to [lo, hi].
        const float x0 = prev->x, x1 = e.x;
        auto yAt = [&](float x) { return x1 == x0 ? e.y : prev->y + (e.y - prev->y) * (x - x0) / (x1 - x0); };
        // The overlap of the segment with the range; a > b means it lies wholly outside. From (0,
        // 0) to (4, 8) with hi = 2.5, the line ends at (2.5, 5).
        const float a = std::max(std::min(x0, x1), lo), b = std::min(std::max(x0, x1), hi);
        if (a <= b) {
          // Entries may also run towards smaller x, so the cut ends are put back in drawing order.
          const float from = x0 <= x1 ? a : b, to = x0 <= x1 ? b : a;
          // An uncut start was already added as the end of the segment before, so adding it again
          // would double the point.
          if (line.points.empty() || from != x0) add(from, yAt(from));
          add(to, yAt(to));
        }
      } else if (e.x >= lo && e.x <= hi) {
        add(e.x, e.y);
      }
      prev = &e;
    }
    // Lines without points are kept as well, so lines[d] always belongs to data set d.
    L.lines.push_back(std::move(line));
  }
  return L;
}

void LineChart::Paint(Painter& painter, const Rect& area) const { Paint(painter, Layout(area)); }

void LineChart::Paint(Painter& p, const ChartLayout& L) const {
  PaintAxes(p, *this, L);
  const ChartStyle& s = style;
  // The axes are painted before the clip because their labels lie outside it. The clip ends
  // exactly at the plot's bottom, which keeps lines, shadows and dots out of the label row.
  p.Save();
  // Lines may reach a little above the plot (their width), never far beyond it.
  p.ClipRect({L.plot.x - s.lineWidth, L.plot.y - s.lineWidth * 2.0f, L.plot.width + s.lineWidth * 2.0f,
              L.plot.height + s.lineWidth * 2.0f});
  for (const auto& line : L.lines) {
    if (line.points.empty()) continue;
    if (line.kind == LineKind::Reference) {
      PaintDashed(p, line.points, s.lineWidth * 0.6f, line.color);
      continue;
    }
    if (line.points.size() > 1) {
      // A soft ink shadow under the line, then the line.
      std::vector<Vec2> shadow = line.points;
      for (auto& pt : shadow) pt.y += s.lineWidth * 0.5f;
      p.Polyline(shadow, s.lineWidth, Color(s.ink.r, s.ink.g, s.ink.b, 0.15f));
      p.Polyline(line.points, s.lineWidth, line.color);
    }
    if (line.points.size() <= 80) {
      for (const auto& pt : line.points) {
        // The clip leaves a strip open above the plot, so dots of points up there have to be
        // skipped here.
        if (pt.y < L.plot.y - 0.5f) continue;
        p.FillCircle(pt, s.lineWidth * 0.95f, line.color);
        p.FillCircle(pt, s.lineWidth * 0.45f, Color::White());
      }
    }
  }
  p.Restore();
}

}  // namespace pp::charts
