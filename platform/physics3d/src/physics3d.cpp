/*
 * Runs a Bullet world behind ids made of an index and a generation. Two slot tables hold collision
 * objects and shapes that refer to each other by index: solid shapes merge into their body, while
 * lone colliders and triggers get a collision object of their own. Step copies layers, scales and
 * poses into Bullet, simulates once, writes body poses back and compares the touching shape pairs
 * with those of the previous step; the resulting callbacks run last. Destroying a shape or body,
 * or disabling a body, queues exits and drains the same queue.
 */
#include "pp/physics3d/physics3d.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>

#include "pp/core/log.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/contact3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/render_system.h"

namespace pp::physics3d {

namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;
// Solid pairs count as touching up to this gap (m); Bullet keeps points a little apart.
constexpr float kTouchDistance = 0.01f;

btVector3 Bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 Pp(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat Pq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// The same key for either argument order: (7, 3) and (3, 7) both put 3 in the upper half and 7 in
// the lower. Sorting by key therefore sorts by the lower index, then by the higher.
uint64_t PairKey(int a, int b) {
  const auto lo = static_cast<uint32_t>(std::min(a, b));
  const auto hi = static_cast<uint32_t>(std::max(a, b));
  return (static_cast<uint64_t>(lo) << 32) | hi;
}

// Friction and bounciness combine as their average (Bullet's default product would make any
// surface with bounciness 0 dead for every ball that hits it).
btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return 0.5f * (a->getFriction() + b->getFriction());
}
btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return 0.5f * (a->getRestitution() + b->getRestitution());
}

// Linear drag per second (velocity divided by 1 + drag·dt each step) as Bullet's damping.
float BulletDamping(float drag, float dt) {
  if (drag <= 0) return 0.0f;
  // Bullet multiplies velocity by (1 - d)^dt in a step. Setting that equal to 1 / (1 + drag * dt)
  // and solving for d gives this line. With drag 1 and dt 0.02 it is 1 - 1.02^-50, about 0.63.
  const float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
  return std::clamp(d, 0.0f, 0.999f);
}

enum class EventKind { Enter, Stay, Exit };

}  // namespace

// Acts as its own overlap filter so that needBroadphaseCollision can read the object table, the
// layer matrix and the ignore rules. Bullet holds bare pointers to the shapes and collision
// objects owned here, so an object must leave the world before it is released.
struct Physics3D::Impl : public btOverlapFilterCallback {
  // Body is a Rigidbody3D's rigid body, Lone a collider without a body that follows its own
  // object, Proxy a trigger collider of a body. A proxy is a separate collision object because the
  // body's own contacts push, while a trigger must overlap without pushing.
  enum class Kind { Body, Lone, Proxy };
  struct Obj {
    Kind kind = Kind::Body;
    // Goes up when the slot is freed, so an id handed out earlier stops matching: after slot 3 is
    // freed at generation 1, the id {3, 1} is refused even when the slot is in use again.
    uint32_t generation = 1;
    bool alive = false;
    bool inWorld = false;
    bool enabled = true;
    std::unique_ptr<btCollisionObject> co;  // btRigidBody for bodies
    // Bullet does not own the shapes it is given. The compound is held here, its children by their
    // Shape slots.
    std::unique_ptr<btCompoundShape> compound;
    Rigidbody3D* owner = nullptr;
    Object* object = nullptr;
    int layer = 0;
    // Body
    BodyType3D type = BodyType3D::Dynamic;
    float mass = 1.0f;
    bool useGravity = true;
    Constraints3D constraints;
    bool continuous = false;
    bool sleeping = true;  // may fall asleep
    std::vector<int> solid;      // shapes in the body's shape
    std::vector<int> childShape; // compound child index -> shape (empty: one shape, direct)
    std::vector<int> proxies;    // trigger objects that follow the body
    bool hasMove = false, hasRotate = false;
    btVector3 movePosition{0, 0, 0};
    btQuaternion moveRotation{0, 0, 0, 1};
    // Set while a dynamic body travels to a move target on a borrowed velocity; SyncAfter puts the
    // saved pair back, so the move leaves no speed behind.
    bool restoreVelocity = false;
    btVector3 savedVelocity{0, 0, 0}, savedAngular{0, 0, 0};
    // The pose on which transform and body last agreed. SyncBefore takes a difference from it as a
    // move made by code. `written` false makes the next sync take the transform's pose whatever
    // these hold.
    Vec3 writtenPosition;
    Quat writtenRotation;
    bool written = false;
    // Lone and proxy
    int shape = -1;
    int body = -1;  // proxy: the body it follows
    btTransform local = btTransform::getIdentity();
    bool trigger = false;
    btRigidBody* rigid() const { return kind == Kind::Body ? static_cast<btRigidBody*>(co.get()) : nullptr; }
  };
  struct Shape {
    std::unique_ptr<btCollisionShape> shape;
    uint32_t generation = 1;
    bool alive = false;
    Collider3D* owner = nullptr;
    Object* object = nullptr;
    // `obj` is the collision object that carries the shape, `body` the body it belongs to. They
    // are equal for a solid collider of a body; a body's trigger has its proxy in `obj`; a lone
    // collider has -1 in `body`.
    int obj = -1;
    int body = -1;
    bool trigger = false;
    uint64_t serial = 0;
    ShapeDef3D def;
    btTransform local = btTransform::getIdentity();
  };
  // A snapshot of one touching pair, A being the lower shape index. It is kept in `touching` and
  // copied into events, so an exit can be reported after the shape slot has been freed. The
  // pointers are not owned.
  struct PairInfo {
    int shapeA = -1, shapeB = -1;
    Collider3D* colliderA = nullptr;
    Collider3D* colliderB = nullptr;
    Rigidbody3D* bodyA = nullptr;
    Rigidbody3D* bodyB = nullptr;
    bool trigger = false;
    int pointCount = 0;
    btVector3 onA[4], onB[4], normalOnB[4];
    float distance[4] = {0, 0, 0, 0};
    btVector3 relVel{0, 0, 0};  // B minus A
  };
  struct Pending {
    EventKind kind;
    PairInfo p;
  };

  explicit Impl(Physics3D& o)
      : owner(o),
        dispatcher(&config),
        world(&dispatcher, &broadphase, &solver, &config) {
    world.getPairCache()->setOverlapFilterCallback(this);
    world.getDispatchInfo().m_deterministicOverlappingPairs = true;
    world.setGravity(btVector3(0, -9.81f, 0));
    // These hooks are globals of Bullet, so the averaging reaches every Bullet world in the
    // process, not just this one.
    gCalculateCombinedFrictionCallback = &CombineFriction;
    gCalculateCombinedRestitutionCallback = &CombineRestitution;
    for (auto& row : layerMatrix) row = 0xffffffffu;
  }

  ~Impl() override {
    // `objs` is declared after `world` and so is destroyed before it. Without this loop the
    // world's destructor would walk over collision objects that are already deleted.
    for (Obj& o : objs)
      if (o.alive && o.inWorld) RemoveFromWorld(o);
  }

  Physics3D& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  std::vector<Obj> objs;
  std::vector<int> freeObjs;
  std::vector<Shape> shapes;
  std::vector<int> freeShapes;
  uint64_t nextSerial = 1;
  // Bit b of row a is set when layers a and b collide. IgnoreLayerCollision keeps the table
  // symmetric, which lets the filter look at one row.
  uint32_t layerMatrix[kLayerCount];
  // Per-pair rules between colliders (components), kept while both live.
  std::set<std::pair<const Collider3D*, const Collider3D*>> ignored;
  static std::pair<const Collider3D*, const Collider3D*> Ordered(const Collider3D* a, const Collider3D* b) {
    // std::less gives a total order even for unrelated pointers, where a plain < does not promise
    // one. Both argument orders thus lead to the same entry.
    return std::less<const Collider3D*>{}(a, b) ? std::make_pair(a, b) : std::make_pair(b, a);
  }
  template <class F>
  void ForEachCollider(const Obj& o, F&& f) const {
    if (o.kind == Kind::Body) {
      for (int s : o.solid)
        if (shapes[static_cast<size_t>(s)].alive && shapes[static_cast<size_t>(s)].owner) f(shapes[static_cast<size_t>(s)].owner);
    } else if (o.shape >= 0 && shapes[static_cast<size_t>(o.shape)].owner) {
      f(shapes[static_cast<size_t>(o.shape)].owner);
    }
  }
  // Bodies made of several colliders: the pair is dropped when any two of their colliders are
  // ignored (Bullet pairs whole collision objects).
  bool Ignored(const Obj& a, const Obj& b) const {
    if (ignored.empty()) return false;
    bool hit = false;
    ForEachCollider(a, [&](const Collider3D* ca) {
      ForEachCollider(b, [&](const Collider3D* cb) { hit = hit || ignored.count(Ordered(ca, cb)) > 0; });
    });
    return hit;
  }
  std::vector<std::pair<uint64_t, PairInfo>> touching;  // shape pairs, sorted by key
  std::vector<PairInfo> scratch;
  std::vector<Pending> queue;
  bool delivering = false;
  float lastDt = 0.02f;

  Obj* ObjAt(BodyId3D id) {
    if (id.index < 0 || id.index >= static_cast<int>(objs.size())) return nullptr;
    Obj& o = objs[static_cast<size_t>(id.index)];
    // Null for an id that is out of range, freed or from an earlier use of the slot, and for a
    // lone collider or proxy. The pointer goes into a vector, so it holds until NewObj next grows
    // `objs`.
    return o.alive && o.generation == id.generation && o.kind == Kind::Body ? &o : nullptr;
  }
  const Obj* ObjAt(BodyId3D id) const { return const_cast<Impl*>(this)->ObjAt(id); }
  Shape* ShapeAt(ShapeId3D id) {
    if (id.index < 0 || id.index >= static_cast<int>(shapes.size())) return nullptr;
    Shape& s = shapes[static_cast<size_t>(id.index)];
    return s.alive && s.generation == id.generation ? &s : nullptr;
  }
  const Shape* ShapeAt(ShapeId3D id) const { return const_cast<Impl*>(this)->ShapeAt(id); }

  // --- filter (inside Bullet's broadphase) ------------------------------------------------
  bool Dynamic(const Obj& o) const { return o.kind == Kind::Body && o.type == BodyType3D::Dynamic; }
  bool Movable(const Obj& o) const { return o.kind != Kind::Lone; }
  bool IsTrigger(const Obj& o) const { return o.kind != Kind::Body && o.trigger; }
  int Root(int i) const {
    const Obj& o = objs[static_cast<size_t>(i)];
    // A body and its triggers share one root, which keeps them from pairing with each other.
    return o.kind == Kind::Proxy ? o.body : i;
  }

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* c0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* c1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!c0 || !c1) return false;
    const int i0 = c0->getUserIndex(), i1 = c1->getUserIndex();
    if (i0 < 0 || i1 < 0) return true;  // queries' own objects
    const Obj& a = objs[static_cast<size_t>(i0)];
    const Obj& b = objs[static_cast<size_t>(i1)];
    if (!a.alive || !b.alive || Root(i0) == Root(i1)) return false;
    if ((layerMatrix[a.layer] & (1u << b.layer)) == 0) return false;
    if (Ignored(a, b)) return false;
    // A dynamic body meets whatever passed the checks above. Two kinematic bodies, or a kinematic
    // body and a solid static collider, end up with false and raise no events, whereas a kinematic
    // body and a lone trigger do pair.
    if (Dynamic(a) || Dynamic(b)) return true;
    // Neither is dynamic: only a trigger meeting something that moves.
    return (IsTrigger(a) || IsTrigger(b)) && (Movable(a) || Movable(b));
  }

  // --- world membership -------------------------------------------------------------------
  void AddToWorld(Obj& o) {
    if (o.inWorld) return;
    // One group and a full mask for all objects, so Bullet's group test lets them through and
    // needBroadphaseCollision decides which pairs exist.
    const int group = btBroadphaseProxy::DefaultFilter;
    const int mask = btBroadphaseProxy::AllFilter;
    if (o.kind == Kind::Body) world.addRigidBody(o.rigid(), group, mask);
    else world.addCollisionObject(o.co.get(), group, mask);
    o.inWorld = true;
  }
  void RemoveFromWorld(Obj& o) {
    if (!o.inWorld) return;
    if (o.kind == Kind::Body) world.removeRigidBody(o.rigid());
    else world.removeCollisionObject(o.co.get());
    o.inWorld = false;
  }
  // Re-adding drops the object's pairs; the broadphase finds them again under the current
  // rules (layers, ignore pairs) on the next step.
  void Readd(Obj& o) {
    if (!o.inWorld) return;
    RemoveFromWorld(o);
    AddToWorld(o);
  }

  btTransform PoseOf(const Object& obj) const {
    const Transform& t = obj.transform();
    return btTransform(Bt(t.rotation()), Bt(t.position()));
  }

  int NewObj() {
    int index;
    if (!freeObjs.empty()) {
      index = freeObjs.back();
      freeObjs.pop_back();
    } else {
      index = static_cast<int>(objs.size());
      // May move the whole table, so references and pointers to other objects taken before NewObj
      // must be looked up again by index.
      objs.emplace_back();
    }
    Obj& o = objs[static_cast<size_t>(index)];
    // The reset below wipes the slot; the generation has to outlive it or old ids would match
    // again.
    const uint32_t gen = o.generation;
    o = Obj{};
    o.generation = gen;
    o.alive = true;
    return index;
  }

  void FreeObj(int index) {
    Obj& o = objs[static_cast<size_t>(index)];
    // First, because the world still points at the object about to be deleted.
    RemoveFromWorld(o);
    o.co.reset();
    o.compound.reset();
    o.alive = false;
    ++o.generation;
    freeObjs.push_back(index);
  }

  // --- shapes -------------------------------------------------------------------------
  static std::unique_ptr<btCollisionShape> MakeShape(const ShapeDef3D& d) {
    switch (d.kind) {
      case ShapeKind3D::Sphere: return std::make_unique<btSphereShape>(std::max(std::abs(d.radius), 1e-4f));
      case ShapeKind3D::Box: {
        // Bullet wants half extents. Signs are dropped and each half is at least 0.0001, so a zero
        // or negative size still gives a solid box: (2, 0, -1) becomes (1, 0.0001, 0.5).
        const Vec3 h{std::max(std::abs(d.size.x) * 0.5f, 1e-4f), std::max(std::abs(d.size.y) * 0.5f, 1e-4f),
                     std::max(std::abs(d.size.z) * 0.5f, 1e-4f)};
        return std::make_unique<btBoxShape>(Bt(h));
      }
      case ShapeKind3D::Capsule: {
        const float r = std::max(std::abs(d.radius), 1e-4f);
        // Bullet's capsule height is the straight part between the cap centres. Radius 0.5 and
        // full height 2 leave 1; with height 0.8 the result would be -0.2, which is raised to 0
        // and gives a sphere 1 m across.
        const float straight = std::max(std::abs(d.height) - 2 * r, 0.0f);
        if (d.direction == 0) return std::make_unique<btCapsuleShapeX>(r, straight);
        if (d.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, straight);
        return std::make_unique<btCapsuleShape>(r, straight);
      }
      case ShapeKind3D::ConvexHull: {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vec3& p : d.points)
          if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) hull->addPoint(Bt(p), false);
        // A hull left without finite points gets one at the origin, so it is not empty. Passing
        // false puts off the bounds, which are computed once below.
        if (hull->getNumPoints() == 0) hull->addPoint(btVector3(0, 0, 0), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        return hull;
      }
    }
    return std::make_unique<btSphereShape>(0.5f);
  }

  // Remakes a body's collision shape from its solid colliders.
  void RebuildBody(int index) {
    Obj& o = objs[static_cast<size_t>(index)];
    btRigidBody* rb = o.rigid();
    const bool was = o.inWorld;
    // Out of the world while the shape changes, so pairs and contacts computed for the old shape
    // are dropped.
    RemoveFromWorld(o);
    // DestroyShapeAt marks a shape dead and relies on this line to take it off the list.
    std::erase_if(o.solid, [&](int s) { return !shapes[static_cast<size_t>(s)].alive; });
    o.childShape.clear();
    btCollisionShape* use = nullptr;
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(o.solid.size()));
    // A single collider without offset serves directly and spares the compound. `childShape` then
    // stays empty, which tells ShapeOfPoint to disregard the child index; otherwise its entries
    // must follow the order of addChildShape.
    if (o.solid.size() == 1 && shapes[static_cast<size_t>(o.solid[0])].local == btTransform::getIdentity()) {
      use = shapes[static_cast<size_t>(o.solid[0])].shape.get();
    } else {
      for (int s : o.solid) {
        compound->addChildShape(shapes[static_cast<size_t>(s)].local, shapes[static_cast<size_t>(s)].shape.get());
        o.childShape.push_back(s);
      }
      use = compound.get();
    }
    rb->setCollisionShape(use);
    o.compound = std::move(compound);  // the old compound goes after the body no longer uses it
    if (!o.solid.empty()) {
      // A body has one friction and one bounciness in Bullet, so the first solid collider's
      // material stands for the whole body. SetMaterial keeps to the same rule.
      const PhysicsMaterial3D m = shapes[static_cast<size_t>(o.solid[0])].def.material;
      rb->setFriction(m.friction);
      rb->setRestitution(m.bounciness);
    }
    ApplyMass(o);
    ApplyContinuous(o);
    if (was && o.enabled) AddToWorld(o);
  }

  void ApplyMass(Obj& o) {
    btRigidBody* rb = o.rigid();
    btVector3 inertia(0, 0, 0);
    if (o.type == BodyType3D::Kinematic) {
      // Mass 0 marks a body that forces do not move. The kinematic flag makes Bullet derive its
      // velocity from pose changes, and it is kept awake so that it goes on pushing others.
      rb->setMassProps(0, inertia);
      rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      rb->setActivationState(DISABLE_DEACTIVATION);
    } else {
      // Bullet reads mass 0 as static, so a mass of 0 or less becomes one gram and the body stays
      // dynamic.
      const float m = o.mass > 0 ? o.mass : 1e-3f;
      if (!o.solid.empty()) rb->getCollisionShape()->calculateLocalInertia(m, inertia);
      // Zero inertia would keep the body from turning under torque. The value used instead is that
      // of a solid sphere of radius 0.5, 2/5 * m * 0.25, so 0.1 for 1 kg.
      if (inertia.isZero()) inertia = btVector3(m * 0.4f, m * 0.4f, m * 0.4f) * 0.25f;
      rb->setCollisionFlags(rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      rb->setMassProps(m, inertia);
      rb->forceActivationState(o.sleeping ? ACTIVE_TAG : DISABLE_DEACTIVATION);
      rb->setDeactivationTime(0);
    }
    rb->setCollisionFlags(o.solid.empty() ? (rb->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE)
                                          : (rb->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE));
    rb->updateInertiaTensor();
    // After the mass, since Bullet stores gravity as a force on the body.
    ApplyGravity(o);
    ApplyConstraints(o);
  }

  void ApplyGravity(Obj& o) {
    btRigidBody* rb = o.rigid();
    if (o.useGravity) {
      rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      rb->setGravity(world.getGravity());
    } else {
      // The flag keeps Bullet from handing the body world gravity when it is added to the world
      // again; the zero vector takes away what it already has.
      rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      rb->setGravity(btVector3(0, 0, 0));
    }
  }

  void ApplyConstraints(Obj& o) {
    btRigidBody* rb = o.rigid();
    const Constraints3D& c = o.constraints;
    const btVector3 lin(c.freezePositionX ? 0.f : 1.f, c.freezePositionY ? 0.f : 1.f, c.freezePositionZ ? 0.f : 1.f);
    const btVector3 ang(c.freezeRotationX ? 0.f : 1.f, c.freezeRotationY ? 0.f : 1.f, c.freezeRotationZ ? 0.f : 1.f);
    rb->setLinearFactor(lin);
    rb->setAngularFactor(ang);
    // The factors act on later forces and impulses, so speed already present on a locked axis is
    // removed here: (3, 1, 0) with x frozen becomes (0, 1, 0).
    rb->setLinearVelocity(rb->getLinearVelocity() * lin);
    rb->setAngularVelocity(rb->getAngularVelocity() * ang);
  }

  void ApplyContinuous(Obj& o) {
    btRigidBody* rb = o.rigid();
    if (!o.continuous || o.solid.empty()) {
      rb->setCcdMotionThreshold(0);
      rb->setCcdSweptSphereRadius(0);
      return;
    }
    btVector3 mn, mx;
    rb->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 ext = (mx - mn) * 0.5f;
    // For a ball of radius 0.1 the threshold is 0.1 and the swept sphere 0.08, a little smaller
    // than the body so that it lies within the shape.
    const float smallest = std::max(std::min({ext.x(), ext.y(), ext.z()}), 1e-3f);
    // Sweeps only when a step moves the body further than its smallest half extent: slower
    // than that, the discrete test cannot miss even a thin wall.
    rb->setCcdMotionThreshold(smallest);
    rb->setCcdSweptSphereRadius(smallest * 0.8f);
  }

  // --- events -------------------------------------------------------------------------
  static void CallOn(Behaviour& b, EventKind kind, const Contact3D& c) {
    if (c.isTrigger) {
      if (kind == EventKind::Enter) b.OnTriggerEnter3D(c);
      else if (kind == EventKind::Stay) b.OnTriggerStay3D(c);
      else b.OnTriggerExit3D(c);
    } else {
      if (kind == EventKind::Enter) b.OnContactEnter3D(c);
      else if (kind == EventKind::Stay) b.OnContactStay3D(c);
      else b.OnContactExit3D(c);
    }
  }

  void DeliverSide(EventKind kind, const PairInfo& p, bool sideA) {
    Collider3D* self = sideA ? p.colliderA : p.colliderB;
    Collider3D* other = sideA ? p.colliderB : p.colliderA;
    if (!self || !other || self->destroying()) return;
    // An enter or stay is dropped when an earlier callback in the same drain has destroyed or
    // unbuilt either collider. An exit still goes out, because Unbuild clears the collider's id
    // before the exit is queued.
    if (kind != EventKind::Exit && (other->destroying() || !self->built() || !other->built())) return;
    Contact3D c;
    c.collider = self;
    c.otherCollider = other;
    c.rigidbody = sideA ? p.bodyA : p.bodyB;
    c.otherRigidbody = sideA ? p.bodyB : p.bodyA;
    c.otherObject = &other->object();
    c.isTrigger = p.trigger;
    if (kind != EventKind::Exit && !p.trigger) {
      c.pointCount = p.pointCount;
      for (int i = 0; i < p.pointCount; ++i) {
        c.points[i].point = Pp(sideA ? p.onA[i] : p.onB[i]);
        // Bullet's normal sits on B and points at A.
        c.points[i].normal = Pp(sideA ? -p.normalOnB[i] : p.normalOnB[i]);
        c.points[i].separation = p.distance[i];
      }
    }
    // relVel is B minus A. With A at 1 m/s and B at 3 m/s along x, A is told 2 and B is told -2.
    c.relativeVelocity = Pp(sideA ? p.relVel : -p.relVel);
    Object& mine = self->object();
    Object* bodyObject = c.rigidbody ? &c.rigidbody->object() : nullptr;
    auto deliverTo = [&](Object& o) {
      // By index and up to the count at the start: a callback may add components.
      const size_t count = o.components().size();
      for (size_t k = 0; k < count && k < o.components().size(); ++k) {
        Component* comp = o.components()[k].get();
        auto* b = dynamic_cast<Behaviour*>(comp);
        if (!b || !b->isActiveAndEnabled() || b->destroying()) continue;
        if (self->destroying()) return;
        // Caught here so that one failing behaviour neither stops the others nor leaves
        // `delivering` set, which would block later drains.
        try {
          CallOn(*b, kind, c);
        } catch (const std::exception& ex) {
          log::Error("'", o.name(), "': contact callback threw: ", ex.what());
        } catch (...) {
          log::Error("'", o.name(), "': contact callback threw an unknown exception");
        }
      }
    };
    deliverTo(mine);
    // A collider on a child object also reports to the object of its body; when both are the same
    // object it is told once.
    if (bodyObject && bodyObject != &mine && !bodyObject->pendingDestroy()) deliverTo(*bodyObject);
  }

  void DrainNow() {
    // A callback that destroys a collider or disables a body lands here again. The inner call
    // returns, and the outer loop, which reads the size anew each time, reaches the appended
    // events.
    if (delivering) return;
    delivering = true;
    for (size_t i = 0; i < queue.size(); ++i) {
      const Pending p = queue[i];  // callbacks may append
      DeliverSide(p.kind, p.p, true);
      DeliverSide(p.kind, p.p, false);
    }
    queue.clear();
    delivering = false;
  }

  // A shape leaving the world: its pairs exit now.
  void EndPairsOf(int shape) {
    // Just queues; the caller drains. The pairs also leave `touching`, or Collect would report the
    // same exits a second time. This has to happen while the index still belongs to the leaving
    // shape.
    for (const auto& [key, p] : touching)
      if (p.shapeA == shape || p.shapeB == shape) queue.push_back({EventKind::Exit, p});
    std::erase_if(touching, [&](const auto& kv) { return kv.second.shapeA == shape || kv.second.shapeB == shape; });
  }

  int ShapeOfPoint(int objIndex, int childIndex) const {
    const Obj& o = objs[static_cast<size_t>(objIndex)];
    if (o.kind != Kind::Body) return o.shape;
    // A body with one direct shape has no child list, so the child index is not looked at. -1
    // tells callers to skip the point.
    if (o.childShape.empty()) return o.solid.empty() ? -1 : o.solid[0];
    if (childIndex < 0 || childIndex >= static_cast<int>(o.childShape.size())) return -1;
    return o.childShape[static_cast<size_t>(childIndex)];
  }

  btVector3 VelocityOf(int objIndex) const {
    const Obj& o = objs[static_cast<size_t>(objIndex)];
    const int b = o.kind == Kind::Proxy ? o.body : (o.kind == Kind::Body ? objIndex : -1);
    if (b < 0) return {0, 0, 0};
    return objs[static_cast<size_t>(b)].rigid()->getLinearVelocity();
  }

  // Touching pairs of this step, sorted by pair key; diffed against the last step's.
  void Collect(std::vector<Pending>& out) {
    std::vector<PairInfo>& now = scratch;
    now.clear();
    std::vector<std::pair<uint64_t, size_t>> keys;  // key, index in `now`
    const int n = dispatcher.getNumManifolds();
    for (int m = 0; m < n; ++m) {
      btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
      const int contacts = man->getNumContacts();
      if (contacts == 0) continue;
      const int o0 = man->getBody0()->getUserIndex(), o1 = man->getBody1()->getUserIndex();
      if (o0 < 0 || o1 < 0) continue;
      // A pair's earlier points can only be among the keys of this manifold, so the backward
      // search below stops here.
      const size_t manifoldStart = keys.size();
      for (int k = 0; k < contacts; ++k) {
        const btManifoldPoint& pt = man->getContactPoint(k);
        const int s0 = ShapeOfPoint(o0, pt.m_index0), s1 = ShapeOfPoint(o1, pt.m_index1);
        if (s0 < 0 || s1 < 0 || s0 == s1) continue;
        const Shape& a = shapes[static_cast<size_t>(s0)];
        const Shape& b = shapes[static_cast<size_t>(s1)];
        const bool trig = a.trigger || b.trigger;
        // A trigger needs real contact, a solid pair may be slightly apart: a gap of 0.005 m
        // counts as touching for solids and not for triggers.
        if (pt.getDistance() > (trig ? 0.0f : kTouchDistance)) continue;
        const uint64_t key = PairKey(s0, s1);
        // A collider pair's points all sit in one manifold.
        PairInfo* p = nullptr;
        for (size_t q = keys.size(); q > manifoldStart && !p; --q)
          if (keys[q - 1].first == key) p = &now[keys[q - 1].second];
        const bool flip = s0 > s1;  // keep A the lower shape index
        if (!p) {
          keys.emplace_back(key, now.size());
          now.emplace_back();
          p = &now.back();
          p->shapeA = flip ? s1 : s0;
          p->shapeB = flip ? s0 : s1;
          p->colliderA = shapes[static_cast<size_t>(p->shapeA)].owner;
          p->colliderB = shapes[static_cast<size_t>(p->shapeB)].owner;
          p->bodyA = BodyOwner(p->shapeA);
          p->bodyB = BodyOwner(p->shapeB);
          p->trigger = trig;
          // B minus A in the sorted order. If o0 carries shape 5 and o1 shape 2, A is shape 2, so
          // the velocities, and below the points and normal, are swapped.
          p->relVel = flip ? VelocityOf(o0) - VelocityOf(o1) : VelocityOf(o1) - VelocityOf(o0);
        }
        if (!trig && p->pointCount < 4) {
          const int i = p->pointCount++;
          p->onA[i] = flip ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA();
          p->onB[i] = flip ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB();
          p->normalOnB[i] = flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
          p->distance[i] = pt.getDistance();
        }
      }
    }
    // Gives events an order that does not depend on Bullet's manifold order. Of equal keys the one
    // added first comes first, since the index breaks the tie.
    std::sort(keys.begin(), keys.end());
    std::vector<std::pair<uint64_t, PairInfo>> next;
    next.reserve(keys.size());
    for (const auto& [key, index] : keys)
      if (next.empty() || next.back().first != key) next.emplace_back(key, now[index]);
    // Merge walk: enters, then exits, then stays, each in key order.
    std::vector<Pending> enters, exits, stays;
    size_t i = 0, j = 0;
    while (i < next.size() || j < touching.size()) {
      // Both lists are sorted, so one pass does. With pairs 2 and 5 before and 2 and 7 now: 2 is
      // in both and stays, 5 is the smaller one left and exits, 7 enters once the old list has run
      // out.
      if (j == touching.size() || (i < next.size() && next[i].first < touching[j].first)) {
        enters.push_back({EventKind::Enter, next[i++].second});
      } else if (i == next.size() || touching[j].first < next[i].first) {
        exits.push_back({EventKind::Exit, touching[j++].second});
      } else {
        stays.push_back({EventKind::Stay, next[i].second});
        ++i, ++j;
      }
    }
    for (auto* v : {&enters, &exits, &stays}) out.insert(out.end(), v->begin(), v->end());
    // Done before the callbacks for these events run, so EndPairsOf called from one works on the
    // current pairs.
    touching.swap(next);
  }

  Rigidbody3D* BodyOwner(int shape) const {
    const int b = shapes[static_cast<size_t>(shape)].body;
    return b >= 0 ? objs[static_cast<size_t>(b)].owner : nullptr;
  }

  // --- step ---------------------------------------------------------------------------
  void PlaceProxy(Obj& p) {
    const Obj& b = objs[static_cast<size_t>(p.body)];
    // Bullet does not move a plain collision object by itself, so the trigger is put at body pose
    // times offset, both before and after the step.
    p.co->setWorldTransform(b.co->getWorldTransform() * p.local);
    p.co->setInterpolationWorldTransform(p.co->getWorldTransform());
  }

  void SyncBefore(float dt) {
    for (size_t i = 0; i < objs.size(); ++i) {
      Obj& o = objs[i];
      if (!o.alive || !o.object) continue;
      const int layer = std::clamp(o.object->layer(), 0, kLayerCount - 1);
      if (layer != o.layer) {
        o.layer = layer;
        Readd(o);
      }
    }
    // By index with the size read anew, because Rebuild frees a slot, takes one and may grow
    // `shapes`. It also ends the collider's contacts: exits can run here, before the simulation,
    // and an enter follows if the new shape touches.
    for (size_t i = 0; i < shapes.size(); ++i) {
      Shape& s = shapes[i];
      if (s.alive && s.owner && s.owner->builtScale_ != s.object->transform().lossyScale()) s.owner->Rebuild();
    }
    for (Obj& o : objs) {
      if (!o.alive || !o.inWorld) continue;
      if (o.kind == Kind::Lone) {
        const btTransform want = PoseOf(*o.object) * o.local;
        if (!(want == o.co->getWorldTransform())) {
          o.co->setWorldTransform(want);
          world.updateSingleAabb(o.co.get());
        }
        continue;
      }
      if (o.kind != Kind::Body) continue;
      btRigidBody* rb = o.rigid();
      const Transform& t = o.object->transform();
      const Vec3 p = t.position();
      const Quat q = t.rotation();
      // Exact comparison works because SyncAfter stores the pose as the transform returns it,
      // rounding included. A tolerance would swallow small moves made by code.
      const bool moved = !o.written || !(p == o.writtenPosition) ||
                         !(q.x == o.writtenRotation.x && q.y == o.writtenRotation.y && q.z == o.writtenRotation.z &&
                           q.w == o.writtenRotation.w);
      if (moved) {
        rb->setWorldTransform(btTransform(Bt(q), Bt(p)));
        // A dynamic body jumps; a kinematic one travels there during the step (and pushes).
        if (o.type == BodyType3D::Dynamic) rb->setInterpolationWorldTransform(rb->getWorldTransform());
        rb->activate(true);
        o.written = true;
        o.writtenPosition = p;
        o.writtenRotation = q;
      }
      if (o.hasMove || o.hasRotate) {
        btTransform target = rb->getWorldTransform();
        if (o.hasMove) target.setOrigin(o.movePosition);
        if (o.hasRotate) target.setRotation(o.moveRotation);
        if (o.type == BodyType3D::Kinematic) {
          rb->setWorldTransform(target);
        } else {
          o.restoreVelocity = true;
          // A dynamic body gets the velocity that reaches the target in one step, so obstacles can
          // still stop it: 0.1 m in 0.02 s gives 5 m/s. The velocities it had are kept for
          // SyncAfter.
          o.savedVelocity = rb->getLinearVelocity();
          o.savedAngular = rb->getAngularVelocity();
          btVector3 lin, ang;
          btTransformUtil::calculateVelocity(rb->getWorldTransform(), target, dt, lin, ang);
          if (o.hasMove) rb->setLinearVelocity(lin);
          if (o.hasRotate) rb->setAngularVelocity(ang);
        }
        rb->activate(true);
        o.hasMove = o.hasRotate = false;
      }
    }
    // Last, since proxies take the body poses set above.
    for (Obj& o : objs)
      if (o.alive && o.kind == Kind::Proxy) PlaceProxy(o);
  }

  void SyncAfter() {
    for (Obj& o : objs) {
      if (!o.alive || o.kind != Kind::Body || !o.inWorld) continue;
      btRigidBody* rb = o.rigid();
      if (o.restoreVelocity) {
        rb->setLinearVelocity(o.savedVelocity);
        rb->setAngularVelocity(o.savedAngular);
        o.restoreVelocity = false;
      }
      // Kinematic bodies too: after a MovePosition the body holds the pose.
      Transform& t = o.object->transform();
      const btTransform& w = rb->getWorldTransform();
      t.SetPosition(Pp(w.getOrigin()));
      t.SetRotation(Pq(w.getRotation()));
      o.writtenPosition = t.position();
      o.writtenRotation = t.rotation();
      o.written = true;
    }
    // Again after the step, so that queries made before the next one meet triggers where their
    // bodies now are.
    for (Obj& o : objs)
      if (o.alive && o.kind == Kind::Proxy) PlaceProxy(o);
  }

  // --- destroying ---------------------------------------------------------------------
  void DestroyShapeAt(int index) {
    Shape& s = shapes[static_cast<size_t>(index)];
    if (!s.alive) return;
    EndPairsOf(index);
    const int objIndex = s.obj;
    const int bodyIndex = s.body;
    s.alive = false;
    s.owner = nullptr;
    if (objIndex >= 0 && objs[static_cast<size_t>(objIndex)].kind != Kind::Body) {
      // A lone collider or a trigger: its own collision object goes.
      if (bodyIndex >= 0) std::erase(objs[static_cast<size_t>(bodyIndex)].proxies, objIndex);
      FreeObj(objIndex);
    } else if (bodyIndex >= 0) {
      RebuildBody(bodyIndex);
    }
    // Released last: until FreeObj or RebuildBody has run, a collision object still points at this
    // shape. The higher generation then makes the collider's old id invalid.
    shapes[static_cast<size_t>(index)].shape.reset();
    ++shapes[static_cast<size_t>(index)].generation;
    freeShapes.push_back(index);
  }

  void DestroyBodyAt(int index) {
    Obj& o = objs[static_cast<size_t>(index)];
    if (!o.alive) return;
    // Copies, because DestroyShapeAt takes entries off the body's `proxies` while the loop runs.
    const std::vector<int> solid = o.solid;
    const std::vector<int> proxies = o.proxies;
    for (int p : proxies) DestroyShapeAt(objs[static_cast<size_t>(p)].shape);
    // The solid shapes go in one sweep rather than through DestroyShapeAt, which would rebuild the
    // body for each. Their memory is released below, after the rigid body that refers to them.
    for (int s : solid) {
      EndPairsOf(s);
      Shape& sh = shapes[static_cast<size_t>(s)];
      sh.alive = false;
      sh.owner = nullptr;
    }
    Obj& again = objs[static_cast<size_t>(index)];
    RemoveFromWorld(again);
    again.co.reset();
    again.compound.reset();
    for (int s : solid) {
      shapes[static_cast<size_t>(s)].shape.reset();
      ++shapes[static_cast<size_t>(s)].generation;
      freeShapes.push_back(s);
    }
    again.solid.clear();
    FreeObj(index);
  }

  // --- queries ------------------------------------------------------------------------
  bool PassesQuery(int shape, LayerMask mask) const {
    if (shape < 0) return false;
    const Shape& s = shapes[static_cast<size_t>(shape)];
    if (!s.alive || !s.owner) return false;
    if (s.trigger && !owner.settings_.queriesHitTriggers) return false;
    // Read from the object and not from the stored layer, so a query sees a layer change before
    // the next step has picked it up.
    const int layer = s.object ? std::clamp(s.object->layer(), 0, kLayerCount - 1) : 0;
    return mask.Contains(layer);
  }

  std::vector<btVector3> Outline(const Shape& s) const {
    const Obj& o = objs[static_cast<size_t>(s.obj)];
    // A solid shape is placed by the body's pose and its own offset; the pose of a lone collider
    // or proxy already includes the offset.
    const btTransform xf = o.kind == Kind::Body ? o.co->getWorldTransform() * s.local : o.co->getWorldTransform();
    std::vector<btVector3> pts;
    auto circle = [&](btVector3 c, float r) {
      for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 2.0f * 3.14159265f / 24.0f;
        pts.push_back(c + btVector3(std::cos(a) * r, std::sin(a) * r, 0));
      }
    };
    const btCollisionShape* sh = s.shape.get();
    switch (s.def.kind) {
      case ShapeKind3D::Sphere: circle(xf.getOrigin(), static_cast<const btSphereShape*>(sh)->getRadius()); break;
      case ShapeKind3D::Box: {
        const btVector3 h = static_cast<const btBoxShape*>(sh)->getHalfExtentsWithMargin();
        // Each bit of i picks a sign: 5, binary 101, is the corner (+x, -y, +z).
        for (int i = 0; i < 8; ++i)
          pts.push_back(xf * btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z()));
        break;
      }
      case ShapeKind3D::Capsule: {
        const auto* c = static_cast<const btCapsuleShape*>(sh);
        const int up = c->getUpAxis();
        btVector3 axis(0, 0, 0);
        axis[up] = c->getHalfHeight();
        circle(xf * axis, c->getRadius());
        circle(xf * -axis, c->getRadius());
        break;
      }
      case ShapeKind3D::ConvexHull: {
        const auto* h = static_cast<const btConvexHullShape*>(sh);
        for (int i = 0; i < h->getNumPoints(); ++i) pts.push_back(xf * h->getScaledPoint(i));
        break;
      }
    }
    return pts;
  }
};

// ----- Physics3D ------------------------------------------------------------------------

Physics3D::Physics3D() : impl_(std::make_unique<Impl>(*this)) {}
// DrainNow returns at once from here on, so it runs no contact callback while the system goes
// down.
Physics3D::~Physics3D() { impl_->delivering = true; }

Physics3D& Physics3D::Of(World& world) {
  if (auto* p = world.GetSystem<Physics3D>()) return *p;
  return world.AddSystem<Physics3D>();
}

void Physics3D::OnFixedStep(World& world) { Step(world, world.time().fixedDeltaTime()); }

void Physics3D::OnSceneUnloading(World&) {
  // The default gravity reaches Bullet at the next Step. The layer matrix and the ignore pairs are
  // not reset here.
  settings_ = Physics3DSettings{};
  debugDraw = false;
}

void Physics3D::Step(World&, float seconds) {
  Impl& m = *impl_;
  if (seconds <= 0) return;
  m.DrainNow();
  m.lastDt = seconds;
  const btVector3 g = Bt(settings_.gravity);
  if (!(m.world.getGravity() == g)) {
    m.world.setGravity(g);
    // Bullet's own setGravity passes over sleeping bodies. This loop reaches them and wakes them,
    // or a resting body would not react when gravity is turned.
    for (auto& o : m.objs)
      if (o.alive && o.kind == Impl::Kind::Body && o.useGravity) o.rigid()->setGravity(g), o.rigid()->activate(true);
  }
  m.world.getSolverInfo().m_numIterations = settings_.solverIterations;
  m.SyncBefore(seconds);
  const auto t0 = std::chrono::steady_clock::now();
  // With 0 substeps Bullet takes one step of exactly `seconds`, without an accumulator, so each
  // call simulates the full time it is given.
  m.world.stepSimulation(seconds, 0, seconds);
  stats_.stepMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  m.SyncAfter();
  std::vector<Impl::Pending> events;
  // Collected before the callbacks run, because those may destroy shapes; by then transforms,
  // `touching` and the stats describe the finished step.
  m.Collect(events);
  int bodies = 0, objects = 0;
  for (const auto& o : m.objs) {
    objects += o.alive ? 1 : 0;
    bodies += o.alive && o.kind == Impl::Kind::Body ? 1 : 0;
  }
  stats_.bodies = bodies;
  stats_.objects = objects;
  stats_.contacts = static_cast<int>(m.touching.size());
  m.queue.insert(m.queue.end(), events.begin(), events.end());
  m.DrainNow();
}

void Physics3D::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
  auto& mtx = impl_->layerMatrix;
  if (ignore) {
    mtx[a] &= ~(1u << b);
    mtx[b] &= ~(1u << a);
  } else {
    mtx[a] |= 1u << b;
    mtx[b] |= 1u << a;
  }
  // Bullet asks the filter when a pair forms, so pairs that already exist must be dropped to be
  // judged by the new rule.
  for (auto& o : impl_->objs)
    if (o.alive && (o.layer == a || o.layer == b)) impl_->Readd(o);
}

bool Physics3D::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
  return (impl_->layerMatrix[a] & (1u << b)) == 0;
}

void Physics3D::IgnoreCollision(const Collider3D& a, const Collider3D& b, bool ignore) {
  if (&a == &b) return;
  // Keyed by component, not by shape id: the rule can be set for colliders not yet built and lives
  // on through Rebuild, which gives out a new id.
  const auto key = Impl::Ordered(&a, &b);
  if (ignore) impl_->ignored.insert(key);
  else impl_->ignored.erase(key);
  // The pair is found again (or not) under the new rule on the next step.
  if (const Impl::Shape* sa = impl_->ShapeAt(a.id())) impl_->Readd(impl_->objs[static_cast<size_t>(sa->obj)]);
}

bool Physics3D::GetIgnoreCollision(const Collider3D& a, const Collider3D& b) const {
  return impl_->ignored.count(Impl::Ordered(&a, &b)) > 0;
}

void Physics3D::ForgetCollider(const Collider3D& c) {
  std::erase_if(impl_->ignored, [&](const auto& p) { return p.first == &c || p.second == &c; });
}

// ----- ids ------------------------------------------------------------------------------

BodyId3D Physics3D::CreateBody(const BodyDef3D& def) {
  Impl& m = *impl_;
  const int index = m.NewObj();
  Impl::Obj& o = m.objs[static_cast<size_t>(index)];
  o.kind = Impl::Kind::Body;
  o.owner = def.owner;
  o.object = def.object;
  o.layer = def.object ? std::clamp(def.object->layer(), 0, kLayerCount - 1) : 0;
  o.type = def.type;
  o.mass = def.mass;
  o.useGravity = def.useGravity;
  o.constraints = def.constraints;
  o.continuous = def.continuous;
  o.compound = std::make_unique<btCompoundShape>(false, 0);
  btRigidBody::btRigidBodyConstructionInfo info(def.mass, nullptr, o.compound.get(), btVector3(1, 1, 1));
  info.m_startWorldTransform = btTransform(Bt(def.rotation), Bt(def.position));
  info.m_linearDamping = BulletDamping(def.drag, 0.02f);
  info.m_angularDamping = BulletDamping(def.angularDrag, 0.02f);
  auto rb = std::make_unique<btRigidBody>(info);
  rb->setUserIndex(index);
  rb->setLinearVelocity(Bt(def.velocity));
  rb->setAngularVelocity(Bt(def.angularVelocity * kDeg));
  o.co = std::move(rb);
  if (def.object) {
    o.writtenPosition = def.position;
    o.writtenRotation = def.rotation;
  }
  // The first SyncBefore therefore takes the pose of the object's transform, which wins over
  // def.position if the two differ.
  o.written = false;
  // Before joining the world, since Bullet sorts a body by its mass and flags when it is added. It
  // also clears starting velocity on locked axes.
  m.ApplyMass(o);
  m.AddToWorld(o);
  return {index, o.generation};
}

void Physics3D::DestroyBody(BodyId3D id) {
  if (!impl_->ObjAt(id)) return;
  impl_->DestroyBodyAt(id.index);
  impl_->DrainNow();
}

bool Physics3D::IsValid(BodyId3D id) const { return impl_->ObjAt(id) != nullptr; }

ShapeId3D Physics3D::CreateShape(BodyId3D body, const ShapeDef3D& def) {
  Impl& m = *impl_;
  Impl::Obj* b = body.valid() ? m.ObjAt(body) : nullptr;
  // A stale body id is refused. Falling back to a lone collider would leave a static obstacle
  // where a moving part was meant.
  if (body.valid() && !b) return {};
  if (!b && !def.object) return {};
  int index;
  if (!m.freeShapes.empty()) {
    index = m.freeShapes.back();
    m.freeShapes.pop_back();
  } else {
    index = static_cast<int>(m.shapes.size());
    m.shapes.emplace_back();
  }
  {
    Impl::Shape& s = m.shapes[static_cast<size_t>(index)];
    s.shape = Impl::MakeShape(def);
    s.alive = true;
    s.owner = def.owner;
    s.object = def.object;
    s.trigger = def.isTrigger;
    s.serial = m.nextSerial++;
    s.def = def;
    s.local = btTransform(Bt(def.rotation), Bt(def.centre));
    s.body = b ? body.index : -1;
  }
  if (b && !def.isTrigger) {
    m.shapes[static_cast<size_t>(index)].obj = body.index;
    b->solid.push_back(index);
    m.RebuildBody(body.index);
  } else {
    // NewObj may move the table, so from here on `b` serves as a null test and the body is reached
    // by its index.
    const int oi = m.NewObj();
    Impl::Obj& o = m.objs[static_cast<size_t>(oi)];
    Impl::Shape& s = m.shapes[static_cast<size_t>(index)];
    s.obj = oi;
    o.kind = b ? Impl::Kind::Proxy : Impl::Kind::Lone;
    o.shape = index;
    o.body = b ? body.index : -1;
    o.object = def.object;
    o.layer = def.object ? std::clamp(def.object->layer(), 0, kLayerCount - 1) : 0;
    o.trigger = def.isTrigger;
    o.local = s.local;
    o.co = std::make_unique<btCollisionObject>();
    o.co->setCollisionShape(s.shape.get());
    o.co->setUserIndex(oi);
    o.co->setFriction(def.material.friction);
    o.co->setRestitution(def.material.bounciness);
    int flags = o.co->getCollisionFlags();
    if (def.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b) {
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      // Bullet skips a pair when both objects are inactive; a trigger kept active goes on noticing
      // bodies that have fallen asleep inside it.
      o.co->setActivationState(DISABLE_DEACTIVATION);
      m.objs[static_cast<size_t>(body.index)].proxies.push_back(oi);
      m.PlaceProxy(o);
    } else {
      flags |= btCollisionObject::CF_STATIC_OBJECT;
      o.co->setWorldTransform(m.PoseOf(*def.object) * o.local);
    }
    o.co->setCollisionFlags(flags);
    // A trigger added to a disabled body waits outside the world until SetEnabled brings both in.
    const bool bodyOn = !b || (m.objs[static_cast<size_t>(body.index)].inWorld);
    if (bodyOn) m.AddToWorld(m.objs[static_cast<size_t>(oi)]);
  }
  return {index, m.shapes[static_cast<size_t>(index)].generation};
}

void Physics3D::DestroyShape(ShapeId3D id) {
  if (!impl_->ShapeAt(id)) return;
  impl_->DestroyShapeAt(id.index);
  impl_->DrainNow();
}

bool Physics3D::IsValid(ShapeId3D id) const { return impl_->ShapeAt(id) != nullptr; }

Collider3D* Physics3D::ColliderOf(ShapeId3D id) const {
  const auto* s = impl_->ShapeAt(id);
  return s ? s->owner : nullptr;
}

Rigidbody3D* Physics3D::RigidbodyOf(BodyId3D id) const {
  const auto* o = impl_->ObjAt(id);
  return o ? o->owner : nullptr;
}

BodyId3D Physics3D::BodyOf(ShapeId3D id) const {
  const auto* s = impl_->ShapeAt(id);
  if (!s || s->body < 0) return {};
  return {s->body, impl_->objs[static_cast<size_t>(s->body)].generation};
}

int Physics3D::bodyCount() const {
  int n = 0;
  for (const auto& o : impl_->objs) n += o.alive && o.kind == Impl::Kind::Body ? 1 : 0;
  return n;
}

// Resolves `id` into `o` and `rb`, or leaves the calling method: a stale or invalid id makes the
// setters do nothing. `ret` is empty in void methods.
#define PP_OBJ_OR(ret)               \
  Impl::Obj* o = impl_->ObjAt(id);   \
  if (!o) return ret;                \
  btRigidBody& rb = *o->rigid();

BodyType3D Physics3D::GetType(BodyId3D id) const {
  const auto* o = impl_->ObjAt(id);
  return o ? o->type : BodyType3D::Dynamic;
}

void Physics3D::SetType(BodyId3D id, BodyType3D type) {
  PP_OBJ_OR()
  if (o->type == type) return;
  const bool was = o->inWorld;
  // Bullet files a body as static or moving when it is added, so the change is made outside the
  // world and AddToWorld files it again under its new flags.
  impl_->RemoveFromWorld(*o);
  o->type = type;
  if (type == BodyType3D::Kinematic) {
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
  impl_->ApplyMass(*o);
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  if (was) impl_->AddToWorld(*o);
}

Vec3 Physics3D::GetPosition(BodyId3D id) const {
  const auto* o = impl_->ObjAt(id);
  return o ? Pp(o->co->getWorldTransform().getOrigin()) : Vec3{};
}

Quat Physics3D::GetRotation(BodyId3D id) const {
  const auto* o = impl_->ObjAt(id);
  return o ? Pq(o->co->getWorldTransform().getRotation()) : Quat{};
}

void Physics3D::SetPose(BodyId3D id, Vec3 p, Quat r) {
  PP_OBJ_OR()
  rb.setWorldTransform(btTransform(Bt(r), Bt(p)));
  // Both poses are set so that the jump is not taken for speed. For a body in the world, the
  // object's transform follows in the next SyncAfter.
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  rb.activate(true);
}

Vec3 Physics3D::GetVelocity(BodyId3D id) const {
  const auto* o = impl_->ObjAt(id);
  return o ? Pp(o->rigid()->getLinearVelocity()) : Vec3{};
}

void Physics3D::SetVelocity(BodyId3D id, Vec3 v) {
  PP_OBJ_OR()
  if (o->type == BodyType3D::Kinematic) return;
  // The factor is 0 on locked axes, so a velocity set by hand keeps to the constraints as well.
  rb.setLinearVelocity(Bt(v) * rb.getLinearFactor());
  if (o->restoreVelocity) o->savedVelocity = rb.getLinearVelocity();
  rb.activate(true);
}

Vec3 Physics3D::GetAngularVelocity(BodyId3D id) const {
  const auto* o = impl_->ObjAt(id);
  return o ? Pp(o->rigid()->getAngularVelocity()) / kDeg : Vec3{};
}

void Physics3D::SetAngularVelocity(BodyId3D id, Vec3 dps) {
  PP_OBJ_OR()
  if (o->type == BodyType3D::Kinematic) return;
  rb.setAngularVelocity(Bt(dps * kDeg) * rb.getAngularFactor());
  rb.activate(true);
}

float Physics3D::GetMass(BodyId3D id) const {
  const auto* o = impl_->ObjAt(id);
  return o ? o->mass : 0.0f;
}

void Physics3D::SetMass(BodyId3D id, float kg) {
  PP_OBJ_OR()
  (void)rb;
  o->mass = kg;
  impl_->ApplyMass(*o);
}

void Physics3D::SetDrag(BodyId3D id, float linear, float angular) {
  PP_OBJ_OR()
  rb.setDamping(BulletDamping(linear, 0.02f), BulletDamping(angular, 0.02f));
}

void Physics3D::SetUseGravity(BodyId3D id, bool on) {
  PP_OBJ_OR()
  o->useGravity = on;
  impl_->ApplyGravity(*o);
  rb.activate(true);
}

void Physics3D::SetConstraints(BodyId3D id, Constraints3D c) {
  PP_OBJ_OR()
  (void)rb;
  o->constraints = c;
  impl_->ApplyConstraints(*o);
}

void Physics3D::SetContinuous(BodyId3D id, bool on) {
  PP_OBJ_OR()
  (void)rb;
  o->continuous = on;
  impl_->ApplyContinuous(*o);
}

void Physics3D::SetEnabled(BodyId3D id, bool on) {
  PP_OBJ_OR()
  (void)rb;
  if (o->enabled == on) return;
  o->enabled = on;
  const std::vector<int> proxies = o->proxies;
  const std::vector<int> solid = o->solid;
  if (!on) {
    // Once out of the world the body has no manifolds, so its pairs are ended here and go out at
    // the bottom rather than with the next step.
    for (int s : solid) impl_->EndPairsOf(s);
    for (int p : proxies) {
      impl_->EndPairsOf(impl_->objs[static_cast<size_t>(p)].shape);
      impl_->RemoveFromWorld(impl_->objs[static_cast<size_t>(p)]);
    }
    impl_->RemoveFromWorld(impl_->objs[static_cast<size_t>(id.index)]);
  } else {
    Impl::Obj& again = impl_->objs[static_cast<size_t>(id.index)];
    // While out of the world the body takes no part in the pose syncs; the next step starts it
    // from wherever its object is by then.
    again.written = false;
    impl_->AddToWorld(again);
    for (int p : proxies) impl_->AddToWorld(impl_->objs[static_cast<size_t>(p)]);
  }
  impl_->DrainNow();
}

bool Physics3D::IsAwake(BodyId3D id) const {
  const auto* o = impl_->ObjAt(id);
  return o && o->co->isActive();
}

void Physics3D::SetSleepingAllowed(BodyId3D id, bool on) {
  PP_OBJ_OR()
  o->sleeping = on;
  // A kinematic body stays awake whatever is asked; ApplyMass applies the stored choice when it
  // turns dynamic.
  if (o->type == BodyType3D::Dynamic) rb.forceActivationState(on ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

void Physics3D::WakeUp(BodyId3D id) {
  PP_OBJ_OR()
  rb.activate(true);
}

void Physics3D::AddForce(BodyId3D id, Vec3 f, ForceMode3D mode) {
  PP_OBJ_OR()
  if (o->type != BodyType3D::Dynamic) return;
  const btVector3 v = Bt(f);
  switch (mode) {
    case ForceMode3D::Force: rb.applyCentralForce(v); break;
    // Bullet divides by the mass, so multiplying first cancels it: 3 m/s² on 2 kg is sent as 6 N.
    // Forces act over the next step, the impulse modes below change velocity at once.
    case ForceMode3D::Acceleration: rb.applyCentralForce(v * o->mass); break;
    case ForceMode3D::Impulse: rb.applyCentralImpulse(v); break;
    case ForceMode3D::VelocityChange: rb.applyCentralImpulse(v * o->mass); break;
  }
  rb.activate(true);
}

void Physics3D::AddForceAtPosition(BodyId3D id, Vec3 f, Vec3 point, ForceMode3D mode) {
  PP_OBJ_OR()
  if (o->type != BodyType3D::Dynamic) return;
  const btVector3 rel = Bt(point) - rb.getCenterOfMassPosition();
  btVector3 v = Bt(f);
  if (mode == ForceMode3D::Acceleration || mode == ForceMode3D::VelocityChange) v *= o->mass;
  if (mode == ForceMode3D::Force || mode == ForceMode3D::Acceleration) rb.applyForce(v, rel);
  else rb.applyImpulse(v, rel);
  rb.activate(true);
}

void Physics3D::AddTorque(BodyId3D id, Vec3 t, ForceMode3D mode) {
  PP_OBJ_OR()
  if (o->type != BodyType3D::Dynamic) return;
  const btVector3 v = Bt(t);
  switch (mode) {
    case ForceMode3D::Force: rb.applyTorque(v); break;
    case ForceMode3D::Impulse: rb.applyTorqueImpulse(v); break;
    case ForceMode3D::VelocityChange:
      // Set directly, with degrees turned into radians: 90 adds about 1.57 rad/s whatever the
      // inertia. The factor is applied by hand because setAngularVelocity does not look at it.
      rb.setAngularVelocity(rb.getAngularVelocity() + v * kDeg * rb.getAngularFactor());
      break;
    case ForceMode3D::Acceleration:
      // Uses the length of the last step, as the coming one is not known here: 90 degrees per
      // second squared at 0.02 s adds 1.8 degrees per second at once.
      rb.setAngularVelocity(rb.getAngularVelocity() + v * kDeg * impl_->lastDt * rb.getAngularFactor());
      break;
  }
  rb.activate(true);
}

void Physics3D::AddExplosionForce(BodyId3D id, float force, Vec3 position, float radius, float upwardsModifier,
                                  ForceMode3D mode) {
  PP_OBJ_OR()
  if (o->type != BodyType3D::Dynamic) return;
  const btVector3 centre = rb.getCenterOfMassPosition();
  btVector3 from = Bt(position);
  btVector3 dir = centre - from;
  const float dist = dir.length();
  if (radius > 0 && dist > radius) return;
  // The distance above is to the true position; lowering the source afterwards changes the
  // direction alone. With force 100, radius 10, the body 4 m to the right and a modifier of 3, the
  // falloff is 0.6 and the direction (0.8, 0.6, 0), so the push is (48, 36, 0).
  from.setY(from.y() - upwardsModifier);
  dir = centre - from;
  // A body exactly at the source has no direction to be pushed in and goes straight up.
  if (dir.length2() < 1e-12f) dir = btVector3(0, 1, 0);
  dir.normalize();
  const float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
  const Vec3 f = Pp(dir * (force * falloff));
  AddForce(id, f, mode);
}

void Physics3D::MovePosition(BodyId3D id, Vec3 p) {
  PP_OBJ_OR()
  (void)rb;
  o->hasMove = true;
  o->movePosition = Bt(p);
}

void Physics3D::MoveRotation(BodyId3D id, Quat r) {
  PP_OBJ_OR()
  (void)rb;
  o->hasRotate = true;
  o->moveRotation = Bt(r);
}

#undef PP_OBJ_OR

void Physics3D::SetTrigger(ShapeId3D id, bool trigger) {
  Impl::Shape* s = impl_->ShapeAt(id);
  if (!s || s->trigger == trigger) return;
  if (s->owner) s->owner->Rebuild();
}

void Physics3D::SetMaterial(ShapeId3D id, PhysicsMaterial3D mat) {
  Impl::Shape* s = impl_->ShapeAt(id);
  if (!s) return;
  s->def.material = mat;
  Impl::Obj& o = impl_->objs[static_cast<size_t>(s->obj)];
  // A body's later colliders keep their material in `def` alone; it comes into force if a rebuild
  // makes that collider the first. Lone colliders and proxies have a collision object of their own
  // and take it at once.
  if (o.kind != Impl::Kind::Body || (!o.solid.empty() && o.solid[0] == id.index)) {
    o.co->setFriction(mat.friction);
    o.co->setRestitution(mat.bounciness);
  }
}

// ----- queries --------------------------------------------------------------------------

std::vector<Collider3D*> Physics3D::OverlapSphere(Vec3 centre, float radius, LayerMask mask, size_t maxResults) const {
  Impl& m = *impl_;
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(centre)));
  probe.setUserIndex(-1);
  struct CB : btCollisionWorld::ContactResultCallback {
    const Impl* impl;
    const btCollisionObject* self;
    LayerMask mask;
    std::vector<int> found;
    // Bullet's group filter is passed over; PassesQuery checks layer, trigger setting and owner
    // for each hit.
    bool needsCollision(btBroadphaseProxy*) const override { return true; }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      const bool firstIsSelf = w0->getCollisionObject() == self;
      const btCollisionObject* other = firstIsSelf ? w1->getCollisionObject() : w0->getCollisionObject();
      const int oi = other->getUserIndex();
      if (oi < 0) return 0;
      const int s = impl->ShapeOfPoint(oi, firstIsSelf ? index1 : index0);
      // A shape can produce several contact points and is listed once; each solid collider of a
      // body counts separately.
      if (impl->PassesQuery(s, mask) && std::find(found.begin(), found.end(), s) == found.end()) found.push_back(s);
      return 0;
    }
  } cb;
  cb.impl = &m;
  cb.self = &probe;
  cb.mask = mask;
  m.world.contactTest(&probe, cb);
  std::stable_sort(cb.found.begin(), cb.found.end(), [&](int a, int b) {
    return m.shapes[static_cast<size_t>(a)].serial < m.shapes[static_cast<size_t>(b)].serial;
  });
  std::vector<Collider3D*> out;
  for (int s : cb.found) {
    // Cut after sorting, so a limit keeps the oldest colliders and not whichever Bullet found
    // first.
    if (out.size() >= maxResults) break;
    out.push_back(m.shapes[static_cast<size_t>(s)].owner);
  }
  return out;
}

std::optional<RaycastHit3D> Physics3D::Raycast(Vec3 origin, Vec3 direction, float distance, LayerMask mask) const {
  const float len = direction.Length();
  if (len <= 0 || distance <= 0) return std::nullopt;
  const Impl& m = *impl_;
  const btVector3 from = Bt(origin);
  const btVector3 to = Bt(origin + direction / len * distance);
  struct CB : btCollisionWorld::RayResultCallback {
    const Impl* impl;
    LayerMask mask;
    int shape = -1;
    btVector3 normal{0, 0, 0};
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      const int oi = r.m_collisionObject->getUserIndex();
      if (oi < 0) return m_closestHitFraction;
      // For a compound, Bullet puts the child's index into m_triangleIndex; for a shape used
      // directly, ShapeOfPoint does not look at the value.
      const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      const int s = impl->ShapeOfPoint(oi, child);
      // Handing back the unchanged fraction lets the ray go on past a collider that does not
      // count, to whatever lies behind it.
      if (!impl->PassesQuery(s, mask)) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      shape = s;
      normal = normalInWorldSpace ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  } cb;
  cb.impl = &m;
  cb.mask = mask;
  m.world.rayTest(from, to, cb);
  if (cb.shape < 0) return std::nullopt;
  RaycastHit3D h;
  h.collider = m.shapes[static_cast<size_t>(cb.shape)].owner;
  h.rigidbody = m.BodyOwner(cb.shape);
  h.point = Pp(from.lerp(to, cb.m_closestHitFraction));
  h.normal = Pp(cb.normal.normalized());
  // The fraction runs along the whole ray: 0.25 of 8 m is a hit at 2 m.
  h.distance = cb.m_closestHitFraction * distance;
  return h;
}

// ----- debug overlay --------------------------------------------------------------------

std::vector<Physics3D::DebugLine> Physics3D::DebugLines() const {
  std::vector<DebugLine> lines;
  const Impl& m = *impl_;
  for (const Impl::Shape& s : m.shapes) {
    if (!s.alive || s.obj < 0) continue;
    const Impl::Obj& o = m.objs[static_cast<size_t>(s.obj)];
    if (!o.inWorld) continue;
    const Impl::Obj* body = s.body >= 0 ? &m.objs[static_cast<size_t>(s.body)] : nullptr;
    Color c;
    if (s.trigger) c = Color::Hex(0xf4c430);
    else if (!body) c = Color::Hex(0x4a90d9);
    else if (body->type == BodyType3D::Kinematic) c = Color::Hex(0xb36ae2);
    else if (!body->co->isActive()) c = Color::Hex(0x9aa0a6);
    else c = Color::Hex(0xe8743b);
    // The x-y outline: the 2D convex hull of the projected shape.
    std::vector<Vec2> p;
    for (const btVector3& v : m.Outline(s)) p.push_back({v.x(), v.y()});
    // The hull walk needs points by x, then y; sorting also brings duplicates together for unique.
    std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 2) continue;
    auto cross = [](Vec2 o2, Vec2 a, Vec2 b) { return (a.x - o2.x) * (b.y - o2.y) - (a.y - o2.y) * (b.x - o2.x); };
    std::vector<Vec2> hull(2 * p.size());
    size_t k = 0;
    // The lower chain, left to right: a cross product of 0 or less means a right turn or a
    // straight line, and the middle point goes. For the unit square, (0, 1) is pushed and dropped
    // again when (1, 0) arrives, leaving (0, 0), (1, 0), (1, 1).
    for (size_t i = 0; i < p.size(); ++i) {
      while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
      hull[k++] = p[i];
    }
    // The upper chain, back to the start; t protects the finished lower chain from being popped.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
      while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
      hull[k++] = p[i - 1];
    }
    // The walk ends on its first point, which is dropped; the modulo below closes the outline.
    hull.resize(k - 1);
    for (size_t i = 0; i < hull.size(); ++i) lines.push_back({hull[i], hull[(i + 1) % hull.size()], c});
    if (s.def.kind == ShapeKind3D::Sphere || s.def.kind == ShapeKind3D::Capsule) {
      // A spoke shows the spin.
      const btTransform xf = o.kind == Impl::Kind::Body ? o.co->getWorldTransform() * s.local : o.co->getWorldTransform();
      const btVector3 a = xf.getOrigin();
      const float r = s.def.radius;
      const btVector3 b = xf * btVector3(r, 0, 0);
      (void)r;
      lines.push_back({{a.x(), a.y()}, {b.x(), b.y()}, c});
    }
  }
  return lines;
}

void Physics3D::OnRender(World& world) {
  if (!debugDraw) return;
  auto* render = world.GetSystem<RenderSystem>();
  if (!render) return;
  for (const auto& l : DebugLines()) render->debug().Line(l.a, l.b, l.color, 2.0f);
}

}  // namespace pp::physics3d
