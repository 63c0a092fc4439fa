// Cost of the tween system's per-frame tick with N running transform tweens (a busy scene
// has a few dozen; the frame budget at 60 Hz is 16.7 ms).
#include <benchmark/benchmark.h>

#include "pp/core/world.h"
#include "pp/tween/tween.h"

namespace {

void BM_TweenTick(benchmark::State& state) {
  pp::World world;
  for (int i = 0; i < state.range(0); ++i) {
    pp::Object& o = world.CreateObject("o");
    pp::tween::MoveLocal(o.transform(), {1, 2, 3}, 1.0f).SetLoops(-1, pp::tween::LoopType::Yoyo).SetEase(pp::Ease::InOutSine);
  }
  auto& system = pp::tween::Tweens(world);
  for (auto _ : state) system.OnFrameStart(world);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TweenTick)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
