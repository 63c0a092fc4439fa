// The scene "6_Grapes_Scene": the board with the sloth swaying on its branch, the levels, the
// curtain, the in-game UI, pausing and the game-over panel.
#pragma once

#include <vector>

#include "pp/core/world.h"

namespace pp::games::sloth {

/// Layers of the board: props an explosion destroys, bodies it pushes (the nuts among them).
inline constexpr int kDestroyableLayer = 20;
inline constexpr int kPushableLayer = 21;

/// The shipped levels, in the order they are played the first time (each uses at least one
/// prop kind; together they use them all). The same list repeats in shuffled passes.
std::vector<Template> SlothLevels();
/// Names of the shipped levels, in order.
std::vector<const char*> SlothLevelNames();

/// The nut the sloth shoots: a small bouncy 3D ball tagged "Nut" on the pushable layer.
Template NutTemplate();

void BuildSlothScene(World& world);
void RegisterSlothScene(World& world);

}  // namespace pp::games::sloth
