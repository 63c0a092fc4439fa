// 3D physics props for the sloth game's levels: platforms that move between two markers,
// objects that spin about the depth axis, objects that shatter into pieces when a nut hits them
// and objects that explode, destroying and pushing what is around them. Nuts are recognised by
// the tag "Nut". All of them are driven in the physics step; effects play through
// QVR_FXActions.
//
// A hit on a part of a compound body reaches the behaviours of the part's own object (the
// physics system delivers every contact to the collider's object as well as to the body's), so
// a prop that is a child of a moving group reacts to nuts hitting it without forwarding.
#pragma once

#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/layer_mask.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"
#include "pp/physics3d/contact3d.h"

namespace pp::physics3d {
class Collider3D;
class Rigidbody3D;
}  // namespace pp::physics3d

namespace pp::games::sloth {

inline constexpr const char* kNutTag = "Nut";

/// Something an explosion can destroy.
class IDestroyable {
 public:
  virtual ~IDestroyable() = default;
  virtual void Destroyed() = 0;
};

class QVRRotatingObject;

/// Moves back and forth between a start and an end marker, resting `movementDelay` seconds at
/// each end. The body is dynamic without gravity and heavy (5000 kg) so nuts bounce off it.
/// Velocity each physics step is direction × `_movementSpeed` × the physics time step, so the
/// speed is in units per 50 steps (100 moves about 2 units per second at 0.02 s steps).
class QVRMovingObject final : public Behaviour {
 public:
  static inline const std::string _parentName = "Moving Item Group";

  float _movementSpeed = 3.0f;
  float movementDelay = 1.0f;
  Ref<Object> _startPosition, _endPosition;
  bool _movingTowardsStart = false;
  bool _shouldMove = false;
  float _prevDistanceToTarget = 0.0f, _currDistanceToTarget = 0.0f;
  Ref<QVRRotatingObject> rotating;
  bool isAlsoRotating = false;

  float MovementSpeed() const { return _movementSpeed; }
  void SetMovementSpeed(float s) { _movementSpeed = s; }
  Object* StartTransform() const { return _startPosition.get(); }
  Object* EndTransform() const { return _endPosition.get(); }
  bool MovingTowardsStart() const { return _movingTowardsStart; }

  void OnSetUp() override;
  void OnFixedStep() override;
  void OnDisable() override;
  /// Number of arrivals so far (each one rests `movementDelay`).
  int arrivals() const { return arrivals_; }

 private:
  void SetUpMarkers();
  Vec3 Target() const;
  float startToEndSq_ = 0.0f;
  int arrivals_ = 0;
};

/// Spins about the depth axis at `_rotationSpeed` degrees per second; with a moving component
/// and `movementDirectionEffectsRotation`, it spins backwards while moving towards the start.
class QVRRotatingObject final : public Behaviour {
 public:
  bool movementDirectionEffectsRotation = false;
  float _rotationSpeed = 90.0f;
  float dir = 1.0f;
  bool _shouldMove = true;
  Ref<QVRMovingObject> moving;
  bool isAlsoMoving = false;

  void OnSetUp() override;
  void OnFixedStep() override;
};

/// One piece of a breakable object: inactive until the break.
class QVRBrokenPiece final : public Behaviour {
 public:
  Ref<physics3d::Rigidbody3D> body;
  Ref<physics3d::Collider3D> collider;
};

/// Shatters into its pieces when a nut hits it (or an explosion reaches it).
class QVRBreakableObject final : public Behaviour {
 public:
  bool _nutCanBreak = true;
  float brokenPieceMaxXRotationSpeed = 4.0f;
  float brokenPieceMaxZRotationSpeed = 15.0f;
  float pushPower = 5.0f;
  float pieceForceMinMagnitude = 150.0f;
  float pieceForceMaxMagnitude = 300.0f;
  FXPackPtr breakFX;
  std::vector<Ref<QVRBrokenPiece>> pieces;
  bool _isBroken = false;

  void OnContactEnter3D(const Contact3D& c) override;
  /// Breaks by an explosion: each piece is pushed away from `position`.
  void ShatterDueToExplosion(float force, Vec3 position, float radius);
  bool isBroken() const { return _isBroken; }

 private:
  /// Removes the moving and rotating parts, hides the prop, activates the pieces. False when
  /// it was broken already.
  bool PrepareShatter();
  void Shatter();
  void RandomTorque(physics3d::Rigidbody3D& body);
};

/// Explodes on the first nut that touches it: destroyables within `explosionRadius` on the
/// destroyable layers are destroyed (breakables shatter outward), bodies on the pushable
/// layers are pushed away, then the prop is gone. Another explosion reaching it sets it off.
class QVRExplodingObject final : public Behaviour, public IDestroyable {
 public:
  FXPackPtr explosionFX;
  float explosionForce = 25.0f;
  float explosionRadius = 2.0f;
  LayerMask destroyableLayer = LayerMask::None();
  LayerMask pushableLayer = LayerMask::None();
  bool _exploded = false;
  static constexpr size_t kColliderBuffer = 100;

  void OnContactEnter3D(const Contact3D& c) override;
  void Destroyed() override;
  bool exploded() const { return _exploded; }

 private:
  void Explode();
};

}  // namespace pp::games::sloth
