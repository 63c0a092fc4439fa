// Filming a world headless for the tools that make the games' clips: the world runs frame by
// frame and only the frames that become pictures are drawn (drawing every frame would make
// the filming slow).
#pragma once

#include <memory>

#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/render/render_system.h"

namespace pp::video {

class Film {
 public:
  /// Installs the UI system (drawn as the renderer's layer) and the drawing step into `world`,
  /// which must outlive this. `frame`: the window the headless presenter stands for.
  explicit Film(World& world, HeadlessPresenter::Options frame = {});
  ~Film();
  Film(const Film&) = delete;
  Film& operator=(const Film&) = delete;

  /// Runs `frames` frames of `seconds` (at least one), draws the last and returns its picture.
  Image Next(int frames, double seconds);

 private:
  struct DrawOnRequest;
  World& world_;
  HeadlessPresenter presenter_;
  std::unique_ptr<RenderSystem> render_;
  DrawOnRequest* draw_ = nullptr;  // owned by the world
};

}  // namespace pp::video
