// The window presenter under a private X server.
#include <gtest/gtest.h>

#include <SDL.h>

#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/render/sdl_window.h"
#include "xvfb.h"

namespace pp {
namespace {

TEST(SdlWindow, ShowsFramesTurnsForPortraitAndReportsInput) {
  testing::XvfbDisplay display;
  std::string error;
  SdlWindowPresenter::Options options;
  auto window = SdlWindowPresenter::Create(options, &error);
  ASSERT_NE(window, nullptr) << error << " (display " << display.name() << ")";

  World world;
  auto& input = world.AddSystem<InputSystem>();
  world.AddSystem<RenderSystem>(window.get());
  Object& cam = world.CreateObject("Main Camera");
  auto& camera = cam.AddComponent<Camera>();
  camera.backgroundColor = Color::Hex(0x4cc9f0);
  world.Frame(1.0 / 60.0);
  EXPECT_EQ(window->presentedFrames(), 1);
  EXPECT_EQ(world.screen().width, 1280);
  EXPECT_EQ(world.screen().height, 720);
  Image shown = window->ReadBack();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.at(640, 360), (Rgba8{0x4c, 0xc9, 0xf0, 255}));

  world.screen().orientation = ScreenOrientation::Portrait;
  for (int i = 0; i < 3; ++i) {
    window->PollEvents(input);
    world.Frame(1.0 / 60.0);
  }
  EXPECT_LT(world.screen().width, world.screen().height) << "portrait turns the window";
  EXPECT_NEAR(static_cast<double>(world.screen().height) / world.screen().width, 16.0 / 9.0, 0.02);

  // A click in the window arrives as finger 0 with y measured from the bottom.
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = 0;
  e.button.x = 10;
  e.button.y = 20;
  SDL_PushEvent(&e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
  window->PollEvents(input);
  world.Frame(1.0 / 60.0);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  EXPECT_NEAR(input.GetTouch(0).position.x, 10, 1);
  EXPECT_NEAR(input.GetTouch(0).position.y, world.screen().height - 20, 1);
  EXPECT_TRUE(input.GetKeyDown(Key::Escape));
}

}  // namespace
}  // namespace pp
