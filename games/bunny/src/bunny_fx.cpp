#include "pp/games/bunny/bunny_fx.h"

#include <memory>

#include "pp/audio/sounds.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/bunny/bunny_game.h"
#include "pp/render/particles.h"

namespace pp::games::bunny {

namespace {

/// A one-burst particle effect on `layer` (the game layer follows the game camera).
std::shared_ptr<const Template> Burst(const char* name, int layer, ParticleShape shape, Color a, Color b, int count,
                                      FloatRange speed, FloatRange size, float gravity, float direction = 90.0f,
                                      float arc = 140.0f) {
  auto t = std::make_shared<Template>();
  t->name = name;
  t->build = [=](Object& root) {
    root.SetLayer(layer);
    auto& p = root.AddComponent<ParticleSystem>();
    p.duration = 0.2f;
    p.bursts = {{0.0f, count}};
    p.startLifetime = {0.45f, 0.8f};
    p.startSpeed = speed;
    p.startSize = size;
    p.startColorA = a;
    p.startColorB = b;
    p.gravity = gravity;
    p.drag = 0.8f;
    p.direction = direction;
    p.arcDegrees = arc;
    p.radius = 0.2f;
    p.shape = shape;
    p.endSizeMultiplier = 0.5f;
    p.sortingOrder = 40;
    p.stopAction = ParticleStopAction::Destroy;
  };
  return t;
}

FXPackPtr Pack(const char* name, audio::ClipPtr clip, bool pitch, std::shared_ptr<const Template> particles) {
  auto p = std::make_shared<QVR_FXPack>();
  p->name = name;
  if (clip) p->clips.push_back(std::move(clip));
  p->randomizePitch = pitch;
  p->randomizeVolume = pitch;
  p->particleFX = std::move(particles);
  return p;
}

}  // namespace

BunnyFxPacks MakeBunnyFxPacks(int gameLayer, int uiLayer) {
  const Color white = Color::White(), cloud = Color::Hex(0xeaf7ff), sunny = Color::Hex(0xffc93c),
              orange = Color::Hex(0xff9f43), pink = Color::Hex(0xff7aa2), ocean = Color::Hex(0x4cc9f0);
  BunnyFxPacks p;
  p.land = Pack("BunnyLand", audio::sounds::Pop(), true,
                Burst("LandPuff", gameLayer, ParticleShape::Disc, white, cloud, 10, {1.0f, 2.0f}, {0.12f, 0.22f}, 1.5f, 90, 170));
  p.jump = Pack("BunnyJump", audio::sounds::Whoosh(), true,
                Burst("JumpPuff", gameLayer, ParticleShape::Disc, white, cloud, 6, {0.6f, 1.2f}, {0.1f, 0.18f}, 0.5f, 270, 120));
  p.consumable = Pack("BunnyCarrot", audio::sounds::Pop(), true,
                      Burst("CarrotBits", gameLayer, ParticleShape::Star, orange, sunny, 10, {1.5f, 3.0f}, {0.14f, 0.24f}, 3.0f));
  p.cosmetic = Pack("BunnyCosmetic", audio::sounds::Chime(), false,
                    Burst("CosmeticSparkles", gameLayer, ParticleShape::Star, sunny, pink, 14, {1.5f, 3.0f}, {0.16f, 0.28f}, 1.0f, 90, 360));
  p.sparkle = Pack("BunnyBalloon", audio::sounds::Chime(), false,
                   Burst("BalloonSparkles", gameLayer, ParticleShape::Star, pink, ocean, 24, {2.0f, 4.0f}, {0.18f, 0.32f}, 0.5f, 90, 360));
  p.topReached = Pack("LegTopReached", audio::sounds::Pop(), true,
                      Burst("TopSparkles", uiLayer, ParticleShape::Star, sunny, white, 8, {1.0f, 2.0f}, {0.12f, 0.2f}, 1.0f));
  return p;
}

void BBunny_FxSpawner::OnEnable() {
  auto at = [](const Ref<Object>& o, Vec3 offset) {
    const Object* p = o.get();
    return p ? p->transform().position() + offset : offset;
  };
  WhileEnabled(BBunny_FxActions::onLandFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.land, at(landFxTransform, {0, 0.05f, 0})); }));
  WhileEnabled(BBunny_FxActions::onJumpFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.jump, at(jumpFxTransform, {0, 0.05f, 0})); }));
  WhileEnabled(BBunny_FxActions::onConsumableFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.consumable, at(consumableFxTransform, {0, 0.9f, 0})); }));
  WhileEnabled(BBunny_FxActions::onCosmeticCollectFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.cosmetic, at(consumableFxTransform, {0, 1.4f, 0})); }));
  WhileEnabled(BBunny_FxActions::onSparkleFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.sparkle, at(consumableFxTransform, {0, 1.2f, 0})); }));
}

}  // namespace pp::games::bunny
