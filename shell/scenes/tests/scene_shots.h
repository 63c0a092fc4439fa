// For the shell scene tests: the assets folder, and pictures of only the frames a test asks for
// (drawing every frame would make the tests slow).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pp/core/world.h"
#include "pp/render/render_system.h"

namespace pp::shell_tests {

/// The source tree's assets: $PP_SOURCE_DIR/assets (set by ctest), else ./assets.
inline std::filesystem::path AssetsFolder() {
  const char* src = std::getenv("PP_SOURCE_DIR");
  return src ? std::filesystem::path(src) / "assets" : std::filesystem::path("assets");
}

/// Where pictures go: $PP_BINARY_DIR (the build folder, set by ctest), else the temporary folder.
inline std::filesystem::path OutDir() {
  const char* dir = std::getenv("PP_BINARY_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

/// Renders only the frames a test asks for.
struct ShotSystem final : System {
  RenderSystem* render = nullptr;
  bool armed = false;
  void OnRender(World& world) override {
    if (!armed) return;
    armed = false;
    render->Render(world);
  }
};

/// Draws the next frame of `w` (`seconds` long; `w` has a ShotSystem drawing with `render`)
/// into OutDir() / fileName (a failed write fails the test) and returns the path.
inline std::filesystem::path TakeShot(World& w, HeadlessPresenter& presenter, const RenderSystem& render,
                                      const std::string& fileName, double seconds) {
  presenter.Prepare(w.screen());
  w.GetSystem<ShotSystem>()->armed = true;
  w.Frame(seconds);
  const std::filesystem::path out = OutDir() / fileName;
  EXPECT_TRUE(SaveFramePng(render.frame(), out));
  return out;
}

}  // namespace pp::shell_tests
