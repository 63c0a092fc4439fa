// 3D physics on Bullet: a System of the world that steps in every fixed step, with rigid
// bodies and colliders as components (rigidbody3d.h, collider3d.h) and contact events
// delivered to behaviours after each step (contact3d.h).
//
// Units: metres (world units), seconds, kilograms, degrees for angles given by the caller,
// degrees per second for angular velocities. y is up, +z is forward (into the screen for the
// 2D cameras); the debug overlay draws the x-y projection.
//
// Style: definition structs and factories, ids with a generation, held by the components;
// Bullet's types never leave the source files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pp/core/layer_mask.h"
#include "pp/core/world.h"
#include "pp/math/color.h"
#include "pp/math/quat.h"
#include "pp/math/vec.h"

namespace pp::physics3d {

class Collider3D;
class Rigidbody3D;

enum class BodyType3D { Dynamic, Kinematic };

/// Force: over the coming step (N); Acceleration: same, ignoring mass (m/s²); Impulse: at
/// once (N·s); VelocityChange: at once, ignoring mass (m/s).
enum class ForceMode3D { Force, Acceleration, Impulse, VelocityChange };

struct BodyId3D {
  int32_t index = -1;
  uint32_t generation = 0;
  bool valid() const { return index >= 0; }
  bool operator==(const BodyId3D&) const = default;
};

struct ShapeId3D {
  int32_t index = -1;
  uint32_t generation = 0;
  bool valid() const { return index >= 0; }
  bool operator==(const ShapeId3D&) const = default;
};

/// Locks per world axis: a locked position axis keeps its coordinate, a locked rotation axis
/// does not turn.
struct Constraints3D {
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  static Constraints3D None() { return {}; }
  static Constraints3D FreezeRotation() { return {false, false, false, true, true, true}; }
  static Constraints3D FreezeAll() { return {true, true, true, true, true, true}; }
  bool operator==(const Constraints3D&) const = default;
};

struct PhysicsMaterial3D {
  float friction = 0.6f;
  float bounciness = 0.0f;
};

struct BodyDef3D {
  BodyType3D type = BodyType3D::Dynamic;
  Vec3 position;
  Quat rotation;
  Vec3 velocity;
  Vec3 angularVelocity;  // degrees per second about each world axis
  float mass = 1.0f;     // kg
  float drag = 0.0f;     // per second: each second velocity is divided by (1 + drag)
  float angularDrag = 0.05f;
  bool useGravity = true;
  Constraints3D constraints;
  /// Continuous collision: small fast bodies (balls) do not pass through thin walls.
  bool continuous = false;
  Rigidbody3D* owner = nullptr;  // not owned
  Object* object = nullptr;      // the object whose transform the body drives
};

enum class ShapeKind3D { Sphere, Box, Capsule, ConvexHull };

/// Geometry, scaled (metres), placed at `centre` / `rotation` in the body's frame (for a lone
/// collider: in its object's frame).
struct ShapeDef3D {
  ShapeKind3D kind = ShapeKind3D::Box;
  Vec3 centre;
  Quat rotation;
  float radius = 0.5f;      // sphere, capsule
  Vec3 size{1, 1, 1};       // box: full extents
  float height = 2.0f;      // capsule: full height including the caps
  int direction = 1;        // capsule: axis 0 x, 1 y, 2 z
  std::vector<Vec3> points; // convex hull
  bool isTrigger = false;
  PhysicsMaterial3D material;
  Collider3D* owner = nullptr;
  Object* object = nullptr;
};

struct RaycastHit3D {
  Collider3D* collider = nullptr;
  Rigidbody3D* rigidbody = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0.0f;
};

struct Physics3DSettings {
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  /// Overlap queries and raycasts report triggers.
  bool queriesHitTriggers = true;
  int solverIterations = 10;
};

struct PhysicsStats3D {
  int bodies = 0;
  int objects = 0;   // collision objects (bodies, lone colliders, triggers)
  int contacts = 0;  // touching collider pairs
  double stepMilliseconds = 0.0;
};

class Physics3D final : public System {
 public:
  Physics3D();
  ~Physics3D() override;
  Physics3D(const Physics3D&) = delete;
  Physics3D& operator=(const Physics3D&) = delete;

  /// The world's 3D physics, added on first use.
  static Physics3D& Of(World& world);

  void OnFixedStep(World& world) override;
  void OnRender(World& world) override;
  void OnSceneUnloading(World& world) override;
  /// One step of `seconds` and its events (tests, benchmarks).
  void Step(World& world, float seconds);

  Physics3DSettings& settings() { return settings_; }
  Vec3 gravity() const { return settings_.gravity; }
  /// Gravity of this world (games set their own, e.g. (0, -7, 0)); back to the default when
  /// a scene unloads.
  void SetGravity(Vec3 g) { settings_.gravity = g; }

  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  /// Per pair: the two colliders' bodies (or lone colliders) stop colliding. Kept while both
  /// components live (through disabling and rebuilding); also before they are built.
  void IgnoreCollision(const Collider3D& a, const Collider3D& b, bool ignore = true);
  bool GetIgnoreCollision(const Collider3D& a, const Collider3D& b) const;

  // --- bodies and shapes (ids) --------------------------------------------------------
  BodyId3D CreateBody(const BodyDef3D& def);
  void DestroyBody(BodyId3D id);
  bool IsValid(BodyId3D id) const;
  /// `body` invalid: a lone static collider that follows its object's transform.
  ShapeId3D CreateShape(BodyId3D body, const ShapeDef3D& def);
  void DestroyShape(ShapeId3D id);
  bool IsValid(ShapeId3D id) const;

  BodyType3D GetType(BodyId3D id) const;
  void SetType(BodyId3D id, BodyType3D type);
  Vec3 GetPosition(BodyId3D id) const;
  Quat GetRotation(BodyId3D id) const;
  void SetPose(BodyId3D id, Vec3 position, Quat rotation);
  Vec3 GetVelocity(BodyId3D id) const;
  void SetVelocity(BodyId3D id, Vec3 v);
  Vec3 GetAngularVelocity(BodyId3D id) const;  // degrees per second
  void SetAngularVelocity(BodyId3D id, Vec3 degreesPerSecond);
  float GetMass(BodyId3D id) const;
  void SetMass(BodyId3D id, float kg);
  void SetDrag(BodyId3D id, float linear, float angular);
  void SetUseGravity(BodyId3D id, bool on);
  void SetConstraints(BodyId3D id, Constraints3D c);
  void SetContinuous(BodyId3D id, bool on);
  void SetEnabled(BodyId3D id, bool on);
  bool IsAwake(BodyId3D id) const;
  void WakeUp(BodyId3D id);
  void SetSleepingAllowed(BodyId3D id, bool on);
  void AddForce(BodyId3D id, Vec3 force, ForceMode3D mode = ForceMode3D::Force);
  void AddForceAtPosition(BodyId3D id, Vec3 force, Vec3 worldPoint, ForceMode3D mode = ForceMode3D::Force);
  /// Torque about world axes (N·m, or its impulse / velocity change in rad/s for the
  /// instant modes; the velocity modes take degrees per second).
  void AddTorque(BodyId3D id, Vec3 torque, ForceMode3D mode = ForceMode3D::Force);
  /// A push away from `position`: along the line from it (moved down by `upwardsModifier`)
  /// to the body's centre, scaled by 1 − distance / radius; nothing beyond the radius
  /// (radius 0: no falloff, no limit).
  void AddExplosionForce(BodyId3D id, float force, Vec3 position, float radius, float upwardsModifier = 0.0f,
                         ForceMode3D mode = ForceMode3D::Force);
  void MovePosition(BodyId3D id, Vec3 position);
  void MoveRotation(BodyId3D id, Quat rotation);

  void SetTrigger(ShapeId3D id, bool trigger);
  void SetMaterial(ShapeId3D id, PhysicsMaterial3D m);

  // --- queries ------------------------------------------------------------------------
  /// Colliders within the sphere on the mask's layers, in creation order, at most
  /// `maxResults`.
  std::vector<Collider3D*> OverlapSphere(Vec3 centre, float radius, LayerMask mask = LayerMask::All(),
                                         size_t maxResults = SIZE_MAX) const;
  std::optional<RaycastHit3D> Raycast(Vec3 origin, Vec3 direction, float distance = 1e6f,
                                      LayerMask mask = LayerMask::All()) const;

  // --- debug overlay ------------------------------------------------------------------
  bool debugDraw = false;
  struct DebugLine {
    Vec2 a, b;  // x-y projection, world units
    Color color;
  };
  std::vector<DebugLine> DebugLines() const;

  const PhysicsStats3D& stats() const { return stats_; }
  int bodyCount() const;

  // --- used by the components ---------------------------------------------------------
  Collider3D* ColliderOf(ShapeId3D id) const;
  Rigidbody3D* RigidbodyOf(BodyId3D id) const;
  BodyId3D BodyOf(ShapeId3D id) const;
  /// Drops the per-pair rules of a collider that is going away.
  void ForgetCollider(const Collider3D& c);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Physics3DSettings settings_;
  PhysicsStats3D stats_;
};

}  // namespace pp::physics3d
