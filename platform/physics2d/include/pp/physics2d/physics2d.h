// 2D physics on Box2D: a System of the world that steps in every fixed step, with bodies and
// colliders as components (rigidbody2d.h, collider2d.h) and contact events delivered to
// behaviours after each step (contact2d.h).
//
// Units: positions are world units (the transform's units), converted to Box2D metres by
// `Physics2DSettings::unitsPerMetre` (1 by default: one world unit is one metre). Angles are
// degrees about +z (counter-clockwise), velocities units per second, angular velocities
// degrees per second, masses kilograms, forces kg·units/s².
//
// Style: a definition struct and a factory for each body and shape, ids (with a generation,
// so a stale id is detected) held by the components. The components are the usual way in;
// the id API serves tools, tests and the components themselves. Box2D's own types never
// leave the source files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pp/core/layer_mask.h"
#include "pp/core/world.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"

namespace pp::physics2d {

class Collider2D;
class Rigidbody2D;

enum class BodyType2D { Static, Kinematic, Dynamic };
enum class ForceMode2D { Force, Impulse };

struct BodyId2D {
  int32_t index = -1;
  uint32_t generation = 0;
  bool valid() const { return index >= 0; }
  bool operator==(const BodyId2D&) const = default;
};

struct ShapeId2D {
  int32_t index = -1;
  uint32_t generation = 0;
  bool valid() const { return index >= 0; }
  bool operator==(const ShapeId2D&) const = default;
};

/// Surface of a collider. Friction mixes as sqrt(a·b), bounciness as max(a, b).
struct PhysicsMaterial2D {
  float friction = 0.4f;
  float bounciness = 0.0f;
};

/// Freezing position axes and rotation.
struct Constraints2D {
  bool freezePositionX = false;
  bool freezePositionY = false;
  bool freezeRotation = false;
  static Constraints2D None() { return {}; }
  static Constraints2D FreezeRotation() { return {false, false, true}; }
  static Constraints2D FreezeAll() { return {true, true, true}; }
  bool operator==(const Constraints2D&) const = default;
};

struct BodyDef2D {
  BodyType2D type = BodyType2D::Dynamic;
  Vec2 position;  // world units
  float angle = 0.0f;  // degrees
  Vec2 velocity;
  float angularVelocity = 0.0f;  // degrees per second
  float gravityScale = 1.0f;
  float drag = 0.0f;  // linear damping, 1/s
  float angularDrag = 0.05f;
  Constraints2D constraints;
  /// Continuous collision against other dynamic bodies (fast small things).
  bool continuous = false;
  bool sleepingAllowed = true;
  /// Mass in kg; 0 or less: from the colliders' areas and densities.
  float mass = 0.0f;
  Rigidbody2D* owner = nullptr;  // not owned; events and queries report it
  Object* object = nullptr;      // the object whose transform the body drives
};

enum class ShapeKind2D { Box, Circle, Capsule, Polygon };
enum class CapsuleDirection2D { Vertical, Horizontal };

/// A collider's geometry in the body's frame (world units, already scaled).
struct ShapeDef2D {
  ShapeKind2D kind = ShapeKind2D::Box;
  Vec2 offset;           // centre in the body's frame
  float angle = 0.0f;    // degrees, in the body's frame
  Vec2 size{1, 1};       // box and capsule: full width and height
  float radius = 0.5f;   // circle
  CapsuleDirection2D direction = CapsuleDirection2D::Vertical;
  /// Polygon: a simple polygon (either winding, no self-crossing) in the body's frame;
  /// split into convex pieces. Several paths may be given (islands).
  std::vector<std::vector<Vec2>> paths;
  bool isTrigger = false;
  float density = 1.0f;  // kg per square metre
  PhysicsMaterial2D material;
  int layer = 0;
  Collider2D* owner = nullptr;  // not owned
  Object* object = nullptr;     // the collider's object (layer, events)
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Rigidbody2D* rigidbody = nullptr;
  ShapeId2D shape;
  Vec2 point;       // world units
  Vec2 normal;      // unit, away from the surface hit
  float distance = 0.0f;  // along the cast, world units
  float fraction = 0.0f;  // distance / the cast's length
};

/// Settings that a scene may change; reset to these defaults when a scene unloads.
struct Physics2DSettings {
  Vec2 gravity{0.0f, -9.81f};  // world units / s²
  float unitsPerMetre = 1.0f;
  int velocityIterations = 8;
  int positionIterations = 3;
  /// Queries (casts, overlaps) report trigger colliders.
  bool queriesHitTriggers = true;
  /// Casts that start inside a collider report it at distance 0.
  bool queriesStartInColliders = true;
};

struct PhysicsStats2D {
  int bodies = 0;
  int shapes = 0;
  int contacts = 0;    // touching pairs
  double stepMilliseconds = 0.0;  // last step, solver only
};

class Physics2D final : public System {
 public:
  Physics2D();
  ~Physics2D() override;
  Physics2D(const Physics2D&) = delete;
  Physics2D& operator=(const Physics2D&) = delete;

  /// The world's 2D physics, added on first use.
  static Physics2D& Of(World& world);

  // --- System -------------------------------------------------------------------------
  void OnFixedStep(World& world) override;
  void OnRender(World& world) override;
  void OnSceneUnloading(World& world) override;

  /// One step of `seconds` and its events, as a fixed step does (tests, benchmarks).
  void Step(World& world, float seconds);

  // --- settings -----------------------------------------------------------------------
  Physics2DSettings& settings() { return settings_; }
  Vec2 gravity() const { return settings_.gravity; }
  void SetGravity(Vec2 g) { settings_.gravity = g; }

  /// Collision matrix: by default every layer collides with every layer.
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  /// The layers that `layer` collides with.
  LayerMask GetLayerCollisionMask(int layer) const;
  /// Per-pair rule between two colliders, kept while both components live (through
  /// disabling, rebuilding and rescaling); also before their shapes exist.
  void IgnoreCollision(const Collider2D& a, const Collider2D& b, bool ignore = true);
  bool GetIgnoreCollision(const Collider2D& a, const Collider2D& b) const;

  // --- bodies and shapes (ids) --------------------------------------------------------
  BodyId2D CreateBody(const BodyDef2D& def);
  /// Also destroys its shapes (their exits are delivered).
  void DestroyBody(BodyId2D id);
  bool IsValid(BodyId2D id) const;
  ShapeId2D CreateShape(BodyId2D body, const ShapeDef2D& def);
  void DestroyShape(ShapeId2D id);
  bool IsValid(ShapeId2D id) const;

  BodyType2D GetType(BodyId2D id) const;
  void SetType(BodyId2D id, BodyType2D type);
  Vec2 GetPosition(BodyId2D id) const;
  float GetAngle(BodyId2D id) const;
  /// Teleports (no sweep, contacts re-evaluated next step).
  void SetPose(BodyId2D id, Vec2 position, float angleDegrees);
  Vec2 GetVelocity(BodyId2D id) const;
  void SetVelocity(BodyId2D id, Vec2 v);
  float GetAngularVelocity(BodyId2D id) const;
  void SetAngularVelocity(BodyId2D id, float degreesPerSecond);
  void SetGravityScale(BodyId2D id, float s);
  void SetDrag(BodyId2D id, float linear, float angular);
  void SetConstraints(BodyId2D id, Constraints2D c);
  void SetContinuous(BodyId2D id, bool on);
  float GetMass(BodyId2D id) const;
  /// 0 or less: back to the colliders' mass.
  void SetMass(BodyId2D id, float kg);
  void SetEnabled(BodyId2D id, bool on);
  bool IsAwake(BodyId2D id) const;
  void WakeUp(BodyId2D id);
  void SetSleepingAllowed(BodyId2D id, bool on);
  void AddForce(BodyId2D id, Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(BodyId2D id, Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  /// Degrees·kg·units²/s² (Force) or its impulse (Impulse).
  void AddTorque(BodyId2D id, float torque, ForceMode2D mode = ForceMode2D::Force);
  /// Moves a body to the pose over the next step (kinematic bodies push what is in the way);
  /// the body's own velocity is back to what it was once the step is done.
  void MovePosition(BodyId2D id, Vec2 position);
  void MoveRotation(BodyId2D id, float angleDegrees);

  void SetTrigger(ShapeId2D id, bool trigger);
  void SetMaterial(ShapeId2D id, PhysicsMaterial2D m);
  void SetShapeLayer(ShapeId2D id, int layer);
  /// World-space outline of a shape's pieces (for drawing and tests).
  std::vector<std::vector<Vec2>> ShapeOutline(ShapeId2D id) const;

  // --- queries ------------------------------------------------------------------------
  /// First collider along the ray within `distance` on the mask's layers.
  std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction, float distance = 1e6f,
                                      LayerMask mask = LayerMask::All()) const;
  /// Every collider along the ray, nearest first.
  std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = 1e6f,
                                       LayerMask mask = LayerMask::All()) const;
  std::optional<RaycastHit2D> CircleCast(Vec2 origin, float radius, Vec2 direction, float distance = 1e6f,
                                         LayerMask mask = LayerMask::All()) const;
  std::optional<RaycastHit2D> BoxCast(Vec2 origin, Vec2 size, float angleDegrees, Vec2 direction,
                                      float distance = 1e6f, LayerMask mask = LayerMask::All()) const;
  /// Colliders containing the point / overlapping the shape, in creation order.
  std::vector<Collider2D*> OverlapPointAll(Vec2 point, LayerMask mask = LayerMask::All()) const;
  Collider2D* OverlapPoint(Vec2 point, LayerMask mask = LayerMask::All()) const;
  std::vector<Collider2D*> OverlapCircleAll(Vec2 centre, float radius, LayerMask mask = LayerMask::All()) const;
  Collider2D* OverlapCircle(Vec2 centre, float radius, LayerMask mask = LayerMask::All()) const;
  std::vector<Collider2D*> OverlapBoxAll(Vec2 centre, Vec2 size, float angleDegrees,
                                         LayerMask mask = LayerMask::All()) const;
  Collider2D* OverlapBox(Vec2 centre, Vec2 size, float angleDegrees, LayerMask mask = LayerMask::All()) const;

  // --- debug overlay ------------------------------------------------------------------
  /// Draws every shape through the render system's debug shapes when on.
  bool debugDraw = false;
  /// The lines the overlay would draw now (world units), with their colours.
  struct DebugLine {
    Vec2 a, b;
    Color color;
  };
  std::vector<DebugLine> DebugLines() const;

  const PhysicsStats2D& stats() const { return stats_; }
  int bodyCount() const;

  // --- used by the components ---------------------------------------------------------
  Collider2D* ColliderOf(ShapeId2D id) const;
  Rigidbody2D* RigidbodyOf(BodyId2D id) const;
  BodyId2D BodyOf(ShapeId2D id) const;
  /// Drops the per-pair rules of a collider that is going away.
  void ForgetCollider(const Collider2D& c);
  /// A lone collider's own static body, created with it and destroyed with it.
  void SetOwnsBody(ShapeId2D id, bool owns);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Physics2DSettings settings_;
  PhysicsStats2D stats_;
};

}  // namespace pp::physics2d
