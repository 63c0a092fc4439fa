// Rendering cost of a busy 1280x720 frame, and the cost of showing a frame in a window.
//
//   bench_render                      the frame: 50 cached SVG sprites, 10 labels, a 1280x720
//                                     raw image (static, and refreshed every frame)
//   xvfb-run -a bench_render          also the SDL2 present path (needs a display)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/render/sdl_window.h"
#include "pp/ui/ui_system.h"

namespace pp {
namespace {

// Times drawing and showing as separate costs. BusyFrame builds one crowded scene and runs a
// single world frame; the two render benchmarks then call RenderSystem::Render on it directly,
// which keeps World::Frame out of the timed loop. They differ only in whether the raw image's
// texture is marked as updated before each draw. BM_SdlPresent needs none of that scene: it
// presents a frame buffer that the benchmark never draws into, once per iteration, for each
// requested renderer.
const char* kSprites[] = {"characters/cat.svg", "characters/dog.svg", "icons/star.svg", "icons/ball.svg",
                          "icons/balloon.svg",  "icons/heart.svg",    "icons/food.svg", "icons/drink.svg",
                          "icons/soap.svg",     "icons/trophy.svg"};

struct BusyFrame {
  World world;
  // Declared after world because this initialiser and the next use it, and members are built in
  // declaration order.
  RenderSystem& render = world.AddSystem<RenderSystem>();
  ui::UISystem& ui = ui::UISystem::Install(world);
  RenderTexturePtr camera = std::make_shared<RenderTexture>(1280, 720);

  BusyFrame() {
    world.screen().width = 1280;
    world.screen().height = 720;
    Object& cam = world.CreateObject("Main Camera");
    cam.AddComponent<Camera>().orthographicSize = 3.6f;
    for (int i = 0; i < 50; ++i) {
      Object& o = world.CreateObject("sprite");
      // Ten columns by five rows: sprite 0 sits at (-5.5, -2.6) and sprite 49 at (5.3, 2.6). Each
      // column repeats one file at one size, so ten pictures serve fifty sprites.
      o.transform().SetPosition({-5.5f + (i % 10) * 1.2f, -2.6f + (i / 10) * 1.3f, 0});
      auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(kSprites[i % 10]));
      r.size = {1.0f, 1.0f};
      r.sortingOrder = i;
    }
    auto& canvas = ui::CreateCanvas(world, "Canvas", {1280, 720});
    auto& raw = ui::CreateStretched(canvas.object(), "camera").object().AddComponent<ui::RawImage>();
    raw.texture = camera;
    camera->mutableImage().Fill({120, 180, 220, 255});
    camera->MarkUpdated();
    const char* words[] = {"Hello, friends!", "你好，朋友们！", "สวัสดีเพื่อนๆ", "مرحبا يا أصدقاء", "Score: 120"};
    for (int i = 0; i < 10; ++i) {
      // Two columns 640 apart, five rows 60 apart: label 7 is at x 660, y -220 and shows words[2].
      auto& rt = ui::CreateRect(canvas.object(), "label", {0, 1}, {20.0f + (i % 2) * 640, -40.0f - (i / 2) * 60}, {600, 56});
      rt.pivot = {0, 1};
      rt.object().AddComponent<ui::Text>(words[i % 5], 36);
    }
    world.Frame(1.0 / 60.0);  // sets everything up and fills the raster and text caches
  }
};

void BM_RenderBusyFrame(benchmark::State& state) {
  BusyFrame f;
  for (auto _ : state) f.render.Render(f.world);
  state.SetLabel("50 SVG sprites, 10 labels, static 1280x720 raw image");
}
BENCHMARK(BM_RenderBusyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RenderBusyFrameNewCameraImage(benchmark::State& state) {
  BusyFrame f;
  for (auto _ : state) {
    f.camera->MarkUpdated();  // a new camera frame every frame: converted once per frame
    f.render.Render(f.world);
  }
  state.SetLabel("as above, raw image refreshed every frame");
}
BENCHMARK(BM_RenderBusyFrameNewCameraImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SdlPresent(benchmark::State& state, const char* renderer) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no display (run under xvfb-run)");
    // SkipWithError does not leave the function, so this return is what prevents the window from
    // being created.
    return;
  }
  SdlWindowPresenter::Options o;
  o.renderer = renderer;
  std::string error;
  auto window = SdlWindowPresenter::Create(o, &error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  FrameBuffer frame(1280, 720);
  Screen screen;
  window->Prepare(screen);
  // The buffer takes the size the screen holds after Prepare, which need not be the 1280x720 it
  // was created with.
  frame.Resize(screen.width, screen.height);
  for (auto _ : state) window->Present(frame);
  state.SetLabel(window->rendererName() + " " + std::to_string(screen.width) + "x" + std::to_string(screen.height));
}
BENCHMARK_CAPTURE(BM_SdlPresent, surface, "surface")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_SdlPresent, accelerated, "accelerated")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pp

BENCHMARK_MAIN();
