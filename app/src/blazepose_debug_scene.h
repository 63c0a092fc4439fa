// The scene "blazepose_debug": the camera picture (the person detector's square) with the
// BlazePose landmarks drawn over it, the person region, the scores and the stage times.
#pragma once

namespace pp {
class World;
}

namespace pp::app {

void RegisterBlazePoseDebugScene(World& world);

}  // namespace pp::app
