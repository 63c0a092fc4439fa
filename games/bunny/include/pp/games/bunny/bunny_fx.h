// The bunny jumper's effects: sound and particle packs for landing, jumping, eating a carrot,
// putting on a cosmetic and catching a balloon (`BBunny_FxSpawner`), and the pack of the
// leg's top-reached effect (played by games/common's TopReachFx). Effects play through the
// shared hub QVR_FXActions (the effects manager survives scene loads).
#pragma once

#include "pp/core/behaviour.h"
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

}  // namespace pp::games::bunny
