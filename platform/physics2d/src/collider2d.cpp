/*
 * Turns a collider component into a shape in the physics world and keeps the two in step. Build
 * picks the body the shape joins, asks the subclass for its unscaled geometry through LocalShape,
 * scales it and places it in the body's frame; Unbuild takes the shape away again. A valid id_
 * means the shape exists, so setters called earlier just store their value. Geometry and density
 * changes go through Rebuild, while trigger and material changes go straight to the live shape.
 */
#include "pp/physics2d/collider2d.h"

#include <cmath>

#include "pp/physics2d/rigidbody2d.h"
#include "pp/physics2d/sprite_outline.h"

namespace pp::physics2d {

namespace {
float ZAngleOf(const Quat& q) {
  const Vec3 x = q * Vec3::Right();
  return std::atan2(x.y, x.x) * 57.29577951308232f;
}
}  // namespace

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (id_.valid()) return Physics2D::Of(world()).RigidbodyOf(Physics2D::Of(world()).BodyOf(id_));
  return object().GetComponentInParent<Rigidbody2D>();
}

void Collider2D::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  if (id_.valid()) Physics2D::Of(world()).SetTrigger(id_, trigger);
}

void Collider2D::SetOffset(Vec2 offset) {
  offset_ = offset;
  Rebuild();
}

void Collider2D::SetMaterial(PhysicsMaterial2D m) {
  material_ = m;
  if (id_.valid()) Physics2D::Of(world()).SetMaterial(id_, m);
}

void Collider2D::SetDensity(float d) {
  density_ = d;
  Rebuild();
}

// Before the first build this does nothing; Build will read the new values later.
void Collider2D::Rebuild() {
  if (!id_.valid()) return;
  Unbuild();
  Build();
}

void Collider2D::OnEnable() { Build(); }
void Collider2D::OnDisable() { Unbuild(); }
void Collider2D::OnTearDown() {
  Unbuild();
  Physics2D::Of(world()).ForgetCollider(*this);
}

void Collider2D::Build() {
  if (id_.valid() || destroying() || !object().activeInHierarchy() || !enabled()) return;
  Physics2D& p = Physics2D::Of(world());
  Rigidbody2D* rb = object().GetComponentInParent<Rigidbody2D>();
  // A rigidbody that is going away or can't make its body is ignored, and the collider gets a
  // static body of its own.
  if (rb && (rb->destroying() || !rb->EnsureBody())) rb = nullptr;
  BodyId2D body;
  bool own = false;
  Vec3 bodyPos;
  float bodyAngle = 0;
  if (rb) {
    body = rb->id();
    bodyPos = rb->transform().position();
    bodyAngle = ZAngleOf(rb->transform().rotation());
  } else {
    BodyDef2D d;
    d.type = BodyType2D::Static;
    const Vec3 pos = transform().position();
    d.position = {pos.x, pos.y};
    d.angle = ZAngleOf(transform().rotation());
    d.object = &object();
    body = p.CreateBody(d);
    own = true;
    bodyPos = pos;
    bodyAngle = d.angle;
  }
  ShapeDef2D def;
  LocalShape(def);
  // Scale the local geometry and place it in the body's frame.
  const Vec3 scale = transform().lossyScale();
  builtScale_ = scale;
  const Vec2 s{scale.x, scale.y};
  // A circle can't become an ellipse, so the larger axis wins: a scale of (2, -3) multiplies the
  // radius by 3.
  const float radiusScale = std::max(std::abs(s.x), std::abs(s.y));
  const Vec3 centreWorld = transform().TransformPoint({def.offset.x + offset_.x, def.offset.y + offset_.y, 0});
  const float a = -bodyAngle * 0.017453292519943295f;
  const Vec2 rel{centreWorld.x - bodyPos.x, centreWorld.y - bodyPos.y};
  const float shapeAngle = ZAngleOf(transform().rotation()) - bodyAngle;
  switch (def.kind) {
    case ShapeKind2D::Box:
    case ShapeKind2D::Capsule: def.size = {def.size.x * std::abs(s.x), def.size.y * std::abs(s.y)}; break;
    case ShapeKind2D::Circle: def.radius *= radiusScale; break;
    case ShapeKind2D::Polygon:
      for (auto& path : def.paths)
        for (Vec2& v : path) v = {(v.x - def.offset.x) * s.x, (v.y - def.offset.y) * s.y};
      break;
  }
  // Turns the world offset back by the body's angle. With the body at 90 degrees and the centre 1
  // to its right in the world, (1, 0) becomes (0, -1).
  def.offset = {rel.x * std::cos(a) - rel.y * std::sin(a), rel.x * std::sin(a) + rel.y * std::cos(a)};
  def.angle += shapeAngle;
  def.isTrigger = isTrigger_;
  def.material = material_;
  def.density = density_;
  def.owner = this;
  def.object = &object();
  id_ = p.CreateShape(body, def);
  // The private body has no rigidbody to remove it, so it is destroyed along with this shape.
  if (own) p.SetOwnsBody(id_, true);
}

void Collider2D::Unbuild() {
  if (!id_.valid()) return;
  // id_ is cleared first because DestroyShape can run exit callbacks at once; a nested Unbuild
  // then finds nothing to do.
  const ShapeId2D id = id_;
  id_ = {};
  Physics2D::Of(world()).DestroyShape(id);
}

void BoxCollider2D::LocalShape(ShapeDef2D& def) const {
  def.kind = ShapeKind2D::Box;
  def.size = size_;
}

void CircleCollider2D::LocalShape(ShapeDef2D& def) const {
  def.kind = ShapeKind2D::Circle;
  def.radius = radius_;
}

void CapsuleCollider2D::LocalShape(ShapeDef2D& def) const {
  def.kind = ShapeKind2D::Capsule;
  def.size = size_;
  def.direction = direction_;
}

void PolygonCollider2D::LocalShape(ShapeDef2D& def) const {
  def.kind = ShapeKind2D::Polygon;
  def.paths = paths_;
}

void PolygonCollider2D::SetPath(std::vector<Vec2> path) {
  paths_.clear();
  paths_.push_back(std::move(path));
  Rebuild();
}

void PolygonCollider2D::SetPaths(std::vector<std::vector<Vec2>> paths) {
  paths_ = std::move(paths);
  Rebuild();
}

bool PolygonCollider2D::SetPathsFromSprite(Sprite& sprite) {
  auto outline = SpriteOutline(sprite);
  // When no outline is found, the old paths stay in use.
  if (outline.empty()) return false;
  SetPaths(std::move(outline));
  return true;
}

}  // namespace pp::physics2d
