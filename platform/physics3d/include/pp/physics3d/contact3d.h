// What a 3D contact callback receives. Valid only during the callback.
#pragma once

#include "pp/math/vec.h"

namespace pp {
class Object;
}

namespace pp::physics3d {

class Collider3D;
class Rigidbody3D;

struct ContactPoint3D {
  Vec3 point;   // on this collider's surface, metres
  Vec3 normal;  // unit, from this collider towards the other
  float separation = 0.0f;  // negative when overlapping
};

struct Contact3D {
  Collider3D* collider = nullptr;  // this side (the part of a compound body that was hit)
  Rigidbody3D* rigidbody = nullptr;
  Collider3D* otherCollider = nullptr;
  Rigidbody3D* otherRigidbody = nullptr;
  Object* otherObject = nullptr;  // the other collider's object
  ContactPoint3D points[4];
  int pointCount = 0;  // 0 for triggers and exits
  /// The other body's velocity minus this one's, m/s, after the step.
  Vec3 relativeVelocity;
  bool isTrigger = false;

  Object& other() const { return *otherObject; }
};

}  // namespace pp::physics3d
