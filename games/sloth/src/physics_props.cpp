/*
 * Drives the level's props: ones that travel between two markers, ones that spin, ones that break
 * into pieces and ones that explode. Set-up gives a travelling or spinning prop a heavy,
 * weightless body, and each fixed step then writes that body's velocity directly. A contact with
 * an object tagged as a nut breaks or explodes the other two kinds. An explosion passes itself on
 * to neighbours through Destroyed and ShatterDueToExplosion, so one hit can run through a chain of
 * props. The flags _isBroken and _exploded let each prop react once and stop such a chain from
 * looping back.
 */
#include "pp/games/sloth/physics_props.h"

#include <algorithm>

#include "pp/core/object.h"
#include "pp/core/random.h"
#include "pp/core/world.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/physics3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/renderer.h"

namespace pp::games::sloth {

using physics3d::Collider3D;
using physics3d::Constraints3D;
using physics3d::ForceMode3D;
using physics3d::Physics3D;
using physics3d::Rigidbody3D;

namespace {

constexpr float kPropMass = 5000.0f;

/// The object's body, made dynamic, weightless and heavy (props are pushed by nothing but
/// their own code).
Rigidbody3D& HeavyWeightlessBody(Object& o) {
  // A prop that both moves and rotates runs this from two set-ups. The second call finds the body
  // made by the first, so both behaviours steer the same one.
  auto* body = o.GetComponent<Rigidbody3D>();
  if (!body) body = &o.AddComponent<Rigidbody3D>();
  body->SetKinematic(false);
  body->SetUseGravity(false);
  body->SetMass(kPropMass);
  // A travelling prop stands still during its delay at each end, just when a physics engine would
  // like to put its body to sleep.
  body->SetSleepingAllowed(false);
  return *body;
}

float RandomSign(Random& r) { return r.Range(0, 2) == 0 ? -1.0f : 1.0f; }

}  // namespace

// --- moving ---------------------------------------------------------------------------

void QVRMovingObject::SetUpMarkers() {
  if (_startPosition && _endPosition) return;
  Object& self = object();
  Transform* parent = self.transform().parent();
  Object* parentObject = parent ? &parent->object() : nullptr;
  // A missing marker is made at the prop's present position. With just an end marker supplied, the
  // prop therefore starts its trip from where it was placed.
  const Vec3 here = self.transform().position();
  auto make = [&](const char* name) -> Object& {
    Object& m = world().CreateObject(name, parentObject);
    m.transform().SetPosition(here);
    return m;
  };
  if (!_startPosition) _startPosition.Reset(&make("Start Position"));
  if (!_endPosition) _endPosition.Reset(&make("End Position"));
  // The markers end up beside the prop under a group object, not beneath the prop itself. As its
  // children they would travel along with it and it could not reach them. A parent that already
  // has the group's name is used again instead of nesting a second group.
  const std::string groupName = _parentName + "_" + self.name();
  Object* group = parentObject && parentObject->name() == groupName ? parentObject : nullptr;
  if (!group) group = &world().CreateObject(groupName, parentObject);
  _startPosition->transform().SetParent(&group->transform(), true);
  _endPosition->transform().SetParent(&group->transform(), true);
}

Vec3 QVRMovingObject::Target() const {
  const Object* m = _movingTowardsStart ? _startPosition.get() : _endPosition.get();
  return m ? m->transform().position() : transform().position();
}

void QVRMovingObject::OnSetUp() {
  SetUpMarkers();
  transform().SetPosition(_startPosition->transform().position());
  rotating.Reset(GetComponent<QVRRotatingObject>());
  isAlsoRotating = rotating.get() != nullptr;
  Rigidbody3D& body = HeavyWeightlessBody(object());
  Constraints3D c;
  if (isAlsoRotating) {
    c.freezePositionY = c.freezePositionZ = true;
    c.freezeRotationX = true;
  } else {
    // Without a rotating partner all rotation is locked, so an off-centre hit by a nut cannot tilt
    // the prop.
    c.freezePositionZ = true;
    c.freezeRotationX = c.freezeRotationY = c.freezeRotationZ = true;
  }
  body.SetConstraints(c);
  _movingTowardsStart = false;
  _shouldMove = true;
  // Distances are compared squared, which avoids a square root in each step. The extra 1 keeps the
  // first step from looking like an overshoot: for markers 4 units apart the square is 16 and the
  // previous distance starts at 17.
  startToEndSq_ = (_endPosition->transform().position() - _startPosition->transform().position()).SqrLength();
  _prevDistanceToTarget = startToEndSq_ + 1.0f;
}

void QVRMovingObject::OnFixedStep() {
  if (!_shouldMove) return;
  auto* body = GetComponent<Rigidbody3D>();
  if (!body) return;
  const Vec3 toTarget = Target() - body->position();
  _currDistanceToTarget = toTarget.SqrLength();
  // There are two signs of arrival. Being within 0.1 units (0.01 squared) is the normal one. A
  // distance larger than in the last step means the prop has jumped past the marker, which a fast
  // prop can do without ever landing inside that small range.
  if (_currDistanceToTarget > _prevDistanceToTarget || _currDistanceToTarget <= 0.01f) {
    _movingTowardsStart = !_movingTowardsStart;
    // The direction has just flipped, so the old distance belongs to the other marker. Keeping
    // that small value would make the next step count as another arrival.
    _prevDistanceToTarget = startToEndSq_ + 1.0f;
    _shouldMove = false;
    body->SetVelocity({});
    ++arrivals_;
    CancelInvoke("resume");
    Invoke("resume", movementDelay, [this] { _shouldMove = true; });
    return;
  }
  // The speed setting is multiplied by the step length before it becomes a velocity: 100 with a
  // step of 0.02 s moves the prop at 2 units per second. Changing the fixed step therefore changes
  // how fast props travel.
  body->SetVelocity(toTarget.Normalized() * (_movementSpeed * time().fixedDeltaTime()));
  _prevDistanceToTarget = _currDistanceToTarget;
}

void QVRMovingObject::OnDisable() {
  // The body keeps its last velocity when fixed steps stop coming, so it would drift on without
  // this.
  if (auto* body = GetComponent<Rigidbody3D>()) body->SetVelocity({});
}

// --- rotating -------------------------------------------------------------------------

void QVRRotatingObject::OnSetUp() {
  moving.Reset(GetComponent<QVRMovingObject>());
  isAlsoMoving = moving.get() != nullptr;
  Rigidbody3D& body = HeavyWeightlessBody(object());
  Constraints3D c;
  if (isAlsoMoving) {
    c.freezePositionZ = true;
  } else {
    c.freezePositionX = c.freezePositionY = c.freezePositionZ = true;
  }
  c.freezeRotationX = c.freezeRotationY = true;
  body.SetConstraints(c);
}

void QVRRotatingObject::OnFixedStep() {
  if (!_shouldMove) return;
  auto* body = GetComponent<Rigidbody3D>();
  if (!body) return;
  // Spin follows travel: 1 on the way to the end marker, -1 on the way back, like a rolling wheel.
  // Otherwise dir keeps the value it has.
  if (isAlsoMoving && movementDirectionEffectsRotation && moving) dir = moving->MovingTowardsStart() ? -1.0f : 1.0f;
  body->SetAngularVelocity({0.0f, 0.0f, _rotationSpeed * dir});
}

// --- breakable ------------------------------------------------------------------------

void QVRBreakableObject::OnContactEnter3D(const Contact3D& c) {
  if (_isBroken || !_nutCanBreak || !c.otherObject || !c.other().CompareTag(kNutTag)) return;
  // The nut is pushed away from the prop's centre. The offset is not normalized, so a nut 0.5
  // units away with a pushPower of 4 gets an impulse of 2.
  if (c.otherRigidbody)
    c.otherRigidbody->AddForce((c.other().transform().position() - transform().position()) * pushPower,
                               ForceMode3D::Impulse);
  Shatter();
}

bool QVRBreakableObject::PrepareShatter() {
  // Both ways of shattering come through here. The false result tells the caller to leave the
  // pieces alone, so they are not thrown a second time.
  if (_isBroken) return false;
  _isBroken = true;
  // The movers go first, since their next fixed step would set the body moving again after its
  // velocity is cleared below.
  if (auto* m = GetComponent<QVRMovingObject>()) world().DestroyComponent(*m);
  if (auto* r = GetComponent<QVRRotatingObject>()) world().DestroyComponent(*r);
  if (auto* body = GetComponent<Rigidbody3D>()) body->SetVelocity({});
  for (auto* r : object().GetComponents<Renderer>()) r->SetEnabled(false);
  for (auto* c : object().GetComponents<Collider3D>()) c->SetEnabled(false);
  Physics3D& physics = Physics3D::Of(world());
  // Each pair is visited once: three pieces give 0-1, 0-2 and 1-2.
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j)
      if (pieces[i] && pieces[j] && pieces[i]->collider && pieces[j]->collider)
        physics.IgnoreCollision(*pieces[i]->collider, *pieces[j]->collider);
  for (auto& p : pieces) {
    if (!p) continue;
    p->object().SetActive(true);
    if (p->body) {
      p->body->SetKinematic(false);
      p->body->SetUseGravity(true);
    }
    if (p->collider) p->collider->SetEnabled(false);
  }
  if (breakFX) QVR_FXActions::TriggerFXPackAtPosition(breakFX, transform().position());
  return true;
}

void QVRBreakableObject::RandomTorque(Rigidbody3D& body) {
  Random& r = world().random();
  const Vec3 torque = transform().right() * (RandomSign(r) * r.Range(-brokenPieceMaxXRotationSpeed, brokenPieceMaxXRotationSpeed)) +
                      transform().forward() * (RandomSign(r) * r.Range(-brokenPieceMaxZRotationSpeed, brokenPieceMaxZRotationSpeed));
  body.AddTorque(torque, ForceMode3D::Impulse);
}

void QVRBreakableObject::Shatter() {
  if (!PrepareShatter()) return;
  Random& r = world().random();
  for (auto& p : pieces) {
    if (!p || !p->body) continue;
    const float m1 = r.Range(pieceForceMinMagnitude, pieceForceMaxMagnitude);
    const float m2 = r.Range(pieceForceMinMagnitude, pieceForceMaxMagnitude);
    p->body->AddForce(transform().right() * (RandomSign(r) * m1) + transform().up() * (RandomSign(r) * m2));
    RandomTorque(*p->body);
  }
}

// Here the pieces fly away from the blast's centre, where a nut's hit throws them in random
// directions.
void QVRBreakableObject::ShatterDueToExplosion(float force, Vec3 position, float radius) {
  if (!PrepareShatter()) return;
  for (auto& p : pieces) {
    if (!p || !p->body) continue;
    p->body->AddExplosionForce(force, position, radius);
    RandomTorque(*p->body);
  }
}

// --- exploding ------------------------------------------------------------------------

void QVRExplodingObject::OnContactEnter3D(const Contact3D& c) {
  if (_exploded || !c.otherObject || !c.other().CompareTag(kNutTag)) return;
  Explode();
}

void QVRExplodingObject::Destroyed() {
  if (_exploded) return;
  for (auto* c : object().GetComponents<Collider3D>()) c->SetEnabled(false);
  Explode();
}

void QVRExplodingObject::Explode() {
  if (_exploded) return;
  // Set before any neighbour is reached. If two explosive props are in each other's range, the
  // second one's blast finds the first again, and this flag ends the recursion there.
  _exploded = true;
  if (explosionFX) QVR_FXActions::TriggerFXPackAtPosition(explosionFX, transform().position());
  Physics3D& physics = Physics3D::Of(world());
  const Vec3 centre = transform().position();
  auto own = [this](const Collider3D* c) { return &c->object() == &object(); };

  for (Collider3D* c : physics.OverlapSphere(centre, explosionRadius, destroyableLayer, kColliderBuffer)) {
    // The list was gathered before the loop, and a chained explosion started by an earlier entry
    // may have destroyed a later one meanwhile.
    if (!c || own(c) || c->destroying()) continue;
    Object& o = c->object();
    if (destroyableLayer.Contains(o.layer())) {
      if (auto* d = o.GetComponent<IDestroyable>()) d->Destroyed();
      if (auto* b = o.GetComponent<QVRBreakableObject>()) b->ShatterDueToExplosion(explosionForce, centre, explosionRadius);
    } else if (pushableLayer.Contains(o.layer())) {
      if (auto* body = c->attachedRigidbody()) body->AddExplosionForce(explosionForce, centre, explosionRadius);
    }
  }
  std::vector<Rigidbody3D*> pushed;
  for (Collider3D* c : physics.OverlapSphere(centre, explosionRadius, pushableLayer, kColliderBuffer)) {
    if (!c || own(c) || c->destroying()) continue;
    Rigidbody3D* body = c->attachedRigidbody();
    // A body with several colliders appears once per collider in the result, but is to be pushed
    // once.
    if (!body || std::find(pushed.begin(), pushed.end(), body) != pushed.end()) continue;
    pushed.push_back(body);
    const Vec3 away = body->position() - centre;
    // The push has the same strength anywhere in the radius. A body right at the centre gives no
    // direction to normalize and is left out.
    if (away.SqrLength() > 1e-8f) body->AddForce(away.Normalized() * explosionForce);
  }
  object().Destroy();
}

}  // namespace pp::games::sloth
