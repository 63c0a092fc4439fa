/*
 * Runs the climb from a jump request to the next biome. A jump counts itself, asks the generator
 * for the next pair of platforms and the camera for its move, and later reports the landing, on
 * which a cosmetic is collected. A collected balloon starts a timed routine that shows the winning
 * scene, changes the biome, rebuilds the first platforms and adds a point. The parts talk through
 * static events and share the static jump count, which decides both when balloons appear and when
 * spawning stops. Several steps therefore depend on the count or the biome being updated before
 * the next event goes out.
 */
#include "pp/games/bunny/bunny_game.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/random.h"
#include "pp/core/world.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/common/user_actions.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/tween/tween.h"
#include "pp/tween/two_state.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::bunny {

namespace {

constexpr int kGameLayer = 8;

Object& GameObject(World& w, std::string name, Object* parent) {
  Object& o = w.CreateObject(std::move(name), parent);
  o.SetLayer(kGameLayer);
  return o;
}

// The position is local to the parent. What covers what is set by the sorting order, not by z.
SpriteRenderer& GameSprite(World& w, Object* parent, std::string name, const std::string& asset, Vec3 at, Vec2 size,
                           int order, Color color = Color::White()) {
  Object& o = GameObject(w, std::move(name), parent);
  o.transform().SetLocalPosition(at);
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = size;
  r.sortingOrder = order;
  r.color = color;
  return r;
}

std::string Art(const char* file) { return std::string("games/bunny/") + file; }

// A zero offset means "no offset" and an empty tint list means "leave it white", so callers pass
// {} for either. The crown, for example, has an offset of 0.02 and no tints.
BBunny_CosmeticItem Item(CosmeticType t, const char* file, Vec2 size, Vec2 offset, std::vector<Color> tints) {
  BBunny_CosmeticItem i;
  i.type = t;
  i.sprite = Art(file);
  i.size = size;
  i.usesOffset = offset.x != 0 || offset.y != 0;
  i.placementOffset = offset;
  i.usesRandomTint = !tints.empty();
  i.possibleTints = std::move(tints);
  return i;
}

// Platform layout of a duo (its origin is the platform the bunny stands on).
constexpr float kSideStep = 1.5f;
// Jump and CreateDuo both use these two steps, which is what makes the bunny land exactly on a
// platform: a duo at (0, 0) has its platforms at (-1.5, 6.5) and (1.5, 6.5).
constexpr float kRise = 6.5f;
// Sorting orders within the game layer.
constexpr int kOrderPlatform = 10, kOrderItem = 12, kOrderBunny = 20, kOrderCosmetic = 21;

}  // namespace

// Jump raises the count before it calls this. Jump 19 still passes (19 < 20) and brings the last
// duo; jump 20 asks for nothing, as the climb ends on the platform it lands on.
void BBunny_PlayerActions::RequestSpawnPlatform(BBunny_Direction d) {
  if (BBunny_GameManager::jumpCount < kMaxJumps) onRequestSpawnPlatform.Trigger(d);
}

// --- biomes --------------------------------------------------------------------------------

const std::vector<BBunny_Biome>& DefaultBiomes() {
  static const std::vector<BBunny_Biome> biomes = [] {
    const Color pink = Color::Hex(0xff7aa2), sunny = Color::Hex(0xffc93c), ocean = Color::Hex(0x4cc9f0),
                leaf = Color::Hex(0x7bd389), grape = Color::Hex(0x9d79f2), tangerine = Color::Hex(0xff9f43);
    // The entries are filled by position in the order of the struct's fields. The seven colours
    // have the same type, so reordering the fields would swap colours without a compile error.
    std::vector<BBunny_Biome> b(3);
    b[0] = {"Meadow", Color::Hex(0x8fd3f4), Color::Hex(0xa8e6b0), leaf, Color::Hex(0xb9ecc4),
            Color::Hex(0xeaf7ff), Color::White(), Color::Hex(0xdff4ff), {}, {}};
    b[0].hats.push_back(Item(CosmeticType::Hat, "hat_flower.svg", {0.62f, 0.62f}, {}, {pink, sunny, Color::White()}));
    b[1] = {"Sunset Beach", Color::Hex(0xffd3a8), Color::Hex(0xffe7c2), Color::Hex(0xffc93c), Color::Hex(0xfff0a8),
            Color::Hex(0xffe0cc), Color::Hex(0xfff4e0), Color::Hex(0xffe7c2), {}, {}};
    b[1].faceWears.push_back(Item(CosmeticType::FaceWear, "star_glasses.svg", {0.86f, 0.39f}, {}, {tangerine, pink, ocean}));
    // The scenery builder compares this name to decide whether to add stars, so both places have
    // to change together.
    b[2] = {"Starry Night", Color::Hex(0x6a5acd), Color::Hex(0x8c7ae6), grape, Color::Hex(0xcbb8ff),
            Color::Hex(0xb8a9f0), Color::Hex(0xe6ddff), Color::Hex(0x9d79f2), {}, {}};
    b[2].hats.push_back(Item(CosmeticType::Hat, "hat_crown.svg", {0.66f, 0.52f}, {0, 0.02f}, {}));
    return b;
  }();
  return biomes;
}

// Holds one hat and one face wear, so after UpdateItemDict neither kind is without an item,
// whatever the biome adds. Only the two item lists of this biome are read, and its colours stay at
// their defaults.
const BBunny_Biome& SharedItemsBiome() {
  static const BBunny_Biome shared = [] {
    BBunny_Biome s;
    s.name = "Shared";
    s.hats.push_back(Item(CosmeticType::Hat, "hat_party.svg", {0.56f, 0.62f}, {0, 0.05f},
                          {Color::Hex(0xff7aa2), Color::Hex(0x4cc9f0), Color::Hex(0x9d79f2), Color::Hex(0x7bd389)}));
    s.faceWears.push_back(Item(CosmeticType::FaceWear, "glasses.svg", {0.8f, 0.32f}, {},
                               {Color::Hex(0x4cc9f0), Color::Hex(0xff7aa2), Color::Hex(0xffc93c)}));
    return s;
  }();
  return shared;
}

// --- game manager ----------------------------------------------------------------------------

void BBunny_GameManager::OnSetUp() { jumpCount = 0; }

void BBunny_GameManager::OnStart() { GameFlowActions::TriggerGameStart(); }

void BBunny_GameManager::OnEnable() {
  WhileEnabled(BBunny_Actions::onBalloonCollected.Subscribe([this] { ResetTheGame(); }));
}

// The manager keeps no score itself; the event reaches BBunny_ScoreManager, which counts one point
// for each trigger.
void BBunny_GameManager::IncreaseScore() { GameFlowActions::TriggerScoreUpdated(); }

// A further balloon event during the routine is ignored. The flag is held for the routine's full 8
// seconds, so one climb cannot be restarted or scored twice.
void BBunny_GameManager::ResetTheGame() {
  if (resetting_) return;
  resetting_ = true;
  StartRoutine("RestartGameWithDelay", RestartGameWithDelay());
}

// Timeline in seconds: the fade closes at 1, the winning scene appears at 2, the fade closes again
// at 6, the new climb is set up at 7 and the point is given at 8. The four toggles have to stay
// even in number, since each one only flips the panel and it must end as it began.
Routine BBunny_GameManager::RestartGameWithDelay() {
  auto show = [](Ref<Object>& o, bool on) {
    if (Object* p = o.get()) p->SetActive(on);
  };
  show(legSliders, false);
  co_await Seconds(1.0);
  if (toggleFade) toggleFade();
  co_await Seconds(1.0);
  if (toggleFade) toggleFade();
  show(scoreBox, false);
  show(winScene, true);
  show(finishButton, false);
  co_await Seconds(4.0);
  if (toggleFade) toggleFade();
  co_await Seconds(1.0);
  if (toggleFade) toggleFade();
  show(winScene, false);
  show(finishButton, true);
  // Comes before the platforms are made, because CreateDuo tints them with the current biome and
  // the cosmetics are drawn from lists refreshed by the biome change.
  BBunny_Actions::RequestNextBiome();
  show(legSliders, true);
  show(scoreBox, true);
  // Has to be zero before SpawnStartPlatforms: with the old count of 20 the first duo would carry
  // balloons.
  jumpCount = 0;
  // Jump works out its landing from the bunny's own position, so this point has to agree with the
  // generator's startPlatformPosition.
  if (Object* b = bunny.get()) b->transform().SetPosition({0, 0, 0});
  if (Camera* c = gameCamera.get()) c->object().transform().SetPosition({0, 5, -8});
  if (auto* gen = world().FindAnyObject<BBunny_PlatformGenerator>()) {
    gen->DestroyAll();
    gen->SpawnStartPlatforms();
  }
  co_await Seconds(1.0);
  resetting_ = false;
  GameFlowActions::TriggerScoreUpdated();  // one point for the finished climb
}

// --- jump ------------------------------------------------------------------------------------

void BunnyJumpBehaviour::OnEnable() {
  WhileEnabled(BBunny_PlayerActions::onPlayerInputJump.Subscribe([this](BBunny_Direction d) { Jump(d); }));
  WhileEnabled(common::UserActions::onLeftReachedDown.Subscribe([this] { FadeInJumpingSliders(); }));
  WhileEnabled(common::UserActions::onRightReachedDown.Subscribe([this] { FadeInJumpingSliders(); }));
}

void BunnyJumpBehaviour::FadeInJumpingSliders() {
  if (auto* f = sliderFade.get()) f->PlayBackward();
}

// Starts one jump and schedules its landing; requests during a jump or after the last one are
// dropped. The order matters: the target is read first, since the spawn request moves
// currentPlatforms on to the next duo, and the count is raised before that request, which tests
// it.
void BunnyJumpBehaviour::Jump(BBunny_Direction d) {
  if (isJumping_ || BBunny_GameManager::jumpCount >= kMaxJumps) return;
  auto* gen = generator.get();
  BBunny_PlatformDuo* duo = gen ? gen->currentPlatforms.get() : nullptr;
  Ref<BBunny_Platform> target(duo ? duo->side(d) : nullptr);
  BBunny_GameManager::jumpCount += 1;
  ++jumpsMade_;
  BBunny_FxActions::JumpFxRequested();
  const float sign = d == BBunny_Direction::Left ? -1.0f : 1.0f;
  Transform& t = transform();
  const Vec3 p = t.position();
  // A jump to the left from (1.5, 6.5) lands at (0, 13), and the camera is then sent to (0, 18,
  // -10).
  const Vec3 landing{p.x + sign * kSideStep, p.y + kRise, 0};
  BBunny_PlayerActions::PlayerJumpStart({landing.x, landing.y + 5.0f, -10.0f});
  BBunny_PlayerActions::RequestSpawnPlatform(d);
  // Face the way of the jump.
  if (auto* r = object().GetComponentInChildren<SpriteRenderer>()) r->flipX = d == BBunny_Direction::Left;
  tween::Jump(t, landing, 2.0f, 1, jumpAnimationDuration).SetEase(Ease::OutQuad).SetTarget(object());
  // Blocks further jumps until "jumpEnd" runs, 0.2 s after the landing.
  isJumping_ = true;
  // With the default 0.9 s the landing effect comes at 0.7, the landing at 0.9 and the next jump
  // is allowed at 1.1. That last time has to stay above the generator's 1.0 s spawn lock, so a
  // duration under 0.8 would let a jump start whose platforms are refused.
  Invoke("landFx", jumpAnimationDuration - 0.2, [] { BBunny_FxActions::RequestLandFx(); });
  // The platform is held as a Ref and looked up again on landing, since it may have been destroyed
  // during the flight.
  Invoke("land", jumpAnimationDuration, [target] {
    if (BBunny_Platform* pl = target.get()) BBunny_PlayerActions::PlayerLandOnPlatform(pl);
  });
  Invoke("jumpEnd", jumpAnimationDuration + 0.2, [this] { isJumping_ = false; });
  onJumpStarted.Trigger();
  if (auto* f = sliderFade.get()) f->PlayForward();
  if (d == BBunny_Direction::Left) common::UserActions::PlayLeftSliderPFX();
  else common::UserActions::PlayRighSliderPFX();
}

// --- platforms -------------------------------------------------------------------------------

void BBunny_PlatformGenerator::OnStart() {
  Invoke("spawnStart", 0.25, [this] { SpawnStartPlatforms(); });
}

void BBunny_PlatformGenerator::OnEnable() {
  WhileEnabled(BBunny_PlayerActions::onRequestSpawnPlatform.Subscribe([this](BBunny_Direction d) { SpawnNextPlatforms(d); }));
}

// Makes both platforms one step above `at`, each with a hidden item sprite, and records the duo
// for DestroyAll. The caller makes it current and decorates it.
BBunny_PlatformDuo& BBunny_PlatformGenerator::CreateDuo(Vec3 at) {
  World& w = world();
  const BBunny_Biome* biome = biomes ? biomes->current() : nullptr;
  const Color tint = biome ? biome->platform : Color::White();
  Object& o = GameObject(w, "PlatformDuo", nullptr);
  o.transform().SetPosition(at);
  auto& duo = o.AddComponent<BBunny_PlatformDuo>();
  // Index 0 is right and 1 is left, the same as the values of BBunny_Direction.
  for (int s = 0; s < 2; ++s) {
    const bool left = s == 1;
    Object& po = GameObject(w, left ? "LeftPlatform" : "RightPlatform", &o);
    po.transform().SetLocalPosition({left ? -kSideStep : kSideStep, kRise, 0});
    // The walkable top of the sprite sits on the platform's origin.
    GameSprite(w, &po, "PlatformSprite", Art("platform.svg"), {0, -0.31f, 0}, {2.4f, 0.9f}, kOrderPlatform, tint);
    auto& p = po.AddComponent<BBunny_Platform>();
    auto& item = GameSprite(w, &po, "Item", Art("carrot.svg"), {0, 0.5f, 0}, {0.5f, 0.62f}, kOrderItem);
    item.object().SetActive(false);
    p.itemRenderer.Reset(&item);
    (left ? duo.leftPlatform : duo.rightPlatform).Reset(&p);
  }
  // Passed duos stay in the list until the climb is reset. A full climb makes 20: the start duo
  // and one for each of jumps 1 to 19.
  allPlatforms.emplace_back(&duo);
  return duo;
}

// Carrot and balloon reuse the platform's item sprite, while a cosmetic gets an object of its own.
// The item sprite is not hidden for a cosmetic, so this relies on a fresh platform from CreateDuo,
// where it is still inactive.
void BBunny_PlatformGenerator::Decorate(BBunny_Platform& p, PlatformItem item) {
  p.item = item;
  SpriteRenderer* r = p.itemRenderer.get();
  if (!r) return;
  if (item == PlatformItem::Carrot || item == PlatformItem::Balloon) {
    r->sprite = Assets::GetSprite(Art(item == PlatformItem::Carrot ? "carrot.svg" : "balloon.svg"));
    r->size = item == PlatformItem::Carrot ? Vec2{0.5f, 0.62f} : Vec2{0.62f, 1.04f};
    r->color = item == PlatformItem::Carrot ? Color::White() : Color::Hex(0xff7aa2);
    // The carrot stands in the middle, and the balloon floats 0.55 to the right and higher up.
    r->object().transform().SetLocalPosition({item == PlatformItem::Carrot ? 0.0f : 0.55f, item == PlatformItem::Carrot ? 0.4f : 0.75f, 0});
    r->object().SetActive(true);
  } else if (item == PlatformItem::Cosmetic) {
    auto* cm = cosmetics.get();
    if (!cm) return;
    Object& anchor = GameObject(world(), "CosmeticSpawn", &p.object());
    anchor.transform().SetLocalPosition({0, 0.45f, 0});
    Color tint;
    p.cosmeticItem = cm->SpawnRandomNonEquippedCosmeticWithParent(anchor, &tint);
    p.cosmetic.Reset(&anchor);
    // No template came back, so the platform counts as empty and a landing does not try to collect
    // anything.
    if (!p.cosmeticItem) p.item = PlatformItem::None;
  }
}

// After a finished climb, DestroyAll and the reset of jumpCount have to come first.
void BBunny_PlatformGenerator::SpawnStartPlatforms() {
  currentPlatforms.Reset(&CreateDuo(startPlatformPosition));
  SpawnNextPlatformItems();
}

// Builds the duo above the platform being jumped to, while the bunny is still in the air.
void BBunny_PlatformGenerator::SpawnNextPlatforms(BBunny_Direction d) {
  // The enum has an integer base and could hold other values, which side() would silently treat as
  // right.
  if (d != BBunny_Direction::Left && d != BBunny_Direction::Right) throw std::out_of_range("BBunny_Direction");
  if (recentlySpawned) return;
  BBunny_PlatformDuo* duo = currentPlatforms.get();
  // Tested before the lock is taken, so a request without a current duo does not block the next
  // one for a second.
  if (!duo) return;
  recentlySpawned = true;
  Invoke("unlockSpawn", 1.0, [this] { recentlySpawned = false; });
  BBunny_Platform* towards = duo->side(d);
  BBunny_PlayerActions::PlayerStartJumpTowardsPlatform(towards);
  // The platform jumped to becomes the origin of the new duo. From a duo at (0, 0) a left jump
  // gives (-1.5, 6.5), and the new platforms stand at (-3, 13) and (0, 13).
  const Vec3 at = towards ? towards->transform().position() : duo->transform().position();
  currentPlatforms.Reset(&CreateDuo(at));
  SpawnNextPlatformItems();
}

void BBunny_PlatformGenerator::SpawnNextPlatformItems() {
  BBunny_PlatformDuo* duo = currentPlatforms.get();
  if (!duo || !duo->leftPlatform || !duo->rightPlatform) return;
  // The count already includes the jump in progress, so 19 means the duo that jump 20 will land
  // on. The 18 is tied to kMaxJumps (two less) and has to follow it if the climb's length changes.
  if (BBunny_GameManager::jumpCount > 18) {
    Decorate(*duo->leftPlatform, PlatformItem::Balloon);
    Decorate(*duo->rightPlatform, PlatformItem::Balloon);
    return;
  }
  // The upper bound is exclusive, so the draw is 0 or 1. One side gets the carrot and the other
  // the cosmetic.
  const bool carrotLeft = world().random().Range(0, 2) == 1;
  Decorate(*duo->leftPlatform, carrotLeft ? PlatformItem::Carrot : PlatformItem::Cosmetic);
  Decorate(*duo->rightPlatform, carrotLeft ? PlatformItem::Cosmetic : PlatformItem::Carrot);
}

// Clearing currentPlatforms makes spawn requests do nothing until SpawnStartPlatforms has run.
void BBunny_PlatformGenerator::DestroyAll() {
  for (auto& d : allPlatforms)
    if (BBunny_PlatformDuo* duo = d.get()) duo->object().Destroy();
  allPlatforms.clear();
  currentPlatforms.Reset();
}

// --- biome creator ---------------------------------------------------------------------------

void BBunny_BiomeCreator::OnSetUp() {
  if (!gameCamera) log::Warning("Game Camera Transform is not set, parallax might not work as expected!");
  if (allBiomes.empty()) {
    log::Error("Biome list is empty! Add at least one biome to spawn levels!");
    return;
  }
  const int n = static_cast<int>(allBiomes.size());
  const int stored = world().preferences().GetInt(kBiomeIndexKey, 0);
  // Brings any stored number into range, even if the list has become shorter or the value is
  // negative. With three biomes 5 gives 2, and -1 gives -1, then 2, then 2.
  currentBiomeIndex = ((stored % n) + n) % n;
  SpawnBiomeAsChildOfCamAndSetZ();
}

// The scenery already exists from OnSetUp, but the announcement waits until here because
// BBunnyCosmeticsManager subscribes in its OnEnable.
void BBunny_BiomeCreator::OnStart() {
  if (!allBiomes.empty()) BBunny_Actions::BiomeChanged();
}

void BBunny_BiomeCreator::OnEnable() {
  WhileEnabled(BBunny_Actions::onRequestNextBiome.Subscribe([this] { DestroyOldAndCreateNewBiome(); }));
}

// The pointer leads into allBiomes, so it must not be kept across a change to that list.
const BBunny_Biome* BBunny_BiomeCreator::current() const {
  if (allBiomes.empty()) return nullptr;
  return &allBiomes[static_cast<size_t>(currentBiomeIndex) % allBiomes.size()];
}

// Moves on and wraps from the last biome to the first. The index changes before the scenery is
// built and the event goes out last, since both the builder and the listeners read current(). It
// is saved at once, so the next game opens in the new biome.
void BBunny_BiomeCreator::DestroyOldAndCreateNewBiome() {
  if (allBiomes.empty()) return;
  if (Object* s = scenery_.get()) s->Destroy();
  currentBiomeIndex = (currentBiomeIndex + 1) % static_cast<int>(allBiomes.size());
  world().preferences().SetInt(kBiomeIndexKey, currentBiomeIndex);
  world().preferences().Save();
  SpawnBiomeAsChildOfCamAndSetZ();
  BBunny_Actions::BiomeChanged();
}

// Builds all layers under one root, so destroying scenery_ removes the whole theme. The root hangs
// on the camera and moves with it; without a camera it stands free and the parallax does nothing.
void BBunny_BiomeCreator::SpawnBiomeAsChildOfCamAndSetZ() {
  const BBunny_Biome* b = current();
  Camera* cam = gameCamera.get();
  if (!b) return;
  World& w = world();
  Object& root = GameObject(w, std::string("Scenery ") + b->name, cam ? &cam->object() : nullptr);
  root.transform().SetLocalPosition({0, 0, 10});
  scenery_.Reset(&root);
  if (cam) cam->backgroundColor = b->sky;
  if (SpriteRenderer* sp = startPlatform.get()) sp->color = b->platform;
  auto layer = [&](const char* name, float ex, float ey, Vec3 at, float wrap) -> Object& {
    Object& o = GameObject(w, name, &root);
    o.transform().SetLocalPosition(at);
    auto& p = o.AddComponent<BBunny_Parallax>();
    p.cam.Reset(cam);
    p.parallaxEffectX = ex;
    p.parallaxEffectY = ey;
    p.wrapY = wrap;
    return o;
  };
  // Far clouds, far hills, near hills, near clouds: each nearer layer moves more against the
  // camera. Hills start at the bottom of the view and sink away as the bunny climbs.
  Object& farClouds = layer("BackgroundClouds", -0.05f, -0.25f, {0, 0, 0}, 8.0f);
  const Vec3 far[] = {{-2.3f, 3.6f, 0}, {2.0f, 0.8f, 0}, {-1.2f, -2.4f, 0}, {2.6f, -5.0f, 0}, {-2.6f, 6.6f, 0}};
  for (const Vec3& at : far) GameSprite(w, &farClouds, "Cloud", Art("cloud.svg"), at, {2.2f, 1.1f}, -40, b->backgroundCloud);
  if (b->name == "Starry Night") {
    for (int i = 0; i < 18; ++i) {
      // The remainders spread the stars over x from -3.3 to 3.3 and y from -7.5 to 7.5 without
      // random numbers, so the sky looks the same each time. Star 1 lands at (-1.57, -5.13) and
      // star 4 at (-2.98, 1.98).
      const float x = std::fmod(i * 1.73f, 6.6f) - 3.3f, y = std::fmod(i * 2.37f, 15.0f) - 7.5f;
      GameSprite(w, &farClouds, "Star", Art("star_deco.svg"), {x, y, 0}, {0.14f, 0.14f}, -41, Color::Hex(0xfff0a8));
    }
  }
  // A wrap of 0 keeps the hills from coming back: once sunk below the view they stay there for the
  // climb.
  Object& farHills = layer("FarHills", -0.08f, -0.05f, {0, -4.3f, 0}, 0);
  GameSprite(w, &farHills, "Hill", Art("hill.svg"), {0.6f, 0, 0}, {9.0f, 3.4f}, -30, b->farHills);
  Object& nearHills = layer("NearHills", -0.15f, -0.12f, {0, -5.4f, 0}, 0);
  GameSprite(w, &nearHills, "Hill", Art("hill.svg"), {-0.8f, 0, 0}, {10.0f, 3.2f}, -20, b->nearHills);
  Object& nearClouds = layer("ForegroundClouds", -0.1f, -0.6f, {0, 0, 0}, 8.0f);
  GameSprite(w, &nearClouds, "Cloud", Art("cloud.svg"), {2.7f, 2.2f, 0}, {1.6f, 0.8f}, -10, b->foregroundCloud);
  GameSprite(w, &nearClouds, "Cloud", Art("cloud.svg"), {-2.8f, -3.0f, 0}, {1.4f, 0.7f}, -10, b->foregroundCloud);
  // The winning scene takes the biome's look.
  if (Object* sky = winSky.get())
    if (auto* r = sky->GetComponent<SpriteRenderer>()) r->color = b->sky;
  // Clouds alternate, with even indices in the background colour and odd ones in the foreground
  // colour.
  for (size_t i = 0; i < winClouds.size(); ++i)
    if (SpriteRenderer* r = winClouds[i].get()) r->color = i % 2 ? b->foregroundCloud : b->backgroundCloud;
}

// The layer's position at this moment is the base for later frames, so it has to be placed before
// OnStart; moving it afterwards is overwritten.
void BBunny_Parallax::OnStart() {
  const Vec3 p = transform().localPosition();
  start_ = {p.x, p.y};
}

// Works from the camera's absolute position instead of adding up movements, so no error builds up
// and the layers return to their places when the camera is reset. z is left alone.
void BBunny_Parallax::OnLateUpdate() {
  const Camera* c = cam.get();
  if (!c) return;
  const Vec3 cp = c->transform().position();
  float y = cp.y * parallaxEffectY + start_.y;
  // fmod keeps the sign of its first argument, hence the second round. With wrapY 8 and y -10: -2
  // stays -2, plus 16 is 14, minus 8 is 6, which is -10 moved up by one full span of 16.
  if (wrapY > 0) y = std::fmod(std::fmod(y + wrapY, 2 * wrapY) + 2 * wrapY, 2 * wrapY) - wrapY;
  const Vec3 lp = transform().localPosition();
  transform().SetLocalPosition({cp.x * parallaxEffectX + start_.x, y, lp.z});
}

void BBunny_CameraFollow::OnEnable() {
  // By default the move ends 0.9 s after the jump starts, together with the landing and before the
  // next jump can send another target.
  WhileEnabled(BBunny_PlayerActions::onPlayerJumpStart.Subscribe([this](Vec3 to) {
    tween::Move(transform(), to, transitionDuration).SetDelay(delayBeforeFollow).SetEase(Ease::InOutQuad).SetTarget(object());
  }));
}

// --- cosmetics -------------------------------------------------------------------------------

void BBunnyCosmeticsManager::OnSetUp() {
  // The first manager stays the instance; OnTearDown clears it only if it is that one.
  if (!instance) instance.Reset(this);
}

void BBunnyCosmeticsManager::OnTearDown() {
  if (instance.get() == this) instance.Reset();
}

void BBunnyCosmeticsManager::OnEnable() {
  WhileEnabled(BBunny_Actions::onBiomeChanged.Subscribe([this] { UpdateItemDict(); }));
  WhileEnabled(BBunny_PlayerActions::onPlayerLandOnPlatform.Subscribe([this](BBunny_Platform* p) {
    if (p && p->item == PlatformItem::Cosmetic) Collect(*p);
  }));
}

// Returns null for a kind the bunny has no slot for. The pointer leads into `slots`, so delayed
// code should look the slot up again instead of keeping it.
BBunny_CosmeticItemSlot* BBunnyCosmeticsManager::Slot(CosmeticType t) {
  for (auto& s : slots)
    if (s.type == t) return &s;
  return nullptr;
}

int BBunnyCosmeticsManager::equippedCount() const {
  int n = 0;
  for (const auto& s : slots) n += s.hasEquippedItem ? 1 : 0;
  return n;
}

// Index 0 holds hats and 1 face wears, matching the values of CosmeticType. The lists hold copies
// and are rebuilt from scratch, shared items first, so nothing of the previous biome remains.
void BBunnyCosmeticsManager::UpdateItemDict() {
  const BBunny_Biome* b = biomes ? biomes->current() : nullptr;
  for (int t = 0; t < 2; ++t) {
    auto& list = allCosmetics[static_cast<size_t>(t)];
    list.clear();
    const auto add = [&](const BBunny_Biome& from) {
      const auto& items = t == 0 ? from.hats : from.faceWears;
      list.insert(list.end(), items.begin(), items.end());
    };
    add(SharedItemsBiome());
    if (b) add(*b);
  }
}

// Chooses a kind, then an item, then a tint, steering away from what the bunny already wears.
// Returns null when the chosen kind has no items even after a refresh.
std::shared_ptr<BBunny_CosmeticItem> BBunnyCosmeticsManager::SpawnRandomNonEquippedCosmeticWithParent(Object& anchor,
                                                                                                     Color* tintOut) {
  Random& rnd = world().random();
  // Kinds whose slot is still empty, each listed once. They go first, so the bunny gets one of
  // each before anything is replaced.
  std::vector<CosmeticType> fresh;
  for (const auto& s : slots)
    if (!s.hasEquippedItem && std::find(fresh.begin(), fresh.end(), s.type) == fresh.end()) fresh.push_back(s.type);
  CosmeticType type;
  if (!fresh.empty()) {
    type = fresh[static_cast<size_t>(rnd.Range(0, static_cast<int>(fresh.size())))];
  } else {
    // A type other than the last one that the biome offers; after 50 draws only "other".
    int draws = 0;
    // With two kinds only the one not spawned last can pass: after a hat comes a face wear. The
    // limit on draws ends the loop even if that kind's list is empty.
    do {
      type = static_cast<CosmeticType>(rnd.Range(0, 2));
      ++draws;
    } while (type == lastSpawnedType || (draws <= 50 && allCosmetics[static_cast<size_t>(type)].empty()));
  }
  auto& list = allCosmetics[static_cast<size_t>(type)];
  // The list may not have been filled yet if no biome change has been announced.
  if (list.empty()) UpdateItemDict();
  if (list.empty()) return nullptr;
  const BBunny_CosmeticItemSlot* slot = Slot(type);
  size_t pick = static_cast<size_t>(rnd.Range(0, static_cast<int>(list.size())));
  // In 80 of 100 cases the worn item is drawn again, at most 50 times, as the list may hold
  // nothing else; in the meadow the only face wear is the shared glasses. In the other 20 cases
  // the first pick stands.
  if (slot && slot->equippedItem && rnd.Range(0, 100) >= 20) {
    for (int i = 0; i < 50 && list[pick].sprite == slot->equippedItem->sprite; ++i)
      pick = static_cast<size_t>(rnd.Range(0, static_cast<int>(list.size())));
  }
  // A copy of its own, because the platform, the slot and the delayed equip step still use it
  // after the lists are rebuilt for another biome.
  auto item = std::make_shared<BBunny_CosmeticItem>(list[pick]);
  Color tint = Color::White();
  if (item->usesRandomTint && !item->possibleTints.empty()) {
    const auto draw = [&] { return item->possibleTints[static_cast<size_t>(rnd.Range(0, static_cast<int>(item->possibleTints.size())))]; };
    tint = draw();
    // The same item is offered again, so at least its colour should differ. The limit covers a
    // list with a single tint.
    if (slot && slot->equippedItem && slot->equippedItem->sprite == item->sprite)
      for (int i = 0; i < 50 && tint == slot->equippedColor; ++i) tint = draw();
  }
  GameSprite(world(), &anchor, "CosmeticItem", item->sprite, {0, 0.3f, 0}, item->size, kOrderItem, tint);
  if (tintOut) *tintOut = tint;
  lastSpawnedType = type;
  return item;
}

// Marks the item as worn at once, but shows it on the bunny and removes it from the platform half
// a second later.
void BBunnyCosmeticsManager::Collect(BBunny_Platform& platform) {
  auto item = platform.cosmeticItem;
  Object* shown = platform.cosmetic.get();
  // Cleared first, so another landing on this platform does not collect again.
  platform.item = PlatformItem::None;
  if (!item) return;
  BBunny_CosmeticItemSlot* slot = Slot(item->type);
  if (!slot) return;  // the bunny cannot wear this kind
  Color tint = Color::White();
  // The tint drawn at spawning is kept only on the sprite, so it is read here, before the object
  // goes.
  if (shown)
    if (auto* r = shown->GetComponentInChildren<SpriteRenderer>()) tint = r->color;
  // Set without waiting for the delay: the next jump can start 0.2 s after the landing, and the
  // cosmetic it spawns is chosen by what the slots say.
  slot->hasEquippedItem = true;
  slot->equippedItem = item;
  slot->equippedColor = tint;
  const CosmeticType type = item->type;
  Invoke("equip", 0.5, [this, type, item, tint] {
    BBunny_CosmeticItemSlot* s = Slot(type);
    SpriteRenderer* r = s ? s->renderer.get() : nullptr;
    if (!r) return;
    // Starts from the slot's base position each time, so the offsets of successive items do not
    // add up.
    Vec3 at = s->baseLocalPos;
    if (item->usesOffset) at = at + Vec3{item->placementOffset.x, item->placementOffset.y, 0};
    r->object().transform().SetLocalPosition(at);
    r->sprite = Assets::GetSprite(item->sprite);
    r->size = item->size;
    r->color = tint;
    r->object().SetActive(true);
  }, TimeKind::Real);
  // Held as a Ref because a climb reset may destroy the platform before the delay is over.
  Ref<Object> ref(shown);
  Invoke("collectFx", 0.3, [] { BBunny_FxActions::CosmeticCollectFXRequested(); }, TimeKind::Real);
  Invoke("hideItem", 0.5, [ref] {
    if (Object* o = ref.get()) o->Destroy();
  }, TimeKind::Real);
}

// --- score -----------------------------------------------------------------------------------

void BBunny_ScoreManager::OnStart() { highScore_.Load(world().preferences()); }

void BBunny_ScoreManager::OnEnable() {
  WhileEnabled(GameFlowActions::OnScoreUpdated.Subscribe([this] { IncreaseScore(); }));
}

void BBunny_ScoreManager::IncreaseScore() {
  ++score_;
  highScore_.Offer(world().preferences(), score_);  // a new best is written at once
  if (auto* u = ui.get()) u->scoreText.Set(std::to_string(score_));
}

// Ends the game once; repeated calls do nothing. Without a point there is no reward and no panel,
// and the room is loaded directly.
void BBunny_ScoreManager::FinishGame() {
  if (finished_) return;
  finished_ = true;
  if (auto* pause = common::GamePause::instance()) pause->ReleaseAll();
  GameFlowActions::TriggerGameFinish();
  WorkoutActions::EndGame();
  if (score_ <= 0) {
    if (!loadingScene_) {
      loadingScene_ = true;
      if (auto* u = ui.get()) u->LoadMetaScene();  // full volume, faded back to the room
    }
    return;
  }
  // The reward earned today, through the reward store: a daily reset that fell due since the
  // room last ran is applied first (so the room does not wipe this reward), and the first item
  // of the day is remembered.
  if (!rewardSaveKey.empty()) RewardSaveManager::EarnedReward(world(), rewardSaveKey);
  // The best already includes this game, since each point was offered to the store when it was
  // scored.
  if (auto* p = gameOverPanel.get()) p->Show(score_, highScore_.best());
  for (auto& o : disableOnFinish)
    if (Object* p = o.get()) p->SetActive(false);
}

}  // namespace pp::games::bunny
