// The window presenter under a private X server.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/render/sdl_window.h"
#include "xvfb.h"

namespace pp {
namespace {

// Drives the presenter through a whole World: one landscape frame checked by reading the window
// back, a turn to portrait, then a click and a key sent through SDL's own queue so that PollEvents
// translates them.
TEST(SdlWindow, ShowsFramesTurnsForPortraitAndReportsInput) {
  // Has to exist before Create, because its constructor sets the environment SDL reads when it
  // picks a driver. Declared first, it is also destroyed last, after the window has closed.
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
  // Several rounds, because a window can take its new size some time after it was asked to turn.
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
  // Window points from the top-left, so y = 20 is expected as the screen's height minus 20 below.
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

// Runs frames (with the window's events) until `done` or 120 frames passed.
template <typename F>
void FramesUntil(World& world, SdlWindowPresenter& window, InputSystem& input, F done) {
  // Gives up silently after 120 rounds, at least 0.6 seconds with the 5 ms delays; the
  // expectations after the call then show what did not happen.
  for (int i = 0; i < 120 && !done(); ++i) {
    window.PollEvents(input);
    world.Frame(1.0 / 60.0);
    SDL_Delay(5);
  }
}

// Writes nothing unless PP_KEEP_SCREENSHOTS names a directory, so normal runs leave no files
// behind.
void KeepShot(const Image& image, const char* name) {
  if (const char* dir = std::getenv("PP_KEEP_SCREENSHOTS")) SavePng(image, std::filesystem::path(dir) / name);
}

// Takes one window through a square, a wide portrait and a full screen shape. Each step waits for
// the size, draws a frame, then checks the Screen's size and sample pixels of picture and bars.
TEST(SdlWindow, LetterboxesAnyWindowShapeAndSwitchesFullScreenWithF11) {
  testing::XvfbDisplay display;
  if (!display.isX()) GTEST_SKIP() << "needs Xvfb for resizing and full screen";
  std::string error;
  SdlWindowPresenter::Options options;
  options.barColor = 0x2b1f63;
  auto window = SdlWindowPresenter::Create(options, &error);
  ASSERT_NE(window, nullptr) << error;
  int toggles = 0;
  bool lastToggle = false;
  window->OnFullscreenToggled([&](bool on) {
    ++toggles;
    lastToggle = on;
  });

  World world;
  auto& input = world.AddSystem<InputSystem>();
  world.AddSystem<RenderSystem>(window.get());
  Object& cam = world.CreateObject("Main Camera");
  cam.AddComponent<Camera>().backgroundColor = Color::Hex(0x4cc9f0);
  const Rgba8 sky{0x4c, 0xc9, 0xf0, 255}, bar{0x2b, 0x1f, 0x63, 255};

  // A square window: the 16:9 picture fills its width, bars above and below.
  window->SetWindowSize(900, 900);
  FramesUntil(world, *window, input, [&] { return window->outputSize() == Vec2i{900, 900}; });
  // The wait may end without drawing if the size already matches, so one more frame makes sure the
  // read-back shows the new layout.
  world.Frame(1.0 / 60.0);
  EXPECT_EQ(world.screen().width, 900);
  // 900 * 9 / 16 = 506.25, rounded down.
  EXPECT_EQ(world.screen().height, 506);
  Image shown = window->ReadBack();
  ASSERT_EQ(shown.width(), 900);
  KeepShot(shown, "window-square.png");
  EXPECT_EQ(shown.at(450, 450), sky);
  // The picture covers rows 197 to 702, so row 20 lies in the upper bar and row 880 in the lower
  // one.
  EXPECT_EQ(shown.at(450, 20), bar);
  EXPECT_EQ(shown.at(450, 880), bar);
  // A touch just inside the picture's top edge lands at the top of the screen's points.
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 5;
  e.tfinger.x = 100.0f / 900.0f;
  e.tfinger.y = (197.0f + 10.0f) / 900.0f;  // the bar is (900 - 506) / 2 = 197 pixels high
  SDL_PushEvent(&e);
  window->PollEvents(input);
  world.Frame(1.0 / 60.0);
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_NEAR(input.GetTouch(0).position.x, 100, 1);
  EXPECT_NEAR(input.GetTouch(0).position.y, 506 - 10, 1);
  // The event still carries finger 5, so this lifts the same touch and none stays down for the
  // later steps.
  e.type = SDL_FINGERUP;
  SDL_PushEvent(&e);

  // A wide window in portrait: bars left and right of a 9:16 picture.
  window->SetWindowSize(1200, 600);
  FramesUntil(world, *window, input, [&] { return window->outputSize() == Vec2i{1200, 600}; });
  world.screen().orientation = ScreenOrientation::Portrait;
  window->Prepare(world.screen());  // the window turns to portrait; bring it back to wide
  window->SetWindowSize(1200, 600);
  FramesUntil(world, *window, input, [&] { return window->outputSize() == Vec2i{1200, 600}; });
  world.Frame(1.0 / 60.0);
  EXPECT_EQ(world.screen().height, 600);
  // 600 * 9 / 16 = 337.5, which lround takes up to 338.
  EXPECT_EQ(world.screen().width, 338);
  shown = window->ReadBack();
  KeepShot(shown, "window-portrait-in-wide.png");
  EXPECT_EQ(shown.at(600, 300), sky);
  // The left bar is (1200 - 338) / 2 = 431 pixels wide, so column 100 lies inside it.
  EXPECT_EQ(shown.at(100, 300), bar);
  // Back to landscape, as the full screen sizes below assume a 16:9 picture.
  world.screen().orientation = ScreenOrientation::LandscapeLeft;

  // F11: full screen on the 1920x1200 display (bars above and below the 1920x1080 picture),
  // and back.
  e = SDL_Event{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_F11;
  SDL_PushEvent(&e);
  FramesUntil(world, *window, input, [&] { return window->outputSize() == Vec2i{1920, 1200}; });
  world.Frame(1.0 / 60.0);
  EXPECT_TRUE(window->fullscreen());
  EXPECT_EQ(toggles, 1);
  EXPECT_TRUE(lastToggle);
  EXPECT_EQ(world.screen().width, 1920);
  EXPECT_EQ(world.screen().height, 1080);
  shown = window->ReadBack();
  KeepShot(shown, "window-fullscreen.png");
  EXPECT_EQ(shown.at(960, 600), sky);
  // The bars are (1200 - 1080) / 2 = 60 pixels high, so row 30 is in the upper one.
  EXPECT_EQ(shown.at(960, 30), bar);
  EXPECT_FALSE(input.GetKeyDown(Key::F11)) << "F11 belongs to the window";
  // The same key press again, still with repeat 0, so it counts as a new press and leaves full
  // screen.
  SDL_PushEvent(&e);
  // Waits for the size as well as the flag, since the two need not change together.
  FramesUntil(world, *window, input, [&] { return !window->fullscreen() && window->outputSize().x < 1920; });
  EXPECT_FALSE(window->fullscreen());
  EXPECT_EQ(toggles, 2);
  EXPECT_FALSE(lastToggle);
}

}  // namespace
}  // namespace pp
