// One frame of the sloth game's busiest level: the last level (moving plank, spinner, vase,
// barrel, crate, pegs of the shared board) with 30 nuts in flight, at 720 x 1280 (the portrait
// form of 1280 x 720): fixed physics steps, the game's logic and the render.
//
//   taskset -c 3 build/release/bench/bench_sloth
#include <benchmark/benchmark.h>

#include <vector>

#include "pp/games/common/instruction_screen.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/sloth/sloth_game.h"
#include "pp/games/sloth/sloth_scene.h"
#include "pp/physics3d/physics3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/render_system.h"
#include "pp/ui/ui_system.h"

namespace pp::games::sloth {
namespace {

constexpr int kNuts = 30;

struct BusyBoard {
  World world;
  HeadlessPresenter presenter{HeadlessPresenter::Options{}};
  RenderSystem* render = nullptr;
  std::vector<Object*> nuts;

  explicit BusyBoard(bool withRender) {
    ui::UISystem& ui = ui::UISystem::Install(world);
    if (withRender) {
      render = &world.AddSystem<RenderSystem>(&presenter);
      render->AddLayer(&ui);
    }
    world.screen().width = 720;
    world.screen().height = 1280;
    RegisterSlothScene(world);
    world.LoadSceneNow("6_Grapes_Scene");
    if (auto* pages = world.FindAnyObject<games::common::InstructionScreen>()) pages->Start();
    world.Run(2, 1.0 / 60.0);
    auto* game = world.FindAnyObject<GrapesGameManager>();
    game->SetTestMode(true);
    for (int i = 1; i < 8; ++i) game->LoadNextLevel();
    for (int i = 0; i < kNuts; ++i) {
      Object& n = world.Instantiate(NutTemplate(), Vec3{-2.2f + 0.15f * i, 3.0f - 0.1f * (i % 7), 0});
      nuts.push_back(&n);
    }
    world.Run(2, 1.0 / 60.0);
    presenter.Prepare(world.screen());
  }
  /// Nuts that fell out or came to rest go back to the top, so 30 stay in flight.
  void Recycle(int frame) {
    for (size_t i = 0; i < nuts.size(); ++i) {
      Object* n = nuts[i];
      auto* body = n->GetComponent<physics3d::Rigidbody3D>();
      const Vec3 p = n->transform().position();
      if (!n->activeSelf() || p.y < -4.5f || (body && body->velocity().SqrLength() < 0.01f)) {
        n->SetActive(true);
        n->transform().SetPosition({-2.2f + 0.15f * static_cast<float>((i + frame) % 30), 3.0f, 0});
        if (body) body->SetVelocity({0.3f * static_cast<float>(static_cast<int>(i % 5) - 2), 0, 0});
      }
    }
  }
};

void BM_SlothFrame(benchmark::State& state) {
  BusyBoard b(true);
  int frame = 0;
  for (auto _ : state) {
    b.world.Frame(1.0 / 60.0);
    b.Recycle(++frame);
  }
  state.SetLabel("last level, 30 nuts in flight, physics + logic + render at 720x1280");
}
BENCHMARK(BM_SlothFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SlothFrameWithoutRender(benchmark::State& state) {
  BusyBoard b(false);
  int frame = 0;
  for (auto _ : state) {
    b.world.Frame(1.0 / 60.0);
    b.Recycle(++frame);
  }
  state.SetLabel("the same without the render: physics + logic");
}
BENCHMARK(BM_SlothFrameWithoutRender)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace pp::games::sloth

BENCHMARK_MAIN();
