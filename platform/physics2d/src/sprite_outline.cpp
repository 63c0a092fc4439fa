/*
 * Turns the opaque areas of an image into simplified polygons. Pixels at or above the alpha
 * threshold are grouped into islands by flood fill, and the islands are handled from largest to
 * smallest. Each one that is big enough has its pixel edges walked into a closed loop, which is
 * then thinned until it meets the point limit. For a sprite, the same steps run on a raster of it,
 * and the points are then converted to units around its pivot.
 */
#include "pp/physics2d/sprite_outline.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "pp/render/sprite.h"

namespace pp::physics2d {

namespace {

// While islands are being found, -1 marks a solid pixel that has no island yet.
struct Mask {
  int w = 0, h = 0;
  std::vector<int> label;  // 0 empty, >0 island id
  // Outside the image reads as empty, so pixels on the border get outline edges there as well.
  int at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : label[static_cast<size_t>(y * w + x)]; }
};

double PointSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = Vec2::Dot(ab, ab);
  // When a and b coincide, t stays 0 and the result is the distance to a.
  float t = len2 > 0 ? Vec2::Dot(p - a, ab) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return Vec2::Distance(p, a + ab * t);
}

// Marks the points strictly between i and j that must stay; the caller marks both ends. For (0,0),
// (5,0.5), (10,0) the middle point is 0.5 off the line, so it goes at tolerance 1 and stays at
// 0.1.
void Simplify(const std::vector<Vec2>& pts, size_t i, size_t j, float tol, std::vector<bool>& keep) {
  if (j <= i + 1) return;
  double best = -1;
  size_t at = i;
  for (size_t k = i + 1; k < j; ++k) {
    const double d = PointSegment(pts[k], pts[i], pts[j]);
    if (d > best) best = d, at = k;
  }
  if (best > tol) {
    keep[at] = true;
    Simplify(pts, i, at, tol, keep);
    Simplify(pts, at, j, tol, keep);
  }
}

// Closed-loop Douglas-Peucker: split at the point farthest from the first one.
std::vector<Vec2> SimplifyLoop(const std::vector<Vec2>& loop, float tol) {
  if (loop.size() < 4) return loop;
  size_t far = 0;
  float fd = -1;
  for (size_t k = 1; k < loop.size(); ++k) {
    const float d = Vec2::Distance(loop[0], loop[k]);
    if (d > fd) fd = d, far = k;
  }
  std::vector<Vec2> ring = loop;
  // Repeating the first point closes the ring, so the second half can run from the far point back
  // to the start.
  ring.push_back(loop[0]);
  std::vector<bool> keep(ring.size(), false);
  keep[0] = keep[far] = keep[ring.size() - 1] = true;
  Simplify(ring, 0, far, tol, keep);
  Simplify(ring, far, ring.size() - 1, tol, keep);
  std::vector<Vec2> out;
  // Stops before the repeated closing point, which would otherwise appear twice.
  for (size_t k = 0; k + 1 < ring.size(); ++k)
    if (keep[k]) out.push_back(ring[k]);
  return out;
}

std::vector<Vec2> TraceOuter(const Mask& m, int id, int startX, int startY) {
  // Directed pixel-corner edges with the island on the right when drawn with y down.
  std::multimap<std::pair<int, int>, std::pair<int, int>> edges;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      // A single pixel at (0,0) gives (0,0) to (1,0) to (1,1) to (0,1) and back. Holes add edges
      // too, but one that shares no corner with the outside is never reached from the start, so
      // the outline covers it.
      if (m.at(x, y) != id) continue;
      if (m.at(x, y - 1) != id) edges.insert({{x, y}, {x + 1, y}});
      if (m.at(x + 1, y) != id) edges.insert({{x + 1, y}, {x + 1, y + 1}});
      if (m.at(x, y + 1) != id) edges.insert({{x + 1, y + 1}, {x, y + 1}});
      if (m.at(x - 1, y) != id) edges.insert({{x, y + 1}, {x, y}});
    }
  std::vector<Vec2> loop;
  std::pair<int, int> cur{startX, startY};
  const std::pair<int, int> start = cur;
  std::pair<int, int> dir{1, 0};
  // Counted before the walk starts erasing edges, as it bounds the number of steps.
  const size_t total = edges.size();
  for (size_t guard = 0; guard < total + 4; ++guard) {
    auto range = edges.equal_range(cur);
    if (range.first == range.second) break;
    // Where two edges leave one corner (diagonal touch), take the sharpest right turn so the
    // loop hugs the island.
    auto pick = range.first;
    int bestScore = 10;
    for (auto it = range.first; it != range.second; ++it) {
      const std::pair<int, int> d{it->second.first - cur.first, it->second.second - cur.second};
      const int cross = dir.first * d.second - dir.second * d.first;  // >0: right turn on screen
      const int dot = dir.first * d.first + dir.second * d.second;
      // Lower wins: right turn, straight on, left turn, back. Heading (1,0), the edge (0,1) has
      // cross 1 and scores 0, while (0,-1) has cross -1 and scores 2.
      const int score = cross > 0 ? 0 : (dot > 0 ? 1 : (cross < 0 ? 2 : 3));
      if (score < bestScore) bestScore = score, pick = it;
    }
    const std::pair<int, int> next = pick->second;
    const std::pair<int, int> d{next.first - cur.first, next.second - cur.second};
    // Only corners where the direction changes are stored, plus the first, so a row of three
    // pixels gives 4 points and not 8.
    if (d != dir || loop.empty()) loop.push_back({static_cast<float>(cur.first), static_cast<float>(cur.second)});
    dir = d;
    // A used edge is removed, so a corner passed twice is left by its other edge the second time.
    edges.erase(pick);
    cur = next;
    if (cur == start) break;
  }
  // Clockwise with y down so far: reversed, it turns counter-clockwise once y points up.
  std::reverse(loop.begin(), loop.end());
  return loop;
}

}  // namespace

std::vector<std::vector<Vec2>> TraceAlphaOutlines(const Image& rgba, const OutlineOptions& options) {
  Mask m;
  m.w = rgba.width();
  m.h = rgba.height();
  m.label.assign(static_cast<size_t>(m.w) * static_cast<size_t>(std::max(m.h, 0)), 0);
  for (int y = 0; y < m.h; ++y) {
    const uint8_t* row = rgba.row(y);
    for (int x = 0; x < m.w; ++x)
      if (row[x * 4 + 3] >= options.alphaThreshold) m.label[static_cast<size_t>(y * m.w + x)] = -1;
  }
  struct Island {
    int id, pixels, topX, topY;
  };
  std::vector<Island> islands;
  int next = 1;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      if (m.label[static_cast<size_t>(y * m.w + x)] != -1) continue;
      Island is{next++, 0, x, y};
      stack.push_back({x, y});
      // Labelled when pushed, not when popped, so a pixel enters the stack once and the pixel
      // count is exact.
      m.label[static_cast<size_t>(y * m.w + x)] = is.id;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        ++is.pixels;
        // Only side neighbours connect; pixels that touch just at a corner can end up in separate
        // islands.
        const int nx[4] = {px + 1, px - 1, px, px};
        const int ny[4] = {py, py, py + 1, py - 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= m.w || ny[k] >= m.h) continue;
          int& l = m.label[static_cast<size_t>(ny[k] * m.w + nx[k])];
          if (l == -1) {
            l = is.id;
            stack.push_back({nx[k], ny[k]});
          }
        }
      }
      islands.push_back(is);
    }
  // Largest first; islands of equal size keep their scan order.
  std::stable_sort(islands.begin(), islands.end(), [](const Island& a, const Island& b) { return a.pixels > b.pixels; });
  std::vector<std::vector<Vec2>> out;
  for (const Island& is : islands) {
    if (is.pixels < options.minIslandPixels) continue;
    // The first pixel found (top row, leftmost) has its top edge on the outer boundary.
    std::vector<Vec2> loop = TraceOuter(m, is.id, is.topX, is.topY);
    // The lower bound also lets the loop below make progress, since a tolerance of 0 would stay 0
    // when multiplied.
    float tol = std::max(options.tolerancePixels, 0.1f);
    std::vector<Vec2> simple = SimplifyLoop(loop, tol);
    while (static_cast<int>(simple.size()) > std::max(options.maxPoints, 3) && tol < 1e4f) {
      tol *= 1.5f;
      // Starts again from the full loop, so errors from earlier passes do not add up.
      simple = SimplifyLoop(loop, tol);
    }
    // A thin island can shrink to two points, which enclose nothing, and is then left out.
    if (simple.size() >= 3) out.push_back(std::move(simple));
  }
  return out;
}

std::vector<std::vector<Vec2>> SpriteOutline(Sprite& sprite, const OutlineOptions& options) {
  const Vec2 natural = sprite.pixelSize();
  if (natural.x <= 0 || natural.y <= 0) return {};
  // The longer side is capped at 512 and small sprites are not enlarged: 1024 x 256 becomes 512 x
  // 128.
  const float fit = std::min(1.0f, 512.0f / std::max(natural.x, natural.y));
  const int w = std::max(1, static_cast<int>(std::lround(natural.x * fit)));
  const int h = std::max(1, static_cast<int>(std::lround(natural.y * fit)));
  auto* surface = static_cast<cairo_surface_t*>(sprite.Raster(w, h, Rgba8{255, 255, 255, 255}));
  if (!surface) return {};
  // Cairo requires a flush before its pixels are read directly.
  cairo_surface_flush(surface);
  const int sw = cairo_image_surface_get_width(surface);
  const int sh = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data || sw <= 0 || sh <= 0) return {};
  Image alpha(sw, sh);
  for (int y = 0; y < sh; ++y) {
    // Rows are stride bytes apart, which can be more than the width times 4.
    const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    uint8_t* dst = alpha.row(y);
    for (int x = 0; x < sw; ++x) dst[x * 4 + 3] = static_cast<uint8_t>(src[x] >> 24);  // ARGB32
  }
  // Tolerance and minimum island size count raster pixels here, so on a sprite scaled down by half
  // one pixel of tolerance spans two sprite pixels.
  auto loops = TraceAlphaOutlines(alpha, options);
  const float ppu = sprite.pixelsPerUnit > 0 ? sprite.pixelsPerUnit : 100.0f;
  for (auto& loop : loops)
    for (Vec2& p : loop) {
      const float nx = p.x * natural.x / static_cast<float>(sw);
      // Flips y to point up. In a 40 pixel high sprite with a centred pivot and 10 pixels per
      // unit, y 26 becomes 14 here and (14 - 20) / 10 = -0.6 below.
      const float ny = (static_cast<float>(sh) - p.y) * natural.y / static_cast<float>(sh);
      p = {(nx - sprite.pivot.x * natural.x) / ppu, (ny - sprite.pivot.y * natural.y) / ppu};
    }
  return loops;
}

}  // namespace pp::physics2d
