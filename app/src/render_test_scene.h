// "render_test": a showcase of the renderer and the UI toolkit (sprites, sorting, a mesh,
// particles, text in several scripts, every widget, a camera-style raw image). Used by the
// rendering tests and as a visual check of the art direction.
#pragma once

namespace pp {
class World;
}

namespace pp::app {

inline constexpr const char* kRenderTestScene = "render_test";
void RegisterRenderTestScene(World& world);

}  // namespace pp::app
