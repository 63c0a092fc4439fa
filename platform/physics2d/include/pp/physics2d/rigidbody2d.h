// A 2D body on an object. Dynamic bodies write their pose into the object's transform after
// each step; kinematic bodies follow MovePosition/MoveRotation (and a changed transform,
// which teleports); static bodies stay. Colliders on the object and its children join the
// body. Values set before the body exists are kept and applied when it is made.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/physics2d/physics2d.h"

namespace pp::physics2d {

class Rigidbody2D : public Behaviour {
 public:
  Rigidbody2D() = default;
  explicit Rigidbody2D(BodyType2D type) { def_.type = type; }

  BodyId2D id() const { return id_; }
  /// Creates the body now (normally done when the behaviour is set up); false if the object
  /// is being destroyed.
  bool EnsureBody();

  BodyType2D bodyType() const { return def_.type; }
  void SetBodyType(BodyType2D t);
  bool isKinematic() const { return def_.type == BodyType2D::Kinematic; }

  Vec2 position() const;
  float rotation() const;  // degrees
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  float gravityScale() const { return def_.gravityScale; }
  void SetGravityScale(float s);
  float drag() const { return def_.drag; }
  void SetDrag(float linear);
  float angularDrag() const { return def_.angularDrag; }
  void SetAngularDrag(float angular);
  Constraints2D constraints() const { return def_.constraints; }
  void SetConstraints(Constraints2D c);
  bool continuous() const { return def_.continuous; }
  void SetContinuous(bool on);
  /// Kilograms; set a mass to override the colliders' density.
  float mass() const;
  void SetMass(float kg);
  bool IsAwake() const;
  void WakeUp();
  /// Bodies at rest fall asleep (and cost nearly nothing) unless this is off.
  void SetSleepingAllowed(bool on);

  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
  void MovePosition(Vec2 p);
  void MoveRotation(float degrees);

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTearDown() override;

 private:
  Physics2D& physics() const;
  BodyDef2D def_;
  BodyId2D id_;
  bool setUpDone_ = false;
};

}  // namespace pp::physics2d
