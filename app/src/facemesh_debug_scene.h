// "facemesh_debug": the camera picture with the face box, the 468 landmarks and the face mesh
// drawn over it, the head rotation and mouth values, and the cartoon squirrel that mirrors the
// face; for checking the face pipeline on a webcam, a video, images or a movement replay.
#pragma once

namespace pp {
class World;
}

namespace pp::app {

void RegisterFaceMeshDebugScene(World& world);

}  // namespace pp::app
