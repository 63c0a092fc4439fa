// Geometry of the 468-landmark face mesh: the triangulation and texture coordinates of the
// canonical face model published with the face-mesh model (taken from the published package
// data by tools/face-geometry/extract.py), and a renderable mesh kept up to date from the
// landmarks.
#pragma once

#include <span>
#include <vector>

#include "pp/math/vec.h"

namespace pp::vision::face {

/// A triangle mesh in world units with per-vertex normals and its bounds.
struct FaceMeshGeometry {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;  // three vertex indices per triangle
  std::vector<Vec2> uv;        // one per vertex, 0..1, v from the top
  std::vector<Vec3> normals;   // one per vertex, unit length (zero for a vertex no triangle uses)
  Vec3 boundsMin{}, boundsMax{};
};

struct FaceMeshBuilder {
  static constexpr int kVertexCount = 468;
  /// Vertex indices, three per triangle over the 468 landmarks; the first triangle is 127, 34, 139.
  static std::span<const int> TRIANGLES();
  /// Texture coordinates of the canonical face model, one per landmark.
  static std::span<const Vec2> UV();
  /// The canonical face model's vertices (centimetres: x to the viewer's right, y up, z towards
  /// the viewer), one per landmark.
  static std::span<const Vec3> CanonicalVertices();

  /// 468 zero vertices with TRIANGLES and UV.
  static FaceMeshGeometry CreateMesh();
  /// Sets the vertices (the first 468 points), then recomputes bounds and normals. Normals are
  /// the area-weighted sums of the triangle normals, turned to the side the face shows to a
  /// viewer who looks along +z (the scene's cameras): mostly along -z.
  static void UpdateMesh(FaceMeshGeometry& mesh, std::span<const Vec3> points);
};

}  // namespace pp::vision::face
