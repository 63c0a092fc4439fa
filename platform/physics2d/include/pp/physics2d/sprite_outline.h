// Outlines of opaque pixels, for polygon colliders that follow a sprite's shape.
#pragma once

#include <vector>

#include "pp/image/image.h"
#include "pp/math/vec.h"

namespace pp {
class Sprite;
}

namespace pp::physics2d {

struct OutlineOptions {
  /// Pixels with alpha at or above this (0..255) count as solid.
  int alphaThreshold = 128;
  /// Simplification: the outline stays within this many pixels of the traced edge.
  float tolerancePixels = 1.5f;
  /// Islands smaller than this many pixels are dropped.
  int minIslandPixels = 16;
  /// Most points per island (the tolerance grows until it fits).
  int maxPoints = 32;
};

/// Outer outlines of the solid islands of an RGBA image, in pixel coordinates (x right,
/// y down, on pixel corners), largest island first, counter-clockwise as seen with y up.
std::vector<std::vector<Vec2>> TraceAlphaOutlines(const Image& rgba, const OutlineOptions& options = {});

/// The sprite's outlines in its world units at scale 1, relative to its pivot (y up): the
/// shape a polygon collider on the sprite's object needs. Rasterised at its natural size
/// (at most 512 pixels on the long side).
std::vector<std::vector<Vec2>> SpriteOutline(Sprite& sprite, const OutlineOptions& options = {});

}  // namespace pp::physics2d
