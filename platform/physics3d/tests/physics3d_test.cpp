/*
 * Runs small worlds step by step and checks where bodies end up and which callbacks arrived. The
 * helpers build a static ground, a dynamic ball and a Recorder behaviour that turns each contact
 * or trigger event into a text entry the tests can count. Each test owns its World, so gravity,
 * layers and ignore rules set in one do not reach another. Expected values mostly follow from the
 * fixed step and simple geometry, so changing the step, a size or a start position means working
 * them out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pp/core/world.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/contact3d.h"
#include "pp/physics3d/physics3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/render_system.h"

namespace pp {
namespace {

using namespace physics3d;

// Fifty steps make one simulated second.
constexpr double kStep = 0.02;

// Entries have the form "kind:other name", with a leading t on the kind for triggers, so Count
// needs an exact match such as "tenter:nut".
class Recorder : public Behaviour {
 public:
  std::vector<std::string> log;
  std::vector<Contact3D> enters;
  std::function<void(const Contact3D&)> onEnter;
  // Points at a counter owned by the test, which can still be read after this component has been
  // destroyed.
  int* calls = nullptr;
  void Note(std::string s) {
    log.push_back(std::move(s));
    if (calls) ++*calls;
  }
  void OnContactEnter3D(const Contact3D& c) override {
    Note("enter:" + c.other().name());
    enters.push_back(c);
    // Runs last, after the event is recorded, because the hook may destroy objects, including the
    // one that owns this recorder.
    if (onEnter) onEnter(c);
  }
  void OnContactStay3D(const Contact3D& c) override { Note("stay:" + c.other().name()); }
  void OnContactExit3D(const Contact3D& c) override { Note("exit:" + c.other().name()); }
  void OnTriggerEnter3D(const Contact3D& c) override {
    Note("tenter:" + c.other().name());
    if (onEnter) onEnter(c);
  }
  void OnTriggerStay3D(const Contact3D& c) override { Note("tstay:" + c.other().name()); }
  void OnTriggerExit3D(const Contact3D& c) override { Note("texit:" + c.other().name()); }
  int Count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
};

// The box is 1 thick and centred half a unit below y, so its top face lies exactly at y. It has no
// Rigidbody3D and therefore does not fall.
Object& Ground(World& w, float y = 0.0f) {
  Object& o = w.CreateObject("ground");
  o.transform().SetPosition({0, y - 0.5f, 0});
  o.AddComponent<BoxCollider3D>(Vec3{40, 1, 40});
  return o;
}

// The defaults give a dynamic body of mass 1; on a ground at height 0 its centre rests at the
// radius, 0.5 unless told otherwise.
Object& Ball(World& w, std::string name, Vec3 at, float radius = 0.5f) {
  Object& o = w.CreateObject(std::move(name));
  o.transform().SetPosition(at);
  o.AddComponent<Rigidbody3D>();
  o.AddComponent<SphereCollider3D>(radius);
  return o;
}

TEST(Physics3D, FallsUnderTheWorldsGravityAndRestsOnTheGround) {
  World w;
  auto& phys = Physics3D::Of(w);
  phys.SetGravity({0, -7, 0});
  Object& ball = Ball(w, "ball", {0, 20, 0});
  // There is no ground yet, so this is one second of free fall: 7 * 0.0004 * 1275 = 3.57, which
  // puts the ball at 16.43 with a speed of -7.
  w.Run(50, kStep);
  // Semi-implicit Euler: y0 + g dt² N(N+1)/2 after N steps; close to ½ g t².
  EXPECT_NEAR(ball.transform().position().y, 20.0 - 7.0 * kStep * kStep * 50 * 51 / 2, 1e-3);
  EXPECT_NEAR(ball.GetComponent<Rigidbody3D>()->velocity().y, -7.0, 1e-3);
  Ground(w);
  // The ball needs about 1.4 s more to reach the ground, which leaves over half of these 4 s for
  // it to settle.
  w.Run(200, kStep);
  EXPECT_NEAR(ball.transform().position().y, 0.5, 0.03);
  // A body without gravity stays; gravity goes back to the default with the scene.
  Object& still = Ball(w, "still", {5, 5, 0});
  still.GetComponent<Rigidbody3D>()->SetUseGravity(false);
  w.Run(20, kStep);
  EXPECT_NEAR(still.transform().position().y, 5.0, 1e-5);
  phys.OnSceneUnloading(w);
  EXPECT_EQ(phys.gravity(), (Vec3{0, -9.81f, 0}));
}

TEST(Physics3D, LayersAndIgnorePairsPreventContact) {
  World w;
  auto& phys = Physics3D::Of(w);
  Object& ground = Ground(w);
  auto& log = ground.AddComponent<Recorder>();
  Object& solid = Ball(w, "solid", {-4, 2, 0});
  Object& ghost = Ball(w, "ghost", {0, 2, 0});
  // The ground keeps the default layer 0, so the rule for the pair 9 and 0 separates only this
  // ball from it.
  ghost.SetLayer(9);
  phys.IgnoreLayerCollision(9, 0);
  Object& ignored = Ball(w, "ignored", {4, 2, 0});
  phys.IgnoreCollision(*ignored.GetComponent<Collider3D>(), *ground.GetComponent<Collider3D>());
  // The rule stays with the colliders when one is switched off and on.
  ignored.GetComponent<Collider3D>()->SetEnabled(false);
  ignored.GetComponent<Collider3D>()->SetEnabled(true);
  // The colliders are passed in the opposite order to the call above, so this also checks that the
  // rule is symmetric.
  EXPECT_TRUE(phys.GetIgnoreCollision(*ground.GetComponent<Collider3D>(), *ignored.GetComponent<Collider3D>()));
  // In 2 s a ball that nothing stops falls about 19.8, from 2 to roughly -17.8, far below the -5
  // limit. The balls start 4 apart and cannot touch each other.
  w.Run(100, kStep);
  EXPECT_NEAR(solid.transform().position().y, 0.5, 0.03);
  EXPECT_LT(ghost.transform().position().y, -5.0f);
  EXPECT_LT(ignored.transform().position().y, -5.0f);
  EXPECT_EQ(log.Count("enter:solid"), 1);
  EXPECT_EQ(log.Count("enter:ghost") + log.Count("enter:ignored"), 0);
  // A layer changed at run time applies on the next step.
  solid.SetLayer(9);
  // By now the ball has been lying on the ground for over a second, so the layer change has to end
  // an existing contact, not just prevent a new one.
  w.Run(50, kStep);
  EXPECT_LT(solid.transform().position().y, 0.0f);
  EXPECT_EQ(log.Count("exit:solid"), 1);
}

TEST(Physics3D, TriggerVolumesEnterAndExitOncePerCrossing) {
  World w;
  Physics3D::Of(w).SetGravity({0, 0, 0});
  Object& toy = w.CreateObject("toy");
  toy.AddComponent<BoxCollider3D>(Vec3{1, 1, 1}).SetTrigger(true);
  auto& toyLog = toy.AddComponent<Recorder>();
  Object& nut = Ball(w, "nut", {-4, 0, 0}, 0.2f);
  auto& nutLog = nut.AddComponent<Recorder>();
  auto& rb = *nut.GetComponent<Rigidbody3D>();
  rb.SetVelocity({4, 0, 0});
  // At 4 units per second the nut travels 8 units, from -4 to 4. It overlaps the toy between x =
  // -0.7 and 0.7 (0.5 half width plus 0.2 radius), about 17 steps of 0.08, hence several stay
  // events but one enter and one exit.
  w.Run(100, kStep);
  EXPECT_EQ(toyLog.Count("tenter:nut"), 1);
  EXPECT_EQ(toyLog.Count("texit:nut"), 1);
  EXPECT_EQ(nutLog.Count("tenter:toy"), 1);
  EXPECT_GT(toyLog.Count("tstay:nut"), 2);
  EXPECT_NEAR(rb.velocity().x, 4.0, 1e-4);  // passed through untouched
  // The way back must give a second pair of events, so the first exit has to have cleared the
  // pair.
  rb.SetVelocity({-4, 0, 0});
  w.Run(100, kStep);
  EXPECT_EQ(toyLog.Count("tenter:nut"), 2);
  EXPECT_EQ(toyLog.Count("texit:nut"), 2);

  // A trigger on a kinematic body (a mouth moved by a tween) sees a resting static collider,
  // and disabling it sends the exit at once.
  Object& mouth = w.CreateObject("mouth");
  mouth.transform().SetPosition({0, 10, 0});
  mouth.AddComponent<Rigidbody3D>(BodyType3D::Kinematic);
  mouth.AddComponent<SphereCollider3D>(0.5f).SetTrigger(true);
  auto& mouthLog = mouth.AddComponent<Recorder>();
  Object& fruit = w.CreateObject("fruit");
  fruit.transform().SetPosition({3, 10, 0});
  fruit.AddComponent<SphereCollider3D>(0.5f);
  for (int i = 0; i < 50; ++i) {
    // The mouth is moved through its transform, 0.1 a frame from x = 0 to 5. With two radii of 0.5
    // it overlaps the fruit at 3 between x = 2 and 4, so it enters and leaves within the loop.
    mouth.transform().Translate({0.1f, 0, 0});
    w.Frame(kStep);
  }
  EXPECT_EQ(mouthLog.Count("tenter:fruit"), 1);
  EXPECT_EQ(mouthLog.Count("texit:fruit"), 1);
  mouth.transform().SetPosition({3, 10, 0});
  w.Frame(kStep);
  EXPECT_EQ(mouthLog.Count("tenter:fruit"), 2);
  // No frame runs between this call and the check, so the exit must be delivered from inside
  // SetEnabled.
  mouth.GetComponent<Collider3D>()->SetEnabled(false);
  EXPECT_EQ(mouthLog.Count("texit:fruit"), 2);
}

TEST(Physics3D, KinematicMovesPushDynamicBodies) {
  World w;
  Physics3D::Of(w).SetGravity({0, 0, 0});
  Object& platform = w.CreateObject("platform");
  platform.transform().SetPosition({-3, 0, 0});
  auto& rb = platform.AddComponent<Rigidbody3D>(BodyType3D::Kinematic);
  platform.AddComponent<BoxCollider3D>(Vec3{1, 2, 2});
  Object& box = w.CreateObject("box");
  box.AddComponent<Rigidbody3D>();
  box.AddComponent<BoxCollider3D>();
  for (int i = 1; i <= 100; ++i) {
    // Targets rise by 0.05 a frame and end at -3 + 5 = 2. The platform's front face is then at
    // 2.5, so the unit box must have its centre near 3 or beyond; 2.8 leaves room for slight
    // overlap.
    rb.MovePosition({-3.0f + 0.05f * static_cast<float>(i), 0, 0});
    w.Frame(kStep);
  }
  EXPECT_NEAR(platform.transform().position().x, 2.0, 1e-4);
  EXPECT_GT(box.transform().position().x, 2.8f);
}

TEST(Physics3D, ExplosionPushesAwayWithFalloffAndUpwardsModifier) {
  World w;
  Physics3D::Of(w).SetGravity({0, 0, 0});
  Object& near = Ball(w, "near", {1, 0, 0});
  Object& far = Ball(w, "far", {3, 0, 0});
  Object& outside = Ball(w, "outside", {0, 0, 6});
  w.Frame(kStep);
  // Falloff is linear in distance over the radius of 4: the ball at 1 gets 25 * 0.75 = 18.75, the
  // one at 3 gets 25 * 0.25 = 6.25, and the one at 6 is out of range and must stay exactly still.
  for (Object* o : {&near, &far, &outside})
    o->GetComponent<Rigidbody3D>()->AddExplosionForce(25, {0, 0, 0}, 4, 0, ForceMode3D::Impulse);
  w.Frame(kStep);
  const Vec3 vn = near.GetComponent<Rigidbody3D>()->velocity();
  const Vec3 vf = far.GetComponent<Rigidbody3D>()->velocity();
  EXPECT_NEAR(vn.x, 25.0 * (1 - 1.0 / 4), 1e-3);  // mass 1: impulse = velocity change
  EXPECT_NEAR(vf.x, 25.0 * (1 - 3.0 / 4), 1e-3);
  EXPECT_NEAR(vn.y, 0.0, 1e-4);
  EXPECT_EQ(outside.GetComponent<Rigidbody3D>()->velocity(), (Vec3{0, 0, 0}));
  // An upwards modifier tilts the push up; as a force it acts over one step.
  Object& lifted = Ball(w, "lifted", {-2, 0, 0});
  w.Frame(kStep);
  // The modifier of 2 changes only the direction, as if the blast came from 2 below. Falloff still
  // uses the real distance of 2, giving 0.5, so one step of force 50 adds a speed of 50 * 0.5 *
  // 0.02 = 0.5.
  lifted.GetComponent<Rigidbody3D>()->AddExplosionForce(50, {0, 0, 0}, 4, 2);
  w.Frame(kStep);
  const Vec3 vl = lifted.GetComponent<Rigidbody3D>()->velocity();
  EXPECT_LT(vl.x, 0.0f);
  EXPECT_NEAR(vl.y, -vl.x, 1e-3);  // direction (-2, 2, 0) normalised
  EXPECT_NEAR(std::sqrt(vl.x * vl.x + vl.y * vl.y), 50.0 * 0.5 * kStep, 1e-3);
}

TEST(Physics3D, OverlapSphereHonoursTheLayerMask) {
  World w;
  auto& phys = Physics3D::Of(w);
  auto crate = [&](std::string name, Vec3 at, int layer) -> Object& {
    Object& o = w.CreateObject(std::move(name));
    o.transform().SetPosition(at);
    o.SetLayer(layer);
    o.AddComponent<BoxCollider3D>();
    return o;
  };
  crate("a", {1, 0, 0}, 10);
  // The unit crate's lower face is at y = 1.0, exactly on the surface of the query sphere, so
  // touching counts as overlapping.
  crate("b", {0, 1.5f, 0}, 11);
  crate("c", {0, 0, 5}, 10);
  Ball(w, "ball", {-1.2f, 0, 0}).SetLayer(11);
  w.Frame(kStep);
  auto names = [](const std::vector<Collider3D*>& v) {
    std::vector<std::string> n;
    for (auto* c : v) n.push_back(c->object().name());
    return n;
  };
  // The expected lists are ordered, so results must come in this order as well as with these
  // members. Crate "c" starts at z = 4.5 and is out of reach.
  EXPECT_EQ(names(phys.OverlapSphere({0, 0, 0}, 1.0f)), (std::vector<std::string>{"a", "b", "ball"}));
  EXPECT_EQ(names(phys.OverlapSphere({0, 0, 0}, 1.0f, LayerMask::Of({10}))), (std::vector<std::string>{"a"}));
  // The last argument caps the number of results: the mask matches both "b" and "ball", but only
  // the first is returned.
  EXPECT_EQ(names(phys.OverlapSphere({0, 0, 0}, 1.0f, LayerMask::Of({11}), 1)), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(phys.OverlapSphere({0, 0, 0}, 1.0f, LayerMask::Of({12})).empty());
  // Crate "a" shares layer 10 but begins at x = 0.5, beside the ray. The hit is the near face of
  // "c" at z = 4.5, which is 14.5 from the start at -10.
  auto hit = phys.Raycast({0, 0, -10}, {0, 0, 1}, 100, LayerMask::Of({10}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().name(), "c");
  EXPECT_NEAR(hit->distance, 14.5, 1e-3);
}

TEST(Physics3D, AxisLocksAndContinuousCollision) {
  World w;
  Physics3D::Of(w).SetGravity({0, -9.81f, 0});
  Object& nut = Ball(w, "nut", {0, 5, 0}, 0.25f);
  auto& rb = *nut.GetComponent<Rigidbody3D>();
  // As the checks below show, the flags are position x, y, z followed by rotation x, y, z. This
  // locks movement along z and leaves only spin about z, so the matching parts of both velocities
  // set next must vanish.
  rb.SetConstraints({false, false, true, true, true, false});
  rb.SetVelocity({1, 0, 3});
  rb.SetAngularVelocity({90, 90, 90});
  w.Run(20, kStep);
  EXPECT_NEAR(nut.transform().position().z, 0.0, 1e-5);
  EXPECT_GT(nut.transform().position().x, 0.3f);
  const Vec3 av = rb.angularVelocity();
  EXPECT_NEAR(av.x, 0.0, 1e-4);
  EXPECT_NEAR(av.y, 0.0, 1e-4);
  EXPECT_GT(std::abs(av.z), 1.0f);

  // A small fast ball against a thin wall: without continuous collision it tunnels.
  Physics3D::Of(w).SetGravity({0, 0, 0});
  Object& wall = w.CreateObject("wall");
  wall.transform().SetPosition({20, 0, 0});
  wall.AddComponent<BoxCollider3D>(Vec3{0.05f, 10, 10});
  Object& fast = Ball(w, "fast", {16, 0, 0}, 0.05f);
  Object& careful = Ball(w, "careful", {16, 2, 0}, 0.05f);
  careful.GetComponent<Rigidbody3D>()->SetContinuous(true);
  // At 150 units per second one step covers 3 units, so the ball goes from 16 to 19 to 22 and is
  // never inside the 0.05 thick wall at the end of a step. The careful ball flies the same path 2
  // higher, still well within the wall's height.
  fast.GetComponent<Rigidbody3D>()->SetVelocity({150, 0, 0});
  careful.GetComponent<Rigidbody3D>()->SetVelocity({150, 0, 0});
  w.Run(5, kStep);
  EXPECT_GT(fast.transform().position().x, 21.0f);
  EXPECT_LT(careful.transform().position().x, 20.0f);
}

TEST(Physics3D, CompoundBodiesReportThePartThatWasHit) {
  World w;
  Physics3D::Of(w).SetGravity({0, 0, 0});
  Object& group = w.CreateObject("group");
  // The group has the body but no collider of its own; its shape comes from the two children.
  auto& body = group.AddComponent<Rigidbody3D>(BodyType3D::Kinematic);
  Object& left = w.CreateObject("left", &group);
  left.transform().SetLocalPosition({-2, 0, 0});
  left.AddComponent<BoxCollider3D>();
  Object& right = w.CreateObject("right", &group);
  right.transform().SetLocalPosition({2, 0, 0});
  right.AddComponent<BoxCollider3D>();
  auto& groupLog = group.AddComponent<Recorder>();
  auto& rightLog = right.AddComponent<Recorder>();
  Object& nut = Ball(w, "nut", {2, 3, 0}, 0.25f);
  nut.GetComponent<Rigidbody3D>()->SetVelocity({0, -5, 0});
  // The gap is 3 - 0.25 - 0.5 = 2.25, covered in 0.45 s at speed 5, so the hit comes around step
  // 23 and the last few steps show the bounce.
  w.Run(30, kStep);
  ASSERT_EQ(groupLog.enters.size(), 1u);
  // In the group's report, collider names the child part that was touched, while rigidbody names
  // the shared body. The child's own recorder hears of the same contact.
  EXPECT_EQ(groupLog.enters[0].collider, right.GetComponent<Collider3D>());
  EXPECT_EQ(groupLog.enters[0].rigidbody, &body);
  EXPECT_EQ(rightLog.Count("enter:nut"), 1);
  ASSERT_GE(groupLog.enters[0].pointCount, 1);
  EXPECT_NEAR(groupLog.enters[0].points[0].normal.y, 1.0, 1e-3);  // towards the nut
  EXPECT_NEAR(groupLog.enters[0].points[0].point.y, 0.5, 0.02);
  EXPECT_GT(nut.transform().position().y, 0.6f);  // it bounced off, not through
}

TEST(Physics3D, DestroyAndSpawnInsideCallbacksIsSafe) {
  World w;
  Object& ground = Ground(w);
  auto& groundLog = ground.AddComponent<Recorder>();
  int spawned = 0;
  groundLog.onEnter = [&](const Contact3D& c) {
    // The selfish ball destroys itself in its own callback, so the ground's callback leaves it
    // alone.
    if (c.otherObject->name() == "selfish") return;
    w.Destroy(*c.otherObject);
    // The limit keeps the spawning finite, since each spawned ball can land and trigger this
    // callback again.
    if (spawned < 3) {
      const int n = spawned++;
      Ball(w, "spawn" + std::to_string(n), {static_cast<float>(n) * 2, 3, 5});
    }
  };
  Object& selfish = Ball(w, "selfish", {-5, 2, 0});
  auto& selfLog = selfish.AddComponent<Recorder>();
  int selfCalls = 0;
  selfLog.calls = &selfCalls;
  selfLog.onEnter = [&](const Contact3D& c) {
    // Destroys itself and switches the ground's collider off while the batch is delivered.
    w.Destroy(selfish);
    c.otherCollider->SetEnabled(false);
  };
  // These balls start at the same height and with the same radius as the selfish one, so they all
  // reach the ground together and their events meet the changes made in the callbacks.
  for (int i = 0; i < 4; ++i) Ball(w, "ball" + std::to_string(i), {1.5f * static_cast<float>(i), 2, 0});
  w.Run(60, kStep);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(w.Find("selfish"), nullptr);
  // The ground went away with the first landing: nothing is left resting on it.
  EXPECT_EQ(Physics3D::Of(w).stats().contacts, 0);
  // With the ground solid again, balls still above it can land and run the callback once more
  // before the ground itself is destroyed.
  ground.GetComponent<Collider3D>()->SetEnabled(true);
  w.Run(120, kStep);
  w.Destroy(ground);
  w.Run(3, kStep);
  EXPECT_EQ(Physics3D::Of(w).stats().contacts, 0);
}

// Builds a scene entirely from the world's seeded random numbers and returns the final ball
// positions. The boxes have no body and act as fixed, tilted obstacles.
std::vector<Vec3> Simulate(uint64_t seed) {
  World w(WorldOptions{seed});
  Physics3D::Of(w).SetGravity({0, -7, 0});
  Ground(w);
  std::vector<Object*> balls;
  for (int i = 0; i < 10; ++i) {
    Object& box = w.CreateObject("box");
    box.transform().SetPosition({w.random().Range(-4.0f, 4.0f), w.random().Range(1.0f, 5.0f), 0});
    box.transform().SetEulerAngles({0, 0, w.random().Range(0.0f, 90.0f)});
    box.AddComponent<BoxCollider3D>(Vec3{1.5f, 0.2f, 1});
  }
  for (int i = 0; i < 30; ++i) {
    // Values inside braces are evaluated left to right, so x is always drawn before y. Adding or
    // reordering draws changes the layout for a given seed.
    Object& b = Ball(w, "ball", {w.random().Range(-4.0f, 4.0f), w.random().Range(6.0f, 12.0f), 0}, 0.2f);
    b.GetComponent<Collider3D>()->SetMaterial({0.4f, 0.6f});
    // Keeps the balls in the plane z = 0, where the boxes are, with spin about z only.
    b.GetComponent<Rigidbody3D>()->SetConstraints({false, false, true, true, true, false});
    balls.push_back(&b);
  }
  w.Run(150, kStep);
  std::vector<Vec3> out;
  for (Object* o : balls) out.push_back(o->transform().position());
  return out;
}

TEST(Physics3D, IdenticalRunsGiveIdenticalPositions) {
  const auto a = Simulate(3), b = Simulate(3);
  ASSERT_EQ(a.size(), b.size());
  // The comparison is exact, with no tolerance, so even a rounding difference between two runs
  // fails; the index shows which ball differed.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
  // A different seed must give a different result, otherwise a simulation in which nothing depends
  // on the seed would pass too.
  EXPECT_NE(a, Simulate(4));
}

TEST(Physics3D, ShapesAndTheDebugOverlay) {
  World w;
  auto& render = w.AddSystem<RenderSystem>();
  auto& phys = Physics3D::Of(w);
  Ground(w);
  Object& cap = w.CreateObject("cap");
  cap.transform().SetPosition({3, 3, 0});
  cap.AddComponent<Rigidbody3D>();
  cap.AddComponent<CapsuleCollider3D>(0.5f, 2.0f);
  Object& hull = w.CreateObject("hull");
  hull.transform().SetPosition({-3, 3, 0});
  hull.AddComponent<Rigidbody3D>();
  // The three base corners lie at y = -1, so standing on its base puts the object's origin 1 above
  // the ground; the limits of 0.5 and 1.2 allow for some tilt.
  hull.AddComponent<ConvexHullCollider3D>(std::vector<Vec3>{{0, 1, 0}, {-1, -1, -1}, {1, -1, -1}, {0, -1, 1}});
  w.Run(150, kStep);
  // The height of 2 includes both round ends, so an upright capsule has its centre at 1.
  EXPECT_NEAR(cap.transform().position().y, 1.0f, 0.05f);  // standing on a cap
  EXPECT_LT(hull.transform().position().y, 1.2f);
  EXPECT_GT(hull.transform().position().y, 0.5f);
  EXPECT_FALSE(phys.DebugLines().empty());
  phys.debugDraw = true;
  // Called directly, without a frame, so the overlay holds exactly one set of lines and the two
  // sizes can be compared.
  phys.OnRender(w);
  EXPECT_EQ(render.debug().size(), phys.DebugLines().size());
}

}  // namespace
}  // namespace pp
