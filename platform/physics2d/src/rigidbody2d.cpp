/*
 * Ties a component to a body in the physics world that is created on demand and found through id_.
 * Settings go into def_ and, once a body exists, straight to that body too, so a body made later
 * starts from the latest settings. Getters ask the body first and fall back to def_ or the
 * transform. Forces and moves have no place in def_, so they create the body if needed. Creating
 * or removing the body also moves the colliders below this object onto it or off it.
 */
#include "pp/physics2d/rigidbody2d.h"

#include <cmath>

#include "pp/physics2d/collider2d.h"

namespace pp::physics2d {

namespace {
// Angle of the rotated right axis in the xy plane, in degrees from -180 to 180. A quarter turn
// gives the axis (0, 1) and so 90; a turn of 270 comes back as -90.
float ZAngleOf(const Transform& t) {
  const Vec3 x = t.rotation() * Vec3::Right();
  return std::atan2(x.y, x.x) * 57.29577951308232f;
}
}  // namespace

Physics2D& Rigidbody2D::physics() const { return Physics2D::Of(world()); }

bool Rigidbody2D::EnsureBody() {
  // An id that the physics world no longer knows falls through and gets a new body.
  if (id_.valid() && physics().IsValid(id_)) return true;
  if (destroying()) return false;
  Physics2D& p = physics();
  // Work on a copy, so the pose and owner of this one body stay out of def_.
  BodyDef2D d = def_;
  const Vec3 pos = transform().position();
  d.position = {pos.x, pos.y};
  d.angle = ZAngleOf(transform());
  d.owner = this;
  d.object = &object();
  id_ = p.CreateBody(d);
  // Colliders already made on a body of their own (or another body) now join this one.
  std::vector<Collider2D*> colliders;
  object().GetComponentsInChildren(colliders, true);
  for (Collider2D* c : colliders) {
    // A collider below a nearer Rigidbody2D belongs to that one and is left alone.
    if (c->destroying() || c->object().GetComponentInParent<Rigidbody2D>() != this) continue;
    if (c->built()) c->Rebuild();
  }
  // Before OnSetUp the enabled state is not applied, as an early AddForce can get here first.
  if (!isActiveAndEnabled() && setUpDone_) p.SetEnabled(id_, false);
  return true;
}

// The flag goes first so that EnsureBody can already switch off the body of an inactive component.
void Rigidbody2D::OnSetUp() { setUpDone_ = true; EnsureBody(); }

void Rigidbody2D::OnEnable() {
  if (EnsureBody()) physics().SetEnabled(id_, true);
}

void Rigidbody2D::OnDisable() {
  if (id_.valid()) physics().SetEnabled(id_, false);
}

void Rigidbody2D::OnTearDown() {
  if (!id_.valid()) return;
  Physics2D& p = physics();
  // Colliders that stay (only this component goes) fall back to bodies of their own.
  std::vector<Collider2D*> stay;
  std::vector<Collider2D*> colliders;
  object().GetComponentsInChildren(colliders, true);
  for (Collider2D* c : colliders) {
    // Ask for the body before Unbuild, while the collider still has its shape.
    if (c->built() && p.BodyOf(c->id()) == id_) {
      c->Unbuild();
      if (!c->destroying()) stay.push_back(c);
    }
  }
  p.DestroyBody(id_);
  id_ = {};
  for (Collider2D* c : stay)
    if (c->isActiveAndEnabled()) c->Build();
}

void Rigidbody2D::SetBodyType(BodyType2D t) {
  def_.type = t;
  if (id_.valid()) physics().SetType(id_, t);
}

Vec2 Rigidbody2D::position() const {
  if (id_.valid()) return physics().GetPosition(id_);
  const Vec3 p = transform().position();
  return {p.x, p.y};
}

float Rigidbody2D::rotation() const { return id_.valid() ? physics().GetAngle(id_) : ZAngleOf(transform()); }

Vec2 Rigidbody2D::velocity() const { return id_.valid() ? physics().GetVelocity(id_) : def_.velocity; }

void Rigidbody2D::SetVelocity(Vec2 v) {
  // def_ keeps the velocity last set, not the simulated one.
  def_.velocity = v;
  if (id_.valid()) physics().SetVelocity(id_, v);
}

float Rigidbody2D::angularVelocity() const {
  return id_.valid() ? physics().GetAngularVelocity(id_) : def_.angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float dps) {
  def_.angularVelocity = dps;
  if (id_.valid()) physics().SetAngularVelocity(id_, dps);
}

void Rigidbody2D::SetGravityScale(float s) {
  def_.gravityScale = s;
  if (id_.valid()) physics().SetGravityScale(id_, s);
}

void Rigidbody2D::SetDrag(float linear) {
  def_.drag = linear;
  // The call takes both drags, so the stored angular value is passed along to keep it unchanged.
  if (id_.valid()) physics().SetDrag(id_, def_.drag, def_.angularDrag);
}

void Rigidbody2D::SetAngularDrag(float angular) {
  def_.angularDrag = angular;
  if (id_.valid()) physics().SetDrag(id_, def_.drag, def_.angularDrag);
}

void Rigidbody2D::SetConstraints(Constraints2D c) {
  def_.constraints = c;
  if (id_.valid()) physics().SetConstraints(id_, c);
}

void Rigidbody2D::SetContinuous(bool on) {
  def_.continuous = on;
  if (id_.valid()) physics().SetContinuous(id_, on);
}

float Rigidbody2D::mass() const { return id_.valid() ? physics().GetMass(id_) : def_.mass; }

void Rigidbody2D::SetMass(float kg) {
  def_.mass = kg;
  if (id_.valid()) physics().SetMass(id_, kg);
}

bool Rigidbody2D::IsAwake() const { return id_.valid() && physics().IsAwake(id_); }
void Rigidbody2D::WakeUp() {
  if (id_.valid()) physics().WakeUp(id_);
}

void Rigidbody2D::SetSleepingAllowed(bool on) {
  def_.sleepingAllowed = on;
  if (id_.valid()) physics().SetSleepingAllowed(id_, on);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
  // EnsureBody fails while the component is being destroyed, and the force is then dropped.
  if (EnsureBody()) physics().AddForce(id_, force, mode);
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode) {
  if (EnsureBody()) physics().AddForceAtPosition(id_, force, worldPoint, mode);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (EnsureBody()) physics().AddTorque(id_, torque, mode);
}

void Rigidbody2D::MovePosition(Vec2 p) {
  if (EnsureBody()) physics().MovePosition(id_, p);
}

void Rigidbody2D::MoveRotation(float degrees) {
  if (EnsureBody()) physics().MoveRotation(id_, degrees);
}

}  // namespace pp::physics2d
