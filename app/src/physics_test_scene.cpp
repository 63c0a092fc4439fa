/*
 * Builds a scene with 2D physics in the left half and 3D physics in the right half, each fed by a
 * dropper on a repeating timer. The 2D side destroys its oldest item to make room for a new one,
 * while the 3D side makes a fixed number of balls and reuses them: the basket's trigger calls back
 * into the dropper, which lifts the ball to the top. The moving props steer their own bodies in
 * each fixed step. They look up the body on their own object without a null test, so Build adds
 * the body before the behaviour.
 */
#include "physics_test_scene.h"

#include <cmath>
#include <string>

#include "pp/core/world.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/contact2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/physics2d/sprite_outline.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/contact3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"

namespace pp::app {

namespace {

using namespace physics2d;
using namespace physics3d;

// A filled rectangle of `size` world units centred on its object.
MeshRenderer& AddBlock(Object& o, Vec2 size, uint32_t colour, int order) {
  auto& mesh = o.AddComponent<MeshRenderer>();
  const float hx = size.x / 2, hy = size.y / 2;
  // Corners run anticlockwise from the bottom left, and the two triangles share the diagonal from
  // 0 to 2. This is only the picture; callers add a collider separately.
  mesh.vertices = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  mesh.triangles = {0, 1, 2, 0, 2, 3};
  mesh.color = Color::Hex(colour);
  mesh.sortingOrder = order;
  return mesh;
}

// Width is in world units and the height follows from the pixel ratio: a 200 by 100 picture at
// width 0.6 becomes 0.3 high. Only the renderer is sized, not the object, so a collider on the
// same object keeps its own measures.
SpriteRenderer& AddPicture(Object& o, const char* asset, float width, int order) {
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  const Vec2 px = r.sprite->pixelSize();
  r.size = {width, width * px.y / px.x};
  r.sortingOrder = order;
  return r;
}

// The block has a collider but no rigid body, so it stays where it is put. Collider and picture
// get the same size and turn together with the object.
Object& StaticBlock2D(World& w, const char* name, Vec3 at, Vec2 size, float angle) {
  Object& o = w.CreateObject(name);
  o.transform().SetPosition(at);
  o.transform().SetEulerAngles({0, 0, angle});
  o.AddComponent<BoxCollider2D>(size);
  AddBlock(o, size, 0x8d6e63, 0);
  return o;
}

// A sprite drawn at its own size on an object scaled to `width`, with its outline as the
// collider (the polygon follows the object's scale like the picture does).
void OutlinedPicture(Object& o, const char* asset, float width) {
  auto& pic = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  pic.sortingOrder = 10;
  // One factor for both axes keeps the proportions: a sprite 2 units wide shown at 0.8 gets a
  // scale of 0.4.
  const float scale = width / pic.sprite->worldSize().x;
  o.transform().SetLocalScale({scale, scale, 1});
  o.AddComponent<PolygonCollider2D>().SetPathsFromSprite(*pic.sprite);
}

/// Drops a 2D item every 0.35 s (up to 36 at once; the oldest is recycled to the top).
class ItemDropper2D : public Behaviour {
 public:
  float left = -8.6f, right = -1.4f, top = 5.8f;

  void OnStart() override {
    InvokeRepeating("drop", 0.0, 0.35, [this] { Drop(); });
  }

 private:
  std::vector<Ref<Object>> items_;
  // Counts all items ever made, not those alive; it gives each its name and its shape.
  int count_ = 0;

  void Drop() {
    World& w = world();
    // Items destroyed elsewhere leave empty references. They must go first, because the oldest
    // entry is dereferenced below.
    std::erase_if(items_, [](const Ref<Object>& r) { return !r; });
    if (items_.size() >= 36) {
      // Destroyed before its entry is erased, since the entry is the way to reach it. The new item
      // then brings the list back to 36 at most.
      w.Destroy(*items_.front());
      items_.erase(items_.begin());
    }
    const float x = w.random().Range(left, right);
    Object& o = w.CreateObject("Item" + std::to_string(count_));
    o.transform().SetPosition({x, top, 0});
    o.transform().SetEulerAngles({0, 0, w.random().Range(0.0f, 360.0f)});
    auto& rb = o.AddComponent<Rigidbody2D>();
    // The name above used the count before this increment, so name and shape agree: Item7 has 7 %
    // 5 = 2 and is a capsule.
    switch (count_++ % 5) {
      case 0:
        o.AddComponent<CircleCollider2D>(0.3f).SetMaterial({0.4f, 0.5f});
        AddPicture(o, "icons/ball.svg", 0.6f, 10);
        break;
      case 1:
        o.AddComponent<BoxCollider2D>(Vec2{0.7f, 0.5f});
        AddBlock(o, {0.7f, 0.5f}, 0xffb74d, 10);
        break;
      case 2:
        o.AddComponent<CapsuleCollider2D>(Vec2{0.35f, 0.8f}, CapsuleDirection2D::Vertical);
        // The block covers only the straight part of the capsule: 0.8 high less two round ends of
        // radius 0.175 leaves 0.45.
        AddBlock(o, {0.35f, 0.45f}, 0x81c784, 10);
        break;
      case 3: OutlinedPicture(o, "icons/star.svg", 0.8f); break;
      default: OutlinedPicture(o, "icons/bone.svg", 0.9f); break;
    }
    rb.SetAngularVelocity(w.random().Range(-90.0f, 90.0f));
    items_.emplace_back(&o);
  }
};

/// A prop that spins about the depth axis in every physics step (a dynamic body without
/// gravity, locked in place).
class Spinner3D : public Behaviour {
 public:
  float degreesPerSecond = 50.0f;
  void OnSetUp() override {
    auto* rb = GetComponent<Rigidbody3D>();
    rb->SetUseGravity(false);
    // The large mass, with the velocity set anew in each step, keeps falling balls from slowing
    // the bar noticeably.
    rb->SetMass(5000);
    // Position is locked on all axes and rotation on x and y, leaving only the spin about z.
    rb->SetConstraints({true, true, true, true, true, false});
  }
  // At 50 degrees per second one full turn takes 7.2 seconds.
  void OnFixedStep() override { GetComponent<Rigidbody3D>()->SetAngularVelocity({0, 0, degreesPerSecond}); }
};

/// A kinematic platform going back and forth between two x positions.
class Mover3D : public Behaviour {
 public:
  float fromX = 3.0f, toX = 7.0f, speed = 1.5f;
  // Past an end the position is set back to that end and the direction flips, so the platform does
  // not overshoot. From 3 to 7 at speed 1.5 takes about 2.7 seconds. fromX must not be greater
  // than toX, or both limits would apply at once and hold it at fromX.
  void OnFixedStep() override {
    Vec3 p = transform().position();
    p.x += dir_ * speed * time().fixedDeltaTime();
    if (p.x > toX) p.x = toX, dir_ = -1;
    if (p.x < fromX) p.x = fromX, dir_ = 1;
    GetComponent<Rigidbody3D>()->MovePosition(p);
  }

 private:
  float dir_ = 1;
};

/// Drops a 3D ball every 0.3 s; balls caught by the basket trigger go back to the top.
class BallDropper3D : public Behaviour {
 public:
  void OnStart() override {
    InvokeRepeating("drop", 0.0, 0.3, [this] { Drop(); });
  }
  // Moves the existing ball, so the count does not change. Without clearing the velocity it would
  // start again at the speed it had when it was caught.
  void Recycle(Object& ball) {
    ball.transform().SetPosition(Spawn());
    if (auto* rb = ball.GetComponent<Rigidbody3D>()) rb->SetVelocity({0, 0, 0});
  }

 private:
  int count_ = 0;
  // The x range lies well inside the side walls, and the height is above the camera's size of 5.4,
  // so balls fall in from outside the picture.
  Vec3 Spawn() { return {world().random().Range(2.2f, 7.8f), 6.0f, 0}; }
  void Drop() {
    // The timer keeps running but does nothing after 40 balls; the last is made about 11.7 seconds
    // after the first (39 * 0.3).
    if (count_ >= 40) return;
    Object& o = world().CreateObject("Nut" + std::to_string(count_++));
    o.SetTag("Nut");
    o.transform().SetPosition(Spawn());
    auto& rb = o.AddComponent<Rigidbody3D>();
    // Continuous detection keeps a fast ball from passing through the thin bars between two steps.
    rb.SetContinuous(true);
    rb.SetConstraints({false, false, true, true, true, false});  // in the picture's plane
    o.AddComponent<SphereCollider3D>(0.22f).SetMaterial({0.3f, 0.7f});
    AddPicture(o, "icons/ball.svg", 0.44f, 10).color = Color::Hex(0xd7a86e);
  }
};

/// The basket at the bottom: a trigger volume that sends caught nuts back up.
class Basket3D : public Behaviour {
 public:
  Ref<BallDropper3D> dropper;
  int caught = 0;
  // Objects without the tag are ignored. The counter goes up on each catch, so one ball counts
  // again every time it comes round.
  void OnTriggerEnter3D(const Contact3D& c) override {
    if (!c.other().CompareTag("Nut")) return;
    ++caught;
    if (dropper) dropper->Recycle(c.other());
  }
};

void Build(World& world) {
  Physics2D::Of(world).debugDraw = true;
  auto& phys3 = Physics3D::Of(world);
  phys3.debugDraw = true;
  // Set on the 3D world only; the 2D side keeps its own gravity.
  phys3.SetGravity({0, -7, 0});

  Object& camObj = world.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  camObj.transform().SetPosition({0, 0, -10});
  auto& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = 5.4f;
  cam.backgroundColor = Color::Hex(0xfff3e0);

  Object& divider = world.CreateObject("Divider");
  AddBlock(divider, {0.06f, 10.8f}, 0xbcaaa4, -10);

  // --- 2D -----------------------------------------------------------------------------
  StaticBlock2D(world, "Floor2D", {-5, -4.9f, 0}, {9.6f, 0.6f}, 0);
  StaticBlock2D(world, "WallLeft2D", {-9.45f, 0.3f, 0}, {0.3f, 10.8f}, 0);
  StaticBlock2D(world, "WallRight2D", {-0.55f, 0.3f, 0}, {0.3f, 10.8f}, 0);
  // The left ramp slopes down to the right and the right ramp, set lower, slopes down to the left,
  // so items are led from side to side.
  StaticBlock2D(world, "RampLeft2D", {-7.2f, 1.2f, 0}, {3.4f, 0.25f}, -18);
  StaticBlock2D(world, "RampRight2D", {-3.0f, -0.6f, 0}, {3.4f, 0.25f}, 22);
  world.CreateObject("Dropper2D").AddComponent<ItemDropper2D>();

  // --- 3D -----------------------------------------------------------------------------
  Object& spinner = world.CreateObject("Spinner3D");
  spinner.transform().SetPosition({5, 2.6f, 0});
  spinner.AddComponent<Rigidbody3D>();
  spinner.AddComponent<BoxCollider3D>(Vec3{3.2f, 0.25f, 1});
  spinner.AddComponent<Spinner3D>();
  AddBlock(spinner, {3.2f, 0.25f}, 0x7986cb, 5);

  Object& platform = world.CreateObject("Platform3D");
  platform.transform().SetPosition({3, 0.2f, 0});
  // Kinematic, so gravity and balls do not push it; Mover3D alone decides where it goes.
  platform.AddComponent<Rigidbody3D>(BodyType3D::Kinematic);
  platform.AddComponent<BoxCollider3D>(Vec3{2.0f, 0.3f, 1});
  platform.AddComponent<Mover3D>();
  AddBlock(platform, {2.0f, 0.3f}, 0xba68c8, 5);

  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 5; ++i) {
      Object& peg = world.CreateObject("Peg3D");
      // The second row is shifted by 0.75, half the spacing of 1.5, so its pegs stand below the
      // gaps of the first: 1.6, 3.1 and so on above 2.35, 3.85 and so on.
      peg.transform().SetPosition({1.6f + 1.5f * static_cast<float>(i) + 0.75f * static_cast<float>(row), -1.6f - 1.1f * static_cast<float>(row), 0});
      // Standing on a corner, the square offers no flat top for a ball to rest on.
      peg.transform().SetEulerAngles({0, 0, 45});
      peg.AddComponent<BoxCollider3D>(Vec3{0.4f, 0.4f, 1});
      AddBlock(peg, {0.4f, 0.4f}, 0x90a4ae, 5);
    }
  Object& floor3 = world.CreateObject("Floor3D");
  floor3.transform().SetPosition({5, -5.0f, 0});
  floor3.AddComponent<BoxCollider3D>(Vec3{9.6f, 0.4f, 2});
  AddBlock(floor3, {9.6f, 0.4f}, 0x8d6e63, 0);
  // The side walls have a collider but no mesh, so only the physics debug drawing can show them.
  for (float x : {0.35f, 9.65f}) {
    Object& wall = world.CreateObject("Wall3D");
    wall.transform().SetPosition({x, 0, 0});
    wall.AddComponent<BoxCollider3D>(Vec3{0.3f, 10.8f, 2});
  }
  auto& dropper = world.CreateObject("Dropper3D").AddComponent<BallDropper3D>();
  Object& basket = world.CreateObject("Basket3D");
  basket.transform().SetPosition({5, -4.4f, 0});
  // Reaches from y = -4.7 to -4.1, just above the floor's top at -4.8, and across the whole gap
  // between the walls, so a falling ball touches the trigger before the floor. As a trigger it
  // reports the ball without stopping it.
  basket.AddComponent<BoxCollider3D>(Vec3{9.2f, 0.6f, 2}).SetTrigger(true);
  basket.AddComponent<Basket3D>().dropper = &dropper;
  AddBlock(basket, {9.2f, 0.6f}, 0xfff59d, -1);
}

}  // namespace

void RegisterPhysicsTestScene(World& world) { world.RegisterScene(kPhysicsTestScene, Build); }

}  // namespace pp::app
