/*
 * Ties a scene object to a simulated body. Settings are kept in def_ and also sent to the body
 * when there is one, so setters work before the body exists and EnsureBody carries the stored
 * values into it. Forces and moves have nowhere to be stored, so they create the body on demand.
 * Child colliders are handed over when the body appears and given back when it goes.
 */
#include "pp/physics3d/rigidbody3d.h"

#include "pp/physics3d/collider3d.h"

namespace pp::physics3d {

Physics3D& Rigidbody3D::physics() const { return Physics3D::Of(world()); }

// Returns false only when the component is being destroyed and has no live body. An id that
// physics no longer accepts leads to a new body at the transform's current pose, built from the
// stored settings.
bool Rigidbody3D::EnsureBody() {
  if (id_.valid() && physics().IsValid(id_)) return true;
  if (destroying()) return false;
  BodyDef3D d = def_;
  d.position = transform().position();
  d.rotation = transform().rotation();
  d.owner = this;
  d.object = &object();
  id_ = physics().CreateBody(d);
  // This flag is not part of def_, so each new body has to be told separately.
  if (!sleepingAllowed_) physics().SetSleepingAllowed(id_, false);
  // Colliders made before this body (lone ones) now become parts of it.
  std::vector<Collider3D*> colliders;
  object().GetComponentsInChildren(colliders, true);
  for (Collider3D* c : colliders) {
    // A collider that resolves to another Rigidbody3D, for example one nested further down, stays
    // with that one.
    if (c->destroying() || c->object().GetComponentInParent<Rigidbody3D>() != this) continue;
    if (c->built()) c->Rebuild();
  }
  // Before OnSetUp has run, a body created early by a call such as AddForce stays enabled.
  if (!isActiveAndEnabled() && setUpDone_) physics().SetEnabled(id_, false);
  return true;
}

void Rigidbody3D::OnSetUp() {
  setUpDone_ = true;
  EnsureBody();
}

void Rigidbody3D::OnEnable() {
  if (EnsureBody()) physics().SetEnabled(id_, true);
}

void Rigidbody3D::OnDisable() {
  if (id_.valid()) physics().SetEnabled(id_, false);
}

// Order matters: colliders leave the body first, then it is destroyed and id_ cleared, and only
// then are the surviving active ones built again without it.
void Rigidbody3D::OnTearDown() {
  if (!id_.valid()) return;
  Physics3D& p = physics();
  std::vector<Collider3D*> stay;
  std::vector<Collider3D*> colliders;
  object().GetComponentsInChildren(colliders, true);
  for (Collider3D* c : colliders) {
    if (c->built() && p.BodyOf(c->id()) == id_) {
      c->Unbuild();
      if (!c->destroying()) stay.push_back(c);
    }
  }
  p.DestroyBody(id_);
  id_ = {};
  for (Collider3D* c : stay)
    if (c->isActiveAndEnabled()) c->Build();
}

void Rigidbody3D::SetKinematic(bool kinematic) {
  def_.type = kinematic ? BodyType3D::Kinematic : BodyType3D::Dynamic;
  if (id_.valid()) physics().SetType(id_, def_.type);
}

void Rigidbody3D::SetUseGravity(bool on) {
  def_.useGravity = on;
  if (id_.valid()) physics().SetUseGravity(id_, on);
}

void Rigidbody3D::SetMass(float kg) {
  def_.mass = kg;
  if (id_.valid()) physics().SetMass(id_, kg);
}

void Rigidbody3D::SetDrag(float d) {
  def_.drag = d;
  // Both drags go to the body in one call, so the other one is repeated from def_.
  if (id_.valid()) physics().SetDrag(id_, def_.drag, def_.angularDrag);
}

void Rigidbody3D::SetAngularDrag(float d) {
  def_.angularDrag = d;
  if (id_.valid()) physics().SetDrag(id_, def_.drag, def_.angularDrag);
}

void Rigidbody3D::SetConstraints(Constraints3D c) {
  def_.constraints = c;
  if (id_.valid()) physics().SetConstraints(id_, c);
}

void Rigidbody3D::SetContinuous(bool on) {
  def_.continuous = on;
  if (id_.valid()) physics().SetContinuous(id_, on);
}

Vec3 Rigidbody3D::position() const { return id_.valid() ? physics().GetPosition(id_) : transform().position(); }
Quat Rigidbody3D::rotation() const { return id_.valid() ? physics().GetRotation(id_) : transform().rotation(); }
Vec3 Rigidbody3D::velocity() const { return id_.valid() ? physics().GetVelocity(id_) : def_.velocity; }

void Rigidbody3D::SetVelocity(Vec3 v) {
  // Holds the last value set here, not the simulated one; a body created later starts with it.
  def_.velocity = v;
  if (id_.valid()) physics().SetVelocity(id_, v);
}

Vec3 Rigidbody3D::angularVelocity() const {
  return id_.valid() ? physics().GetAngularVelocity(id_) : def_.angularVelocity;
}

void Rigidbody3D::SetAngularVelocity(Vec3 dps) {
  def_.angularVelocity = dps;
  if (id_.valid()) physics().SetAngularVelocity(id_, dps);
}

bool Rigidbody3D::IsAwake() const { return id_.valid() && physics().IsAwake(id_); }
void Rigidbody3D::WakeUp() {
  if (id_.valid()) physics().WakeUp(id_);
}

void Rigidbody3D::SetSleepingAllowed(bool on) {
  sleepingAllowed_ = on;
  if (id_.valid()) physics().SetSleepingAllowed(id_, on);
}

void Rigidbody3D::AddForce(Vec3 f, ForceMode3D mode) {
  if (EnsureBody()) physics().AddForce(id_, f, mode);
}
void Rigidbody3D::AddForceAtPosition(Vec3 f, Vec3 p, ForceMode3D mode) {
  if (EnsureBody()) physics().AddForceAtPosition(id_, f, p, mode);
}
void Rigidbody3D::AddTorque(Vec3 t, ForceMode3D mode) {
  if (EnsureBody()) physics().AddTorque(id_, t, mode);
}
void Rigidbody3D::AddExplosionForce(float force, Vec3 position, float radius, float up, ForceMode3D mode) {
  if (EnsureBody()) physics().AddExplosionForce(id_, force, position, radius, up, mode);
}
void Rigidbody3D::MovePosition(Vec3 p) {
  if (EnsureBody()) physics().MovePosition(id_, p);
}
void Rigidbody3D::MoveRotation(Quat r) {
  if (EnsureBody()) physics().MoveRotation(id_, r);
}

}  // namespace pp::physics3d
