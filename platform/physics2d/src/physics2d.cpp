/*
 * Runs the 2D simulation on a Box2D world and translates between it and the engine's objects.
 * Bodies and shapes live in reusable slots reached through ids with a generation; lengths are
 * units outside and metres inside. Step pushes changed transforms in, runs the solver, writes
 * poses back, then delivers contact callbacks. Box2D's listener just records raw events; they are
 * counted into enter and exit per shape pair and sent once the solver is done, or at once when a
 * shape or body is removed between steps. Queries search Box2D's tree and report colliders.
 */
#include "pp/physics2d/physics2d.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "convex_pieces.h"
#include "pp/core/log.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/contact2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/render/render_system.h"

namespace pp::physics2d {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

b2BodyType ToB2(BodyType2D t) {
  switch (t) {
    case BodyType2D::Static: return b2_staticBody;
    case BodyType2D::Kinematic: return b2_kinematicBody;
    default: return b2_dynamicBody;
  }
}

BodyType2D FromB2(b2BodyType t) {
  switch (t) {
    case b2_staticBody: return BodyType2D::Static;
    case b2_kinematicBody: return BodyType2D::Kinematic;
    default: return BodyType2D::Dynamic;
  }
}

// Same key for either order: shapes 7 and 3 both ways give 3 in the high half and 7 in the low
// half, which ManualTriggers and EndManual unpack again.
uint64_t PairKey(int a, int b) {
  const auto lo = static_cast<uint32_t>(std::min(a, b));
  const auto hi = static_cast<uint32_t>(std::max(a, b));
  return (static_cast<uint64_t>(lo) << 32) | hi;
}

// Angle about z of a rotation, degrees in (-180, 180].
float ZAngle(const Quat& q) {
  // Rotation of the x axis projected on the plane.
  const Vec3 x = q * Vec3::Right();
  return std::atan2(x.y, x.x) * kRadToDeg;
}

enum class EventKind { Enter, Stay, Exit };

// A copy of what a contact looked like when it was reported. Colliders and rigidbodies are stored
// as pointers here because the shape's slot may be cleared before the event is delivered.
struct RawEvent {
  int shapeA = -1, shapeB = -1;
  bool begin = false;
  bool trigger = false;
  b2Vec2 normal{0, 0};  // from A to B
  b2Vec2 points[2];
  float separations[2] = {0, 0};
  int pointCount = 0;
  b2Vec2 relVel{0, 0};  // B minus A
  Collider2D* colliderA = nullptr;
  Collider2D* colliderB = nullptr;
  Rigidbody2D* bodyA = nullptr;
  Rigidbody2D* bodyB = nullptr;
};

}  // namespace

// Holds the Box2D world and the slot tables. Each fixture carries its shape's slot number plus one
// as user data, which leads from a Box2D callback back to the record.
struct Physics2D::Impl : public b2ContactListener, public b2ContactFilter {
  struct BodyRec {
    b2Body* body = nullptr;
    // Raised when the slot is freed, so an id from the earlier body no longer matches.
    uint32_t generation = 1;
    bool alive = false;
    Rigidbody2D* owner = nullptr;
    Object* object = nullptr;
    Constraints2D constraints;
    // Zero or less leaves the mass to the colliders' density.
    float userMass = 0.0f;
    bool enabled = true;
    bool hasMove = false, hasRotate = false;
    b2Vec2 movePosition{0, 0};
    float moveAngle = 0.0f;
    // Set while a move has replaced the body's velocity for one step; SyncAfter puts the saved
    // values back.
    bool restoreVelocity = false;
    b2Vec2 savedVelocity{0, 0};
    float savedAngular = 0.0f;
    // Position before the solver ran, from which SyncAfter restores the frozen axes.
    b2Vec2 frozenPosition{0, 0};
    // The pose last exchanged with the transform. A transform that differs from it was moved by
    // other code, and the body is then teleported there.
    Vec3 writtenPosition;
    Quat writtenRotation;
    bool written = false;
    std::vector<int> shapes;
  };
  struct ShapeRec {
    std::vector<b2Fixture*> fixtures;
    uint32_t generation = 1;
    bool alive = false;
    Collider2D* owner = nullptr;
    Object* object = nullptr;
    int body = -1;
    int layer = 0;
    bool trigger = false;
    // True for a static body made just for this shape; the body is destroyed with it.
    bool ownsBody = false;
    // Creation order. Slot numbers can't serve for this because freed ones are used again.
    uint64_t serial = 0;
    ShapeDef2D def;  // as made (outline, rebuilds)
  };

  explicit Impl(Physics2D& p) : owner(p), world(b2Vec2(0, -9.81f)) {
    world.SetContactListener(this);
    world.SetContactFilter(this);
    world.SetAllowSleeping(true);
    for (auto& row : layerMatrix) row = 0xffffffffu;
  }

  Physics2D& owner;
  b2World world;
  std::vector<BodyRec> bodies;
  std::vector<int> freeBodies;
  std::vector<ShapeRec> shapes;
  std::vector<int> freeShapes;
  uint64_t nextSerial = 1;
  // Bit b of row a tells whether layers a and b collide; IgnoreLayerCollision sets both halves so
  // the table stays symmetric.
  uint32_t layerMatrix[kLayerCount];
  // Per-pair rules between colliders (components), kept while both live, so a collider that
  // is disabled, remade or rescaled keeps them.
  std::set<std::pair<const Collider2D*, const Collider2D*>> ignoredPairs;
  // std::less gives a total order even for unrelated pointers, where a plain < doesn't promise
  // one.
  static std::pair<const Collider2D*, const Collider2D*> Ordered(const Collider2D* a, const Collider2D* b) {
    return std::less<const Collider2D*>{}(a, b) ? std::make_pair(a, b) : std::make_pair(b, a);
  }
  bool Ignored(const ShapeRec& a, const ShapeRec& b) const {
    return !ignoredPairs.empty() && a.owner && b.owner && ignoredPairs.count(Ordered(a.owner, b.owner)) > 0;
  }
  struct PairState {
    int fixturePairs = 0;   // touching fixture pairs (polygons have several pieces)
    uint64_t stamp = 0;     // the step that last reported this pair
  };
  std::unordered_map<uint64_t, PairState> touching;  // shape pairs
  uint64_t stepCount = 0;
  std::vector<RawEvent> raw;
  // Trigger overlaps between bodies that are not dynamic (Box2D makes no contacts unless
  // one body is dynamic): found by hand after each step. Shape pairs.
  std::set<uint64_t> manualPairs;
  bool inStep = false;
  bool delivering = false;
  World* host = nullptr;

  // A zero or negative setting counts as 1, so the divisions here stay defined.
  float upm() const { return owner.settings_.unitsPerMetre > 0 ? owner.settings_.unitsPerMetre : 1.0f; }
  // At 100 units per metre, 250 units become 2.5 m; ToU goes the other way.
  b2Vec2 ToM(Vec2 v) const { return {v.x / upm(), v.y / upm()}; }
  Vec2 ToU(b2Vec2 v) const { return {v.x * upm(), v.y * upm()}; }

  // Null for an index out of range, a freed slot or an old generation. The pointer goes stale once
  // a new body makes the vector grow, so don't keep it.
  BodyRec* Body(BodyId2D id) {
    if (id.index < 0 || id.index >= static_cast<int>(bodies.size())) return nullptr;
    BodyRec& r = bodies[static_cast<size_t>(id.index)];
    return r.alive && r.generation == id.generation ? &r : nullptr;
  }
  const BodyRec* Body(BodyId2D id) const { return const_cast<Impl*>(this)->Body(id); }
  ShapeRec* Shape(ShapeId2D id) {
    if (id.index < 0 || id.index >= static_cast<int>(shapes.size())) return nullptr;
    ShapeRec& r = shapes[static_cast<size_t>(id.index)];
    return r.alive && r.generation == id.generation ? &r : nullptr;
  }
  const ShapeRec* Shape(ShapeId2D id) const { return const_cast<Impl*>(this)->Shape(id); }

  static int ShapeIndexOf(const b2Fixture* f) { return static_cast<int>(const_cast<b2Fixture*>(f)->GetUserData().pointer) - 1; }

  // --- filter and listener (inside Box2D) ------------------------------------------------
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    const int ia = ShapeIndexOf(a), ib = ShapeIndexOf(b);
    if (ia < 0 || ib < 0) return false;
    const ShapeRec& sa = shapes[static_cast<size_t>(ia)];
    const ShapeRec& sb = shapes[static_cast<size_t>(ib)];
    // Colliders on one body move together and don't collide with each other.
    if (sa.body == sb.body) return false;
    if ((layerMatrix[sa.layer] & (1u << sb.layer)) == 0) return false;
    if (Ignored(sa, sb)) return false;
    return true;
  }

  void BeginContact(b2Contact* c) override { Record(c, true); }
  void EndContact(b2Contact* c) override { Record(c, false); }

  // May run in the middle of the solver step, so it stores what delivery will need and calls no
  // component. Box2D also ends a contact, and so comes here, when a touching fixture is destroyed.
  void Record(b2Contact* c, bool begin) {
    b2Fixture* fa = c->GetFixtureA();
    b2Fixture* fb = c->GetFixtureB();
    RawEvent e;
    e.shapeA = ShapeIndexOf(fa);
    e.shapeB = ShapeIndexOf(fb);
    if (e.shapeA < 0 || e.shapeB < 0) return;
    e.begin = begin;
    // Read from the fixtures, not the records: SetTrigger updates the record first, and the exit
    // must still be reported as the old kind.
    e.trigger = fa->IsSensor() || fb->IsSensor();
    const ShapeRec& sa = shapes[static_cast<size_t>(e.shapeA)];
    const ShapeRec& sb = shapes[static_cast<size_t>(e.shapeB)];
    e.colliderA = sa.owner;
    e.colliderB = sb.owner;
    e.bodyA = sa.body >= 0 ? bodies[static_cast<size_t>(sa.body)].owner : nullptr;
    e.bodyB = sb.body >= 0 ? bodies[static_cast<size_t>(sb.body)].owner : nullptr;
    b2Body* ba = fa->GetBody();
    b2Body* bb = fb->GetBody();
    if (begin && !e.trigger) {
      b2WorldManifold wm;
      c->GetWorldManifold(&wm);
      e.normal = wm.normal;
      e.pointCount = c->GetManifold()->pointCount;
      for (int i = 0; i < e.pointCount && i < 2; ++i) {
        e.points[i] = wm.points[i];
        e.separations[i] = wm.separations[i];
      }
    }
    // Without contact points (ends and triggers) the velocity is compared midway between the two
    // mass centres.
    const b2Vec2 at = e.pointCount > 0 ? e.points[0] : 0.5f * (ba->GetWorldCenter() + bb->GetWorldCenter());
    e.relVel = bb->GetLinearVelocityFromWorldPoint(at) - ba->GetLinearVelocityFromWorldPoint(at);
    raw.push_back(e);
  }

  // Builds the event for an overlap Box2D makes no contact for. It is always a trigger event and
  // carries no points.
  void RecordManual(int ia, int ib, bool begin) {
    RawEvent e;
    e.shapeA = ia;
    e.shapeB = ib;
    e.begin = begin;
    e.trigger = true;
    const ShapeRec& sa = shapes[static_cast<size_t>(ia)];
    const ShapeRec& sb = shapes[static_cast<size_t>(ib)];
    e.colliderA = sa.owner;
    e.colliderB = sb.owner;
    e.bodyA = sa.body >= 0 ? bodies[static_cast<size_t>(sa.body)].owner : nullptr;
    e.bodyB = sb.body >= 0 ? bodies[static_cast<size_t>(sb.body)].owner : nullptr;
    if (sa.body >= 0 && sb.body >= 0) {
      const b2Body* ba = bodies[static_cast<size_t>(sa.body)].body;
      const b2Body* bb = bodies[static_cast<size_t>(sb.body)].body;
      e.relVel = bb->GetLinearVelocity() - ba->GetLinearVelocity();
    }
    raw.push_back(e);
  }

  // Two static bodies are left out: at least one must be kinematic and neither dynamic.
  static bool NonDynamicPair(const b2Body* a, const b2Body* b) {
    if (a->GetType() == b2_dynamicBody || b->GetType() == b2_dynamicBody) return false;
    return a->GetType() == b2_kinematicBody || b->GetType() == b2_kinematicBody;
  }

  bool Overlapping(const ShapeRec& a, const ShapeRec& b) const {
    for (const b2Fixture* fa : a.fixtures)
      for (const b2Fixture* fb : b.fixtures) {
        // The cheap box test comes first. Child 0 is enough because circles and polygons, the
        // shapes made here, have a single child.
        if (!b2TestOverlap(fa->GetAABB(0), fb->GetAABB(0))) continue;
        if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, fa->GetBody()->GetTransform(), fb->GetBody()->GetTransform()))
          return true;
      }
    return false;
  }

  // Collects the trigger pairs that overlap now and compares them with those of the last step:
  // missing ones end, new ones begin. With pairs {P, Q} before and {Q, R} now, P ends and R
  // begins.
  void ManualTriggers() {
    std::set<uint64_t> now;
    for (size_t i = 0; i < shapes.size(); ++i) {
      const ShapeRec& s = shapes[i];
      if (!s.alive || s.body < 0 || s.fixtures.empty()) continue;
      const b2Body* body = bodies[static_cast<size_t>(s.body)].body;
      // Scanning from kinematic shapes finds each wanted pair, since one side has to be kinematic.
      if (!body->IsEnabled() || body->GetType() != b2_kinematicBody) continue;
      // Kinematic shapes look for trigger partners (or, as triggers, any partner) on other
      // kinematic or static bodies.
      b2AABB box = s.fixtures[0]->GetAABB(0);
      for (const b2Fixture* f : s.fixtures) box.Combine(f->GetAABB(0));
      struct Q : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
          found.push_back(f);
          return true;
        }
      } q;
      world.QueryAABB(&q, box);
      for (b2Fixture* f : q.found) {
        const int j = ShapeIndexOf(f);
        if (j < 0 || j == static_cast<int>(i)) continue;
        const ShapeRec& o = shapes[static_cast<size_t>(j)];
        if (!o.alive || o.body < 0 || o.body == s.body) continue;
        if (!s.trigger && !o.trigger) continue;
        const b2Body* other = bodies[static_cast<size_t>(o.body)].body;
        if (!other->IsEnabled() || !NonDynamicPair(body, other)) continue;
        if ((layerMatrix[s.layer] & (1u << o.layer)) == 0) continue;
        const uint64_t key = PairKey(static_cast<int>(i), j);
        // The pair may have come up before, through another fixture or from the other shape's
        // turn.
        if (now.count(key) || Ignored(s, o)) continue;
        if (Overlapping(s, o)) now.insert(key);
      }
    }
    for (uint64_t key : manualPairs)
      if (!now.count(key)) RecordManual(static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu), false);
    for (uint64_t key : now)
      if (!manualPairs.count(key)) RecordManual(static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu), true);
    manualPairs.swap(now);
  }

  // A shape going away ends its hand-found overlaps.
  void EndManual(int index) {
    for (auto it = manualPairs.begin(); it != manualPairs.end();) {
      const int lo = static_cast<int>(*it >> 32), hi = static_cast<int>(*it & 0xffffffffu);
      if (lo == index || hi == index) {
        // The caller must do this before clearing the record, because RecordManual reads the owner
        // from it.
        RecordManual(lo, hi, false);
        it = manualPairs.erase(it);
      } else {
        ++it;
      }
    }
  }

  // --- events ---------------------------------------------------------------------------
  struct Pending {
    EventKind kind;
    RawEvent e;
  };

  // Turns raw begin/end records into enter/exit per collider pair (a polygon collider has
  // several fixtures; the pair enters with the first and exits with the last).
  void Translate(std::vector<Pending>& out, std::vector<uint64_t>* entered) {
    std::vector<RawEvent> batch;
    // Takes the events over and leaves raw empty; whatever is recorded from here on waits for the
    // next call.
    batch.swap(raw);
    for (RawEvent& e : batch) {
      const uint64_t key = PairKey(e.shapeA, e.shapeB);
      if (e.begin) {
        PairState& st = touching[key];
        // With two touching pieces the count goes 1, 2 and then 1, 0: Enter is sent at the first 1
        // and Exit at 0.
        if (++st.fixturePairs == 1) {
          out.push_back({EventKind::Enter, e});
          // Marks the pair as reported in this step, so CollectStays passes over it.
          st.stamp = stepCount;
          if (entered) entered->push_back(key);
        }
      } else {
        auto it = touching.find(key);
        if (it == touching.end()) continue;
        if (--it->second.fixturePairs <= 0) {
          touching.erase(it);
          out.push_back({EventKind::Exit, e});
        }
      }
    }
  }

  static void CallOn(Behaviour& b, EventKind kind, const Contact2D& c) {
    if (c.isTrigger) {
      if (kind == EventKind::Enter) b.OnTriggerEnter2D(c);
      else if (kind == EventKind::Stay) b.OnTriggerStay2D(c);
      else b.OnTriggerExit2D(c);
    } else {
      if (kind == EventKind::Enter) b.OnContactEnter2D(c);
      else if (kind == EventKind::Stay) b.OnContactStay2D(c);
      else b.OnContactExit2D(c);
    }
  }

  // Reports the event to one of the two sides, seen from its own point of view: first to the
  // collider's object, then to the rigidbody's object if that is another one.
  void DeliverSide(EventKind kind, const RawEvent& e, bool sideA) {
    Collider2D* self = sideA ? e.colliderA : e.colliderB;
    Collider2D* other = sideA ? e.colliderB : e.colliderA;
    if (!self || !other) return;
    // A collider destroyed (or whose object was) earlier in this batch gets nothing more.
    if (self->destroying()) return;
    // An exit still goes out when the other collider is being destroyed, since removal can be its
    // cause. Enter and Stay need both shapes in place.
    if (kind != EventKind::Exit && (other->destroying() || !self->built() || !other->built())) return;
    Contact2D c;
    c.collider = self;
    c.otherCollider = other;
    c.rigidbody = sideA ? e.bodyA : e.bodyB;
    c.otherRigidbody = sideA ? e.bodyB : e.bodyA;
    c.otherObject = &other->object();
    c.isTrigger = e.trigger;
    // Recorded data runs from A to B. Side B gets it negated, so both sides see a normal towards
    // the other and the other's velocity relative to their own.
    const float s = sideA ? 1.0f : -1.0f;
    // Exits and triggers have no manifold, so normal and points are left unset.
    if (kind != EventKind::Exit && !e.trigger) {
      c.normal = Vec2{e.normal.x * s, e.normal.y * s};
      c.pointCount = e.pointCount;
      for (int i = 0; i < e.pointCount && i < 2; ++i) {
        c.points[i].point = ToU(e.points[i]);
        c.points[i].separation = e.separations[i] * upm();
      }
    }
    const Vec2 rv = ToU(e.relVel);
    c.relativeVelocity = rv * s;
    Object& mine = self->object();
    Object* bodyObject = c.rigidbody ? &c.rigidbody->object() : nullptr;
    auto deliverTo = [&](Object& o) {
      // By index and up to the count at the start: a callback may add components.
      const size_t count = o.components().size();
      for (size_t k = 0; k < count && k < o.components().size(); ++k) {
        Component* comp = o.components()[k].get();
        auto* b = dynamic_cast<Behaviour*>(comp);
        if (!b || !b->isActiveAndEnabled() || b->destroying()) continue;
        // An earlier callback in this loop may have destroyed the collider.
        if (self->destroying()) return;
        // A throwing callback is logged and the others still run. Letting it escape would also
        // leave delivering set, and later events would be held back.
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
    // Skipping the same object keeps a collider beside its rigidbody from being told twice.
    if (bodyObject && bodyObject != &mine && !bodyObject->pendingDestroy()) deliverTo(*bodyObject);
  }

  void Deliver(std::vector<Pending>& events) {
    for (const Pending& p : events) {
      DeliverSide(p.kind, p.e, true);
      DeliverSide(p.kind, p.e, false);
    }
  }

  // Outside the solver: exits caused by removing shapes or bodies go out at once, so the
  // other side still exists. Nested removals (inside a callback) join the running loop.
  void DrainNow() {
    // When a step or delivery is running, the events stay in raw and the code that set the flag
    // picks them up.
    if (delivering || inStep || raw.empty()) return;
    delivering = true;
    // Callbacks may remove further shapes, so this repeats until nothing new is recorded.
    while (!raw.empty()) {
      std::vector<Pending> events;
      Translate(events, nullptr);
      Deliver(events);
    }
    delivering = false;
  }

  // --- shapes ---------------------------------------------------------------------------
  void MakeFixtures(ShapeRec& rec, int index, b2Body* body) {
    // Sizes are in units with the scale already applied; each piece is converted to metres in the
    // body's frame by place.
    const ShapeDef2D& d = rec.def;
    b2FixtureDef fd;
    fd.density = d.density;
    fd.friction = d.material.friction;
    fd.restitution = d.material.bounciness;
    fd.isSensor = d.isTrigger;
    fd.userData.pointer = static_cast<uintptr_t>(index + 1);
    const float u = upm();
    const float rad = d.angle * kDegToRad;
    const float cs = std::cos(rad), sn = std::sin(rad);
    auto place = [&](Vec2 local) {  // shape-local (units) -> body frame (metres)
      const Vec2 r{local.x * cs - local.y * sn + d.offset.x, local.x * sn + local.y * cs + d.offset.y};
      return b2Vec2(r.x / u, r.y / u);
    };
    auto addPolygon = [&](const std::vector<Vec2>& pts) {
      std::vector<b2Vec2> m;
      m.reserve(pts.size());
      for (Vec2 p : pts) m.push_back(place(p));
      // A piece too small or flat for Box2D is left out, so a shape can end up with fewer fixtures
      // or none.
      if (!detail::UsableConvex(m)) return;
      b2PolygonShape ps;
      ps.Set(m.data(), static_cast<int32>(m.size()));
      // A pointer to a local is enough, since CreateFixture makes its own copy of the shape.
      fd.shape = &ps;
      rec.fixtures.push_back(body->CreateFixture(&fd));
    };
    auto addCircle = [&](Vec2 centre, float radius) {
      // Written with a negation so that a NaN radius is refused as well.
      if (!(radius / u > 0.5f * b2_linearSlop)) return;
      b2CircleShape cs2;
      cs2.m_p = place(centre);
      cs2.m_radius = radius / u;
      fd.shape = &cs2;
      rec.fixtures.push_back(body->CreateFixture(&fd));
    };
    switch (d.kind) {
      case ShapeKind2D::Box: {
        const float hx = std::abs(d.size.x) * 0.5f, hy = std::abs(d.size.y) * 0.5f;
        addPolygon({{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}});
        break;
      }
      case ShapeKind2D::Circle: addCircle({0, 0}, std::abs(d.radius)); break;
      case ShapeKind2D::Capsule: {
        const float w = std::abs(d.size.x), h = std::abs(d.size.y);
        if (d.direction == CapsuleDirection2D::Vertical) {
          // Width 2 and height 6 give r = 1 and half = 2: a 2 by 4 rectangle with circles at y = 2
          // and -2. If the height doesn't exceed the width, half is 0 and one circle of radius r
          // remains.
          const float r = w * 0.5f, half = std::max(0.0f, h * 0.5f - r);
          if (half > 0) addPolygon({{-r, -half}, {r, -half}, {r, half}, {-r, half}});
          addCircle({0, half}, r);
          if (half > 0) addCircle({0, -half}, r);
        } else {
          const float r = h * 0.5f, half = std::max(0.0f, w * 0.5f - r);
          if (half > 0) addPolygon({{-half, -r}, {half, -r}, {half, r}, {-half, r}});
          addCircle({half, 0}, r);
          if (half > 0) addCircle({-half, 0}, r);
        }
        break;
      }
      case ShapeKind2D::Polygon:
        // Each path is filled on its own; a path inside another adds solid area and cuts no hole.
        for (const auto& path : d.paths)
          for (const auto& piece : detail::ConvexPieces(path)) addPolygon(piece);
        break;
    }
  }

  // Swaps the fixtures for new ones made from def. The slot, id and serial stay, so ids held
  // elsewhere remain valid; destroying touching fixtures records exits for the caller to drain.
  void RemakeFixtures(int index) {
    ShapeRec& rec = shapes[static_cast<size_t>(index)];
    if (!rec.alive || rec.body < 0) return;
    BodyRec& b = bodies[static_cast<size_t>(rec.body)];
    std::vector<b2Fixture*> old;
    old.swap(rec.fixtures);
    for (b2Fixture* f : old) b.body->DestroyFixture(f);
    MakeFixtures(shapes[static_cast<size_t>(index)], index, bodies[static_cast<size_t>(rec.body)].body);
    ReapplyMass(bodies[static_cast<size_t>(shapes[static_cast<size_t>(index)].body)]);
  }

  // Puts a set mass back after Box2D has recomputed it, scaling the inertia by the same factor:
  // going from 2 kg with inertia 4 to 6 kg gives 12. Without a usable mass or inertia, a tenth of
  // the set mass stands in for the inertia.
  void ReapplyMass(BodyRec& b) {
    if (b.userMass <= 0 || b.body->GetType() != b2_dynamicBody) return;
    b2MassData md;
    b.body->GetMassData(&md);
    const float old = md.mass;
    md.I = old > 0 ? md.I * b.userMass / old : b.userMass * 0.1f;
    md.mass = b.userMass;
    if (md.I <= 0) md.I = b.userMass * 0.1f;
    b.body->SetMassData(&md);
  }

  // Order matters: overlaps and contacts are ended while the record still has its owner and body,
  // which the events copy. After that the slot is cleared, its generation raised and the slot
  // offered for reuse. The events themselves wait for the caller's DrainNow.
  void DestroyShapeAt(int index) {
    ShapeRec& rec = shapes[static_cast<size_t>(index)];
    if (!rec.alive) return;
    const int bodyIndex = rec.body;
    const bool ownsBody = rec.ownsBody;
    EndManual(index);
    if (bodyIndex >= 0) {
      BodyRec& b = bodies[static_cast<size_t>(bodyIndex)];
      for (b2Fixture* f : rec.fixtures) b.body->DestroyFixture(f);
      std::erase(b.shapes, index);
      ReapplyMass(b);
    }
    rec.fixtures.clear();
    rec.alive = false;
    rec.owner = nullptr;
    ++rec.generation;
    freeShapes.push_back(index);
    if (ownsBody && bodyIndex >= 0) DestroyBodyAt(bodyIndex);
  }

  void DestroyBodyAt(int index) {
    BodyRec& b = bodies[static_cast<size_t>(index)];
    if (!b.alive) return;
    // A copy, because DestroyShapeAt erases from b.shapes during the loop.
    const std::vector<int> owned = b.shapes;
    for (int s : owned) {
      // Otherwise the shape would try to destroy this same body from inside the loop.
      shapes[static_cast<size_t>(s)].ownsBody = false;
      DestroyShapeAt(s);
    }
    world.DestroyBody(bodies[static_cast<size_t>(index)].body);
    BodyRec& again = bodies[static_cast<size_t>(index)];
    again.body = nullptr;
    again.alive = false;
    again.owner = nullptr;
    again.object = nullptr;
    again.shapes.clear();
    ++again.generation;
    freeBodies.push_back(index);
  }

  // --- step -----------------------------------------------------------------------------
  void SyncBefore(float dt) {
    for (size_t i = 0; i < shapes.size(); ++i) {
      ShapeRec& s = shapes[i];
      if (!s.alive || !s.object) continue;
      // Clamped so it can index layerMatrix and serve as a bit number.
      const int layer = std::clamp(s.object->layer(), 0, kLayerCount - 1);
      if (layer != s.layer) {
        s.layer = layer;
        // Box2D asks ShouldCollide again for existing contacts after this call; otherwise old
        // contacts would keep the old answer.
        for (b2Fixture* f : s.fixtures) f->Refilter();
      }
    }
    // Colliders whose object was scaled are remade (a balloon that grows).
    for (size_t i = 0; i < shapes.size(); ++i) {
      ShapeRec& s = shapes[i];
      if (!s.alive || !s.owner) continue;
      // Rebuild can run callbacks and grow or reuse shapes, so the loop goes by index and s isn't
      // touched afterwards.
      if (s.owner->builtScale_ != s.object->transform().lossyScale()) s.owner->Rebuild();
    }
    for (BodyRec& b : bodies) {
      if (!b.alive || !b.object || !b.enabled) continue;
      const Transform& t = b.object->transform();
      const Vec3 p = t.position();
      const Quat q = t.rotation();
      // An exact compare works because SyncAfter stored what the transform itself returned.
      if (!b.written || !(p == b.writtenPosition) || !(q.x == b.writtenRotation.x && q.y == b.writtenRotation.y &&
                                                      q.z == b.writtenRotation.z && q.w == b.writtenRotation.w)) {
        b.body->SetTransform(ToM({p.x, p.y}), ZAngle(q) * kDegToRad);
        b.body->SetAwake(true);
        b.written = true;
        b.writtenPosition = p;
        b.writtenRotation = q;
      }
      if (b.hasMove || b.hasRotate) {
        b.restoreVelocity = true;
        b.savedVelocity = b.body->GetLinearVelocity();
        b.savedAngular = b.body->GetAngularVelocity();
        // The speed that covers the distance in one step: 0.5 m with dt = 0.02 gives 25 m/s.
        // Moving by velocity lets the solver see contacts on the way.
        if (b.hasMove) b.body->SetLinearVelocity((1.0f / dt) * (b.movePosition - b.body->GetPosition()));
        if (b.hasRotate) {
          float delta = b.moveAngle - b.body->GetAngle();
          // Takes the shorter way round: from 170 to -170 degrees the difference is -340, which
          // becomes +20.
          delta = std::remainder(delta, 2.0f * 3.14159265358979f);
          b.body->SetAngularVelocity(delta / dt);
        }
        b.body->SetAwake(true);
        b.hasMove = b.hasRotate = false;
      }
      if (b.constraints.freezePositionX || b.constraints.freezePositionY) {
        b.frozenPosition = b.body->GetPosition();
        b2Vec2 v = b.body->GetLinearVelocity();
        if (b.constraints.freezePositionX) v.x = 0;
        if (b.constraints.freezePositionY) v.y = 0;
        b.body->SetLinearVelocity(v);
      }
    }
  }

  void SyncAfter() {
    for (BodyRec& b : bodies) {
      if (!b.alive || !b.enabled) continue;
      if (b.constraints.freezePositionX || b.constraints.freezePositionY) {
        b2Vec2 p = b.body->GetPosition();
        b2Vec2 v = b.body->GetLinearVelocity();
        // Contacts may have pushed the body during the step, so the frozen axis is put back and
        // its speed cleared.
        if (b.constraints.freezePositionX) p.x = b.frozenPosition.x, v.x = 0;
        if (b.constraints.freezePositionY) p.y = b.frozenPosition.y, v.y = 0;
        b.body->SetTransform(p, b.body->GetAngle());
        b.body->SetLinearVelocity(v);
      }
      // The velocity that carried out the move isn't kept; otherwise the body would go on at that
      // speed.
      if (b.restoreVelocity) {
        b.body->SetLinearVelocity(b.savedVelocity);
        b.body->SetAngularVelocity(b.savedAngular);
        b.restoreVelocity = false;
      }
      if (!b.object || b.body->GetType() == b2_staticBody) continue;
      Transform& t = b.object->transform();
      const Vec3 old = t.position();
      const Vec2 p = ToU(b.body->GetPosition());
      // The depth of the object is kept, since the simulation has no z.
      t.SetPosition({p.x, p.y, old.z});
      const Quat q = t.rotation();
      // A turn about z by an angle is the quaternion (0, 0, sin of half, cos of half); 90 degrees
      // gives about 0.707 for both.
      const float half = 0.5f * b.body->GetAngle();
      if (q.x == 0.0f && q.y == 0.0f) {
        t.SetRotation(Quat{0.0f, 0.0f, std::sin(half), std::cos(half)});  // flat: only z turns
      } else {
        // An object tilted about x or y keeps those angles and gets a new z angle.
        const Vec3 e = q.EulerAngles();
        t.SetRotation(Quat::Euler(e.x, e.y, b.body->GetAngle() * kRadToDeg));
      }
      // Read back instead of reusing p, so rounding in the transform isn't taken for a move at the
      // next step.
      b.writtenPosition = t.position();
      b.writtenRotation = t.rotation();
      b.written = true;
    }
  }

  // Stays: pairs touching before this step that still touch, with their current manifold.
  void CollectStays(std::vector<Pending>& out) {
    // Walks Box2D's own contacts, so overlaps found by ManualTriggers don't produce stays.
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
      if (!c->IsTouching()) continue;
      const int ia = ShapeIndexOf(c->GetFixtureA()), ib = ShapeIndexOf(c->GetFixtureB());
      if (ia < 0 || ib < 0) continue;
      auto it = touching.find(PairKey(ia, ib));
      // Entered this step, or already reported through another piece.
      if (it == touching.end() || it->second.stamp == stepCount) continue;
      it->second.stamp = stepCount;
      // Borrows Record to fill in the manifold, then takes the event off raw again so Translate
      // doesn't count it as a begin.
      Record(c, true);
      RawEvent e = raw.back();
      raw.pop_back();
      out.push_back({EventKind::Stay, e});
    }
  }

  // --- queries --------------------------------------------------------------------------
  bool Passes(const b2Fixture* f, LayerMask mask) const {
    // Shapes without a collider aren't found by queries, and triggers just when the settings ask
    // for them.
    const int i = ShapeIndexOf(f);
    if (i < 0) return false;
    const ShapeRec& s = shapes[static_cast<size_t>(i)];
    if (!s.alive || !s.owner) return false;
    if (f->IsSensor() && !owner.settings_.queriesHitTriggers) return false;
    return mask.Contains(s.layer);
  }

  RaycastHit2D MakeHit(const b2Fixture* f, b2Vec2 point, b2Vec2 normal, float fraction, float length) const {
    const int i = ShapeIndexOf(f);
    const ShapeRec& s = shapes[static_cast<size_t>(i)];
    RaycastHit2D h;
    h.collider = s.owner;
    h.rigidbody = s.body >= 0 ? bodies[static_cast<size_t>(s.body)].owner : nullptr;
    h.shape = ShapeId2D{i, s.generation};
    h.point = ToU(point);
    h.normal = {normal.x, normal.y};
    h.fraction = fraction;
    h.distance = fraction * length;
    return h;
  }

  // Fixtures whose fat AABB overlaps the box, in shape creation order.
  std::vector<b2Fixture*> Candidates(const b2AABB& box, LayerMask mask) const {
    struct Q : b2QueryCallback {
      const Impl* self;
      LayerMask mask;
      std::vector<b2Fixture*> found;
      bool ReportFixture(b2Fixture* f) override {
        if (self->Passes(f, mask)) found.push_back(f);
        return true;
      }
    } q;
    q.self = this;
    q.mask = mask;
    world.QueryAABB(&q, box);
    // The tree's order depends on its internal layout; sorting by serial makes results repeatable.
    std::stable_sort(q.found.begin(), q.found.end(), [this](b2Fixture* a, b2Fixture* b) {
      return shapes[static_cast<size_t>(ShapeIndexOf(a))].serial < shapes[static_cast<size_t>(ShapeIndexOf(b))].serial;
    });
    return q.found;
  }

  // The box finds candidates, the exact shape test decides. A collider with several touching
  // pieces is listed once.
  std::vector<Collider2D*> Overlap(const b2Shape& probe, const b2Transform& xf, LayerMask mask) const {
    b2AABB box;
    probe.ComputeAABB(&box, xf, 0);
    std::vector<Collider2D*> out;
    for (b2Fixture* f : Candidates(box, mask)) {
      bool hit = false;
      for (int32 child = 0; child < f->GetShape()->GetChildCount() && !hit; ++child)
        hit = b2TestOverlap(f->GetShape(), child, &probe, 0, f->GetBody()->GetTransform(), xf);
      Collider2D* c = shapes[static_cast<size_t>(ShapeIndexOf(f))].owner;
      if (hit && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
  }

  // Sweeps the probe along direction without turning it and returns the nearest hit. A zero
  // direction has no result.
  std::optional<RaycastHit2D> ShapeCast(const b2Shape& probe, b2Vec2 origin, float angle, Vec2 direction,
                                        float distance, LayerMask mask) const {
    const float len = direction.Length();
    if (len <= 0) return std::nullopt;
    const b2Vec2 dir(direction.x / len, direction.y / len);
    const float distM = distance / upm();
    b2Transform xf(origin, b2Rot(angle));
    b2AABB a, b;
    probe.ComputeAABB(&a, xf, 0);
    b2Transform end(origin + distM * dir, b2Rot(angle));
    probe.ComputeAABB(&b, end, 0);
    b2AABB box;
    // The box around the start and end positions encloses the whole sweep, as the probe moves in a
    // straight line.
    box.Combine(a, b);
    std::optional<RaycastHit2D> best;
    for (b2Fixture* f : Candidates(box, mask)) {
      for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
        const b2Transform& fx = f->GetBody()->GetTransform();
        // The probe already overlaps here. This counts as a hit at fraction 0 with the normal
        // against the motion, or is skipped when queriesStartInColliders is off.
        if (b2TestOverlap(f->GetShape(), child, &probe, 0, fx, xf)) {
          if (!owner.settings_.queriesStartInColliders) continue;
          if (!best || best->fraction > 0) {
            best = MakeHit(f, origin, -dir, 0.0f, distance);
          }
          continue;
        }
        b2ShapeCastInput in;
        in.proxyA.Set(f->GetShape(), child);
        in.proxyB.Set(&probe, 0);
        in.transformA = fx;
        in.transformB = xf;
        in.translationB = distM * dir;
        b2ShapeCastOutput out;
        if (!b2ShapeCast(&out, &in)) continue;
        if (out.lambda > 1.0f) continue;
        if (best && best->fraction <= out.lambda) continue;
        b2Vec2 n = out.normal;
        // The normal is made to point back against the travel.
        if (b2Dot(n, dir) > 0) n = -n;
        best = MakeHit(f, out.point, n, out.lambda, distance);
      }
    }
    return best;
  }
};

// ----- Physics2D ------------------------------------------------------------------------

Physics2D::Physics2D() : impl_(std::make_unique<Impl>(*this)) {}

Physics2D::~Physics2D() {
  // Components outlive nothing here: the world is torn down before its systems.
  impl_->raw.clear();
  impl_->delivering = true;  // no events during teardown
}

Physics2D& Physics2D::Of(World& world) {
  if (auto* p = world.GetSystem<Physics2D>()) return *p;
  return world.AddSystem<Physics2D>();
}

void Physics2D::OnFixedStep(World& world) { Step(world, world.time().fixedDeltaTime()); }

void Physics2D::OnSceneUnloading(World&) {
  settings_ = Physics2DSettings{};
  debugDraw = false;
}

// One simulation step, whose order matters: transforms go in before the solver, poses come out and
// hand-found overlaps are checked after it, and callbacks run last, when Box2D is unlocked and
// they may create or destroy bodies.
void Physics2D::Step(World& world, float seconds) {
  Impl& m = *impl_;
  m.host = &world;
  // Also protects SyncBefore, which divides by the step length.
  if (seconds <= 0) return;
  m.DrainNow();
  m.SyncBefore(seconds);
  // Gravity is set in units and may change between steps. At 100 units per metre, -981 becomes
  // -9.81.
  m.world.SetGravity(m.ToM(settings_.gravity));
  const auto t0 = std::chrono::steady_clock::now();
  m.inStep = true;
  m.world.Step(seconds, settings_.velocityIterations, settings_.positionIterations);
  m.inStep = false;
  stats_.stepMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  m.SyncAfter();
  m.ManualTriggers();
  // Raised before Translate, so the stamps it sets equal the count that CollectStays compares
  // with.
  ++m.stepCount;
  std::vector<Impl::Pending> events;
  m.Translate(events, nullptr);
  // Order: enters and exits as they happened, then stays.
  m.CollectStays(events);
  stats_.bodies = m.world.GetBodyCount();
  stats_.contacts = static_cast<int>(m.touching.size());
  int n = 0;
  for (const auto& s : m.shapes) n += s.alive ? 1 : 0;
  stats_.shapes = n;
  // Removals made by callbacks record exits in raw; the flag holds them until this batch is
  // through, then DrainNow sends them.
  m.delivering = true;
  m.Deliver(events);
  m.delivering = false;
  m.DrainNow();
}

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
  auto& m = impl_->layerMatrix;
  if (ignore) {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  } else {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  }
  // Existing contacts are filtered again at the next step, so a pair that no longer collides
  // separates then.
  for (b2Body* body = impl_->world.GetBodyList(); body; body = body->GetNext())
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
  return (impl_->layerMatrix[a] & (1u << b)) == 0;
}

LayerMask Physics2D::GetLayerCollisionMask(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return LayerMask::None();
  return {impl_->layerMatrix[layer]};
}

// Refiltering the fixtures of a is enough, because a contact belongs to both sides. If a has no
// shape yet, the rule is simply stored and ShouldCollide finds it later.
void Physics2D::IgnoreCollision(const Collider2D& a, const Collider2D& b, bool ignore) {
  if (&a == &b) return;
  const auto key = Impl::Ordered(&a, &b);
  if (ignore) impl_->ignoredPairs.insert(key);
  else impl_->ignoredPairs.erase(key);
  // Box2D re-checks the pair on the next step; a pair that now collides again starts fresh.
  if (Impl::ShapeRec* sa = impl_->Shape(a.id()))
    for (b2Fixture* f : sa->fixtures) f->Refilter();
  impl_->DrainNow();
}

bool Physics2D::GetIgnoreCollision(const Collider2D& a, const Collider2D& b) const {
  return impl_->ignoredPairs.count(Impl::Ordered(&a, &b)) > 0;
}

// Pairs are keyed by address, and a later collider at the same address would inherit the rule if
// it stayed.
void Physics2D::ForgetCollider(const Collider2D& c) {
  std::erase_if(impl_->ignoredPairs, [&](const auto& p) { return p.first == &c || p.second == &c; });
}

// ----- ids ------------------------------------------------------------------------------

BodyId2D Physics2D::CreateBody(const BodyDef2D& def) {
  Impl& m = *impl_;
  int index;
  if (!m.freeBodies.empty()) {
    index = m.freeBodies.back();
    m.freeBodies.pop_back();
  } else {
    index = static_cast<int>(m.bodies.size());
    m.bodies.emplace_back();
  }
  b2BodyDef bd;
  bd.type = ToB2(def.type);
  bd.position = m.ToM(def.position);
  bd.angle = def.angle * kDegToRad;
  bd.linearVelocity = m.ToM(def.velocity);
  bd.angularVelocity = def.angularVelocity * kDegToRad;
  bd.gravityScale = def.gravityScale;
  bd.linearDamping = def.drag;
  bd.angularDamping = def.angularDrag;
  // Box2D can lock rotation itself; frozen axes are handled around the step by SyncBefore and
  // SyncAfter.
  bd.fixedRotation = def.constraints.freezeRotation;
  bd.bullet = def.continuous;
  bd.allowSleep = def.sleepingAllowed;
  bd.userData.pointer = static_cast<uintptr_t>(index + 1);
  Impl::BodyRec& r = m.bodies[static_cast<size_t>(index)];
  r.body = m.world.CreateBody(&bd);
  r.alive = true;
  r.owner = def.owner;
  r.object = def.object;
  r.constraints = def.constraints;
  r.userMass = def.mass;
  r.enabled = true;
  // A reused slot may still hold a pending move from its earlier body.
  r.hasMove = r.hasRotate = r.restoreVelocity = false;
  r.shapes.clear();
  if (def.object) {
    r.writtenPosition = def.object->transform().position();
    r.writtenRotation = def.object->transform().rotation();
    r.written = false;  // the first step places the body where the object is
  }
  return {index, r.generation};
}

void Physics2D::DestroyBody(BodyId2D id) {
  if (!impl_->Body(id)) return;
  impl_->DestroyBodyAt(id.index);
  impl_->DrainNow();
}

bool Physics2D::IsValid(BodyId2D id) const { return impl_->Body(id) != nullptr; }

// Makes the fixtures on an existing body and returns a default id if that body is gone. A shape
// that ends up with no fixtures still gets a valid id.
ShapeId2D Physics2D::CreateShape(BodyId2D bodyId, const ShapeDef2D& def) {
  Impl& m = *impl_;
  if (!m.Body(bodyId)) return {};
  int index;
  if (!m.freeShapes.empty()) {
    index = m.freeShapes.back();
    m.freeShapes.pop_back();
  } else {
    index = static_cast<int>(m.shapes.size());
    m.shapes.emplace_back();
  }
  Impl::ShapeRec& s = m.shapes[static_cast<size_t>(index)];
  s.alive = true;
  s.owner = def.owner;
  s.object = def.object;
  s.body = bodyId.index;
  s.layer = std::clamp(def.object ? def.object->layer() : def.layer, 0, kLayerCount - 1);
  s.trigger = def.isTrigger;
  s.ownsBody = false;
  s.serial = m.nextSerial++;
  s.def = def;
  s.fixtures.clear();
  Impl::BodyRec& b = m.bodies[static_cast<size_t>(bodyId.index)];
  m.MakeFixtures(s, index, b.body);
  b.shapes.push_back(index);
  // Comes after the fixtures, whose density has changed the body's mass.
  m.ReapplyMass(b);
  return {index, s.generation};
}

void Physics2D::DestroyShape(ShapeId2D id) {
  if (!impl_->Shape(id)) return;
  impl_->DestroyShapeAt(id.index);
  impl_->DrainNow();
}

bool Physics2D::IsValid(ShapeId2D id) const { return impl_->Shape(id) != nullptr; }

void Physics2D::SetOwnsBody(ShapeId2D id, bool owns) {
  if (auto* s = impl_->Shape(id)) s->ownsBody = owns;
}

Collider2D* Physics2D::ColliderOf(ShapeId2D id) const {
  const auto* s = impl_->Shape(id);
  return s ? s->owner : nullptr;
}

Rigidbody2D* Physics2D::RigidbodyOf(BodyId2D id) const {
  const auto* b = impl_->Body(id);
  return b ? b->owner : nullptr;
}

// The id is put together from the slot's present generation; the shape's record stores just the
// index.
BodyId2D Physics2D::BodyOf(ShapeId2D id) const {
  const auto* s = impl_->Shape(id);
  if (!s || s->body < 0) return {};
  return {s->body, impl_->bodies[static_cast<size_t>(s->body)].generation};
}

int Physics2D::bodyCount() const { return impl_->world.GetBodyCount(); }

// Looks up id and returns ret if it is outdated; otherwise r and body are ready to use. Leave the
// argument empty in void functions. It relies on a parameter named id.
#define PP_BODY_OR(ret)                \
  Impl::BodyRec* r = impl_->Body(id);  \
  if (!r) return ret;                  \
  b2Body& body = *r->body;

BodyType2D Physics2D::GetType(BodyId2D id) const {
  const auto* r = impl_->Body(id);
  return r ? FromB2(r->body->GetType()) : BodyType2D::Static;
}

void Physics2D::SetType(BodyId2D id, BodyType2D type) {
  PP_BODY_OR()
  if (body.GetType() == ToB2(type)) return;
  body.SetType(ToB2(type));
  // Box2D recomputes the mass and drops the contacts on a type change, so the set mass is applied
  // again and DrainNow sends the exits.
  impl_->ReapplyMass(*r);
  body.SetAwake(true);
  impl_->DrainNow();
}

Vec2 Physics2D::GetPosition(BodyId2D id) const {
  const auto* r = impl_->Body(id);
  return r ? impl_->ToU(r->body->GetPosition()) : Vec2{};
}

float Physics2D::GetAngle(BodyId2D id) const {
  const auto* r = impl_->Body(id);
  return r ? r->body->GetAngle() * kRadToDeg : 0.0f;
}

// Moves the body but not the object. If the transform has been synced and isn't changed meanwhile,
// the pose reaches it with the next SyncAfter, unless the body is static.
void Physics2D::SetPose(BodyId2D id, Vec2 position, float angleDegrees) {
  PP_BODY_OR()
  body.SetTransform(impl_->ToM(position), angleDegrees * kDegToRad);
  body.SetAwake(true);
}

Vec2 Physics2D::GetVelocity(BodyId2D id) const {
  const auto* r = impl_->Body(id);
  return r ? impl_->ToU(r->body->GetLinearVelocity()) : Vec2{};
}

void Physics2D::SetVelocity(BodyId2D id, Vec2 v) {
  PP_BODY_OR()
  if (body.GetType() == b2_staticBody) return;
  body.SetLinearVelocity(impl_->ToM(v));
  // During a move the saved velocity must change as well, or SyncAfter would bring the old one
  // back.
  if (r->restoreVelocity) r->savedVelocity = impl_->ToM(v);
  body.SetAwake(true);
}

float Physics2D::GetAngularVelocity(BodyId2D id) const {
  const auto* r = impl_->Body(id);
  return r ? r->body->GetAngularVelocity() * kRadToDeg : 0.0f;
}

void Physics2D::SetAngularVelocity(BodyId2D id, float dps) {
  PP_BODY_OR()
  if (body.GetType() == b2_staticBody) return;
  body.SetAngularVelocity(dps * kDegToRad);
  body.SetAwake(true);
}

void Physics2D::SetGravityScale(BodyId2D id, float s) {
  PP_BODY_OR()
  body.SetGravityScale(s);
  body.SetAwake(true);
}

void Physics2D::SetDrag(BodyId2D id, float linear, float angular) {
  PP_BODY_OR()
  body.SetLinearDamping(linear);
  body.SetAngularDamping(angular);
}

void Physics2D::SetConstraints(BodyId2D id, Constraints2D c) {
  PP_BODY_OR()
  r->constraints = c;
  body.SetFixedRotation(c.freezeRotation);
  // Changing fixed rotation makes Box2D recompute the mass.
  impl_->ReapplyMass(*r);
  body.SetAwake(true);
}

void Physics2D::SetContinuous(BodyId2D id, bool on) {
  PP_BODY_OR()
  body.SetBullet(on);
}

float Physics2D::GetMass(BodyId2D id) const {
  const auto* r = impl_->Body(id);
  return r ? r->body->GetMass() : 0.0f;
}

void Physics2D::SetMass(BodyId2D id, float kg) {
  PP_BODY_OR()
  r->userMass = kg;
  if (kg <= 0) body.ResetMassData();
  else impl_->ReapplyMass(*r);
}

// Turning a body off ends its contacts and its hand-found overlaps, which Box2D knows nothing of,
// and DrainNow sends the exits. The shapes and their ids stay.
void Physics2D::SetEnabled(BodyId2D id, bool on) {
  PP_BODY_OR()
  r->enabled = on;
  if (!on)
    for (int s : r->shapes) impl_->EndManual(s);
  body.SetEnabled(on);
  // Makes the next step place the body at its object again, which may have moved while it was off.
  r->written = false;
  impl_->DrainNow();
}

bool Physics2D::IsAwake(BodyId2D id) const {
  const auto* r = impl_->Body(id);
  return r && r->body->IsAwake();
}

void Physics2D::SetSleepingAllowed(BodyId2D id, bool on) {
  PP_BODY_OR()
  body.SetSleepingAllowed(on);
}

void Physics2D::WakeUp(BodyId2D id) {
  PP_BODY_OR()
  body.SetAwake(true);
}

void Physics2D::AddForce(BodyId2D id, Vec2 force, ForceMode2D mode) {
  PP_BODY_OR()
  if (body.GetType() != b2_dynamicBody) return;
  // Forces scale with length once: 500 at 100 units per metre is 5 N. Bodies that aren't dynamic
  // were turned away above.
  const b2Vec2 f = impl_->ToM(force);
  if (mode == ForceMode2D::Impulse) body.ApplyLinearImpulseToCenter(f, true);
  else body.ApplyForceToCenter(f, true);
}

void Physics2D::AddForceAtPosition(BodyId2D id, Vec2 force, Vec2 point, ForceMode2D mode) {
  PP_BODY_OR()
  if (body.GetType() != b2_dynamicBody) return;
  const b2Vec2 f = impl_->ToM(force);
  const b2Vec2 p = impl_->ToM(point);
  if (mode == ForceMode2D::Impulse) body.ApplyLinearImpulse(f, p, true);
  else body.ApplyForce(f, p, true);
}

void Physics2D::AddTorque(BodyId2D id, float torque, ForceMode2D mode) {
  PP_BODY_OR()
  if (body.GetType() != b2_dynamicBody) return;
  const float u = impl_->upm();
  // Torque is force times distance, so units enter twice: 10000 at 100 units per metre is 1 N m.
  const float t = torque / (u * u);
  if (mode == ForceMode2D::Impulse) body.ApplyAngularImpulse(t, true);
  else body.ApplyTorque(t, true);
}

// Stores the target; the body moves in the next step. Of several calls before it, the last counts.
void Physics2D::MovePosition(BodyId2D id, Vec2 position) {
  PP_BODY_OR()
  (void)body;
  r->hasMove = true;
  r->movePosition = impl_->ToM(position);
}

void Physics2D::MoveRotation(BodyId2D id, float angleDegrees) {
  PP_BODY_OR()
  (void)body;
  r->hasRotate = true;
  r->moveAngle = angleDegrees * kDegToRad;
}

#undef PP_BODY_OR

void Physics2D::SetTrigger(ShapeId2D id, bool trigger) {
  Impl::ShapeRec* s = impl_->Shape(id);
  // Setting the same value mustn't remake fixtures, which would cause a false exit and enter.
  if (!s || s->trigger == trigger) return;
  s->trigger = trigger;
  // MakeFixtures reads the flag from def, so it has to be set before the remake.
  s->def.isTrigger = trigger;
  // New fixtures: the pair exits now and enters again as the new kind on the next step
  // (Box2D would keep the old contact's kind otherwise).
  impl_->RemakeFixtures(id.index);
  impl_->DrainNow();
}

void Physics2D::SetMaterial(ShapeId2D id, PhysicsMaterial2D mat) {
  Impl::ShapeRec* s = impl_->Shape(id);
  if (!s) return;
  s->def.material = mat;
  for (b2Fixture* f : s->fixtures) {
    f->SetFriction(mat.friction);
    f->SetRestitution(mat.bounciness);
  }
}

void Physics2D::SetShapeLayer(ShapeId2D id, int layer) {
  Impl::ShapeRec* s = impl_->Shape(id);
  if (!s) return;
  // For a shape with an object this lasts until the next SyncBefore, which takes the layer from
  // the object.
  s->layer = std::clamp(layer, 0, kLayerCount - 1);
  for (b2Fixture* f : s->fixtures) f->Refilter();
}

// World outlines, one closed loop per fixture, so a tall capsule gives a rectangle and two
// circles. The first point isn't repeated at the end.
std::vector<std::vector<Vec2>> Physics2D::ShapeOutline(ShapeId2D id) const {
  std::vector<std::vector<Vec2>> out;
  const Impl::ShapeRec* s = impl_->Shape(id);
  if (!s) return out;
  for (const b2Fixture* f : s->fixtures) {
    const b2Transform& xf = f->GetBody()->GetTransform();
    std::vector<Vec2> loop;
    if (f->GetType() == b2Shape::e_circle) {
      const auto* c = static_cast<const b2CircleShape*>(f->GetShape());
      const b2Vec2 centre = b2Mul(xf, c->m_p);
      for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 2.0f * 3.14159265f / 24.0f;
        loop.push_back(impl_->ToU(centre + c->m_radius * b2Vec2(std::cos(a), std::sin(a))));
      }
    } else if (f->GetType() == b2Shape::e_polygon) {
      const auto* p = static_cast<const b2PolygonShape*>(f->GetShape());
      for (int i = 0; i < p->m_count; ++i) loop.push_back(impl_->ToU(b2Mul(xf, p->m_vertices[i])));
    }
    out.push_back(std::move(loop));
  }
  return out;
}

// ----- queries --------------------------------------------------------------------------

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask) const {
  std::vector<RaycastHit2D> hits;
  const float len = direction.Length();
  if (len <= 0 || distance <= 0) return hits;
  const Impl& m = *impl_;
  // The direction needs no unit length: it is normalised here, and distance alone sets how far the
  // ray goes.
  const Vec2 d = direction / len;
  const b2Vec2 p1 = m.ToM(origin);
  const b2Vec2 p2 = m.ToM(origin + d * distance);
  // Box2D's ray doesn't report a solid shape it starts inside, so those are added by a point test,
  // at the origin and with the normal facing back along the ray.
  if (settings_.queriesStartInColliders) {
    for (Collider2D* c : OverlapPointAll(origin, mask)) {
      RaycastHit2D h;
      h.collider = c;
      h.rigidbody = c->attachedRigidbody();
      h.shape = c->id();
      h.point = origin;
      h.normal = -d;
      hits.push_back(h);
    }
  }
  struct R : b2RayCastCallback {
    const Impl* self;
    LayerMask mask;
    float length;
    std::vector<RaycastHit2D>* hits;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
      // -1 tells Box2D to pass over the fixture, 1 to go on with the full ray. Shortening the ray
      // instead would lose hits behind the first.
      if (!self->Passes(f, mask)) return -1.0f;
      hits->push_back(self->MakeHit(f, point, normal, fraction, length));
      return 1.0f;
    }
  } cb;
  cb.self = &m;
  cb.mask = mask;
  cb.length = distance;
  cb.hits = &hits;
  m.world.RayCast(&cb, p1, p2);
  // Sorted near to far, which the loop below relies on when it keeps the first hit of each
  // collider.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
  // One hit per collider (a polygon has several pieces), the nearest.
  std::vector<RaycastHit2D> unique;
  for (const auto& h : hits)
    if (std::none_of(unique.begin(), unique.end(), [&](const RaycastHit2D& u) { return u.collider == h.collider; }))
      unique.push_back(h);
  return unique;
}

std::optional<RaycastHit2D> Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) const {
  auto all = RaycastAll(origin, direction, distance, mask);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::optional<RaycastHit2D> Physics2D::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                                  LayerMask mask) const {
  b2CircleShape c;
  // Raised to at least the slop, so a zero radius still makes a probe Box2D can use.
  c.m_radius = std::max(radius / impl_->upm(), b2_linearSlop);
  return impl_->ShapeCast(c, impl_->ToM(origin), 0.0f, direction, distance, mask);
}

std::optional<RaycastHit2D> Physics2D::BoxCast(Vec2 origin, Vec2 size, float angleDegrees, Vec2 direction,
                                               float distance, LayerMask mask) const {
  b2PolygonShape p;
  const float u = impl_->upm();
  // SetAsBox takes half sizes: 4 by 2 units at 1 unit per metre become 2 and 1. Negative sizes
  // count as positive.
  p.SetAsBox(std::max(std::abs(size.x) * 0.5f / u, b2_linearSlop), std::max(std::abs(size.y) * 0.5f / u, b2_linearSlop));
  return impl_->ShapeCast(p, impl_->ToM(origin), angleDegrees * kDegToRad, direction, distance, mask);
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 point, LayerMask mask) const {
  const b2Vec2 p = impl_->ToM(point);
  b2AABB box;
  // A tiny box is enough to search the tree; TestPoint then decides exactly.
  box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
  std::vector<Collider2D*> out;
  for (b2Fixture* f : impl_->Candidates(box, mask)) {
    Collider2D* c = impl_->shapes[static_cast<size_t>(Impl::ShapeIndexOf(f))].owner;
    if (f->TestPoint(p) && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  return out;
}

// Where colliders overlap, the one whose shape was created first wins; drawing depth plays no
// part.
Collider2D* Physics2D::OverlapPoint(Vec2 point, LayerMask mask) const {
  auto all = OverlapPointAll(point, mask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 centre, float radius, LayerMask mask) const {
  b2CircleShape c;
  c.m_radius = std::max(radius / impl_->upm(), b2_linearSlop);
  return impl_->Overlap(c, b2Transform(impl_->ToM(centre), b2Rot(0)), mask);
}

Collider2D* Physics2D::OverlapCircle(Vec2 centre, float radius, LayerMask mask) const {
  auto all = OverlapCircleAll(centre, radius, mask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapBoxAll(Vec2 centre, Vec2 size, float angleDegrees, LayerMask mask) const {
  b2PolygonShape p;
  const float u = impl_->upm();
  p.SetAsBox(std::max(std::abs(size.x) * 0.5f / u, b2_linearSlop), std::max(std::abs(size.y) * 0.5f / u, b2_linearSlop));
  return impl_->Overlap(p, b2Transform(impl_->ToM(centre), b2Rot(angleDegrees * kDegToRad)), mask);
}

Collider2D* Physics2D::OverlapBox(Vec2 centre, Vec2 size, float angleDegrees, LayerMask mask) const {
  auto all = OverlapBoxAll(centre, size, angleDegrees, mask);
  return all.empty() ? nullptr : all.front();
}

// ----- debug overlay --------------------------------------------------------------------

std::vector<Physics2D::DebugLine> Physics2D::DebugLines() const {
  std::vector<DebugLine> lines;
  const Impl& m = *impl_;
  for (size_t i = 0; i < m.shapes.size(); ++i) {
    const Impl::ShapeRec& s = m.shapes[i];
    if (!s.alive || s.body < 0) continue;
    const b2Body* b = m.bodies[static_cast<size_t>(s.body)].body;
    Color c;
    // The trigger colour goes before body type, and sleep shows for dynamic bodies alone.
    if (s.trigger) c = Color::Hex(0xf4c430);
    else if (b->GetType() == b2_staticBody) c = Color::Hex(0x4a90d9);
    else if (b->GetType() == b2_kinematicBody) c = Color::Hex(0xb36ae2);
    else if (!b->IsAwake()) c = Color::Hex(0x9aa0a6);
    else c = Color::Hex(0x3ccf4e);
    for (const auto& loop : ShapeOutline(ShapeId2D{static_cast<int32_t>(i), s.generation})) {
      for (size_t k = 0; k < loop.size(); ++k) lines.push_back({loop[k], loop[(k + 1) % loop.size()], c});
    }
  }
  return lines;
}

void Physics2D::OnRender(World& world) {
  if (!debugDraw) return;
  auto* render = world.GetSystem<RenderSystem>();
  if (!render) return;
  for (const auto& l : DebugLines()) render->debug().Line(l.a, l.b, l.color, 2.0f);
}

}  // namespace pp::physics2d
