// 2D colliders. A collider joins the nearest Rigidbody2D on its object or an ancestor; with
// none it gets a static body of its own that follows the object's transform. Its geometry is
// in the collider object's local units (scaled by the transform); the object's layer is the
// collider's layer. Disabling the behaviour removes the shape (exits are delivered);
// enabling makes it again.
#pragma once

#include <vector>

#include "pp/core/behaviour.h"
#include "pp/physics2d/physics2d.h"

namespace pp {
class Sprite;
}

namespace pp::physics2d {

class Collider2D : public Behaviour {
 public:
  ShapeId2D id() const { return id_; }
  Rigidbody2D* attachedRigidbody() const;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 offset);
  PhysicsMaterial2D material() const { return material_; }
  void SetMaterial(PhysicsMaterial2D m);
  float density() const { return density_; }
  void SetDensity(float kgPerSquareMetre);

  /// Remakes the shape (after the collider moved within its body, or a geometry change).
  void Rebuild();
  /// True when the shape exists in the physics world.
  bool built() const { return id_.valid(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnTearDown() override;

 protected:
  /// Geometry in the collider object's local frame, unscaled; the base class scales and
  /// places it in the body's frame.
  virtual void LocalShape(ShapeDef2D& def) const = 0;

 private:
  friend class Rigidbody2D;
  friend class Physics2D;
  void Build();
  void Unbuild();
  bool isTrigger_ = false;
  Vec2 offset_;
  PhysicsMaterial2D material_;
  float density_ = 1.0f;
  ShapeId2D id_;
  Vec3 builtScale_{1, 1, 1};
};

class BoxCollider2D : public Collider2D {
 public:
  BoxCollider2D() = default;
  explicit BoxCollider2D(Vec2 size) : size_(size) {}
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; Rebuild(); }

 protected:
  void LocalShape(ShapeDef2D& def) const override;

 private:
  Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  CircleCollider2D() = default;
  explicit CircleCollider2D(float radius) : radius_(radius) {}
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; Rebuild(); }

 protected:
  void LocalShape(ShapeDef2D& def) const override;

 private:
  float radius_ = 0.5f;
};

/// A stadium: `size` is the full width and height; the round ends lie along `direction`.
class CapsuleCollider2D : public Collider2D {
 public:
  CapsuleCollider2D() = default;
  CapsuleCollider2D(Vec2 size, CapsuleDirection2D direction) : size_(size), direction_(direction) {}
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; Rebuild(); }
  CapsuleDirection2D direction() const { return direction_; }
  void SetDirection(CapsuleDirection2D d) { direction_ = d; Rebuild(); }

 protected:
  void LocalShape(ShapeDef2D& def) const override;

 private:
  Vec2 size_{0.5f, 1.0f};
  CapsuleDirection2D direction_ = CapsuleDirection2D::Vertical;
};

/// One or more simple polygons (any winding, not self-crossing), split into convex pieces.
class PolygonCollider2D : public Collider2D {
 public:
  PolygonCollider2D() = default;
  explicit PolygonCollider2D(std::vector<Vec2> path) { paths_.push_back(std::move(path)); }
  const std::vector<std::vector<Vec2>>& paths() const { return paths_; }
  void SetPath(std::vector<Vec2> path);
  void SetPaths(std::vector<std::vector<Vec2>> paths);
  /// The sprite's outline (see sprite_outline.h) in the sprite's world units; false (paths
  /// unchanged) when the sprite has no opaque pixels.
  bool SetPathsFromSprite(Sprite& sprite);

 protected:
  void LocalShape(ShapeDef2D& def) const override;

 private:
  std::vector<std::vector<Vec2>> paths_{{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}};
};

}  // namespace pp::physics2d
