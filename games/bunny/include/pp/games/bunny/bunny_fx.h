// The bunny jumper's effects: sound and particle packs for landing, jumping, eating a carrot,
// putting on a cosmetic and catching a balloon (`BBunny_FxSpawner`), the leg's top-reached
// effect (`TopReachFx`) and the scene's high-score flag (`HighScoreManager`). Effects play
// through the shared hub QVR_FXActions (the effects manager survives scene loads).
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/preferences.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"

namespace pp::games::bunny {

struct BunnyFxPacks {
  FXPackPtr land, jump, consumable, cosmetic, sparkle, topReached;
};

/// Particles of the bunny's packs are made on `gameLayer`, the top-reached ones on `uiLayer`.
BunnyFxPacks MakeBunnyFxPacks(int gameLayer, int uiLayer);

class BBunny_FxSpawner final : public Behaviour {
 public:
  BunnyFxPacks packs;
  Ref<Object> landFxTransform, jumpFxTransform, consumableFxTransform;
  void OnEnable() override;
};

class TopReachFx final : public Behaviour {
 public:
  FXPackPtr pack;
  Vec3 left{}, right{};  // world positions (fixed camera)
  void OnEnable() override;
};

/// Scene singleton: set once a new high score was reached in this game.
class HighScoreManager final : public Behaviour {
 public:
  bool achievedHighscore = false;
  void OnEnable() override;
  /// Removes every game's high score.
  static void DeleteHS(Preferences& p);
};

}  // namespace pp::games::bunny
