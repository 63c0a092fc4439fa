/*
 * Steps a world and draws only the last frame of each request: Next arms the drawing system
 * installed in the world, which renders once and disarms itself.
 */
#include "pp/video/film.h"

#include <utility>

#include "pp/render/frame.h"
#include "pp/ui/ui_system.h"

namespace pp::video {

struct Film::DrawOnRequest final : System {
  RenderSystem* render = nullptr;
  bool armed = false;
  void OnRender(World& world) override {
    if (!armed) return;
    armed = false;
    render->Render(world);
  }
};

Film::Film(World& world, HeadlessPresenter::Options frame)
    : world_(world), presenter_(std::move(frame)), render_(std::make_unique<RenderSystem>(&presenter_)) {
  render_->AddLayer(&ui::UISystem::Install(world));
  draw_ = &world.AddSystem<DrawOnRequest>();
  draw_->render = render_.get();
}

Film::~Film() = default;

Image Film::Next(int frames, double seconds) {
  // Runs all but the last frame undrawn; with `frames` at 0 or 1 one frame still runs.
  for (int i = 0; i < frames - 1; ++i) world_.Frame(seconds);
  presenter_.Prepare(world_.screen());
  draw_->armed = true;
  world_.Frame(seconds);
  return render_->frame().ToImage();
}

}  // namespace pp::video
