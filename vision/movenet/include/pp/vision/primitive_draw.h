// Line drawer for pose overlays: shapes queued during a frame are drawn by Apply in the
// drawer's colour (alpha blended), on the drawer's layer, for that frame only. Sizes and
// positions are world units; the view is the 2D plane (z is kept for ordering only).
//
// Ownership: the drawer owns a hidden object in the world that carries its renderer; the
// object goes with Dispose or the drawer's destruction (or with the scene).
#pragma once

#include <vector>

#include "pp/core/ref.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"

namespace pp {
class World;
class Camera;
class Object;
}  // namespace pp

namespace pp::vision {

class PrimitiveDraw {
 public:
  /// Draws on `layer` (the scene's cameras choose who shows that layer through their culling
  /// masks); `camera` null means the main camera.
  PrimitiveDraw(World& world, Camera* camera = nullptr, int layer = 0);
  ~PrimitiveDraw();
  PrimitiveDraw(const PrimitiveDraw&) = delete;
  PrimitiveDraw& operator=(const PrimitiveDraw&) = delete;

  Color color = Color::Green();

  /// A bar of `thickness` along the segment (a cube seen from the front). Zero length: skipped.
  void Line3D(Vec3 start, Vec3 end, float thickness);
  /// The same as a flat quad.
  void Line(Vec3 start, Vec3 end, float thickness);
  void Cube(Vec3 center, float size);
  void Point(Vec3 center, float size) { Quad(center, size); }
  void Rect(Vec3 center, Vec2 size);
  void Quad(Vec3 center, float size) { Rect(center, {size, size}); }

  /// Hands everything queued to this frame's drawing and empties the queues.
  void Apply(bool drawEditor = false);
  void Clear();
  void Dispose();

  /// One oriented rectangle: centre, direction of its length (unit), length and width.
  struct Shape {
    Vec3 center;
    Vec2 axis;
    float length;
    float width;
    Color color;
  };
  size_t queued() const { return cubes_.size() + quads_.size(); }
  /// What the last Apply handed over (empty once its frame has passed).
  const std::vector<Shape>& applied() const;
  Camera* camera() const { return camera_.get(); }
  int layer() const { return layer_; }

 private:
  World& world_;
  Ref<Camera> camera_;
  int layer_;
  Ref<Object> holder_;
  std::vector<Shape> cubes_;
  std::vector<Shape> quads_;
};

}  // namespace pp::vision
