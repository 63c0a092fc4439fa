// Every scene of the application, registered by name. This is the only place that knows
// them all.
#pragma once

#include <string>

namespace pp {
class World;
}

namespace pp::app {

/// The scene the game starts in.
std::string FirstScene();
void RegisterAllScenes(World& world);

}  // namespace pp::app
