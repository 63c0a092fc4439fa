// Splitting simple polygons into convex pieces that Box2D accepts (at most 8 vertices, no
// sliver). Internal to the 2D physics target.
#pragma once

#include <box2d/box2d.h>

#include <vector>

#include "pp/math/vec.h"

namespace pp::physics2d::detail {

/// Convex pieces (counter-clockwise, at most b2_maxPolygonVertices each) covering the simple
/// polygon `path` (either winding). Degenerate input gives no pieces.
std::vector<std::vector<Vec2>> ConvexPieces(const std::vector<Vec2>& path);

/// Replaces `points` (metres) by their strictly convex hull; false when the hull is too small
/// for Box2D (it would silently substitute a 2 x 2 box) or has too many corners.
bool UsableConvex(std::vector<b2Vec2>& points);

}  // namespace pp::physics2d::detail
