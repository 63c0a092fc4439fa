// What a 2D contact callback receives. Valid only during the callback: the pointers are
// never to be kept (use Ref<> for that).
#pragma once

#include "pp/math/vec.h"

namespace pp {
class Object;
}

namespace pp::physics2d {

class Collider2D;
class Rigidbody2D;

struct ContactPoint2D {
  Vec2 point;  // world units
  float separation = 0.0f;  // negative when overlapping, world units
};

struct Contact2D {
  /// This side: the collider of the object receiving the callback (or of its body's subtree).
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;  // null for a lone static collider
  Collider2D* otherCollider = nullptr;
  Rigidbody2D* otherRigidbody = nullptr;
  Object* otherObject = nullptr;  // the other collider's object
  /// Unit normal from this collider towards the other; zero for triggers and exits.
  Vec2 normal;
  ContactPoint2D points[2];
  int pointCount = 0;  // 0 for triggers and exits
  /// The other body's velocity minus this one's at the first point (or at the centres),
  /// world units per second, as the bodies moved just before the step resolved the contact.
  Vec2 relativeVelocity;
  bool isTrigger = false;

  Object& other() const { return *otherObject; }
};

}  // namespace pp::physics2d
