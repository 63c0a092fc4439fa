// Rendering cost of the pet room at 1280x720: the pet, all five containers filled, one item
// held over the floor with its shadow, a particle burst and the open game list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "pp/audio/audio_system.h"
#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/scene_names.h"
#include "pp/pet/draggable_item.h"
#include "pp/pet/game_panel.h"
#include "pp/pet/pet_room.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/pet/user_interaction.h"
#include "pp/render/particles.h"
#include "pp/render/render_system.h"
#include "pp/shell/shell_scenes.h"
#include "pp/shell/shell_settings.h"
#include "pp/workouts/date_time_helper.h"

namespace pp {
namespace {

struct RoomFrame {
  Preferences prefs;
  std::unique_ptr<World> world;
  RenderSystem* render = nullptr;

  RoomFrame() {
    prefs.SetInt("CurrentCharacter", 0);
    prefs.SetInt("IsIntroductionCompleted", 1);
    for (const char* key : kAllRewardKeys) RewardSaveManager::EarnedReward(prefs, key, QVRDateTimeHelper::Now(SystemWallClock{}));
    world = std::make_unique<World>(WorldOptions{1, &prefs, nullptr});
    world->screen().width = 1280;
    world->screen().height = 720;
    world->AddSystem<ShellSettings>();
    world->AddSystem<audio::AudioSystem>();
    world->AddSystem<l10n::Localization>();
    render = &world->AddSystem<RenderSystem>();
    RegisterShellScenes(*world, [](World& w) { BuildPetRoomContent(w); });
    world->LoadSceneNow(scene_names::kMeta);
    world->Run(300, 1.0 / 60.0);  // fade in, fill the containers, let the drop-ins land
    // The ball picked up and held over the floor (its shadow shows), a burst of glitter, the
    // game list open.
    for (DraggableItem* item : world->FindObjects<DraggableItem>())
      if (item->Type() == DraggableItemType::Toy) {
        InteractionManager::touchPos = item->transform().position();
        item->OnTouchDown();
        InteractionManager::touchPos = {-2.5f, -2.0f, 0};
        break;
      }
    Object& fx = world->CreateObject("Glitter");
    fx.transform().SetPosition({-1.0f, -1.0f, 0});
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.looping = true;
    ps.rateOverTime = 120.0f;
    ps.maxParticles = 200;
    ps.shape = ParticleShape::Star;
    ps.Play();
    if (auto* panel = world->FindAnyObject<MinigamePanelTutorial>()) panel->DisplayPanel();
    world->Run(60, 1.0 / 60.0);
  }
};

void BM_RenderRoomFrame(benchmark::State& state) {
  RoomFrame f;
  // PP_ROOM_BENCH_PNG=FILE writes the measured frame, to compare pictures between builds.
  if (const char* png = std::getenv("PP_ROOM_BENCH_PNG"); png && *png) {
    f.render->Render(*f.world);
    SaveFramePng(f.render->frame(), png);
  }
  for (auto _ : state) f.render->Render(*f.world);
  state.counters["renderers"] = f.render->stats().renderers;
  state.SetLabel("pet, 5 filled containers, a held item, ~120 particles, open game list");
}
BENCHMARK(BM_RenderRoomFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same room playing on: each iteration is a whole 60 Hz frame (the pet breathing and
// blinking, the particles, physics, sound) with its drawing, so sprites that change size are
// rasterised again as they would be in the game.
void BM_PlayingRoomFrame(benchmark::State& state) {
  RoomFrame f;
  for (auto _ : state) f.world->Frame(1.0 / 60.0);
  state.counters["render_ms"] = f.render->stats().milliseconds;
  state.SetLabel("one frame of the room above: update and drawing");
}
BENCHMARK(BM_PlayingRoomFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pp

BENCHMARK_MAIN();
