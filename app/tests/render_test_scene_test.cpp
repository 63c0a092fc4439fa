// The "render_test" scene, rendered headless and probed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pp/input/input.h"
#include "pp/render/camera.h"
#include "pp/render/particles.h"
#include "pp/render/render_system.h"
#include "pp/testsupport/shared_data.h"
#include "pp/ui/ui_system.h"
#include "render_test_scene.h"
#include "xvfb.h"

namespace pp::app {
namespace {

struct Rig {
  // The world comes first because the references below are initialised from it in order of
  // declaration. The systems are then in place before the constructor body registers and loads the
  // scene.
  World world;
  InputSystem& input = world.AddSystem<InputSystem>();
  RenderSystem& render = world.AddSystem<RenderSystem>();
  ui::UISystem& ui = ui::UISystem::Install(world);
  Rig() {
    world.screen().width = 1280;
    world.screen().height = 720;
    RegisterRenderTestScene(world);
    world.LoadSceneNow(kRenderTestScene);
    // One frame lets the scene lay out and draw, so the tests can look at the picture and the
    // texts at once.
    world.Frame(1.0 / 60.0);
  }
  Rgba8 Pixel(Vec2 screen) const {
    // Screen y counts up from the bottom and image rows count down from the top. With 720 rows, y
    // = 0.9 reads row 719 and y = 719 reads row 0; y = 720 would ask for row -1, so the point must
    // lie inside the screen.
    return render.frame().At(static_cast<int>(screen.x), render.frame().height() - 1 - static_cast<int>(screen.y));
  }
};

TEST(RenderTestScene, ShowsThePetsAllTextWithoutMissingGlyphsAndABurst) {
  Rig r;
  auto texts = r.world.FindObjects<ui::Text>();
  // Stops here on a scene without texts, where the loop below would pass without checking
  // anything.
  ASSERT_GE(texts.size(), 12u);
  for (ui::Text* t : texts) {
    if (t->text.empty()) continue;
    EXPECT_EQ(t->layout().MissingGlyphs(), 0) << t->text;
  }
  // The cat's orange forehead sits above its centre.
  Camera* cam = Camera::Main(r.world);
  ASSERT_NE(cam, nullptr);
  const Vec3 cat = r.world.Find("Cat")->transform().position();
  const Rgba8 fur = r.Pixel(cam->WorldToScreenPoint(cat + Vec3{0, 0.67f, 0}));
  // Each channel may be 8 steps off 0xff9f43: green, for example, passes from 151 to 167.
  EXPECT_NEAR(fur.r, 0xff, 8);
  EXPECT_NEAR(fur.g, 0x9f, 8);
  EXPECT_NEAR(fur.b, 0x43, 8);
  Object* burst = r.world.Find("ConfettiBurst");
  ASSERT_NE(burst, nullptr);
  // The burst is spread over more than one particle system, so the live particles are added up.
  int particles = 0;
  for (auto* ps : burst->GetComponents<ParticleSystem>()) particles += ps->particleCount();
  EXPECT_GT(particles, 0);
}

TEST(RenderTestScene, TappingPlayCountsAndCelebrates) {
  Rig r;
  Object* play = r.world.Find("Play");
  ASSERT_NE(play, nullptr);
  const Vec2 at = play->GetComponent<ui::RectTransform>()->ScreenRect().center();
  // Press and release go into separate frames, so the button sees one after the other.
  r.input.Push(MouseDown{0, at});
  r.world.Frame(1.0 / 60.0);
  r.input.Push(MouseUp{0, at});
  r.world.Frame(1.0 / 60.0);
  Object* counter = r.world.Find("Counter");
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->GetComponentInChildren<ui::Text>()->text, "Plays: 1");
  // Two particle systems for each of the two bursts, one burst from the loaded scene and one from
  // the tap, and one system for the bubbles.
  EXPECT_EQ(r.world.FindObjects<ParticleSystem>().size(), 2u + 2u + 1u) << "two bursts and the bubbles";
}

TEST(RenderTestScene, HeadlessRunWritesScreenshots) {
  const auto dir = testsupport::MakeTempFolder("render-test-shots");
  const std::string cmd = std::string(PP_APP_EXE) + " --headless --scene render_test --frames 4 --screenshot-every 2" +
                          " --screenshot-dir " + (dir / "out").string() + " --data-dir " + (dir / "data").string() +
                          " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string error;
  auto img = LoadImageFile(dir / "out" / "frame_000004.png", &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->width(), 1280);
  EXPECT_EQ(img->height(), 720);
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "frame_000002.png"));
  // With four frames and a picture every second frame, 2 and 4 are written and 3 is not.
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "frame_000003.png"));
  std::filesystem::remove_all(dir);
}

TEST(RenderTestScene, OpensInAWindow) {
  testing::XvfbDisplay display;
  if (!display.isX()) GTEST_SKIP() << "no Xvfb: the window path needs an X server";
  const auto dir = testsupport::MakeTempFolder("render-test-window");
  // Without --headless and with a display the game opens its window; it writes the same
  // screenshots from there.
  const std::string cmd = std::string(PP_APP_EXE) + " --scene render_test --frames 3 --screenshot-dir " +
                          (dir / "out").string() + " --data-dir " + (dir / "data").string() + " > " +
                          (dir / "log.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string log;
  if (auto text = std::ifstream(dir / "log.txt")) log.assign(std::istreambuf_iterator<char>(text), {});
  // The headless path writes the same pictures, so the log is what tells the two apart.
  EXPECT_EQ(log.find("running headless"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "frame_000003.png")) << log;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pp::app
