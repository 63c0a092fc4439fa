// The burger builder's effect packs (internal to the game).
#pragma once

#include <vector>

#include "pp/games/burger/burger_game.h"

namespace pp::games::burger {

struct BurgerFxPacks {
  FXPackPtr overlap, palmExit, grab, place, eatSound;
  std::vector<FXPackPtr> eat;  // four bites and the last
  MonsterFxPacks monster;
};

/// Particles are made on `layer` (the game's camera draws it).
BurgerFxPacks MakeBurgerFxPacks(int layer);

}  // namespace pp::games::burger
