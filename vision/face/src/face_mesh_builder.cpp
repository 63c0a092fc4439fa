/*
 * Supplies the fixed topology of the face mesh and refreshes a mesh's vertices, bounds and normals
 * from new points. The included flat tables are checked at compile time and packed into vectors
 * once; the accessors return views of that static data. CreateMesh copies the topology into a mesh
 * of its own, and UpdateMesh then changes only positions and what follows from them, leaving
 * triangles and texture coordinates alone.
 */
#include "pp/vision/face/face_mesh_builder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pp::vision::face {

namespace {
#include "canonical_face.inc"

// A regenerated table of the wrong length stops the build here instead of shifting indices at run
// time.
static_assert(sizeof(kCanonicalTriangles) / sizeof(int) == 3 * kCanonicalTriangleCount);
static_assert(sizeof(kCanonicalVertices) / sizeof(float) == 3 * FaceMeshBuilder::kVertexCount);
static_assert(sizeof(kCanonicalUV) / sizeof(float) == 2 * FaceMeshBuilder::kVertexCount);

// Groups a flat float table into vectors of K components, where K is 2 or 3: 936 floats with K = 2
// give 468 Vec2.
template <class V, size_t N, size_t K>
std::array<V, N / K> Pack(const float (&values)[N]) {
  std::array<V, N / K> out{};
  for (size_t i = 0; i < N / K; ++i) {
    if constexpr (K == 2)
      out[i] = {values[2 * i], values[2 * i + 1]};
    else
      out[i] = {values[3 * i], values[3 * i + 1], values[3 * i + 2]};
  }
  return out;
}

const auto kUV = Pack<Vec2, sizeof(kCanonicalUV) / sizeof(float), 2>(kCanonicalUV);
const auto kVertices = Pack<Vec3, sizeof(kCanonicalVertices) / sizeof(float), 3>(kCanonicalVertices);

// The length of the product is twice the area of the triangle spanned by a and b, which UpdateMesh
// uses as the weight.
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace

std::span<const int> FaceMeshBuilder::TRIANGLES() { return kCanonicalTriangles; }
std::span<const Vec2> FaceMeshBuilder::UV() { return kUV; }
std::span<const Vec3> FaceMeshBuilder::CanonicalVertices() { return kVertices; }

FaceMeshGeometry FaceMeshBuilder::CreateMesh() {
  FaceMeshGeometry m;
  m.vertices.assign(kVertexCount, Vec3{});
  m.triangles.assign(std::begin(kCanonicalTriangles), std::end(kCanonicalTriangles));
  m.uv.assign(kUV.begin(), kUV.end());
  m.normals.assign(kVertexCount, Vec3{});
  return m;
}

void FaceMeshBuilder::UpdateMesh(FaceMeshGeometry& mesh, std::span<const Vec3> points) {
  // With fewer points the remaining vertices keep their old positions; surplus points are ignored.
  const size_t n = std::min(points.size(), mesh.vertices.size());
  std::copy_n(points.begin(), n, mesh.vertices.begin());
  if (mesh.vertices.empty()) return;
  mesh.boundsMin = mesh.boundsMax = mesh.vertices.front();
  for (const Vec3& v : mesh.vertices) {
    mesh.boundsMin = {std::min(mesh.boundsMin.x, v.x), std::min(mesh.boundsMin.y, v.y), std::min(mesh.boundsMin.z, v.z)};
    mesh.boundsMax = {std::max(mesh.boundsMax.x, v.x), std::max(mesh.boundsMax.y, v.y), std::max(mesh.boundsMax.z, v.z)};
  }
  mesh.normals.assign(mesh.vertices.size(), Vec3{});
  const size_t count = mesh.vertices.size();
  for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const auto ia = static_cast<size_t>(mesh.triangles[t]), ib = static_cast<size_t>(mesh.triangles[t + 1]),
               ic = static_cast<size_t>(mesh.triangles[t + 2]);
    // A negative index becomes a huge size_t in the casts above, so this one test rejects both
    // ends.
    if (ia >= count || ib >= count || ic >= count) continue;
    // Left unnormalised on purpose of the weighting: larger triangles pull their vertices' normals
    // further.
    const Vec3 face = Cross(mesh.vertices[ib] - mesh.vertices[ia], mesh.vertices[ic] - mesh.vertices[ia]);
    mesh.normals[ia] = mesh.normals[ia] + face;
    mesh.normals[ib] = mesh.normals[ib] + face;
    mesh.normals[ic] = mesh.normals[ic] + face;
  }
  // The face side looks at the viewer, who looks along +z: most normals point along -z.
  float facing = 0.0f;
  // A mirrored face reverses the winding and so turns each cross product to the other side. The
  // sum of z decides one sign for the whole mesh: a positive sum flips all normals, which keeps
  // neighbours consistent.
  for (const Vec3& v : mesh.normals) facing += v.z;
  const float sign = facing > 0.0f ? -1.0f : 1.0f;
  for (Vec3& v : mesh.normals) {
    v = v * sign;
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Vertices without a usable triangle have length 0 and stay zero instead of being divided by
    // it.
    v = len > 0.0f ? v * (1.0f / len) : Vec3{};
  }
}

}  // namespace pp::vision::face
