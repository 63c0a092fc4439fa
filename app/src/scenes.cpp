#include "scenes.h"

#include "pp/core/world.h"

namespace pp::app {

std::string FirstScene() { return "empty"; }

void RegisterAllScenes(World& world) {
  // An empty scene: the frame loop with nothing in it.
  world.RegisterScene("empty", [](World&) {});
}

}  // namespace pp::app
