/*
 * Turns a collider component's unscaled geometry into a shape in Physics3D and takes it out again.
 * Build gets the geometry from the subclass through LocalShape, scales it, places it in the frame
 * of the nearest rigid body or, without one, of its own object, and keeps the returned id. That id
 * doubles as the built flag: while it is invalid, the setters just store values for the next
 * Build.
 */
#include "pp/physics3d/collider3d.h"

#include <algorithm>
#include <cmath>

#include "pp/physics3d/rigidbody3d.h"

namespace pp::physics3d {

Rigidbody3D* Collider3D::attachedRigidbody() const {
  if (id_.valid()) {
    Physics3D& p = Physics3D::Of(world());
    return p.RigidbodyOf(p.BodyOf(id_));
  }
  return object().GetComponentInParent<Rigidbody3D>();
}

void Collider3D::SetTrigger(bool t) {
  if (t == isTrigger_) return;
  isTrigger_ = t;
  Rebuild();
}

void Collider3D::SetCentre(Vec3 c) {
  centre_ = c;
  Rebuild();
}

void Collider3D::SetMaterial(PhysicsMaterial3D m) {
  material_ = m;
  if (id_.valid()) Physics3D::Of(world()).SetMaterial(id_, m);
}

void Collider3D::Rebuild() {
  if (!id_.valid()) return;
  Unbuild();
  Build();
}

void Collider3D::OnEnable() { Build(); }
void Collider3D::OnDisable() { Unbuild(); }
void Collider3D::OnTearDown() {
  Unbuild();
  // The ignore rules hold bare component pointers, so they must go before this component does.
  Physics3D::Of(world()).ForgetCollider(*this);
}

void Collider3D::Build() {
  if (id_.valid() || destroying() || !object().activeInHierarchy() || !enabled()) return;
  Physics3D& p = Physics3D::Of(world());
  Rigidbody3D* rb = object().GetComponentInParent<Rigidbody3D>();
  if (rb && (rb->destroying() || !rb->EnsureBody())) rb = nullptr;
  ShapeDef3D def;
  LocalShape(def);
  const Vec3 s = transform().lossyScale();
  builtScale_ = s;
  const Vec3 as{std::abs(s.x), std::abs(s.y), std::abs(s.z)};
  switch (def.kind) {
    case ShapeKind3D::Sphere: def.radius *= std::max({as.x, as.y, as.z}); break;
    case ShapeKind3D::Box: def.size = Vec3::Scale(def.size, as); break;
    case ShapeKind3D::Capsule: {
      // With direction 1 and scale (2, 3, 1), height grows by 3 and radius by 2, the larger of the
      // two cross axes.
      const float axis = def.direction == 0 ? as.x : (def.direction == 2 ? as.z : as.y);
      const float across = def.direction == 0 ? std::max(as.y, as.z) : (def.direction == 2 ? std::max(as.x, as.y) : std::max(as.x, as.z));
      def.radius *= across;
      def.height *= axis;
      break;
    }
    case ShapeKind3D::ConvexHull:
      // Signed scale, so a mirrored object mirrors its points too.
      for (Vec3& v : def.points) v = Vec3::Scale(v, s);
      break;
  }
  const Vec3 localCentre = def.centre + centre_;
  if (rb) {
    const Quat bodyRot = rb->transform().rotation();
    const Quat inv = bodyRot.Inverse();
    // The body frame carries no scale, so the scaled world point is turned back by the body's
    // rotation.
    def.centre = inv * (transform().TransformPoint(localCentre) - rb->transform().position());
    def.rotation = inv * transform().rotation();
  } else {
    def.centre = Vec3::Scale(localCentre, s);
    def.rotation = Quat::Identity();
  }
  def.isTrigger = isTrigger_;
  def.material = material_;
  def.owner = this;
  def.object = &object();
  id_ = p.CreateShape(rb ? rb->id() : BodyId3D{}, def);
}

void Collider3D::Unbuild() {
  if (!id_.valid()) return;
  const ShapeId3D id = id_;
  // Cleared first: DestroyShape can run exit callbacks, and one that calls Rebuild must find
  // nothing built.
  id_ = {};
  Physics3D::Of(world()).DestroyShape(id);
}

void SphereCollider3D::LocalShape(ShapeDef3D& def) const {
  def.kind = ShapeKind3D::Sphere;
  def.radius = radius_;
}

void BoxCollider3D::LocalShape(ShapeDef3D& def) const {
  def.kind = ShapeKind3D::Box;
  def.size = size_;
}

void CapsuleCollider3D::LocalShape(ShapeDef3D& def) const {
  def.kind = ShapeKind3D::Capsule;
  def.radius = radius_;
  def.height = height_;
  def.direction = std::clamp(direction_, 0, 2);
}

void ConvexHullCollider3D::LocalShape(ShapeDef3D& def) const {
  def.kind = ShapeKind3D::ConvexHull;
  def.points = points_;
}

}  // namespace pp::physics3d
