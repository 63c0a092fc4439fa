#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pp/core/world.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/contact2d.h"
#include "pp/physics2d/physics2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/physics2d/sprite_outline.h"
#include "pp/render/render_system.h"
#include "pp/render/sprite.h"

namespace pp {
namespace {

using namespace physics2d;

constexpr double kStep = 0.02;

/// Counts every contact callback its object receives.
class Recorder : public Behaviour {
 public:
  std::vector<std::string> log;
  std::vector<Contact2D> enters;
  std::function<void(const Contact2D&)> onEnter;
  int* calls = nullptr;  // counts every callback, readable after this behaviour is gone
  void Note(std::string s) {
    log.push_back(std::move(s));
    if (calls) ++*calls;
  }
  void OnContactEnter2D(const Contact2D& c) override {
    Note("enter:" + c.other().name());
    enters.push_back(c);
    if (onEnter) onEnter(c);
  }
  void OnContactStay2D(const Contact2D& c) override { Note("stay:" + c.other().name()); }
  void OnContactExit2D(const Contact2D& c) override { Note("exit:" + c.other().name()); }
  void OnTriggerEnter2D(const Contact2D& c) override {
    Note("tenter:" + c.other().name());
    if (onEnter) onEnter(c);
  }
  void OnTriggerExit2D(const Contact2D& c) override { Note("texit:" + c.other().name()); }
  int Count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
};

Object& Floor(World& w, float y = 0.0f, float width = 40.0f) {
  Object& o = w.CreateObject("floor");
  o.transform().SetPosition({0, y, 0});
  o.AddComponent<BoxCollider2D>(Vec2{width, 1.0f});
  return o;
}

Object& Ball(World& w, std::string name, Vec2 at, float radius = 0.5f, BodyType2D type = BodyType2D::Dynamic) {
  Object& o = w.CreateObject(std::move(name));
  o.transform().SetPosition({at.x, at.y, 0});
  o.AddComponent<Rigidbody2D>(type);
  o.AddComponent<CircleCollider2D>(radius);
  return o;
}

TEST(Physics2D, FreeFallFollowsTheStepFormulaAndRestsOnTheFloor) {
  World w;
  Object& ball = Ball(w, "ball", {0, 20});
  // Free fall for 1 s: the semi-implicit Euler step gives y0 + g dt² N(N+1)/2, which is the
  // closed form ½ g t² plus ½ g dt t.
  w.Run(50, kStep);
  const double g = 9.81, t = 1.0;
  const double discrete = 20.0 - g * kStep * kStep * 50 * 51 / 2;
  EXPECT_NEAR(ball.transform().position().y, discrete, 1e-3);
  EXPECT_NEAR(ball.transform().position().y, 20.0 - 0.5 * g * t * t, 0.5 * g * kStep * t + 1e-3);
  EXPECT_NEAR(ball.GetComponent<Rigidbody2D>()->velocity().y, -g * t, 1e-3);

  // Then it lands on a floor whose top is at y = 0.5 and rests at the top plus its radius.
  Floor(w);
  w.Run(150, kStep);
  EXPECT_NEAR(ball.transform().position().y, 1.0, 0.02);
  EXPECT_NEAR(ball.transform().position().x, 0.0, 1e-4);
}

TEST(Physics2D, GravityScaleUnitsAndWorldGravity) {
  World w;
  auto& phys = Physics2D::Of(w);
  phys.settings().unitsPerMetre = 100.0f;  // canvas pixels
  phys.SetGravity({0, -981.0f});
  Object& a = Ball(w, "a", {0, 0}, 50.0f);
  Object& b = Ball(w, "b", {300, 0}, 50.0f);
  b.GetComponent<Rigidbody2D>()->SetGravityScale(0.0f);
  w.Run(50, kStep);
  EXPECT_NEAR(a.transform().position().y, -981.0 * kStep * kStep * 1275, 0.2);
  EXPECT_NEAR(b.transform().position().y, 0.0, 1e-4);
}

TEST(Physics2D, LayersAndIgnorePairsPreventContact) {
  World w;
  auto& phys = Physics2D::Of(w);
  Object& floor = Floor(w);
  auto& floorLog = floor.AddComponent<Recorder>();
  Object& solid = Ball(w, "solid", {-4, 3});
  Object& ghost = Ball(w, "ghost", {0, 3});
  ghost.SetLayer(14);
  Object& ignored = Ball(w, "ignored", {4, 3});
  phys.IgnoreLayerCollision(14, 0);
  w.Frame(kStep);  // shapes exist
  phys.IgnoreCollision(*ignored.GetComponent<Collider2D>(), *floor.GetComponent<Collider2D>());
  EXPECT_TRUE(phys.GetIgnoreLayerCollision(0, 14));
  EXPECT_FALSE(phys.GetLayerCollisionMask(14).Contains(0));
  w.Run(100, kStep);
  EXPECT_NEAR(solid.transform().position().y, 1.0, 0.02);
  EXPECT_LT(ghost.transform().position().y, -5.0f);
  EXPECT_LT(ignored.transform().position().y, -5.0f);
  EXPECT_EQ(floorLog.Count("enter:solid"), 1);
  EXPECT_EQ(floorLog.Count("enter:ghost"), 0);
  EXPECT_EQ(floorLog.Count("enter:ignored"), 0);

  // The rule belongs to the two colliders: it survives switching one off and on and a
  // rescale (both remake the shape).
  Object& again = Ball(w, "again", {8, 3});
  auto& againCol = *again.GetComponent<Collider2D>();
  phys.IgnoreCollision(againCol, *floor.GetComponent<Collider2D>());
  againCol.SetEnabled(false);
  againCol.SetEnabled(true);
  again.transform().SetLocalScale({1.2f, 1.2f, 1});
  w.Run(100, kStep);
  EXPECT_LT(again.transform().position().y, -5.0f);
  EXPECT_EQ(floorLog.Count("enter:again"), 0);
  // Lifting a rule lets the pair collide again.
  phys.IgnoreCollision(againCol, *floor.GetComponent<Collider2D>(), false);
  EXPECT_FALSE(phys.GetIgnoreCollision(againCol, *floor.GetComponent<Collider2D>()));

  // A layer change applies on the next step: the resting ball now falls through.
  solid.SetLayer(14);
  w.Run(60, kStep);
  EXPECT_LT(solid.transform().position().y, 0.0f);
  EXPECT_EQ(floorLog.Count("exit:solid"), 1);
}

TEST(Physics2D, TriggerEnterAndExitFireOncePerCrossing) {
  World w;
  Physics2D::Of(w).SetGravity({0, 0});
  Object& zone = w.CreateObject("zone");
  zone.AddComponent<BoxCollider2D>(Vec2{2, 2}).SetTrigger(true);
  auto& zoneLog = zone.AddComponent<Recorder>();
  Object& ball = Ball(w, "ball", {-5, 0}, 0.25f);
  auto& ballLog = ball.AddComponent<Recorder>();
  auto* rb = ball.GetComponent<Rigidbody2D>();
  rb->SetVelocity({5, 0});
  w.Run(100, kStep);  // crosses and goes on
  EXPECT_EQ(zoneLog.Count("tenter:ball"), 1);
  EXPECT_EQ(zoneLog.Count("texit:ball"), 1);
  EXPECT_EQ(ballLog.Count("tenter:zone"), 1);
  EXPECT_EQ(ballLog.Count("texit:zone"), 1);
  EXPECT_GT(ball.transform().position().x, 4.9f);  // a trigger does not stop it
  // Back across: one more of each.
  rb->SetVelocity({-5, 0});
  w.Run(100, kStep);
  EXPECT_EQ(zoneLog.Count("tenter:ball"), 2);
  EXPECT_EQ(zoneLog.Count("texit:ball"), 2);
  // Disabling a trigger that holds a body sends the exit at once; enabling it enters again.
  rb->SetVelocity({0, 0});
  ball.transform().SetPosition({0, 0, 0});
  w.Run(2, kStep);
  EXPECT_EQ(zoneLog.Count("tenter:ball"), 3);
  zone.GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(zoneLog.Count("texit:ball"), 3);
  zone.GetComponent<Collider2D>()->SetEnabled(true);
  w.Run(2, kStep);
  EXPECT_EQ(zoneLog.Count("tenter:ball"), 4);
}

TEST(Physics2D, KinematicBodiesMeetStaticAndKinematicTriggers) {
  // Box2D pairs nothing without a dynamic body; triggers still see a kinematic body pass.
  World w;
  Object& item = w.CreateObject("item");
  item.transform().SetPosition({2, 0, 0});
  item.AddComponent<CircleCollider2D>(0.5f).SetTrigger(true);
  auto& itemLog = item.AddComponent<Recorder>();
  Object& bunny = w.CreateObject("bunny");
  bunny.transform().SetPosition({-2, 0, 0});
  bunny.AddComponent<Rigidbody2D>(BodyType2D::Kinematic);
  bunny.AddComponent<BoxCollider2D>();
  auto& bunnyLog = bunny.AddComponent<Recorder>();
  Object& wall = w.CreateObject("wall");  // solid static: no events with a kinematic body
  wall.transform().SetPosition({0, 0.5f, 0});
  wall.AddComponent<BoxCollider2D>(Vec2{0.5f, 0.5f});
  for (int i = 0; i < 100; ++i) {
    bunny.transform().Translate({0.08f, 0, 0});  // moved like a tween would
    w.Frame(kStep);
  }
  EXPECT_EQ(itemLog.Count("tenter:bunny"), 1);
  EXPECT_EQ(itemLog.Count("texit:bunny"), 1);
  EXPECT_EQ(bunnyLog.Count("tenter:item"), 1);
  EXPECT_EQ(bunnyLog.Count("enter:wall"), 0);
  // A trigger disabled while overlapping ends the overlap at once.
  bunny.transform().SetPosition({2, 0, 0});
  w.Frame(kStep);
  EXPECT_EQ(itemLog.Count("tenter:bunny"), 2);
  item.GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(itemLog.Count("texit:bunny"), 2);
  EXPECT_EQ(bunnyLog.Count("texit:item"), 2);
}

TEST(Physics2D, KinematicMovesPushDynamicBodies) {
  World w;
  Physics2D::Of(w).SetGravity({0, 0});
  Object& pusher = w.CreateObject("pusher");
  pusher.transform().SetPosition({-3, 0, 0});
  auto& rb = pusher.AddComponent<Rigidbody2D>(BodyType2D::Kinematic);
  pusher.AddComponent<BoxCollider2D>(Vec2{1, 2});
  Object& box = w.CreateObject("box");
  box.transform().SetPosition({0, 0, 0});
  box.AddComponent<Rigidbody2D>();
  box.AddComponent<BoxCollider2D>(Vec2{1, 1});
  for (int i = 1; i <= 100; ++i) {
    rb.MovePosition({-3.0f + 0.05f * static_cast<float>(i), 0});
    w.Frame(kStep);
  }
  // The pusher followed its moves exactly and carries no velocity of its own afterwards.
  EXPECT_NEAR(pusher.transform().position().x, 2.0, 1e-4);
  EXPECT_NEAR(rb.velocity().x, 0.0, 1e-6);
  // The box was pushed ahead of it (pusher front at 2.5, box half width 0.5).
  EXPECT_GT(box.transform().position().x, 2.9f);
}

TEST(Physics2D, CastsFindTheFirstHitOnTheMaskedLayersOnly) {
  World w;
  auto& phys = Physics2D::Of(w);
  auto wall = [&](std::string name, float x, int layer) -> Object& {
    Object& o = w.CreateObject(std::move(name));
    o.transform().SetPosition({x, 0, 0});
    o.SetLayer(layer);
    o.AddComponent<BoxCollider2D>(Vec2{1, 4});
    return o;
  };
  wall("near", 3, 5);
  wall("middle", 6, 7);
  wall("far", 9, 7);
  w.Frame(kStep);
  struct Case {
    const char* what;
    LayerMask mask;
    const char* expected;
    float distance;
  };
  const Case cases[] = {
      {"all layers", LayerMask::All(), "near", 2.5f},
      {"layer 7 only", LayerMask::Of({7}), "middle", 5.5f},
      {"layer 3 only", LayerMask::Of({3}), nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto ray = phys.Raycast({0, 0}, {1, 0}, 100, c.mask);
    auto circle = phys.CircleCast({0, 0}, 0.5f, {1, 0}, 100, c.mask);
    auto box = phys.BoxCast({0, 1}, {1, 1}, 0, {1, 0}, 100, c.mask);
    if (!c.expected) {
      EXPECT_FALSE(ray);
      EXPECT_FALSE(circle);
      EXPECT_FALSE(box);
      continue;
    }
    ASSERT_TRUE(ray && circle && box);
    EXPECT_EQ(ray->collider->object().name(), c.expected);
    EXPECT_NEAR(ray->distance, c.distance, 1e-3);
    EXPECT_NEAR(ray->normal.x, -1.0, 1e-4);
    EXPECT_EQ(circle->collider->object().name(), c.expected);
    EXPECT_NEAR(circle->distance, c.distance - 0.5f, 0.02);
    EXPECT_EQ(box->collider->object().name(), c.expected);
    EXPECT_NEAR(box->distance, c.distance - 0.5f, 0.02);
    EXPECT_LT(box->normal.x, -0.99f);
  }
  // Too short a cast finds nothing; a ray that starts inside reports distance 0.
  EXPECT_FALSE(phys.Raycast({0, 0}, {1, 0}, 2.0f));
  auto inside = phys.Raycast({3, 0}, {1, 0}, 10);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->collider->object().name(), "near");
  EXPECT_EQ(inside->distance, 0.0f);
  // Overlaps.
  EXPECT_EQ(phys.OverlapPoint({6, 1})->object().name(), "middle");
  EXPECT_EQ(phys.OverlapPoint({6, 1}, LayerMask::Of({5})), nullptr);
  EXPECT_EQ(phys.OverlapCircleAll({4.5f, 0}, 1.2f).size(), 2u);
  EXPECT_EQ(phys.OverlapBoxAll({6, 0}, {8, 1}, 0, LayerMask::Of({7})).size(), 2u);
  EXPECT_EQ(phys.OverlapBox({6, 0}, {8, 1}, 90, LayerMask::Of({7})), phys.OverlapPoint({6, 0}));
}

TEST(Physics2D, DestroyAndCreateInsideContactCallbacksIsSafe) {
  World w;
  Object& floor = Floor(w);
  auto& floorLog = floor.AddComponent<Recorder>();
  std::vector<Object*> balls;
  for (int i = 0; i < 5; ++i) balls.push_back(&Ball(w, "ball" + std::to_string(i), {static_cast<float>(i) * 2 - 4, 2}));
  auto& firstLog = balls[0]->AddComponent<Recorder>();
  int firstCalls = 0;
  firstLog.calls = &firstCalls;
  int spawned = 0;
  // Every ball that lands is destroyed by the floor; each landing also spawns a new ball
  // (which lands later) and switches a collider off, all from inside the callback.
  floorLog.onEnter = [&](const Contact2D& c) {
    if (c.otherObject->name().rfind("ball", 0) != 0 || c.otherObject == balls[0]) return;
    w.Destroy(*c.otherObject);
    if (spawned < 3) {
      const int n = spawned++;
      Ball(w, "spawn" + std::to_string(n), {12.0f + 3.0f * static_cast<float>(n), 3.0f});
    }
  };
  firstLog.onEnter = [&](const Contact2D&) { w.Destroy(*balls[0]); };
  w.Run(80, kStep);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(floorLog.Count("enter:ball" + std::to_string(i)), 1);
  // The destroyed ball got its enter once and nothing after it.
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(spawned, 3);
  EXPECT_EQ(floorLog.Count("enter:spawn0"), 1);
  EXPECT_EQ(w.Find("ball0"), nullptr);
  // Destroying the floor while balls rest on it is also safe.
  w.Destroy(floor);
  w.Run(5, kStep);
  EXPECT_EQ(Physics2D::Of(w).stats().contacts, 0);
}

TEST(Physics2D, ContactCarriesPointsNormalAndRelativeVelocity) {
  World w;
  Object& floor = Floor(w);
  floor.AddComponent<Recorder>();
  Object& ball = Ball(w, "ball", {0, 3});
  auto& log = ball.AddComponent<Recorder>();
  w.Run(60, kStep);
  ASSERT_EQ(log.enters.size(), 1u);
  const Contact2D& c = log.enters[0];
  EXPECT_EQ(c.otherObject, &floor);
  EXPECT_EQ(c.rigidbody, ball.GetComponent<Rigidbody2D>());
  EXPECT_EQ(c.otherRigidbody, nullptr);
  EXPECT_NEAR(c.normal.y, -1.0, 1e-3);  // from the ball towards the floor
  ASSERT_GE(c.pointCount, 1);
  EXPECT_NEAR(c.points[0].point.y, 0.5, 0.05);
  // The ball fell about 2 m: about 6 m/s; the floor rises towards it relative to the ball.
  EXPECT_GT(c.relativeVelocity.y, 5.0f);
  EXPECT_LT(c.relativeVelocity.y, 7.0f);
  EXPECT_GT(log.Count("stay:floor"), 10);
}

TEST(Physics2D, MaterialsBounceAndSlide) {
  World w;
  Object& floor = Floor(w);
  floor.GetComponent<Collider2D>()->SetMaterial({0.0f, 0.0f});
  Object& bouncy = Ball(w, "bouncy", {-3, 3});
  bouncy.GetComponent<Collider2D>()->SetMaterial({0.4f, 1.0f});
  Object& dull = Ball(w, "dull", {3, 3});
  float bouncyPeak = 0;
  for (int i = 0; i < 120; ++i) {
    w.Frame(kStep);
    if (i > 45) bouncyPeak = std::max(bouncyPeak, bouncy.transform().position().y);
  }
  EXPECT_GT(bouncyPeak, 2.5f);
  EXPECT_NEAR(dull.transform().position().y, 1.0, 0.02);
  // Without friction a pushed box keeps sliding; drag slows another.
  Object& slider = w.CreateObject("slider");
  slider.transform().SetPosition({-10, 1, 0});
  auto& srb = slider.AddComponent<Rigidbody2D>();
  slider.AddComponent<BoxCollider2D>().SetMaterial({0.0f, 0.0f});
  Object& dragged = w.CreateObject("dragged");
  dragged.transform().SetPosition({10, 1, 0});
  auto& drb = dragged.AddComponent<Rigidbody2D>();
  dragged.AddComponent<BoxCollider2D>().SetMaterial({0.0f, 0.0f});
  drb.SetDrag(2.0f);
  w.Run(10, kStep);
  srb.AddForce({2, 0}, ForceMode2D::Impulse);
  drb.AddForce({-2, 0}, ForceMode2D::Impulse);
  w.Run(50, kStep);
  EXPECT_NEAR(srb.velocity().x, 2.0f / srb.mass(), 0.01);
  EXPECT_GT(drb.velocity().x, -2.0f / drb.mass() * 0.5f);
}

TEST(Physics2D, ConstraintsMassAndTriggerSwitch) {
  World w;
  Physics2D::Of(w).SetGravity({0, 0});
  Object& o = Ball(w, "o", {0, 0});
  auto& rb = *o.GetComponent<Rigidbody2D>();
  rb.SetMass(5.0f);
  EXPECT_NEAR(rb.mass(), 5.0f, 1e-4);
  rb.SetConstraints({true, false, true});
  rb.AddForce({10, 10}, ForceMode2D::Impulse);
  rb.AddTorque(5, ForceMode2D::Impulse);
  w.Run(10, kStep);
  EXPECT_NEAR(o.transform().position().x, 0.0, 1e-5);
  EXPECT_NEAR(o.transform().position().y, 10.0 / 5.0 * 0.2, 1e-3);
  EXPECT_NEAR(rb.angularVelocity(), 0.0, 1e-5);

  // A solid contact turned into a trigger exits as a contact and enters as a trigger.
  Object& wall = w.CreateObject("wall");
  wall.transform().SetPosition({0, 3, 0});
  auto& wallCol = wall.AddComponent<BoxCollider2D>(Vec2{4, 1});
  auto& wallLog = wall.AddComponent<Recorder>();
  rb.SetConstraints({});
  rb.SetVelocity({0, 3});
  w.Run(60, kStep);
  EXPECT_EQ(wallLog.Count("enter:o"), 1);
  wallCol.SetTrigger(true);
  EXPECT_EQ(wallLog.Count("exit:o"), 1);
  rb.SetVelocity({0, 1});
  w.Run(2, kStep);
  EXPECT_EQ(wallLog.Count("tenter:o"), 1);
}

TEST(Physics2D, PolygonsFromPathsAndSpriteOutlines) {
  // An L-shaped island and a speck: one outline (the speck is too small), counter-clockwise.
  Image img(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if ((x >= 4 && x < 14 && y >= 4 && y < 36) || (x >= 4 && x < 36 && y >= 26 && y < 36)) img.set(x, y, {0, 0, 0, 255});
  img.set(38, 1, {0, 0, 0, 255});
  auto loops = TraceAlphaOutlines(img);
  ASSERT_EQ(loops.size(), 1u);

  EXPECT_EQ(loops[0].size(), 6u);
  double area = 0;
  for (size_t i = 0; i < loops[0].size(); ++i) {
    const Vec2 a = loops[0][i], b = loops[0][(i + 1) % loops[0].size()];
    area += static_cast<double>(a.x) * (-b.y) - static_cast<double>(b.x) * (-a.y);  // y up
  }
  EXPECT_NEAR(area / 2, 10 * 32 + 22 * 10, 1e-3);

  // A polygon collider from a sprite of that shape: a ball dropped on the foot of the L rests
  // on it; one dropped beside the upright falls past the empty corner onto the foot too.
  World w;
  auto sprite = Sprite::FromImage(img, "ell");
  sprite->pixelsPerUnit = 10.0f;  // 4 x 4 units
  Object& ell = w.CreateObject("ell");
  auto& poly = ell.AddComponent<PolygonCollider2D>();
  ASSERT_TRUE(poly.SetPathsFromSprite(*sprite));
  w.Frame(kStep);
  auto& phys = Physics2D::Of(w);
  // Sprite pixels: foot rows 26..35 (y down) -> world y from -1.6 to -0.6 about the pivot.
  auto hit = phys.Raycast({1.0f, 3.0f}, {0, -1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, -0.6f, 0.06f);
  auto upright = phys.Raycast({-1.0f, 3.0f}, {0, -1}, 10);
  ASSERT_TRUE(upright);
  EXPECT_NEAR(upright->point.y, 1.6f, 0.06f);
  // Paths given by hand: a concave arrow, either winding.
  std::vector<Vec2> arrow{{0, 0}, {2, 1}, {0, 2}, {1, 1}};
  poly.SetPath(arrow);
  EXPECT_TRUE(phys.OverlapPoint({1.5f, 1.0f}));
  EXPECT_FALSE(phys.OverlapPoint({0.5f, 1.0f}));
  std::reverse(arrow.begin(), arrow.end());
  poly.SetPath(arrow);
  EXPECT_TRUE(phys.OverlapPoint({1.5f, 1.0f}));
  // Degenerate paths make no shape pieces and no crash.
  poly.SetPath({{0, 0}, {1, 0}, {2, 0}});
  EXPECT_FALSE(phys.OverlapPoint({1.0f, 0.0f}));
  poly.SetPath({{0, 0}, {0, 0}});
}

TEST(Physics2D, CollidersOnChildrenJoinTheBodyAndScaleFollows) {
  World w;
  Floor(w);
  Object& root = w.CreateObject("root");
  root.transform().SetPosition({0, 5, 0});
  Object& child = w.CreateObject("child", &root);
  child.transform().SetLocalPosition({2, 0, 0});
  child.AddComponent<CircleCollider2D>(0.5f);
  // The body is added after the child's collider: the collider moves onto it.
  root.AddComponent<Rigidbody2D>();
  root.AddComponent<BoxCollider2D>();
  EXPECT_EQ(child.GetComponent<Collider2D>()->attachedRigidbody(), root.GetComponent<Rigidbody2D>());
  w.Run(150, kStep);
  EXPECT_LT(root.transform().position().y, 2.0f);
  EXPECT_EQ(Physics2D::Of(w).bodyCount(), 2);  // floor and root

  // Scaling a lone collider's object remakes its shape.
  Object& post = w.CreateObject("post");
  post.transform().SetPosition({-10, 3, 0});
  post.AddComponent<CircleCollider2D>(0.5f);
  w.Frame(kStep);
  EXPECT_FALSE(Physics2D::Of(w).OverlapPoint({-11.5f, 3}));
  post.transform().SetLocalScale({4, 4, 1});
  w.Frame(kStep);
  EXPECT_TRUE(Physics2D::Of(w).OverlapPoint({-11.5f, 3}));
}

std::vector<Vec3> Simulate(uint64_t seed) {
  World w(WorldOptions{seed});
  Floor(w);
  std::vector<Object*> items;
  for (int i = 0; i < 40; ++i) {
    const float x = static_cast<float>(w.random().Range(-8.0f, 8.0f));
    const float y = static_cast<float>(w.random().Range(2.0f, 20.0f));
    Object& o = i % 2 ? Ball(w, "b", {x, y}, 0.3f) : w.CreateObject("box");
    if (i % 2 == 0) {
      o.transform().SetPosition({x, y, 0});
      o.transform().SetEulerAngles({0, 0, static_cast<float>(w.random().Range(0.0f, 90.0f))});
      o.AddComponent<Rigidbody2D>();
      o.AddComponent<BoxCollider2D>(Vec2{0.6f, 0.4f});
    }
    items.push_back(&o);
  }
  w.Run(200, kStep);
  std::vector<Vec3> out;
  for (Object* o : items) out.push_back(o->transform().position());
  return out;
}

TEST(Physics2D, IdenticalRunsGiveIdenticalPositions) {
  const auto a = Simulate(7), b = Simulate(7);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
  const auto c = Simulate(8);
  EXPECT_NE(a, c);
}

TEST(Physics2D, DebugOverlayDrawsEveryShape) {
  World w;
  auto& render = w.AddSystem<RenderSystem>();
  auto& phys = Physics2D::Of(w);
  Floor(w);
  Ball(w, "ball", {0, 3});
  w.Frame(kStep);
  EXPECT_EQ(phys.DebugLines().size(), 4u + 24u);
  phys.debugDraw = true;
  phys.OnRender(w);
  EXPECT_EQ(render.debug().size(), 28u);
}

}  // namespace
}  // namespace pp
