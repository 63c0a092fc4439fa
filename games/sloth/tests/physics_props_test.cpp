// The props on a real physics world: fixed steps of 0.02 s, no gravity unless a case needs it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/sloth/physics_props.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/physics3d.h"
#include "pp/physics3d/rigidbody3d.h"

namespace pp::games::sloth {
namespace {

using namespace physics3d;

constexpr double kStep = 0.02;

// A world without gravity, so bodies move only by the velocities and forces a case gives them. The
// world is declared before the physics reference because members are initialised in that order and
// the reference is taken from it.
struct PropWorld {
  World w;
  Physics3D& phys = Physics3D::Of(w);
  PropWorld() { phys.SetGravity({0, 0, 0}); }

  // Makes a small sphere body and sends it off. The world runs one step before the velocity is
  // set, so each call also moves everything else in the world on by 0.02 s.
  Object& Nut(Vec3 at, Vec3 velocity, const char* tag = kNutTag) {
    Object& o = w.CreateObject("nut");
    o.SetTag(tag);
    o.transform().SetPosition(at);
    auto& body = o.AddComponent<Rigidbody3D>();
    body.SetContinuous(true);
    body.SetMass(0.1f);
    auto& col = o.AddComponent<SphereCollider3D>(0.2f);
    col.SetMaterial({0.2f, 0.6f});
    w.Run(1, kStep);
    body.SetVelocity(velocity);
    return o;
  }
  // Builds a unit box with three pieces as its children, at x offsets of -0.3, 0 and 0.3. The
  // pieces start inactive and kinematic, and the shatter test checks that breaking reverses both.
  QVRBreakableObject& Breakable(Vec3 at, int layer = 0) {
    Object& o = w.CreateObject("vase");
    o.SetLayer(layer);
    o.transform().SetPosition(at);
    o.AddComponent<BoxCollider3D>(Vec3{1, 1, 1});
    auto& b = o.AddComponent<QVRBreakableObject>();
    for (int i = 0; i < 3; ++i) {
      Object& p = w.CreateObject("piece" + std::to_string(i), &o);
      p.transform().SetLocalPosition({(i - 1) * 0.3f, 0, 0});
      auto& piece = p.AddComponent<QVRBrokenPiece>();
      piece.body.Reset(&p.AddComponent<Rigidbody3D>(BodyType3D::Kinematic));
      piece.collider.Reset(&p.AddComponent<BoxCollider3D>(Vec3{0.3f, 0.3f, 0.3f}));
      p.SetActive(false);
      b.pieces.emplace_back(&piece);
    }
    return b;
  }
};

TEST(PhysicsProps, MovingPlatformTravelsRestsAndReturns) {
  PropWorld pw;
  Object& group = pw.w.CreateObject("Level");
  Object& platform = pw.w.CreateObject("platform", &group);
  platform.SetActive(false);  // wired before it sets up, as a level template does
  platform.AddComponent<BoxCollider3D>(Vec3{2, 0.3f, 1});
  auto& mover = platform.AddComponent<QVRMovingObject>();
  Object& start = pw.w.CreateObject("A", &group);
  Object& end = pw.w.CreateObject("B", &group);
  start.transform().SetPosition({-2, 1, 0});
  end.transform().SetPosition({2, 1, 0});
  mover._startPosition.Reset(&start);
  mover._endPosition.Reset(&end);
  mover._movementSpeed = 100.0f;  // 2 units per second at 0.02 s steps
  mover.movementDelay = 0.5f;
  platform.SetActive(true);
  pw.w.Run(1, kStep);
  EXPECT_NEAR(platform.transform().position().x, -2.0f, 0.05f);
  // 4 units at 2 units/s: arrives after about 2 s, rests 0.5 s, comes back.
  pw.w.Run(95, kStep);
  // 96 steps are 1.92 s, so the platform has covered about 3.84 of its 4 units and stands near x =
  // 1.84, just short of the end.
  EXPECT_EQ(mover.arrivals(), 0);
  EXPECT_NEAR(platform.transform().position().x, 1.8f, 0.15f);
  // Now at 2.12 s, past the arrival at about 2 s but well inside the 0.5 s rest.
  pw.w.Run(10, kStep);
  EXPECT_EQ(mover.arrivals(), 1);
  EXPECT_TRUE(mover.MovingTowardsStart());
  const float rest = platform.transform().position().x;
  EXPECT_NEAR(rest, 2.0f, 0.1f);
  // This reaches 2.42 s, still before the rest ends at about 2.5 s.
  pw.w.Run(15, kStep);  // still resting
  EXPECT_NEAR(platform.transform().position().x, rest, 0.02f);
  // At 3.42 s the platform has been travelling back for some 0.9 s, or 1.8 units, which puts it
  // near x = 0.2.
  pw.w.Run(50, kStep);
  EXPECT_LT(platform.transform().position().x, 1.0f);
  EXPECT_NEAR(platform.transform().position().y, 1.0f, 0.01f) << "stays on its line";
}

TEST(PhysicsProps, MovingWithoutMarkersMakesThemAndCoincidingMarkersKeepResting) {
  PropWorld pw;
  Object& level = pw.w.CreateObject("Level");
  Object& platform = pw.w.CreateObject("lift", &level);
  platform.transform().SetPosition({3, 2, 0});
  platform.AddComponent<BoxCollider3D>(Vec3{2, 0.3f, 1});
  auto& mover = platform.AddComponent<QVRMovingObject>();
  mover.movementDelay = 0.2f;
  pw.w.Run(1, kStep);
  ASSERT_NE(mover.StartTransform(), nullptr);
  ASSERT_NE(mover.EndTransform(), nullptr);
  Object* group = pw.w.Find("Moving Item Group_lift");
  ASSERT_NE(group, nullptr);
  // The markers hang under a group beside the platform, not under the platform itself, where they
  // would move along with it and never be reached.
  EXPECT_EQ(&mover.StartTransform()->transform().parent()->object(), group);
  EXPECT_EQ(&group->transform().parent()->object(), &level);
  pw.w.Run(50, kStep);  // 1 s: arrives at once, then every 0.2 s
  // About five arrivals fit into the second; one more or less is allowed because each rest ends on
  // a whole step.
  EXPECT_GE(mover.arrivals(), 4);
  EXPECT_LE(mover.arrivals(), 6);
  EXPECT_NEAR(platform.transform().position().x, 3.0f, 0.01f);
}

TEST(PhysicsProps, RotatingObjectSpinsAtItsRateAndBackwardsWhenMovingToStart) {
  PropWorld pw;
  Object& spinner = pw.w.CreateObject("spinner");
  spinner.AddComponent<BoxCollider3D>(Vec3{3, 0.3f, 1});
  auto& rot = spinner.AddComponent<QVRRotatingObject>();
  rot._rotationSpeed = 90.0f;
  pw.w.Run(51, kStep);
  const float z = spinner.transform().rotation().EulerAngles().z;
  // Euler angles may come back negative, so -270 is first brought to 90 before comparing. 51 steps
  // at 90 degrees per second give at most 91.8, within the tolerance of 4.
  EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), 90.0f, 4.0f);
  EXPECT_NEAR(spinner.transform().position().x, 0.0f, 1e-3f);

  Object& both = pw.w.CreateObject("both");
  both.SetActive(false);
  both.AddComponent<BoxCollider3D>(Vec3{1, 1, 1});
  auto& mover = both.AddComponent<QVRMovingObject>();
  auto& rot2 = both.AddComponent<QVRRotatingObject>();
  rot2.movementDirectionEffectsRotation = true;
  Object& a = pw.w.CreateObject("a");
  Object& b = pw.w.CreateObject("b");
  b.transform().SetPosition({0.2f, 0, 0});
  mover._startPosition.Reset(&a);
  mover._endPosition.Reset(&b);
  // At this speed the object makes 1 unit per second, so the 0.2 units to b take about 10 steps
  // and the two steps below still fall on the way out.
  mover._movementSpeed = 50.0f;
  both.SetActive(true);
  pw.w.Run(2, kStep);
  EXPECT_EQ(rot2.dir, 1.0f);
  for (int i = 0; i < 200 && !mover.MovingTowardsStart(); ++i) pw.w.Run(1, kStep);
  // One more step lets the rotation pick up the turn, whichever of the two components was updated
  // first.
  pw.w.Run(1, kStep);
  EXPECT_EQ(rot2.dir, -1.0f);
}

TEST(PhysicsProps, BreakableShattersOnceOnANutOnlyAndTheNutBouncesBack) {
  PropWorld pw;
  auto& vase = pw.Breakable({0, 0, 0});
  // Same start, speed and shape as the nut below, so the tag is the only difference between the
  // two hits.
  Object& pebble = pw.Nut({-3, 0, 0}, {8, 0, 0}, "Untagged");
  pw.w.Run(40, kStep);
  EXPECT_FALSE(vase.isBroken()) << "only nuts break it";
  // Removed so that it can't stand in the way of the nut, which takes the same path.
  pebble.Destroy();
  Object& nut = pw.Nut({-3, 0, 0}, {8, 0, 0});
  pw.w.Run(40, kStep);
  ASSERT_TRUE(vase.isBroken());
  EXPECT_LT(nut.GetComponent<Rigidbody3D>()->velocity().x, 0.0f) << "pushed back";
  EXPECT_FALSE(vase.object().GetComponent<BoxCollider3D>()->enabled());
  for (auto& p : vase.pieces) {
    EXPECT_TRUE(p->object().activeInHierarchy());
    EXPECT_FALSE(p->body->isKinematic());
    EXPECT_FALSE(p->collider->enabled());
    EXPECT_GT(p->body->velocity().Length(), 0.5f) << "flies apart";
  }
  const Vec3 piece0 = vase.pieces[0]->body->velocity();
  // Comes from below, clear of the first nut's path. 30 steps at 8 units per second carry it 4.8
  // units, from y = -3 to about 1.8, which it can reach only by passing through where the vase
  // stood.
  Object& second = pw.Nut({0, -3, 0}, {0, 8, 0});
  pw.w.Run(30, kStep);
  EXPECT_GT(second.transform().position().y, 1.0f) << "a broken vase no longer stops nuts";
  // Without gravity a flying piece keeps its velocity, so any change would mean that the second
  // nut had shattered the vase again.
  EXPECT_NEAR((vase.pieces[0]->body->velocity() - piece0).Length(), 0.0f, 1e-3f) << "broken once";
}

TEST(PhysicsProps, ExplosionDestroysAndPushesWithinItsRadiusOnceAndChains) {
  PropWorld pw;
  constexpr int kDestroyable = 20, kPushable = 21;
  auto boom = std::make_shared<QVR_FXPack>();
  boom->name = "boom";
  int explosions = 0;
  // Counts by pack address, so effects requested with another pack, by the breaking vases for
  // example, are left out.
  auto counting = QVR_FXActions::onFXPackRequested.Subscribe([&](const FXRequest& r) {
    if (r.pack == boom.get()) ++explosions;
  });
  auto makeBomb = [&](Vec3 at) -> QVRExplodingObject& {
    Object& o = pw.w.CreateObject("bomb");
    // Bombs sit on the layer they destroy, which is how one blast finds the next bomb.
    o.SetLayer(kDestroyable);
    o.transform().SetPosition(at);
    o.AddComponent<SphereCollider3D>(0.5f);
    auto& e = o.AddComponent<QVRExplodingObject>();
    e.explosionRadius = 3.0f;
    e.explosionForce = 400.0f;
    e.destroyableLayer = LayerMask::Of({kDestroyable});
    e.pushableLayer = LayerMask::Of({kPushable});
    e.explosionFX = boom;
    return e;
  };
  // The radius is 3. The second bomb (2.5 away), the near vase, the vase on layer 0 and the crate
  // (2 away each) are all in reach of the first bomb, so only the layer decides what happens to
  // them. The far vase is 6 and 8.5 away from the bombs, out of reach of both.
  makeBomb({0, 0, 0});
  makeBomb({2.5f, 0, 0});
  auto& near = pw.Breakable({-2, 0, 0}, kDestroyable);
  auto& far = pw.Breakable({-6, 0, 0}, kDestroyable);
  auto& wrongLayer = pw.Breakable({0, 2, 0}, 0);
  Object& crate = pw.w.CreateObject("crate");
  crate.SetLayer(kPushable);
  crate.transform().SetPosition({0, -2, 0});
  crate.AddComponent<Rigidbody3D>();
  crate.AddComponent<BoxCollider3D>(Vec3{0.5f, 0.5f, 0.5f});
  pw.w.Run(1, kStep);

  pw.Nut({0, 0, 4}, {0, 0, -10});  // from the front, straight at the first bomb
  // The nut needs about 0.33 s, or 17 steps, to touch the bomb; 60 is only a limit. The loop stops
  // after the first step with an explosion, so a count of 2 means that both bombs went off within
  // the same step.
  for (int i = 0; i < 60 && explosions == 0; ++i) pw.w.Run(1, kStep);
  EXPECT_EQ(explosions, 2) << "the bomb in the radius goes off too, each once";
  pw.w.Run(1, kStep);  // forces act over the next step
  EXPECT_TRUE(near.isBroken());
  EXPECT_FALSE(far.isBroken());
  const Vec3 piece = near.pieces[0]->body->velocity();
  // The vase stands to the left of the bomb, so outward is towards negative x.
  EXPECT_LT(piece.x, 0.0f) << "shattered outward";
  EXPECT_LT(crate.GetComponent<Rigidbody3D>()->velocity().y, -0.5f) << "pushed away";
  EXPECT_FALSE(wrongLayer.isBroken()) << "not on a destroyable layer";
  pw.w.Run(20, kStep);
  EXPECT_EQ(explosions, 2);
  EXPECT_EQ(pw.w.Find("bomb"), nullptr) << "both bombs are gone";
}

}  // namespace
}  // namespace pp::games::sloth
