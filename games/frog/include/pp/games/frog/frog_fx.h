// The frog game's sound and particle packs (sounds made by the synthesiser, particles in the
// palette). Played through the shared hub QVR_FXActions.
#pragma once

#include "pp/fx/fx.h"

namespace pp::games::frog {

struct FrogFxPacks {
  FXPackPtr submerge, emerge, soapReceived, tongueShoot, eat, eatBad, tongueGrab, bubblePop;
  FXPackPtr countDown3, countDown2, countDown1;
};

/// Particles are made on `layer`.
FrogFxPacks MakeFrogFxPacks(int layer = 0);

}  // namespace pp::games::frog
