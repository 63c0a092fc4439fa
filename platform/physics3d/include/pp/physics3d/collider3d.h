// 3D colliders: sphere, box, capsule, convex hull. A collider joins the nearest Rigidbody3D on
// its object or an ancestor (as a part of its shape); without one it is static and follows
// its object's transform. Triggers report overlaps and never push. Geometry is in the collider
// object's local frame and follows its scale. Disabling the behaviour removes the collider
// (exits are delivered at once).
#pragma once

#include <vector>

#include "pp/core/behaviour.h"
#include "pp/physics3d/physics3d.h"

namespace pp::physics3d {

class Collider3D : public Behaviour {
 public:
  ShapeId3D id() const { return id_; }
  Rigidbody3D* attachedRigidbody() const;
  bool built() const { return id_.valid(); }

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool t);
  Vec3 centre() const { return centre_; }
  void SetCentre(Vec3 c);
  PhysicsMaterial3D material() const { return material_; }
  void SetMaterial(PhysicsMaterial3D m);

  void Rebuild();

  void OnEnable() override;
  void OnDisable() override;
  void OnTearDown() override;

 protected:
  /// Unscaled geometry in the object's frame; the base class scales it.
  virtual void LocalShape(ShapeDef3D& def) const = 0;

 private:
  friend class Rigidbody3D;
  friend class Physics3D;
  void Build();
  void Unbuild();
  bool isTrigger_ = false;
  Vec3 centre_;
  PhysicsMaterial3D material_;
  ShapeId3D id_;
  Vec3 builtScale_{1, 1, 1};
};

class SphereCollider3D : public Collider3D {
 public:
  SphereCollider3D() = default;
  explicit SphereCollider3D(float radius) : radius_(radius) {}
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; Rebuild(); }

 protected:
  void LocalShape(ShapeDef3D& def) const override;

 private:
  float radius_ = 0.5f;
};

class BoxCollider3D : public Collider3D {
 public:
  BoxCollider3D() = default;
  explicit BoxCollider3D(Vec3 size) : size_(size) {}
  Vec3 size() const { return size_; }
  void SetSize(Vec3 s) { size_ = s; Rebuild(); }

 protected:
  void LocalShape(ShapeDef3D& def) const override;

 private:
  Vec3 size_{1, 1, 1};
};

/// `height` is the full height including both caps; `direction` 0 x, 1 y, 2 z.
class CapsuleCollider3D : public Collider3D {
 public:
  CapsuleCollider3D() = default;
  CapsuleCollider3D(float radius, float height, int direction = 1) : radius_(radius), height_(height), direction_(direction) {}
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }

 protected:
  void LocalShape(ShapeDef3D& def) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

/// The convex hull of the points (a mesh's vertices), in the object's frame.
class ConvexHullCollider3D : public Collider3D {
 public:
  ConvexHullCollider3D() = default;
  explicit ConvexHullCollider3D(std::vector<Vec3> points) : points_(std::move(points)) {}
  const std::vector<Vec3>& points() const { return points_; }
  void SetPoints(std::vector<Vec3> p) { points_ = std::move(p); Rebuild(); }

 protected:
  void LocalShape(ShapeDef3D& def) const override;

 private:
  std::vector<Vec3> points_;
};

}  // namespace pp::physics3d
