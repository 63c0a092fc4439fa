// "movenet_debug": the camera picture with the MoveNet skeleton, the published joints and the
// frame rate, for checking the single-pose pipeline on a webcam, a video or images.
#pragma once

namespace pp {
class World;
}

namespace pp::app {

void RegisterMoveNetDebugScene(World& world);

}  // namespace pp::app
