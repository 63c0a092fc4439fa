// "physics_test": both physics engines at work with their debug overlays on. Left: 2D items
// (balls, crates, capsules, stars with outline colliders, bones) drop onto ramps and a floor.
// Right: 3D balls fall through a spinning bar, a moving platform and pegs into a trigger
// basket. Used by the physics tests and as a visual check.
#pragma once

namespace pp {
class World;
}

namespace pp::app {

inline constexpr const char* kPhysicsTestScene = "physics_test";
void RegisterPhysicsTestScene(World& world);

}  // namespace pp::app
