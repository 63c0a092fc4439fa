// Stand-in content of the bunny jumper's scene until the game itself exists: the leg
// calibration screen, then the live leg input (each leg's progress bar, its reached-top count
// and its static holds), recorded as a hip-flexion workout. It lets the leg input be tried
// with a webcam or a movement recording.
#pragma once

namespace pp {
class World;
}

namespace pp::games::common {

/// Registers the stand-in under the hip-flexion game's scene name (unless a scene of that name
/// is registered already).
void RegisterLegTryoutScene(World& world);
void BuildLegTryoutScene(World& world);

}  // namespace pp::games::common
