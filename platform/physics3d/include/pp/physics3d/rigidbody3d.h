// A 3D rigid body on an object. Dynamic bodies write their pose into the transform after each
// step; kinematic bodies follow MovePosition/MoveRotation and transform changes (pushing
// dynamic bodies); a transform changed by code teleports any body. Colliders on the object
// and its children make up the body's shape.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/physics3d/physics3d.h"

namespace pp::physics3d {

class Rigidbody3D : public Behaviour {
 public:
  Rigidbody3D() = default;
  explicit Rigidbody3D(BodyType3D type) { def_.type = type; }

  BodyId3D id() const { return id_; }
  bool EnsureBody();

  bool isKinematic() const { return def_.type == BodyType3D::Kinematic; }
  void SetKinematic(bool kinematic);
  bool useGravity() const { return def_.useGravity; }
  void SetUseGravity(bool on);
  float mass() const { return def_.mass; }
  void SetMass(float kg);
  float drag() const { return def_.drag; }
  void SetDrag(float d);
  float angularDrag() const { return def_.angularDrag; }
  void SetAngularDrag(float d);
  Constraints3D constraints() const { return def_.constraints; }
  void SetConstraints(Constraints3D c);
  bool continuous() const { return def_.continuous; }
  void SetContinuous(bool on);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // degrees per second
  void SetAngularVelocity(Vec3 degreesPerSecond);
  bool IsAwake() const;
  void WakeUp();
  /// Bodies at rest fall asleep unless this is off.
  void SetSleepingAllowed(bool on);

  void AddForce(Vec3 f, ForceMode3D mode = ForceMode3D::Force);
  void AddForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode3D mode = ForceMode3D::Force);
  void AddTorque(Vec3 t, ForceMode3D mode = ForceMode3D::Force);
  void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0.0f,
                         ForceMode3D mode = ForceMode3D::Force);
  void MovePosition(Vec3 p);
  void MoveRotation(Quat r);

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTearDown() override;

 private:
  Physics3D& physics() const;
  BodyDef3D def_;
  BodyId3D id_;
  bool setUpDone_ = false;
  bool sleepingAllowed_ = true;
};

}  // namespace pp::physics3d
