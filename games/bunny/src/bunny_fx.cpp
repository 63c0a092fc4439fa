/*
 * Turns the bunny's effect requests into sound and particles. One function assembles the packs,
 * each a sound with a particle burst, and the spawner ties each request event to one pack and a
 * spot near an anchor object. Gameplay code therefore needs only the static events, while the
 * spawner's packs and anchors have to be filled before a request arrives. The top-reached pack is
 * built here too but has no request event.
 */
#include "pp/games/bunny/bunny_fx.h"

#include <memory>

#include "pp/audio/sounds.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/fx/bursts.h"
#include "pp/games/bunny/bunny_game.h"

namespace pp::games::bunny {

// Both styles use sorting order 40; on the game layer that lies above the platforms, items, bunny
// and cosmetics, whose orders end at 21.
BunnyFxPacks MakeBunnyFxPacks(int gameLayer, int uiLayer) {
  const Color white = Color::White(), cloud = Color::Hex(0xeaf7ff), sunny = Color::Hex(0xffc93c),
              orange = Color::Hex(0xff9f43), pink = Color::Hex(0xff7aa2), ocean = Color::Hex(0x4cc9f0);
  // The game layer follows the game camera.
  const fx::BurstStyle game{.layer = gameLayer, .sortingOrder = 40}, ui{.layer = uiLayer, .sortingOrder = 40};
  using fx::MakeBurst;
  using fx::MakePack;
  BunnyFxPacks p;
  p.land = MakePack("BunnyLand", audio::sounds::Pop(), true,
                        MakeBurst("LandPuff", game, {ParticleShape::Disc, white, cloud, 10, {1.0f, 2.0f}, {0.12f, 0.22f}, 1.5f, 90, 170}));
  p.jump = MakePack("BunnyJump", audio::sounds::Whoosh(), true,
                        MakeBurst("JumpPuff", game, {ParticleShape::Disc, white, cloud, 6, {0.6f, 1.2f}, {0.1f, 0.18f}, 0.5f, 270, 120}));
  p.consumable = MakePack("BunnyCarrot", audio::sounds::Pop(), true,
                              MakeBurst("CarrotBits", game, {ParticleShape::Star, orange, sunny, 10, {1.5f, 3.0f}, {0.14f, 0.24f}, 3.0f, 90, 140}));
  p.cosmetic = MakePack("BunnyCosmetic", audio::sounds::Chime(), false,
                            MakeBurst("CosmeticSparkles", game, {ParticleShape::Star, sunny, pink, 14, {1.5f, 3.0f}, {0.16f, 0.28f}, 1.0f, 90, 360}));
  p.sparkle = MakePack("BunnyBalloon", audio::sounds::Chime(), false,
                           MakeBurst("BalloonSparkles", game, {ParticleShape::Star, pink, ocean, 24, {2.0f, 4.0f}, {0.18f, 0.32f}, 0.5f, 90, 360}));
  p.topReached = MakePack("LegTopReached", audio::sounds::Pop(), true,
                              MakeBurst("TopSparkles", ui, {ParticleShape::Star, sunny, white, 8, {1.0f, 2.0f}, {0.12f, 0.2f}, 1.0f, 90, 140}));
  return p;
}

void BBunny_FxSpawner::OnEnable() {
  // Without an anchor the offset itself becomes the world position, so the effect plays near the
  // origin. The handlers copy this lambda because it is a local that is gone when they run.
  auto at = [](const Ref<Object>& o, Vec3 offset) {
    const Object* p = o.get();
    return p ? p->transform().position() + offset : offset;
  };
  // Pack and anchor are read when the event fires, so the puff appears where the anchor is at that
  // moment.
  WhileEnabled(BBunny_FxActions::onLandFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.land, at(landFxTransform, {0, 0.05f, 0})); }));
  WhileEnabled(BBunny_FxActions::onJumpFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.jump, at(jumpFxTransform, {0, 0.05f, 0})); }));
  WhileEnabled(BBunny_FxActions::onConsumableFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.consumable, at(consumableFxTransform, {0, 0.9f, 0})); }));
  // Cosmetics and balloons share the carrot's anchor and differ only in height: 1.4 and 1.2
  // against 0.9.
  WhileEnabled(BBunny_FxActions::onCosmeticCollectFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.cosmetic, at(consumableFxTransform, {0, 1.4f, 0})); }));
  WhileEnabled(BBunny_FxActions::onSparkleFxRequested.Subscribe(
      [this, at] { QVR_FXActions::TriggerFXPackAtPosition(packs.sparkle, at(consumableFxTransform, {0, 1.2f, 0})); }));
}

}  // namespace pp::games::bunny
