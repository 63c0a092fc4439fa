// The sloth game's levels. Board coordinates are world units of the fixed portrait camera
// (orthographic size 5, so the 9:16 view spans x -2.8..2.8 and y -5..5); the board's inside runs
// from about x -2.5 to 2.5 and y -4.3 to 3.4; the sloth's mouth sweeps x -1.9..1.9 at y 3.1.
// Everything lies in the x-y plane at z 0 and is drawn as a sprite seen from the front.
#include <memory>
#include <string>
#include <vector>

#include "pp/core/object.h"
#include "pp/games/sloth/physics_props.h"
#include "pp/games/sloth/sloth_fx.h"
#include "pp/games/sloth/sloth_game.h"
#include "pp/games/sloth/sloth_scene.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/sprite.h"
#include "pp/render/renderer.h"

namespace pp::games::sloth {

namespace {

using physics3d::BodyType3D;
using physics3d::BoxCollider3D;
using physics3d::Rigidbody3D;
using physics3d::SphereCollider3D;

// Props count up from this base: barrels draw at 21, vases and crates at 22, their pieces at 23
// and nuts at 25. The scene's branch at 5 stays behind them and the sloth at 30 stays in front, so
// a new offset should stay below 10.
constexpr int kPropOrder = 20;
constexpr int kToyOrder = 15;   // toys sit behind vases and crates
// A box centred at z 0 reaches from -0.5 to 0.5, past the inner faces of the scene's glass at
// about -0.19 and 0.19, so no gap is left for a nut in front of a prop or behind it.
constexpr float kDepth = 1.0f;  // z thickness of boards and props

std::string Art(const char* file) { return std::string("games/sloth/") + file; }

SpriteRenderer& Sprite(Object& o, const char* file, Vec2 size, int order) {
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(Art(file)));
  r.size = size;
  r.sortingOrder = order;
  return r;
}

// `p` is local to `parent`: a level's props are placed from the level root, a shell's pieces from
// the shell's centre. `angle` is in degrees about z, the one axis that keeps an object flat to the
// camera.
Object& At(Object& parent, const std::string& name, Vec2 p, float angle = 0.0f) {
  Object& o = parent.world().CreateObject(name, &parent);
  o.transform().SetLocalPosition({p.x, p.y, 0});
  o.transform().SetLocalEulerAngles({0, 0, angle});
  return o;
}

/// The toy kinds in turn, so every level shows a mix.
const char* ToyArt(int i) {
  // `i` must not be negative. LevelBuilder passes its toy count, so a level's first toy is the
  // teddy and a sixth (5 % 5 = 0) would be a teddy again.
  static const char* kToys[] = {"toy_teddy.svg", "toy_duck.svg", "toy_ball.svg", "toy_star.svg", "toy_rocket.svg"};
  return kToys[i % 5];
}

// Lives only while one level is built. Its methods hang their objects under `root`, and `toys` is
// the only state carried from one call to the next: it numbers the toys and picks their art.
struct LevelBuilder {
  Object& root;
  int toys = 0;

  void Toy(Vec2 p) {
    Object& t = At(root, "Toy" + std::to_string(toys), p);
    Sprite(t, ToyArt(toys), {0.8f, 0.8f}, kToyOrder);
    // The radius is half the 0.8 picture. As a trigger the toy reports a touch without deflecting
    // the nut, and it can share its place with a solid vase or crate.
    t.AddComponent<SphereCollider3D>(0.4f).SetTrigger(true);
    t.AddComponent<GrapesToyTrigger>();
    t.SetActive(false);  // the level turns its toys on
    ++toys;
  }
  /// A toy resting on a short shelf.
  void ShelfToy(Vec2 p, float shelfWidth = 1.3f) {
    // The toy reaches 0.4 below its centre and the shelf 0.15 above its own, so 0.55 makes the
    // pictures just touch: a toy at y -3.0 gets a shelf at -3.55 whose top is at -3.4.
    Shelf({p.x, p.y - 0.55f}, shelfWidth);
    Toy(p);
  }
  void Shelf(Vec2 p, float width, float angle = 0.0f) {
    Object& s = At(root, "Shelf", p, angle);
    Sprite(s, "shelf.svg", {width, 0.3f}, kPropOrder);
    s.AddComponent<BoxCollider3D>(Vec3{width - 0.06f, 0.24f, kDepth}).SetMaterial({0.4f, 0.3f});
  }
  void Peg(Vec2 p) {
    Object& s = At(root, "Peg", p);
    Sprite(s, "peg.svg", {0.42f, 0.42f}, kPropOrder);
    s.AddComponent<SphereCollider3D>(0.2f).SetMaterial({0.2f, 0.7f});
  }
  /// A plank that slides between `a` and `b` (units per second at 0.02 s steps).
  QVRMovingObject& Lift(Vec2 a, Vec2 b, float width, float unitsPerSecond, float rest) {
    Object& o = At(root, "Lift", a);
    Sprite(o, "plank.svg", {width, 0.32f}, kPropOrder);
    o.AddComponent<Rigidbody3D>();
    o.AddComponent<BoxCollider3D>(Vec3{width - 0.08f, 0.26f, kDepth}).SetMaterial({0.4f, 0.4f});
    auto& m = o.AddComponent<QVRMovingObject>();
    // Steps of 0.02 s make 50 a second, hence the factor: 1 unit per second is stored as 50, and
    // 0.8 as 40.
    m._movementSpeed = unitsPerSecond * 50.0f;
    m.movementDelay = rest;
    // Both markers hang under the level root, not under the plank; as its children they would
    // travel with it and the ends of the path would never stay put.
    m._startPosition.Reset(&At(root, "Start Position", a));
    m._endPosition.Reset(&At(root, "End Position", b));
    return m;
  }
  QVRRotatingObject& Spinner(Vec2 p, float length, float degreesPerSecond) {
    Object& o = At(root, "Spinner", p);
    Sprite(o, "spinner.svg", {length, 0.36f}, kPropOrder);
    o.AddComponent<Rigidbody3D>();
    o.AddComponent<BoxCollider3D>(Vec3{length - 0.1f, 0.26f, kDepth}).SetMaterial({0.3f, 0.5f});
    auto& r = o.AddComponent<QVRRotatingObject>();
    // The sign sets the direction: Windmills passes 70 and -70 to turn its two spinners opposite
    // ways.
    r._rotationSpeed = degreesPerSecond;
    return r;
  }
  /// A spinner riding between `a` and `b`, turning backwards on the way back.
  void RidingSpinner(Vec2 a, Vec2 b, float length, float degreesPerSecond, float unitsPerSecond) {
    Object& o = At(root, "RidingSpinner", a);
    Sprite(o, "spinner.svg", {length, 0.36f}, kPropOrder);
    o.AddComponent<Rigidbody3D>();
    o.AddComponent<BoxCollider3D>(Vec3{length - 0.1f, 0.26f, kDepth}).SetMaterial({0.3f, 0.5f});
    auto& m = o.AddComponent<QVRMovingObject>();
    m._movementSpeed = unitsPerSecond * 50.0f;
    m.movementDelay = 0.4f;
    m._startPosition.Reset(&At(root, "Start Position", a));
    m._endPosition.Reset(&At(root, "End Position", b));
    // Mover and rotator sit on the same object, so the one body and box both travel and turn.
    auto& r = o.AddComponent<QVRRotatingObject>();
    r._rotationSpeed = degreesPerSecond;
    r.movementDirectionEffectsRotation = true;
  }
  /// A breakable shell (vase or crate) around `p`, shattering into `pieceCount` pieces.
  QVRBreakableObject& Breakable(Vec2 p, bool crate, const FXPackPtr& fx) {
    Object& o = At(root, crate ? "Crate" : "Vase", p);
    // Barrels carry this layer too, and it is the one a barrel's blast is set to destroy, so
    // shells and other barrels can both be hit.
    o.SetLayer(kDestroyableLayer);
    const Vec2 size = crate ? Vec2{1.0f, 1.0f} : Vec2{0.95f, 1.05f};
    // At order 22 and about 1 unit across, the shell covers a 0.8 toy placed at the same point,
    // which draws at 15.
    Sprite(o, crate ? "crate.svg" : "vase.svg", size, kPropOrder + 2);
    o.AddComponent<BoxCollider3D>(Vec3{size.x - 0.1f, size.y - 0.1f, kDepth}).SetMaterial({0.3f, 0.4f});
    auto& b = o.AddComponent<QVRBreakableObject>();
    b.breakFX = fx;
    const Vec2 offsets[] = {{-0.25f, 0.25f}, {0.25f, 0.25f}, {-0.25f, -0.25f}, {0.25f, -0.25f}};
    for (int i = 0; i < 4; ++i) {
      // One piece per quarter of the shell, turned by 0, 40, 80 and 120 degrees. The offsets are
      // local: the first piece of a crate at (-1.5, -3.3) sits at (-1.75, -3.05).
      Object& piece = At(o, "Piece", offsets[i], i * 40.0f);
      Sprite(piece, crate ? "crate_piece.svg" : "shard.svg", {0.45f, 0.45f}, kPropOrder + 3);
      auto& bp = piece.AddComponent<QVRBrokenPiece>();
      bp.body.Reset(&piece.AddComponent<Rigidbody3D>(BodyType3D::Kinematic));
      bp.collider.Reset(&piece.AddComponent<BoxCollider3D>(Vec3{0.4f, 0.4f, 0.4f}));
      // Pieces start inactive, so the intact shell shows alone and their boxes, which lie inside
      // its own, do not collide.
      piece.SetActive(false);
      b.pieces.emplace_back(&bp);
    }
    return b;
  }
  QVRExplodingObject& Barrel(Vec2 p, float radius, const FXPackPtr& fx) {
    Object& o = At(root, "Barrel", p);
    o.SetLayer(kDestroyableLayer);
    Sprite(o, "barrel.svg", {0.85f, 0.85f}, kPropOrder + 1);
    o.AddComponent<SphereCollider3D>(0.38f).SetMaterial({0.3f, 0.3f});
    auto& e = o.AddComponent<QVRExplodingObject>();
    e.explosionRadius = radius;
    e.explosionForce = 300.0f;
    e.destroyableLayer = LayerMask::Of({kDestroyableLayer});
    // Nuts are put on this layer by NutTemplate, which makes them what the blast is set to push.
    e.pushableLayer = LayerMask::Of({kPushableLayer});
    e.explosionFX = fx;
    return e;
  }
};

struct LevelFx {
  FXPackPtr shatter, boom;
};

using Design = void (*)(LevelBuilder&, const LevelFx&);

void PegGarden(LevelBuilder& b, const LevelFx&) {
  // The first level: a few pegs to bounce off and three toys in easy reach.
  for (float x : {-1.2f, 1.2f}) b.Peg({x, 1.6f});
  for (float x : {-1.9f, 0.0f, 1.9f}) b.Peg({x, 0.4f});
  b.ShelfToy({-1.4f, -3.0f});
  b.ShelfToy({0.0f, -1.6f});
  b.ShelfToy({1.4f, -3.0f});
}

void SlidingShelf(LevelBuilder& b, const LevelFx&) {
  // The 1.7 wide plank's centre runs from -1.3 to 1.3, so its ends reach 2.15 either way and stay
  // inside the board's 2.5.
  b.Lift({-1.3f, 0.1f}, {1.3f, 0.1f}, 1.7f, 1.0f, 0.6f);
  b.ShelfToy({-1.75f, 1.7f}, 1.0f);
  b.ShelfToy({1.75f, 1.7f}, 1.0f);
  b.ShelfToy({-1.2f, -3.3f});
  b.ShelfToy({1.2f, -3.3f});
}

void Windmills(LevelBuilder& b, const LevelFx&) {
  // Each spinner reaches about 0.9 from its centre and the centres are about 2.76 apart, so the
  // two cannot touch at any angle.
  b.Spinner({-1.0f, 0.6f}, 1.8f, 70.0f);
  b.Spinner({1.0f, -1.3f}, 1.8f, -70.0f);
  b.ShelfToy({1.7f, 1.4f}, 1.0f);
  b.ShelfToy({-1.7f, -3.3f}, 1.0f);
  b.ShelfToy({0.2f, -3.3f}, 1.0f);
  b.Peg({-1.9f, -1.4f});
}

void VaseShelf(LevelBuilder& b, const LevelFx& fx) {
  for (Vec2 p : {Vec2{-1.4f, -0.9f}, Vec2{1.4f, -0.9f}, Vec2{0.0f, -3.2f}}) {
    // A vase needs more room than ShelfToy's 0.55 gives: its box reaches 0.475 down, and at 0.62
    // the shelf's box begins 0.5 down, so the two solids do not overlap.
    b.Shelf({p.x, p.y - 0.62f}, 1.3f);
    b.Toy(p);
    b.Breakable(p, false, fx.shatter);
  }
  b.ShelfToy({0.0f, 1.1f}, 1.0f);
  b.Peg({-1.2f, 2.0f});
  b.Peg({1.2f, 2.0f});
}

void BoomCrates(LevelBuilder& b, const LevelFx& fx) {
  b.Shelf({0.0f, -3.9f}, 5.0f);
  // The crates' centres are 1.5 away, within the radius of 2.0, so one barrel covers both.
  b.Barrel({0.0f, -3.3f}, 2.0f, fx.boom);
  for (float x : {-1.5f, 1.5f}) {
    b.Toy({x, -3.3f});
    b.Breakable({x, -3.3f}, true, fx.shatter);
  }
  b.ShelfToy({-1.8f, 0.3f}, 1.0f);
  b.ShelfToy({1.8f, 0.3f}, 1.0f);
  b.Peg({0.0f, 1.5f});
  b.Peg({0.0f, -1.2f});
}

void RidingWindmill(LevelBuilder& b, const LevelFx&) {
  b.RidingSpinner({-1.2f, 0.2f}, {1.2f, 0.2f}, 1.7f, 90.0f, 0.9f);
  // The outer two toys sit at y -3.3 and the inner two at -2.4. Shelves 1.0 wide at a spacing of
  // 1.2 leave gaps of 0.2.
  for (float x : {-1.8f, -0.6f, 0.6f, 1.8f}) b.ShelfToy({x, x < -1.0f || x > 1.0f ? -3.3f : -2.4f}, 1.0f);
}

void ChainReaction(LevelBuilder& b, const LevelFx& fx) {
  b.Shelf({0.0f, -3.9f}, 5.2f);
  // The barrels are 1.1 apart, inside each other's 1.8 radius. Each has the crate on its own side
  // 1.2 away, but the far crate is 2.3 away and its box starts at 1.85, so that one needs the
  // other barrel. Moving any of these can break the chain.
  b.Barrel({-0.55f, -3.3f}, 1.8f, fx.boom);
  b.Barrel({0.55f, -3.3f}, 1.8f, fx.boom);
  for (float x : {-1.75f, 1.75f}) {
    b.Toy({x, -3.3f});
    b.Breakable({x, -3.3f}, true, fx.shatter);
  }
  b.Peg({0.0f, 1.6f});
  b.Peg({-1.2f, 0.8f});
  b.Peg({1.2f, 0.8f});
  b.ShelfToy({0.0f, -0.9f}, 1.0f);
}

void GrandFinale(LevelBuilder& b, const LevelFx& fx) {
  b.Lift({-1.6f, 1.5f}, {0.0f, 1.5f}, 1.3f, 0.8f, 0.5f);
  b.Spinner({1.2f, -0.3f}, 1.6f, 80.0f);
  b.Shelf({-1.5f, -3.9f}, 2.0f);
  b.Toy({-1.5f, -3.3f});
  b.Breakable({-1.5f, -3.3f}, false, fx.shatter);
  b.Shelf({1.15f, -3.9f}, 2.7f);
  // The crate at x 1.8 is 1.35 away, inside the 1.9 radius.
  b.Barrel({0.45f, -3.3f}, 1.9f, fx.boom);
  b.Toy({1.8f, -3.3f});
  b.Breakable({1.8f, -3.3f}, true, fx.shatter);
  b.ShelfToy({-1.6f, -1.0f}, 1.0f);
}

struct Entry {
  const char* name;
  Design design;
};
// SlothLevels and SlothLevelNames both walk this table in order, so an index means the same level
// in both lists.
const Entry kLevels[] = {
    {"Level_PegGarden", PegGarden},     {"Level_SlidingShelf", SlidingShelf}, {"Level_Windmills", Windmills},
    {"Level_VaseShelf", VaseShelf},     {"Level_BoomCrates", BoomCrates},     {"Level_RidingWindmill", RidingWindmill},
    {"Level_ChainReaction", ChainReaction}, {"Level_GrandFinale", GrandFinale},
};

LevelFx MakeLevelFx() { return LevelFx{SlothFx().shatter, SlothFx().boom}; }

}  // namespace

// Nothing is built here: each template holds a function that fills whatever root it is given
// later, and every run starts a new LevelBuilder, so toy numbering restarts at 0.
std::vector<Template> SlothLevels() {
  const LevelFx fx = MakeLevelFx();
  std::vector<Template> out;
  for (const Entry& e : kLevels) {
    Design d = e.design;
    // The design pointer and effects are captured by value because the templates outlive this
    // call; a reference to the local `fx` would dangle.
    out.push_back(Template{e.name, [d, fx](Object& root) {
                             root.AddComponent<GrapesLevelManager>();
                             LevelBuilder b{root};
                             d(b, fx);
                           }});
  }
  return out;
}

// The pointers refer to string literals in the table, so they stay valid for the whole run and the
// caller must not free them.
std::vector<const char*> SlothLevelNames() {
  std::vector<const char*> out;
  for (const Entry& e : kLevels) out.push_back(e.name);
  return out;
}

Template NutTemplate() {
  return Template{"Nut", [](Object& root) {
                    root.SetTag(kNutTag);
                    root.SetLayer(kPushableLayer);
                    auto& body = root.AddComponent<Rigidbody3D>();
                    body.SetMass(0.05f);
                    // Continuous collision keeps a small fast nut from passing through a thin
                    // prop, such as a shelf 0.24 thick, between two steps.
                    body.SetContinuous(true);
                    body.SetDrag(0.05f);
                    // Motion along z and turning about x and y are locked; the nut still moves in
                    // x and y and rolls about z, as a flat board needs.
                    body.SetConstraints({false, false, true, true, true, false});
                    // The radius must stay under about 0.19, half the space between the scene's
                    // glass walls; 0.18 leaves 0.01 on each side.
                    root.AddComponent<SphereCollider3D>(0.18f).SetMaterial({0.3f, 0.55f});
                    root.AddComponent<BallPhysics>().ballBounceSFX = SlothFx().bounce;
                    Sprite(root, "nut.svg", {0.4f, 0.4f}, kPropOrder + 5);
                  }};
}

}  // namespace pp::games::sloth
