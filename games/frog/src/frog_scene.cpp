// The scene "7_Kiwi_Scene": the pond on a board of 1080 x 1920 units under a camera of
// orthographic size 5, the in-game UI over it, the play panel, and the face input.
#include <string>

#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/games/common/instruction_mouth_open.h"
#include "pp/games/frog/frog_fx.h"
#include "pp/games/frog/frog_game.h"
#include "pp/games/frog/frog_scene.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/physics2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "pp/workouts/workout_data_collector.h"

namespace pp::games::frog {

namespace {

// Builds the pond as a tree of objects and wires the frog, tongue, bubbles, game manager and
// workout recorder to each other through Ref handles. BuildKiwiPond works from parents to
// children, because later steps take references to what earlier ones made. The pond hangs below
// one scaled board object, so its positions and sizes are in board units. While a shot runs, a
// tween moves the tongue tip and TongueView derives the visible tongue from the tip's position.
// The returned FrogScene carries plain pointers to objects that belong to the world.
constexpr Vec2 kCanvas{1080, 1920};
// Board layout (board units, origin in the middle of the board).
constexpr float kBottom = -kBoardHeight / 2;
constexpr Vec3 kFieldCentre{0, 300, 0};
// The collider is smaller than the picture: a bubble drawn 176 wide has a radius of 88 but
// collides at 80, so two bubbles overlap by up to 16 units on screen when they touch.
constexpr float kBubbleSize = 176.0f, kBubbleRadius = 80.0f, kItemSize = 104.0f;
constexpr float kFrogSize = 520.0f;
constexpr float kMouthY = -24.0f;  // below the frog's centre
// Sorting orders of the pond.
constexpr int kOrderPond = -100, kOrderBubble = 0, kOrderItem = 1, kOrderFrog = 10, kOrderTongue = 14, kOrderWater = 20;

std::string Art(const char* file) { return std::string("games/frog/") + file; }

// Position and size are in the parent's space, so a sprite below the board shrinks with the
// board's scale. Callers that need the object itself reach it through the returned renderer.
SpriteRenderer& Sprite(World& w, Object* parent, const char* name, const std::string& asset, Vec3 at, Vec2 size, int order) {
  Object& o = w.CreateObject(name, parent);
  o.transform().SetLocalPosition(at);
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = size;
  r.sortingOrder = order;
  return r;
}

// Images made here ignore touches, so a hint lying over a button cannot swallow the press.
ui::Image& AddImage(Object& o, const std::string& asset) {
  auto& image = o.AddComponent<ui::Image>(Assets::GetSprite(asset));
  image.raycastTarget = false;
  return image;
}

/// Draws the tongue: the tip only while shooting, and the strip from the mouth to the tip.
class TongueView final : public Behaviour {
 public:
  Ref<FrogController> frog;
  Ref<Object> tip;
  Ref<SpriteRenderer> strip;
  // Works in the late update so that it reads the tip position after the frame's ordinary updates
  // have moved it.
  void OnLateUpdate() override {
    const FrogController* f = frog.get();
    Object* t = tip.get();
    SpriteRenderer* s = strip.get();
    if (!f || !t || !s) return;
    const float y = t->transform().localPosition().y;
    // The tip rests at y = -120, below the mouth, so a shot that has just begun stays hidden until
    // the tip passes the mouth at 0.
    const bool out = f->isShooting && y > 0.0f;
    // Only the renderer is switched. The tip object stays active, and with it the trigger and the
    // held item, whose visibility is set elsewhere.
    if (auto* r = t->GetComponent<SpriteRenderer>()) r->SetEnabled(out);
    s->SetEnabled(out);
    if (!out) return;
    // The strip grows around its centre, so it is placed halfway: with the tip at 600 it sits at
    // 300 with height 600 and covers exactly 0 to 600.
    s->transform().SetLocalPosition({0, y / 2, 0});
    s->size = {46.0f, y};
  }
};

/// The bubbles: three soap bubbles and four with a random item, spread over the field.
void BuildBubbles(World& w, Object& board, BubblesManager& manager, const FrogFxPacks& fx) {
  Object& field = w.CreateObject("BubbleField", &board);
  field.transform().SetLocalPosition(kFieldCentre);
  // Offsets from the field's centre, not from the board's: {-300, 380} lands at board height 680.
  // The first three entries become the soap bubbles, so their order matters.
  const Vec2 at[] = {{-300, 380}, {0, 520}, {300, 360}, {-220, 60}, {220, 120}, {-380, -120}, {380, -80}};
  const SpritePtr soap = Assets::GetSprite(Art("Soap_Bar.svg"));
  for (int i = 0; i < 7; ++i) {
    Object& o = w.CreateObject("Bubble", &field);
    o.SetTag("Bubble");
    o.transform().SetLocalPosition({at[i].x, at[i].y, 0});
    auto& body = o.AddComponent<physics2d::Rigidbody2D>(physics2d::BodyType2D::Dynamic);
    body.SetGravityScale(0.0f);
    // The picture and the item are children of the body, so any spin from a collision would tilt
    // them too.
    body.SetConstraints(physics2d::Constraints2D::FreezeRotation());
    auto& col = o.AddComponent<physics2d::CircleCollider2D>(kBubbleRadius);
    col.SetMaterial({0.0f, 1.0f});
    auto& img = Sprite(w, &o, "BubbleImage", Art("bubble.svg"), {}, {kBubbleSize, kBubbleSize}, kOrderBubble);
    Object& itemObj = w.CreateObject("BubbleItem", &o);
    auto& item = itemObj.AddComponent<SpriteRenderer>();
    item.size = {kItemSize, kItemSize};
    item.sortingOrder = kOrderItem;
    auto& b = o.AddComponent<Bubble>();
    b.isBubbleSoap = i < 3;
    // The other four leave this function with an empty item sprite; their item is not chosen here.
    if (b.isBubbleSoap) item.sprite = soap;
    b.childItem.Reset(&item);
    b.fullBubbleImage.Reset(&img);
    b.body.Reset(&body);
    b.collider.Reset(&col);
    b.manager.Reset(&manager);
    b.pop = fx.bubblePop;
    manager.allBubbles.emplace_back(&b);
  }
}

}  // namespace

FrogScene BuildKiwiPond(World& w) {
  const catalog::GameInfo& row = catalog::Get(catalog::WorkoutType::NeckExtension);
  FrogScene s;

  Object& camObj = w.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  camObj.transform().SetPosition({0, 0, -10});
  auto& cam = camObj.AddComponent<Camera>();
  // The orthographic size is half the visible height, so the camera shows 10 world units from top
  // to bottom, and kBoardUnit has to fit the 1920-unit board into that.
  cam.orthographicSize = 5.0f;
  cam.backgroundColor = Color::Hex(0x8fd3f4);
  s.camera = &cam;

  auto& ui = BuildMiniGameUi(w, MiniGameUiOptions{true, true, false});
  s.ui = &ui;
  // Applies to the whole physics world of this scene, so a body added later will not fall either.
  physics2d::Physics2D::Of(w).SetGravity({0, 0});

  // Reuses a manager that already exists; without the test each build of the scene would add
  // another.
  if (!QVR_FXManager::instance()) w.Instantiate(MakeFXManagerTemplate());
  const FrogFxPacks fx = MakeFrogFxPacks(0);

  Object& board = w.CreateObject("Board");
  board.transform().SetLocalScale({kBoardUnit, kBoardUnit, 1});
  Sprite(w, &board, "Pond", Art("pond_background.svg"), {}, {kBoardWidth, kBoardHeight}, kOrderPond);

  // Region walls and the tongue's target.
  Object& bounds = w.CreateObject("BubbleRegion", &board);
  // This object keeps its place at the board's origin, so the wall positions below read directly
  // as board coordinates.
  auto& region = bounds.AddComponent<BubbleRegionBounds>();
  // The walls are bare position markers without colliders or pictures. The region holds them by
  // Ref, so they can be moved without touching the bubbles.
  auto wall = [&](const char* name, Vec3 at) {
    Object& o = w.CreateObject(name, &bounds);
    o.transform().SetLocalPosition(at);
    return Ref<Object>(&o);
  };
  region.left = wall("LeftWall", {-510, kFieldCentre.y, 0});
  region.right = wall("RightWall", {510, kFieldCentre.y, 0});
  // The top wall keeps the bubbles under the home, finish and pause buttons.
  region.top = wall("TopWall", {0, 720, 0});
  region.bottom = wall("BottomWall", {0, -260, 0});
  Object& target = w.CreateObject("TongueTarget", &board);
  target.transform().SetLocalPosition({0, 780, 0});

  // Bubbles.
  Object& managerObj = w.CreateObject("BubblesManager", &board);
  auto& bubbles = managerObj.AddComponent<BubblesManager>();
  for (const char* item : {"Soap_Bar.svg", "Soap_Bottle.svg", "bad_Boot.svg", "bad_Sock.svg"})
    bubbles.allItems.push_back(Assets::GetSprite(Art(item)));
  BuildBubbles(w, board, bubbles, fx);

  // The frog at the bottom of the board, its faces and tongue, and the water in front.
  Object& anchor = w.CreateObject("FrogAnchor", &board);
  // Puts the origin at the board's lower edge, so the frog's heights, such as kFrogLowY, count
  // upwards from the bottom.
  anchor.transform().SetLocalPosition({0, kBottom, 0});
  auto& frogSprite = Sprite(w, &anchor, "Frog", Art("frog.svg"), {0, kFrogLowY, 0}, {kFrogSize, kFrogSize}, kOrderFrog);
  Object& frogObj = frogSprite.object();
  // A face is a full-size overlay at the frog's own position, so it covers the frog exactly and
  // moves with it. It starts inactive. Each face has its own order (11, 12, 13), all below the
  // tongue's 14, so the tongue is drawn over any expression.
  auto face = [&](const char* name, const char* file, int order) {
    auto& r = Sprite(w, &frogObj, name, Art(file), {}, {kFrogSize, kFrogSize}, order);
    r.object().SetActive(false);
    return Ref<Object>(&r.object());
  };
  // Child of the frog, so the tongue's start rises and sinks with the head, and tip positions are
  // measured from the mouth.
  Object& mouth = w.CreateObject("TongueStart", &frogObj);
  mouth.transform().SetLocalPosition({0, kMouthY, 0});
  // The height of 1 is only a start value; TongueView sets it from the tip's position whenever the
  // tongue is out.
  auto& strip = Sprite(w, &mouth, "TongueStrip", Art("tongue.svg"), {}, {46, 1}, kOrderTongue);
  auto& tipSprite = Sprite(w, &mouth, "TongueTip", Art("tongue_tip.svg"), {0, -120, 0}, {92, 92}, kOrderTongue + 1);
  Object& tip = tipSprite.object();
  // Kinematic, because the tween places the tip directly: bubbles must not be able to push it off
  // its path.
  auto& tipBody = tip.AddComponent<physics2d::Rigidbody2D>(physics2d::BodyType2D::Kinematic);
  (void)tipBody;
  // A trigger reports the overlap without bouncing the bubble away. Its radius of 52 reaches 6
  // units past the drawn tip, which is 92 wide, so a near miss still counts.
  tip.AddComponent<physics2d::CircleCollider2D>(52.0f).SetTrigger(true);
  // Child of the tip, so a caught item travels with it. TongueCollider and FrogController share
  // this one renderer.
  auto& held = Sprite(w, &tip, "TongueItem", Art("Soap_Bar.svg"), {0, 10, 0}, {kItemSize, kItemSize}, kOrderTongue + 2);
  held.object().SetActive(false);
  auto& tongueCollider = tip.AddComponent<TongueCollider>();
  tongueCollider.tongueItemImage.Reset(&held);
  tongueCollider.frogTongueGrabSFX = fx.tongueGrab;
  Ref<Object> tipRef(&tip);
  // Both states are in mouth units, a path of 1120. OutQuad starts fast and slows down: halfway
  // through the time, three quarters of the path are done and the tip is at 720.
  auto& tongue = mouth.AddComponent<tween::TwoStateTween<Vec2>>(
      [tipRef](Vec2 p) {
        // The setter holds a Ref instead of a pointer, so a tween that outlives the tip does
        // nothing.
        if (Object* t = tipRef.get()) t->transform().SetLocalPosition({p.x, p.y, 0});
      },
      Vec2{0, -120}, Vec2{0, 1000});
  tongue.timeKind = TimeKind::Scaled;
  tongue.ease = Ease::OutQuad;
  // The water line is 260 above the bottom: the frog's eyes peek out at its lowest (225).
  Sprite(w, &anchor, "WaterFront", Art("water_front.svg"), {0, 140, 0}, {kBoardWidth, 420}, kOrderWater);

  auto& frog = frogObj.AddComponent<FrogController>();
  frog.frog.Reset(&frogObj);
  frog.tongue.Reset(&tongue);
  frog.tongueStartPos.Reset(&mouth);
  frog.tongueReachTarget.Reset(&target);
  frog.openedMouthImage = face("FrogMouthOpen", "frog_mouth_open.svg", kOrderFrog + 1);
  frog.eatExpression = face("FrogEat", "frog_eat.svg", kOrderFrog + 2);
  frog.eatBadExpression = face("FrogEatBad", "frog_eat_bad.svg", kOrderFrog + 3);
  frog.currentItemOnTongue.Reset(&held);
  frog.submergeInWater = fx.submerge;
  frog.emergeFromWater = fx.emerge;
  frog.soapReceived = fx.soapReceived;
  frog.frogTongueShoot = fx.tongueShoot;
  frog.frogEatSFX = fx.eat;
  frog.frogEatBadSFX = fx.eatBad;
  frog.ui.Reset(&ui);
  auto& view = frogObj.AddComponent<TongueView>();
  view.frog.Reset(&frog);
  view.tip.Reset(&tip);
  view.strip.Reset(&strip);
  s.frog = &frog;

  // The head tilt text the frog reads (not drawn: the frog itself shows the tilt).
  Object& tiltObj = w.CreateObject("FaceRotationX");
  // The text belongs to no canvas and acts as a shared value: the scene hands out its pointer, and
  // the frog reads the string. It starts as a valid number, so a read before the first face result
  // still works.
  auto& tilt = tiltObj.AddComponent<ui::Text>("0.0", 36.0f);
  frog.faceRotationX.Reset(&tilt);
  s.tiltText = &tilt;

  // Play, score and the workout.
  auto rom = std::make_shared<FloatRef>("RangeOfMotion");
  auto& recorder = w.CreateObject("WorkoutRecorder").AddComponent<WorkoutDataCollector>();
  recorder.type = WorkoutType::NeckExtension;
  recorder.rangeOfMotionValue = rom;
  Object& gameObj = w.CreateObject("KiwiGameManager");
  auto& game = gameObj.AddComponent<KiwiGameManager>();
  game.rangeOfMotionValue = rom;
  game.itemToEarnOnComplete = row.rewardSaveKey;
  game.frog.Reset(&frog);
  game.ui.Reset(&ui);
  game.countdown.countDown3 = fx.countDown3;
  game.countdown.countDown2 = fx.countDown2;
  game.countdown.countDown1 = fx.countDown1;
  // The frog and the game refer to each other, so this half of the link has to wait until the
  // manager exists.
  frog.game.Reset(&game);
  gameObj.AddComponent<KiwiAudioManager>();
  s.game = &game;

  s.bubbles = &bubbles;

  // The open-your-mouth hint over the frog.
  auto& hud = ui::CreateCanvas(w, "KiwiHudCanvas", kCanvas);
  hud.sortingOrder = 5;
  auto& hint = ui::CreateRect(hud.object(), "OpenMouthHint", {0.5f, 0.0f}, {250, 560}, {220, 220});
  AddImage(hint.object(), Art("mouth_hint.svg"));
  auto& waves = ui::CreateRect(hint.object(), "VoiceWaves", {1.0f, 0.5f}, {50, 0}, {90, 120});
  AddImage(waves.object(), Art("voice_waves.svg"));
  hint.object().SetActive(false);
  // Sits on the game object and not on the hint, because the hint starts inactive and this
  // component has to stay active to show it.
  auto& instruction = gameObj.AddComponent<common::InstructionMouthOpen>();
  instruction.openMouthObject.Reset(&hint.object());
  instruction.voiceWavesImage.Reset(&waves.object());
  s.hud = &hud.object();
  return s;
}

}  // namespace pp::games::frog
