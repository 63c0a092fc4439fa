// The shared in-game UI, rendered headless.
#include <gtest/gtest.h>

#include <filesystem>

#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/render/camera.h"
#include "pp/render/frame.h"
#include "pp/render/render_system.h"

namespace pp {
namespace {

TEST(MiniGameUi, ScoreTimerBubbleAndLostTrackingPanelShowUp) {
  World w;
  w.RegisterScene("5_Tomato_Scene", [](World& world) {
    auto& cam = world.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>().backgroundColor = Color::Hex(0x8fd3f4);
    BuildMiniGameUi(world);
  });
  HeadlessPresenter presenter(HeadlessPresenter::Options{});
  RenderSystem render(&presenter);
  w.LoadSceneNow("5_Tomato_Scene");
  auto* ui = UIManagerMiniGame::Instance();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->miniGameType(), UIManagerMiniGame::MiniGameType::CACTUS);
  w.Run(40, 1.0 / 60.0);  // the fade reveals the game
  ui->scoreText.Set("12");
  ui->inGameTimerText.Set("1:05");
  ui->inGameLostPostureTimerText.Set("3");
  ui->OpenLostPostureSpeechBubble();
  ui->OpenLostTrackingPanel();
  w.Run(150, 1.0 / 60.0);  // 2.5 s: the panel waited its 2 s and faded in
  presenter.Prepare(w.screen());
  render.Render(w);
  const FrameBuffer& frame = render.frame();
  ASSERT_EQ(frame.width(), 720);
  ASSERT_EQ(frame.height(), 1280);
  const char* dir = std::getenv("PP_BINARY_DIR");
  const std::filesystem::path out =
      (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) / "mini_game_ui.png";
  ASSERT_TRUE(SaveFramePng(frame, out));
  auto image = LoadImageFile(out);
  ASSERT_TRUE(image);
  // The cream lost-tracking card in the middle, the white bubble above it, sky at the edge.
  auto near = [](Rgba8 p, uint32_t rgb) {
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return std::abs(p.r - r) < 20 && std::abs(p.g - g) < 20 && std::abs(p.b - b) < 20;
  };
  EXPECT_TRUE(near(image->at(200, 640), 0xfff4e0));
  EXPECT_TRUE(near(image->at(600, 250), 0xffffff));  // bubble
  EXPECT_TRUE(near(image->at(20, 1000), 0x8fd3f4));
}

}  // namespace
}  // namespace pp
