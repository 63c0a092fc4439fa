// The scene "11_Titanite_Toucan": the game camera (game layer: garden, caterpillar, butterfly,
// baskets, items) under the fixed main camera (the knee calibration screen, the in-game UI),
// the knee calibration with the hold-to-calibrate circles in angle mode, then play.
#include <memory>
#include <vector>
#include <string>

#include "pp/audio/sounds.h"
#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/fx/bursts.h"
#include "pp/games/caterpillar/caterpillar_game.h"
#include "pp/games/common/bbunny_auto_calibration_checker.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/common/high_score.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/knee_extension_data.h"
#include "pp/games/common/knee_extension_input.h"
#include "pp/games/common/leg_calibration_screen.h"
#include "pp/games/common/score_box_behaviour.h"
#include "pp/input/input.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/physics3d/collider3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/camera.h"
#include "pp/render/particles.h"
#include "pp/render/renderer.h"
#include "pp/tween/tween.h"
#include "pp/ui/layout.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/primitive_draw.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/workout_actions.h"
#include "pp/workouts/workout_data_collector.h"

namespace pp::games::caterpillar {

namespace {

using common::LegCalibrationLayout;
using Knee = common::TToucanKneeSwingProgressAndCalibration;

// The game camera draws this layer and nothing else, and the main camera leaves it out. An object
// of the garden that misses this layer would therefore appear in the wrong camera's picture.
constexpr int kGameLayer = 8;
constexpr int kHiddenLayer = 9;  // drawn by no camera
constexpr float kCameraSize = 5.0f;
constexpr Color kSunny = Color::Hex(0xffc93c);
constexpr Color kCream = Color::Hex(0xfff4e0);

// Layout of the game (world units, y up, the game camera at the origin).
constexpr float kBasketX = 1.85f;
// Range of a basket's local height: a knee value of 0.5 puts it at 1.15, and a tipped basket
// stands at 2.3, above the mouth, so that its item can fall towards it.
constexpr float kBasketBottom = 0.0f, kBasketTop = 2.3f;
constexpr Vec3 kHead{0, 1.25f, 0};
constexpr Vec3 kMouth{0, 0.95f, 0};
constexpr float kMouthRadius = 0.55f;
constexpr Vec3 kButterfly{0, 0.75f, 0};

std::string Art(const std::string& file) { return "games/caterpillar/" + file; }
SpritePtr ArtSprite(const std::string& file) { return Assets::GetSprite(Art(file)); }

// Parents of game objects don't pass on their layer, so each one gets it here. The position is
// local to the parent.
Object& GameObject(World& w, const char* name, Object* parent, Vec3 at = {}) {
  Object& o = w.CreateObject(name, parent);
  o.SetLayer(kGameLayer);
  o.transform().SetLocalPosition(at);
  return o;
}

// The size goes into the renderer and the transform's scale stays at 1. The item, wing spot and
// segment tweens rely on that, since they grow to or start from the plain scale.
SpriteRenderer& GameSprite(World& w, Object* parent, const char* name, SpritePtr sprite, Vec3 at, Vec2 size, int order,
                           Color color = Color::White()) {
  Object& o = GameObject(w, name, parent, at);
  auto& r = o.AddComponent<SpriteRenderer>(std::move(sprite));
  r.size = size;
  r.sortingOrder = order;
  r.color = color;
  return r;
}

// Each object holds its own layer, so hiding a whole branch means walking through all its
// children.
void SetLayerDeep(Object& o, int layer) {
  o.SetLayer(layer);
  for (Transform* c : o.transform().children()) SetLayerDeep(c->object(), layer);
}

// Images ignore clicks by default, so an icon or bar can't take a press meant for the button
// beneath it. RoundButton turns clicks on again for its face.
ui::Image& AddImage(Object& o, const std::string& asset, ui::ImageType type = ui::ImageType::Simple) {
  auto& image = o.AddComponent<ui::Image>(Assets::GetSprite(asset));
  image.type = type;
  image.raycastTarget = false;
  return image;
}

ui::Button& RoundButton(Object& canvas, const char* name, Vec2 pos, const char* face, const char* icon) {
  auto& rect = ui::CreateRect(canvas, name, {0.0f, 1.0f}, pos, {150, 150});
  auto& img = AddImage(rect.object(), face);
  img.raycastTarget = true;
  auto& ic = ui::CreateRect(rect.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {82, 82});
  AddImage(ic.object(), icon);
  auto& b = rect.object().AddComponent<ui::Button>();
  // The button gets the face as its target graphic, the one image here that receives clicks; the
  // icon on top lets them through.
  b.targetGraphic.Reset(&img);
  return b;
}

/// One knee's progress bar, bottom left or right.
ui::Slider& KneeBar(Object& canvas, bool left, ui::Image** fillOut) {
  auto& track = ui::CreateRect(canvas, left ? "LeftKneeBar" : "RightKneeBar", {0.5f, 0.0f}, {left ? -290.0f : 290.0f, 96},
                               {380, 56});
  AddImage(track.object(), "ui/slider_track.svg", ui::ImageType::Sliced);
  auto& area = ui::CreateStretched(track.object(), "FillArea", 4, 0, 4, 0);
  auto& fill = ui::CreateStretched(area.object(), "Fill");
  *fillOut = &AddImage(fill.object(), "ui/slider_fill.svg", ui::ImageType::Sliced);
  // The handle's centre travels 24 units inside each end of the 380 wide track. The handle is 76
  // wide, so at 0 and at 1 it sticks out by 38 - 24 = 14.
  auto& handleArea = ui::CreateStretched(track.object(), "HandleArea", 24, 0, 24, 0);
  auto& handle = ui::CreateRect(handleArea.object(), "Handle", {0.0f, 0.5f}, {0, 0}, {76, 76});
  AddImage(handle.object(), "ui/slider_handle.svg");
  auto& slider = track.object().AddComponent<ui::Slider>();
  // The bar only displays: the knee component it is handed to drives it, and the player can't drag
  // it. The fill image goes out through fillOut so that CaterpillarPlay can recolour it.
  slider.interactable = false;
  slider.fillRect.Reset(&fill);
  slider.handleRect.Reset(&handle);
  return slider;
}

// --- effects ---------------------------------------------------------------------------------

struct Packs {
  FXPackPtr drop, drop2, eat, smoke, celebration, butterfly, butterflyLong, celebrationSfx, butterflySfx;
};

// Builds the effects once for the whole scene; the baskets, mouths, celebration and manager share
// them by pointer. Some packs carry only a burst or only a sound, because they are triggered
// together with others.
Packs MakePacks() {
  const Color white = Color::White(), cloud = Color::Hex(0xeaf7ff), leaf = Color::Hex(0x7bd389),
              pink = Color::Hex(0xff7aa2), ocean = Color::Hex(0x4cc9f0), grape = Color::Hex(0x9d79f2);
  // The bursts lie on the game layer, or the game camera wouldn't draw them. Sorting order 80 puts
  // them in front of the game sprites, the highest of which is the basket at 50.
  const fx::BurstStyle look{.layer = kGameLayer, .radius = 0.25f, .endSizeMultiplier = 0.4f, .sortingOrder = 80};
  using fx::MakeBurst;
  using fx::MakePack;
  Packs p;
  p.drop = MakePack("BasketTip", audio::sounds::Whoosh(), true,
                    MakeBurst("TipLeaves", look, {ParticleShape::Disc, leaf, Color::Hex(0xa8e6b0), 8, {0.8f, 1.6f}, {0.1f, 0.18f}, 1.5f}));
  // Plays in the same moment as the tip effect, so it has no sound of its own and the whoosh is
  // heard once.
  p.drop2 = MakePack("BasketSparkle", nullptr, false,
                     MakeBurst("TipSparkles", look, {ParticleShape::Star, kSunny, white, 6, {0.6f, 1.4f}, {0.12f, 0.2f}, 0.5f}));
  // The eat burst takes the fruit's colour (the effect's colour override).
  p.eat = MakePack("CaterpillarEat", audio::sounds::Pop(), true,
                   MakeBurst("EatBits", look, {ParticleShape::Disc, white, white, 12, {1.2f, 2.6f}, {0.12f, 0.24f}, 2.0f}));
  p.smoke = MakePack("CaterpillarTransform", audio::sounds::Whoosh(), false,
                     MakeBurst("TransformPuff", look, {ParticleShape::Disc, white, cloud, 30, {1.0f, 2.4f}, {0.3f, 0.55f}, -0.3f, 90, 360,
                                             0.2f, FloatRange{0.6f, 1.1f}}));
  p.celebration = MakePack("CaterpillarConfetti", audio::sounds::Chime(), false,
                           MakeBurst("Confetti", look, {ParticleShape::Star, pink, kSunny, 26, {2.0f, 4.0f}, {0.16f, 0.3f}, 2.5f}));
  p.butterfly = MakePack("ButterflyStars", audio::sounds::Chime(), false,
                         MakeBurst("ButterflyStars", look, {ParticleShape::Star, ocean, grape, 20, {1.5f, 3.0f}, {0.16f, 0.28f}, 0.5f}));
  // The trail is silent because PlayFinalCelebrationEffect triggers the sound-only butterfly pack
  // at the same place along with it.
  p.butterflyLong = MakePack("ButterflyTrail", nullptr, false,
                             MakeBurst("ButterflyTrail", look, {ParticleShape::Star, kSunny, pink, 4, {0.3f, 0.9f}, {0.12f, 0.22f}, -0.5f, 270,
                                                      90, 1.5f, FloatRange{0.8f, 1.2f}, 10}));
  p.celebrationSfx = MakePack("CaterpillarCheer", audio::sounds::Chime(), false);
  p.butterflySfx = MakePack("ButterflyPop", audio::sounds::Pop(), false);
  return p;
}

// --- items -----------------------------------------------------------------------------------

/// A fruit (tag "Fruit", paints `color`) or a shape (tag "Shape", fills a spot with `file`).
std::shared_ptr<const Template> ItemTemplate(const std::string& file, bool fruit, Color color) {
  auto t = std::make_shared<Template>();
  t->name = file;
  // Runs for each Instantiate, long after ItemTemplate has returned, so the file name, kind and
  // colour are captured by value.
  t->build = [file, fruit, color](Object& root) {
    root.SetLayer(kGameLayer);
    root.SetTag(fruit ? kFruitTag : kShapeTag);
    World& w = root.world();
    // Fruit art keeps its own colours under a white tint, while shapes are tinted. That tint stays
    // with the item: a filled wing spot takes its colour from the spot.
    auto& s = GameSprite(w, &root, "Sprite", ArtSprite(file), {}, {0.62f, 0.62f}, 38, fruit ? Color::White() : color);
    // Kinematic until Release, so the item rides along with its basket instead of falling out of
    // it.
    auto& body = root.AddComponent<physics3d::Rigidbody3D>(physics3d::BodyType3D::Kinematic);
    body.SetUseGravity(false);
    body.SetMass(0.5f);
    // Leaves movement in x and y free and locks depth and rotation. The item thus stays in the
    // plane of the mouth and falls upright.
    body.SetConstraints({false, false, true, true, true, true});
    root.AddComponent<physics3d::SphereCollider3D>(0.22f);
    TToucan_Item* item = nullptr;
    if (fruit) {
      // The components decide what a bite does. EatSequence looks for TToucan_ColoredItem first,
      // so a shape must not carry one, or it would paint a segment instead of filling a spot.
      item = &root.AddComponent<TToucan_Fruit>();
      root.AddComponent<TToucan_ColoredItem>().changesBodyColorTo = color;
    } else {
      auto& shape = root.AddComponent<TToucan_Shape>();
      shape.shapeSprite = ArtSprite(file);
      item = &shape;
    }
    item->sprite.Reset(&s);
  };
  return t;
}

// --- the caterpillar and the butterfly -------------------------------------------------------

struct Creatures {
  Object* caterpillar = nullptr;
  Object* butterfly = nullptr;
  TToucan_CaterpillarBodyColorManager* caterpillarColors = nullptr;
  TToucan_CaterpillarBodyColorManager* butterflyColors = nullptr;
  TToucan_ButterflyShapeManager* spots = nullptr;
};

TToucan_BodyPart& Part(Object& o, SpriteRenderer& piece, Color defaultColor) {
  auto& p = o.AddComponent<TToucan_BodyPart>();
  p.defaultColor = defaultColor;
  p.pieces.emplace_back(&piece);
  return p;
}

// The mouth is an object of its own, since its place differs from the centre of the face sprite it
// changes. As a trigger it reports the item without pushing it away. Both creatures get one, and
// the mouth of the inactive creature catches nothing.
TToucan_CaterpillarEatTrigger& Mouth(World& w, Object& parent, Vec3 at, SpriteRenderer& face, SpritePtr closed,
                                     SpritePtr open, const FXPackPtr& eatFx) {
  Object& mouth = GameObject(w, "Mouth", &parent, at);
  mouth.AddComponent<physics3d::SphereCollider3D>(kMouthRadius).SetTrigger(true);
  auto& eat = mouth.AddComponent<TToucan_CaterpillarEatTrigger>();
  eat.face.Reset(&face);
  eat.defaultFaceSprite = std::move(closed);
  eat.openMouthSprite = std::move(open);
  eat.eatFx = eatFx;
  eat.eatFxTransform.Reset(&mouth);
  return eat;
}

Creatures BuildCreatures(World& w, Object& root, const Packs& packs) {
  Creatures c;
  // The caterpillar: six segments trailing down from its head onto the leaf.
  Object& cat = GameObject(w, "Caterpillar", &root);
  c.caterpillar = &cat;
  auto& colors = cat.AddComponent<TToucan_CaterpillarBodyColorManager>();
  auto& anim = cat.AddComponent<TToucanCaterpillarBodyAnimator>();
  colors.caterpillarBodyAnimator.Reset(&anim);
  // Ordered from the head to the tail. This is also the order of painting, while the pulse after a
  // bite runs the other way.
  const Vec3 at[] = {{0.55f, 0.5f, 0}, {0.78f, -0.28f, 0}, {0.5f, -1.02f, 0}, {-0.05f, -1.55f, 0}, {-0.62f, -2.05f, 0}, {-0.88f, -2.8f, 0}};
  const float size[] = {0.98f, 0.94f, 0.9f, 0.86f, 0.82f, 0.78f};
  for (int i = 0; i < 6; ++i) {
    Object& seg = GameObject(w, "Segment", &cat, at[i]);
    // Orders 20 down to 15 let each segment overlap the one behind it, all of them under the head
    // at 30. The sprite sits below the segment object, so the pulse on the segment scales it too.
    auto& r = GameSprite(w, &seg, "SegmentSprite", ArtSprite("segment.svg"), {}, {size[i], size[i]}, 20 - i, kCream);
    colors.bodyParts.emplace_back(&Part(seg, r, kCream));
  }
  auto& head = GameSprite(w, &cat, "Head", ArtSprite("head.svg"), kHead, {1.3f, 1.41f}, 30);
  Mouth(w, cat, kMouth, head, ArtSprite("head.svg"), ArtSprite("head_open.svg"), packs.eat);
  c.caterpillarColors = &colors;

  // The butterfly: four wings in the caterpillar's colours, a spot on each for the shapes.
  Object& fly = GameObject(w, "Butterfly", &root);
  c.butterfly = &fly;
  // Has to be created before the shadow, because PlayHovering bobs the butterfly's first child.
  // Wings, body and mouth hang below it and move along; the shadow is attached to the root and
  // stays still.
  Object& hover = GameObject(w, "ButterflyHover", &fly, kButterfly);  // the "Hovering" tween moves this
  auto& shadow = GameSprite(w, &fly, "ButterflyShadow", ArtSprite("shadow.svg"), {0, -2.35f, 0}, {0.6f, 0.3f}, 5);
  auto& flyColors = fly.AddComponent<TToucan_CaterpillarBodyColorManager>();
  flyColors.caterPillarBody.Reset(&colors);
  // The butterfly gets its colours from the caterpillar when it is enabled, and bites in its phase
  // go to the spots.
  flyColors.listensToEating = false;
  auto& spots = fly.AddComponent<TToucan_ButterflyShapeManager>();
  spots.butterFlyShadow.Reset(&shadow.object());
  // The wings come in mirrored pairs: the right one repeats the left one's numbers with x negated
  // for wing and spot, and flips the art.
  struct Wing {
    const char* file;
    Vec3 at;
    Vec2 size;
    bool flip;
    Vec3 spot;
    float spotSize;
  } wings[] = {
      {"wing_upper.svg", {-0.8f, 0.35f, 0}, {1.55f, 1.45f}, false, {-0.12f, 0.1f, 0}, 0.5f},
      {"wing_upper.svg", {0.8f, 0.35f, 0}, {1.55f, 1.45f}, true, {0.12f, 0.1f, 0}, 0.5f},
      {"wing_lower.svg", {-0.62f, -0.6f, 0}, {1.2f, 1.2f}, false, {-0.08f, -0.05f, 0}, 0.42f},
      {"wing_lower.svg", {0.62f, -0.6f, 0}, {1.2f, 1.2f}, true, {0.08f, -0.05f, 0}, 0.42f},
  };
  const Color spotColors[] = {Color::White(), Color::White(), kSunny, kSunny};
  for (int i = 0; i < 4; ++i) {
    const Wing& wg = wings[i];
    auto& r = GameSprite(w, &hover, "Wing", ArtSprite(wg.file), wg.at, wg.size, 40, kCream);
    r.flipX = wg.flip;
    flyColors.bodyParts.emplace_back(&Part(r.object(), r, kCream));
    auto& spot = GameSprite(w, &r.object(), "Spot", ArtSprite("circle.svg"), wg.spot, {wg.spotSize, wg.spotSize}, 42);
    // A spot stays out of sight until FillNext gives it a sprite and switches it on, so the circle
    // it starts with is not seen. Its body part sits on a separate object that stays active
    // meanwhile.
    spot.object().SetActive(false);
    Object& spotPart = GameObject(w, "SpotPart", &r.object());
    spots.shapeParts.emplace_back(&Part(spotPart, spot, spotColors[i]));
  }
  auto& body = GameSprite(w, &hover, "ButterflyBody", ArtSprite("butterfly_body.svg"), {0, 0, 0}, {0.5f, 1.25f}, 45);
  // The face here is the whole body sprite, so the open and closed pictures both show the full
  // body. Hanging under the hover object, the mouth bobs with the butterfly.
  Mouth(w, hover, {0, 0.3f, 0}, body, ArtSprite("butterfly_body.svg"), ArtSprite("butterfly_body_open.svg"), packs.eat);
  c.butterflyColors = &flyColors;
  c.spots = &spots;
  // The game begins with the caterpillar as the active creature, which is how
  // ActivateNextWithDelay knows that a full one means switching and not flying away.
  fly.SetActive(false);
  return c;
}

struct BasketParts {
  TToucan_Basket* basket = nullptr;
  Object* parent = nullptr;
};

BasketParts BuildBasket(World& w, Object& root, bool left, TToucan_BasketSystem& system, const Packs& packs,
                        std::shared_ptr<FloatRef> progress, std::shared_ptr<FloatRef> rom) {
  // Two objects per basket: the parent carries the side position and slides out of sight, while
  // the basket below it rises and tips. The item position hangs on the basket, so a tip swings the
  // item towards the middle.
  const float x = left ? -kBasketX : kBasketX;
  Object& parent = GameObject(w, left ? "LeftBasketParent" : "RightBasketParent", &root, {x, 0, 0});
  Object& o = GameObject(w, left ? "LeftBasket" : "RightBasket", &parent, {0, kBasketBottom, 0});
  GameSprite(w, &o, "BasketSprite", ArtSprite("basket.svg"), {}, {1.25f, 1.09f}, 50);
  Object& itemPos = GameObject(w, "ItemPos", &o, {0, 0.4f, 0});
  auto& b = o.AddComponent<TToucan_Basket>();
  b.side = left ? BasketSide::Left : BasketSide::Right;
  b.val = std::move(progress);
  b.rangeOfMotionVal = std::move(rom);
  b.top = kBasketTop;
  b.bottom = kBasketBottom;
  b.basketSystem.Reset(&system);
  b.itemPos.Reset(&itemPos);
  // Both tip towards the caterpillar between them: the left one clockwise.
  b.dropZRotation = left ? -90.0f : 90.0f;
  // The item leaves after 95 percent of this time, 0.57 s. A knee that sinks earlier lets the
  // basket swing back with the item still inside.
  b.dropDuration = 0.6f;
  b.basketParent.Reset(&parent);
  b.hiddenX = left ? -4.5f : 4.5f;
  b.dropFruitFx = packs.drop;
  b.dropFruitFx2 = packs.drop2;
  return {&b, &parent};
}

/// Scene glue: the calibration starts the play; the knee bars turn golden past the tip point.
class CaterpillarPlay final : public Behaviour {
 public:
  Ref<common::LegCalibrationScreen> screen;
  /// Enabled when play starts: the baskets get no items during the calibration.
  std::vector<Ref<Behaviour>> playParts;
  Ref<Object> cameraView, cameraFrame, homeButton, finishButton, kneeBars, pauseButton;
  Ref<common::TrackingLostPause> trackingLost;
  Ref<vision::MoveNetSinglePoseSample> driver;
  std::shared_ptr<FloatRef> leftVal, rightVal;
  ui::Image* leftFill = nullptr;
  ui::Image* rightFill = nullptr;
  bool playing = false;

  // Keeps the baskets away during the calibration; StartPlay brings them back.
  void OnStart() override { TToucan_Actions::HideBaskets(); }
  void OnEnable() override {
    if (auto* s = screen.get()) WhileEnabled(s->onFinished.Subscribe([this] { StartPlay(); }));
    // Stops the recolouring of the bars and the tracking check, so that a player who leaves the
    // picture after the game doesn't set off a pause behind the game-over panel.
    WhileEnabled(GameFlowActions::OnGameFinish.Subscribe([this] {
      playing = false;
      if (auto* t = trackingLost.get()) t->SetEnabled(false);
    }));
  }
  void OnUpdate() override {
    if (!playing) return;
    // The same 0.9 as the basket's tip point, held here as a separate number. If one changes, the
    // other has to follow, or the bar turns golden at a different moment than the basket tips.
    if (leftFill) leftFill->color = leftVal && leftVal->Value() > 0.9f ? kSunny : Color::White();
    if (rightFill) rightFill->color = rightVal && rightVal->Value() > 0.9f ? kSunny : Color::White();
  }

 private:
  // Goes from calibration to play, once. The basket system is enabled before the baskets slide in,
  // and StartGame comes last, when the controls and parts are ready. Objects that weren't found
  // are skipped.
  void StartPlay() {
    if (playing) return;
    playing = true;
    if (auto* s = screen.get()) s->Show(false);
    // The camera picture keeps feeding the pose driver; it is just not drawn over the game.
    if (Object* v = cameraView.get()) SetLayerDeep(*v, kHiddenLayer);
    if (Object* f = cameraFrame.get()) f->SetActive(false);
    if (auto* d = driver.get()) {
      // An alpha of 0 makes the skeleton lines invisible. The colour is set on the driver and also
      // on a drawing that already exists.
      d->drawLinesColor = Color(0, 0, 0, 0);
      if (d->draw) d->draw->color = d->drawLinesColor;
    }
    // Home and finish occupy the same place, so one has to go when the other comes.
    if (Object* h = homeButton.get()) h->SetActive(false);
    if (Object* f = finishButton.get()) f->SetActive(true);
    if (Object* k = kneeBars.get()) k->SetActive(true);
    if (Object* b = pauseButton.get()) b->SetActive(true);
    if (auto* t = trackingLost.get()) t->SetEnabled(true);
    for (auto& b : playParts)
      if (Behaviour* p = b.get()) p->SetEnabled(true);
    TToucan_Actions::ShowBaskets();
    WorkoutActions::StartGame();
  }
};

}  // namespace

// Builds the whole scene in one pass. Cameras and knee input come first, then calibration screen,
// creatures and baskets, then score, pause and phases. At the end the events are connected, since
// that needs references to nearly all of them. Play itself starts only when the calibration screen
// reports that it is finished.
void BuildCaterpillarScene(World& w) {
  const catalog::GameInfo& row = catalog::Get(catalog::WorkoutType::KneeExtension);
  physics3d::Physics3D::Of(w);

  // Cameras: the game camera under the game root (the fly-away takes it along with the
  // butterfly), then the fixed UI camera over it.
  Object& gameRoot = GameObject(w, "GameRoot", nullptr);
  // FlyAway puts the camera back to this same local position under the game root, so the two
  // places must agree.
  Object& gameCamObj = GameObject(w, "GameCamera", &gameRoot, {0, 0, -10});
  auto& gameCam = gameCamObj.AddComponent<Camera>();
  gameCam.orthographicSize = kCameraSize;
  gameCam.depth = 0;
  gameCam.cullingMask = 1u << kGameLayer;
  gameCam.backgroundColor = Color::Hex(0x8fd3f4);

  Object& camObj = w.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = kCameraSize;
  cam.depth = 1;
  // Drawn second, this camera must not clear, or it would wipe out the game picture beneath the
  // user interface.
  cam.clearFlags = CameraClear::Nothing;
  // Everything except bits 8 and 9, that is all layers but 256 + 512 = 768. Moving an object to
  // the hidden layer takes it out of both cameras.
  cam.cullingMask = ~((1u << kGameLayer) | (1u << kHiddenLayer));

  auto& ui = BuildMiniGameUi(w, MiniGameUiOptions{true, true, false});

  // The garden, filling the view; clouds above it for the butterfly's flight.
  auto& bg = GameSprite(w, &gameRoot, "Garden", ArtSprite("background.svg"), {0, 0, 10}, {1, 1}, -100);
  bg.object().AddComponent<TToucan_ScaleSpriteToFitScreen>().camera.Reset(&gameCam);
  // At rest the view ends at y = 5, below the first cloud. Carried up by 16 units it spans 11 to
  // 21, so the clouds pass by during the flight and the last ones are still in view at its end.
  const Vec3 clouds[] = {{-1.6f, 7.5f, 5}, {1.5f, 10.5f, 5}, {-1.2f, 13.8f, 5}, {1.3f, 17.0f, 5}, {-0.8f, 20.0f, 5}};
  for (const Vec3& at : clouds) GameSprite(w, &gameRoot, "Cloud", ArtSprite("cloud.svg"), at, {1.8f, 0.9f}, -90);

  // Effects go through one shared manager, so a second one is not created if it already exists.
  if (!QVR_FXManager::instance()) w.Instantiate(MakeFXManagerTemplate());
  const Packs packs = MakePacks();
  w.CreateObject("ItemDestroyer").AddComponent<ItemDestroyer>();

  // Knee input first (the checker reads this frame's angles), then the calibration screen.
  Object& kneeInput = w.CreateObject("KneeInput");
  kneeInput.AddComponent<common::TToucanLeftRightKneeAngleCalculator>();
  auto& posture = kneeInput.AddComponent<common::TToucanBodyAngleCalculator>();
  kneeInput.AddComponent<common::KneeExtensionData>();
  // One shared value per knee links the parts: the knee component receives it, and the basket, the
  // basket system and the bar colours read it. Passing different objects to them would cut a
  // basket off from its leg.
  auto leftVal = std::make_shared<FloatRef>("LeftKneeVal");
  auto rightVal = std::make_shared<FloatRef>("RightKneeVal");
  auto& leftKnee = kneeInput.AddComponent<Knee>();
  leftKnee.kneeSide = Knee::KneeSide::LeftKnee;
  leftKnee.leftKneeVal = leftVal;
  auto& rightKnee = kneeInput.AddComponent<Knee>();
  rightKnee.kneeSide = Knee::KneeSide::RightKnee;
  rightKnee.rightKneeVal = rightVal;

  common::LegCalibrationOptions lo;
  lo.angleMode = true;
  common::LegCalibrationParts parts = common::BuildLegCalibrationScreen(w, lo);
  if (parts.driver) parts.driver->cropToPerson = true;
  common::BBunnyAutoCalibrationChecker& checker = *parts.checker;
  checker.angleRangeCalibration = 45.0f;
  // The checker gets functions rather than numbers, so it reads the current angle at each call.
  checker.leftKneeAngle = [] { return common::TToucanLeftRightKneeAngleCalculator::currentLeftKneeAngle; };
  checker.rightKneeAngle = [] { return common::TToucanLeftRightKneeAngleCalculator::currentRightKneeAngle; };
  checker.isCorrectBodyAngle = [] { return common::TToucanBodyAngleCalculator::isCorrectBodyAngle; };
  // A full circle also sets that knee's extended reference angle for the progress.
  Ref<Knee> leftRef(&leftKnee), rightRef(&rightKnee);
  // The subscription lasts as long as the knee component, and the Ref covers the case that the
  // knee is gone when the event arrives.
  leftKnee.WhileAlive(checker.onLeftLegCircleFilled.Subscribe([leftRef] {
    if (auto* k = leftRef.get()) k->ManualCalibHighLeftKnee();
  }));
  rightKnee.WhileAlive(checker.onRightLegCircleFilled.Subscribe([rightRef] {
    if (auto* k = rightRef.get()) k->ManualCalibHighRightKnee();
  }));

  // The in-game canvas: home / finish, the two knee bars, the hidden posture slider.
  auto& hud = ui::CreateCanvas(w, "CaterpillarHudCanvas", LegCalibrationLayout::kReference);
  hud.sortingOrder = 5;
  auto& bars = ui::CreateStretched(hud.object(), "KneeBars");
  ui::Image* leftFill = nullptr;
  ui::Image* rightFill = nullptr;
  leftKnee.progress.Reset(&KneeBar(bars.object(), true, &leftFill));
  rightKnee.progress.Reset(&KneeBar(bars.object(), false, &rightFill));
  // Hidden through the calibration; StartPlay switches the bars on.
  bars.object().SetActive(false);
  // A side view has the shoulders on top of each other, where the nose measure of the posture
  // check can only stay below the shoulder width at a scale of 0: the knees beside the hips
  // decide (see docs/caterpillar-basket.md).
  auto& thresholdRect = ui::CreateRect(hud.object(), "PostureThreshold", {0.5f, 0.5f}, {0, 0}, {10, 10});
  auto& threshold = thresholdRect.object().AddComponent<ui::Slider>();
  threshold.SetValue(0.0f);
  thresholdRect.object().SetActive(false);
  posture.angleThreshold.Reset(&threshold);
  auto& home = RoundButton(hud.object(), "BackButton", {96, -128}, "ui/button_round_blue.svg", "icons/home.svg");
  auto& finish = RoundButton(hud.object(), "FinishButton", {96, -128}, "ui/button_round_green.svg", "icons/check.svg");
  finish.object().SetActive(false);

  // The game: caterpillar and butterfly, the baskets between them.
  const Creatures creatures = BuildCreatures(w, gameRoot, packs);
  // Both baskets write the range of motion into this one value and the recorder reads it. It
  // belongs to whichever leg is holding.
  auto rom = std::make_shared<FloatRef>("RangeOfMotion");
  auto& recorder = w.CreateObject("WorkoutRecorder").AddComponent<WorkoutDataCollector>();
  recorder.type = WorkoutType::KneeExtension;
  recorder.rangeOfMotionValue = rom;
  Object& baskets = GameObject(w, "Baskets", &gameRoot);
  auto& system = baskets.AddComponent<TToucan_BasketSystem>();
  system.leftVal = leftVal;
  system.rightVal = rightVal;
  const Color pink = Color::Hex(0xff7aa2), tangerine = Color::Hex(0xff9f43), sunny = kSunny, leaf = Color::Hex(0x7bd389),
              grape = Color::Hex(0x9d79f2), ocean = Color::Hex(0x4cc9f0);
  // Each fruit's colour is the one it paints a segment with. Fruits are drawn at random, so a
  // caterpillar can end up with the same colour more than once.
  system.fruits = {ItemTemplate("apple.svg", true, pink),  ItemTemplate("orange.svg", true, tangerine),
                   ItemTemplate("lemon.svg", true, sunny), ItemTemplate("pear.svg", true, leaf),
                   ItemTemplate("grapes.svg", true, grape), ItemTemplate("blueberry.svg", true, ocean)};
  system.shapes = {ItemTemplate("star.svg", false, sunny), ItemTemplate("heart.svg", false, pink),
                   ItemTemplate("circle.svg", false, ocean), ItemTemplate("diamond.svg", false, grape)};
  const BasketParts left = BuildBasket(w, baskets, true, system, packs, leftVal, rom);
  const BasketParts right = BuildBasket(w, baskets, false, system, packs, rightVal, rom);
  system.leftBasket.Reset(left.basket);
  system.rightBasket.Reset(right.basket);
  // Only the spawning is off; the baskets themselves keep running. StartPlay enables it through
  // playParts.
  system.SetEnabled(false);  // no items before play

  // Score and game over.
  auto& score = w.CreateObject("CaterpillarScore").AddComponent<TToucan_ScoreManager>();
  score.ui.Reset(&ui);
  score.rewardSaveKey = row.rewardSaveKey;
  w.CreateObject("HighScore").AddComponent<common::HighScoreManager>();
  common::GameOverPanelOptions overOptions;
  overOptions.rewardSprite = "icons/drink.svg";
  auto& over = common::BuildGameOverPanel(w, overOptions);
  score.gameOverPanel.Reset(&over);
  // Switched off only when the game-over panel is shown. The basket system sits on the second
  // object, so spawning ends with it.
  score.disableOnFinish = {Ref<Object>(&hud.object()), Ref<Object>(&baskets)};
  Ref<UIManagerMiniGame> uiRef(&ui);
  if (Object* box = w.Find("Score")) common::MakeScoreBoxFx(*box, 0, 900);

  // Pausing: the pause button beside the finish button; lost tracking freezes the play.
  auto& pause = common::BuildPausePanel(w, hud.object(), {0.0f, 1.0f}, {266, -128}, LegCalibrationLayout::kReference);
  pause.pauseButton->object().SetActive(false);
  auto& lost = w.CreateObject("TrackingLostPause").AddComponent<common::TrackingLostPause>();
  lost.ui.Reset(&ui);
  // Enabled by StartPlay, because a player still moving into the picture for the calibration must
  // not trigger a pause.
  lost.SetEnabled(false);

  // Phases and celebrations.
  Object& managerObj = w.CreateObject("GameManager");
  auto& celebration = managerObj.AddComponent<TToucanCelebrationEffect>();
  celebration.camera.Reset(&gameCam);
  // Must equal the game camera's own size, because RebuildTweens resets the camera to it.
  celebration.cameraSize = kCameraSize;
  celebration.celebrationTransform.Reset(&GameObject(w, "CelebrationAt", &gameRoot, {0, 2.2f, 0}));
  celebration.celebrationButterflyTransform.Reset(creatures.butterfly);
  celebration.celebrationFx = packs.celebration;
  celebration.celebrationButterflyFx = packs.butterfly;
  celebration.celebrationButterflyLongFx = packs.butterflyLong;
  celebration.celebrationSfxOnly = packs.celebrationSfx;
  celebration.butterFlyCelebrationSfxOnly = packs.butterflySfx;
  auto& manager = managerObj.AddComponent<TToucan_GameManager>();
  manager.basketsParent.Reset(&baskets);
  manager.gameTransformRoot.Reset(&gameRoot);
  manager.gameCamera.Reset(&gameCam);
  manager.caterpillarBodyColorManager.Reset(creatures.caterpillarColors);
  manager.butterFlyBodyColorManager.Reset(creatures.butterflyColors);
  manager.celebrationEffect.Reset(&celebration);
  manager.caterpillarRoot.Reset(creatures.caterpillar);
  manager.butterflyRootTransform.Reset(creatures.butterfly);
  manager.switchSmokeTransform.Reset(&GameObject(w, "SwitchSmokeAt", &gameRoot, {0, 0.2f, 0}));
  manager.switchingSmokeFX = packs.smoke;
  // FlyAway calls this twice, to cover the view and to reveal it again. The panel is activated
  // first, as it may be switched off between fades.
  manager.toggleFade = [uiRef] {
    auto* u = uiRef.get();
    if (!u || !u->fadePanel) return;
    u->fadePanel->object().SetActive(true);
    u->fadePanel->Toggle();
  };
  Ref<TToucan_GameManager> managerRef(&manager);
  Ref<TToucanCelebrationEffect> celebrationRef(&celebration);
  Ref<TToucan_BasketSystem> systemRef(&system);
  // A full caterpillar starts the switch to the butterfly and changes the baskets to shapes, which
  // from now on are what the mouth receives.
  manager.WhileAlive(creatures.caterpillarColors->onFullyColorFilled.Subscribe([managerRef, celebrationRef, systemRef] {
    if (auto* m = managerRef.get()) m->ActivateNextWithDelay();
    if (auto* c = celebrationRef.get()) c->PlayCelebrationSfx();
    if (auto* s = systemRef.get()) s->SetSpawnTypeToShapes();
  }));
  // The celebration comes first, so its zoom and effects are under way when the fly-away starts.
  manager.WhileAlive(creatures.spots->onFullyFilledShapes.Subscribe([managerRef, celebrationRef] {
    if (auto* c = celebrationRef.get()) c->PlayFinalCelebrationEffect();
    if (auto* m = managerRef.get()) m->ActivateNextWithDelay();
  }));
  // Closes the circle: the reset sent at the end of a flight brings the fruits back for the new
  // caterpillar.
  manager.WhileAlive(TToucan_CaterpillarActions::onRequestResetCaterpillar.Subscribe([systemRef] {
    if (auto* s = systemRef.get()) s->SetSpawnTypeToFruits();
  }));

  auto& play = managerObj.AddComponent<CaterpillarPlay>();
  play.screen.Reset(parts.screen);
  // Found by name, so the objects must have been created by now. Without a match the reference
  // stays empty and StartPlay leaves that step out.
  play.cameraView.Reset(w.Find("LegCameraView"));
  play.cameraFrame.Reset(w.Find("LegCameraFrameCanvas"));
  play.driver.Reset(parts.driver);
  play.homeButton.Reset(&home.object());
  play.finishButton.Reset(&finish.object());
  play.kneeBars.Reset(&bars.object());
  play.playParts = {Ref<Behaviour>(&system)};
  play.leftVal = leftVal;
  play.rightVal = rightVal;
  play.leftFill = leftFill;
  play.rightFill = rightFill;

  play.pauseButton.Reset(&pause.pauseButton->object());
  play.trackingLost.Reset(&lost);

  Ref<TToucan_ScoreManager> scoreMgr(&score);
  Ref<CaterpillarPlay> playRef(&play);
  auto& back = managerObj.AddComponent<common::GameBackKey>();
  back.pause.Reset(&pause);
  back.onBack = [scoreMgr, playRef, uiRef] {
    TToucan_ScoreManager* s = scoreMgr.get();
    const CaterpillarPlay* p = playRef.get();
    // During play the back key finishes the game and keeps the score. Before play, or once the
    // game is finished, it leaves the scene.
    if (s && p && p->playing && !s->finished()) {
      s->FinishGame();  // the finish button
    } else if (auto* u = uiRef.get()) {
      u->GoBackToMetaScene();  // the calibration's home button, the game-over panel's OK
    }
  };
  play.WhileAlive(home.onClick.Subscribe([uiRef] {
    if (auto* u = uiRef.get()) u->GoBackToMetaScene();
  }));
  play.WhileAlive(finish.onClick.Subscribe([scoreMgr] {
    if (auto* s = scoreMgr.get()) s->FinishGame();
  }));
  // Finishing from the pause panel takes the same way as the finish button, and FinishGame ignores
  // a repeated request.
  play.WhileAlive(pause.onFinishRequested.Subscribe([scoreMgr] {
    if (auto* s = scoreMgr.get()) s->FinishGame();
  }));
  play.WhileAlive(over.okButton->onClick.Subscribe([uiRef] {
    if (auto* u = uiRef.get()) u->GoBackToMetaScene();
  }));

  // How to place the computer and sit side-on; the camera and the calibration wait for "Let's go!".
  common::InstructionScreenOptions pages;
  // Looked up at the very end, when all four objects exist, so that the instruction pages can hold
  // them back.
  pages.heldBack = {w.Find("MoveNet"), w.Find("LegCalibrationWorld"), w.Find("LegCalibrationCanvas"), &parts.screen->object()};
  common::BuildInstructionScreen(w, row.type, pages);
}

void RegisterCaterpillarScene(World& world) {
  // The scene is registered under the name in the catalog row, the same row that supplies the high
  // score and reward keys.
  world.RegisterScene(catalog::Get(catalog::WorkoutType::KneeExtension).sceneName, BuildCaterpillarScene);
}

}  // namespace pp::games::caterpillar
