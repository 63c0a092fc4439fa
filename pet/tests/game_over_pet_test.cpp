// The game-over pet: drawn only inside its rectangle of a canvas (never by the scene's
// camera), celebrating when the reward has landed and reporting the end of its joy once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/pet/game_over_pet.h"
#include "pp/render/camera.h"
#include "pp/render/render_system.h"
#include "pp/ui/layout.h"
#include "pp/ui/ui_system.h"
#include "pp/workouts/game_flow_actions.h"

namespace pp {
namespace {

bool Fur(Rgba8 p) { return p.r > 200 && p.g > 120 && p.g < 200 && p.b < 120; }  // orange or tan

TEST(GameOverPet, DrawnInItsRectangleOnlyAndCelebratesOnceTheRewardHasLanded) {
  for (PetKind kind : {PetKind::Cat, PetKind::Dog}) {
    Preferences prefs;
    WorldOptions o;
    o.preferences = &prefs;
    o.randomSeed = 3;
    World w(o);
    w.AddSystem<InputSystem>();
    auto& render = w.AddSystem<RenderSystem>();
    ui::UISystem::Install(w);
    w.screen().orientation = ScreenOrientation::Portrait;
    w.screen().width = 360;
    w.screen().height = 640;
    // A camera looking at the world origin, where the stage is built: it must not draw it.
    Object& cam = w.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -10});
    auto& camera = cam.AddComponent<Camera>();
    camera.orthographicSize = 3.0f;
    camera.backgroundColor = Color::Hex(0x8FD3F4);
    auto& canvas = ui::CreateCanvas(w, "GameOverCanvas", {1080, 1920});
    auto& panel = ui::CreateRect(canvas.object(), "Panel", {0.5f, 0.5f}, {0, 0}, {880, 1180});
    panel.object().AddComponent<ui::Image>().color = Color::Hex(0xFFF4E0);
    auto& rect = ui::CreateRect(panel.object(), "Pet", {0.5f, 0.5f}, {-170, 150}, {400, 400});
    canvas.object().SetActive(false);  // shown at game over
    GameOverPet& pet = BuildGameOverPet(rect, kind);
    int finished = 0;
    auto sub = GameFlowActions::OnGameOverPetAnimFinished.Subscribe([&] { ++finished; });

    w.Run(5, 0.02);
    EXPECT_EQ(pet.celebrations(), 0);
    canvas.object().SetActive(true);
    w.Run(10, 0.02);
    GameFlowActions::TriggerGameOverRewardDropped();
    w.Run(20, 0.02);
    EXPECT_EQ(pet.celebrations(), 1);
    EXPECT_EQ(pet.animator->currentStateName(), "Pet_Happy");
    render.Render(w);

    const FrameBuffer& f = render.frame();
    const char* dir = std::getenv("PP_BINARY_DIR");
    const std::filesystem::path out = std::filesystem::path(dir ? dir : ".") / "pet_pictures";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(SaveFramePng(f, out / (kind == PetKind::Cat ? "game_over_cat.png" : "game_over_dog.png")));
    // The rectangle: 400 canvas units at 1/3 scale around (180 - 57, 320 - 50) in frame pixels.
    int inside = 0, outside = 0, sparkles = 0;
    for (int y = 0; y < f.height(); ++y)
      for (int x = 0; x < f.width(); ++x) {
        const Rgba8 p = f.At(x, y);
        const bool inRect = x >= 57 && x < 190 && y >= 203 && y < 337;
        if (Fur(p)) ++(inRect ? inside : outside);
        if (p.r > 235 && p.g >= 200 && p.b < 150) ++sparkles;  // golden stars
      }
    EXPECT_GT(inside, 1500);
    EXPECT_LT(outside, 100) << "the camera drew the stage, or the pet left its rectangle";
    EXPECT_GT(sparkles, 0);

    w.Run(60, 0.02);  // the happy state (1.2 s) ends
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(pet.animator->currentStateName(), "Pet_Idle");

    // Hiding the panel puts the stage to sleep; destroying it takes the stage along.
    canvas.object().SetActive(false);
    w.Run(1, 0.02);
    Object* stage = w.FindIncludingInactive("GameOverPetStage");
    ASSERT_NE(stage, nullptr);
    EXPECT_FALSE(stage->activeSelf());
    w.Destroy(canvas.object());
    w.Run(1, 0.02);
    EXPECT_EQ(w.FindIncludingInactive("GameOverPetStage"), nullptr);
  }
}

}  // namespace
}  // namespace pp
