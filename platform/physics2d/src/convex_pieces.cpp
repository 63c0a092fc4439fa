/*
 * Prepares polygons for Box2D in two stages. ConvexPieces cleans a path, cuts it into triangles by
 * clipping ears, then joins neighbouring pieces while the result stays convex and within the
 * vertex limit. UsableConvex takes a set of points in metres and rebuilds it as a strict hull or
 * refuses it. Throughout, a positive cross product means a left turn, and what comes out is
 * counter-clockwise.
 */
#include "convex_pieces.h"

#include <algorithm>
#include <cmath>

namespace pp::physics2d::detail {

namespace {

// Twice the signed area of the triangle o, a, b: positive when o to a to b turns left. For (0,0),
// (1,0), (0,1) it is 1.
double Cross(Vec2 o, Vec2 a, Vec2 b) {
  return static_cast<double>(a.x - o.x) * (b.y - o.y) - static_cast<double>(a.y - o.y) * (b.x - o.x);
}

double SignedArea(const std::vector<Vec2>& p) {
  double a = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) {
    const Vec2 u = p[i], v = p[(i + 1) % n];
    a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
  }
  return 0.5 * a;
}

// Border points count as inside, so an ear whose cut would run through another vertex is refused.
// Needs a, b, c counter-clockwise.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Straight corners pass: the small negative tolerance lets rounding on collinear points through.
bool IsConvex(const std::vector<Vec2>& p) {
  const size_t n = p.size();
  if (n < 3) return false;
  for (size_t i = 0; i < n; ++i)
    if (Cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) < -1e-12) return false;
  return true;
}

// Merges two counter-clockwise polygons sharing the edge a->b of `x` (b->a of `y`).
std::vector<Vec2> Merge(const std::vector<Vec2>& x, size_t xi, const std::vector<Vec2>& y, size_t yi) {
  // x: ..., x[xi]=a, x[xi+1]=b, ...; y: ..., y[yi]=b, y[yi+1]=a, ...
  std::vector<Vec2> out;
  const size_t nx = x.size(), ny = y.size();
  // Both shared corners come from x, so y skips its first two: two triangles give 3 + 1 = 4
  // vertices.
  for (size_t k = 0; k < nx; ++k) out.push_back(x[(xi + 1 + k) % nx]);  // from b around to a
  for (size_t k = 2; k < ny; ++k) out.push_back(y[(yi + k) % ny]);      // y's vertices after a, before b
  return out;
}

}  // namespace

std::vector<std::vector<Vec2>> ConvexPieces(const std::vector<Vec2>& path) {
  std::vector<Vec2> poly;
  for (Vec2 p : path) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    if (poly.empty() || !(poly.back() == p)) poly.push_back(p);
  }
  while (poly.size() > 1 && poly.front() == poly.back()) poly.pop_back();
  if (poly.size() < 3) return {};
  if (SignedArea(poly) < 0) std::reverse(poly.begin(), poly.end());

  // Ear clipping.
  std::vector<std::vector<Vec2>> tris;
  std::vector<size_t> idx(poly.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  size_t guard = 0;
  // Each pass removes one index or ends the loop, so n points need at most n - 3 passes.
  while (idx.size() > 3 && guard++ < 10000) {
    bool clipped = false;
    const size_t n = idx.size();
    for (size_t i = 0; i < n; ++i) {
      const Vec2 a = poly[idx[(i + n - 1) % n]], b = poly[idx[i]], c = poly[idx[(i + 1) % n]];
      const double turn = Cross(a, b, c);
      if (turn <= 0) {
        if (std::abs(turn) < 1e-12) {  // collinear: drop the middle point
          idx.erase(idx.begin() + static_cast<long>(i));
          clipped = true;
          break;
        }
        continue;
      }
      bool inside = false;
      for (size_t k = 0; k < n && !inside; ++k) {
        const size_t v = idx[k];
        if (v == idx[(i + n - 1) % n] || v == idx[i] || v == idx[(i + 1) % n]) continue;
        inside = InTriangle(poly[v], a, b, c);
      }
      if (inside) continue;
      tris.push_back({a, b, c});
      idx.erase(idx.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // self-crossing input: keep what was clipped
  }
  if (idx.size() == 3) {
    std::vector<Vec2> t{poly[idx[0]], poly[idx[1]], poly[idx[2]]};
    // A flat or clockwise remainder is left out.
    if (Cross(t[0], t[1], t[2]) > 0) tris.push_back(t);
  }

  // Greedy merge of neighbours while the union stays convex and small enough.
  std::vector<std::vector<Vec2>> pieces = std::move(tris);
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < pieces.size() && !merged; ++i) {
      for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
        const auto& x = pieces[i];
        const auto& y = pieces[j];
        // The two shared corners count once: 5 + 5 - 2 = 8 still fits a limit of 8.
        if (x.size() + y.size() - 2 > static_cast<size_t>(b2_maxPolygonVertices)) continue;
        for (size_t xi = 0; xi < x.size() && !merged; ++xi) {
          const Vec2 a = x[xi], b = x[(xi + 1) % x.size()];
          for (size_t yi = 0; yi < y.size(); ++yi) {
            if (!(y[yi] == b && y[(yi + 1) % y.size()] == a)) continue;
            auto u = Merge(x, xi, y, yi);
            if (IsConvex(u)) {
              pieces[i] = std::move(u);
              pieces.erase(pieces.begin() + static_cast<long>(j));
              // Ends all the loops, since x and y refer to pieces that have just changed; the
              // search then starts over.
              merged = true;
            }
            break;
          }
        }
      }
    }
  }
  return pieces;
}

bool UsableConvex(std::vector<b2Vec2>& points) {
  std::vector<b2Vec2> p;
  for (const b2Vec2& v : points) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    bool near = false;
    // Points closer than the slop are treated as one, so that Box2D doesn't weld them later.
    for (const b2Vec2& q : p) near = near || b2DistanceSquared(v, q) < b2_linearSlop * b2_linearSlop;
    if (!near) p.push_back(v);
  }
  if (p.size() < 3) return false;
  std::sort(p.begin(), p.end(), [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
    return static_cast<double>(a.x - o.x) * (b.y - o.y) - static_cast<double>(a.y - o.y) * (b.x - o.x);
  };
  std::vector<b2Vec2> hull(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 1e-9) --k;
    hull[k++] = p[i];
  }
  // The way back along the upper side; t keeps the finished lower chain from being popped.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 1e-9) --k;
    hull[k++] = p[i - 1];
  }
  // The upper chain ends on the starting point, which is already first.
  hull.resize(k > 0 ? k - 1 : 0);
  if (hull.size() < 3 || hull.size() > static_cast<size_t>(b2_maxPolygonVertices)) return false;
  double area = 0;
  // A fan from the first corner adds up twice the area, hence the half below.
  for (size_t i = 0; i < hull.size(); ++i) area += cross(hull[0], hull[i], hull[(i + 1) % hull.size()]);
  if (area * 0.5 < 1e-6) return false;
  points = std::move(hull);
  return true;
}

}  // namespace pp::physics2d::detail
