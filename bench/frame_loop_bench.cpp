// Frame-loop cost with a full scene's worth of idle behaviours and waiting sequences.
#include <benchmark/benchmark.h>

#include "pp/core/world.h"

namespace {

// Times World::Frame over 10,000 objects whose update does nothing and 1,000 whose coroutine sits
// in a long wait, after one untimed frame, so what remains is mostly the loop's own bookkeeping.
class Idle : public pp::Behaviour {
 public:
  void OnUpdate() override {}
};

class Waiter : public pp::Behaviour {
 public:
  pp::Routine Wait() {
    // 1e9 seconds is over 31 years, so no wait ends during a run.
    for (;;) co_await pp::Seconds(1e9);
  }
  void OnStart() override { StartRoutine("wait", Wait()); }
};

void BM_FrameIdleScene(benchmark::State& state) {
  pp::World world;
  for (int i = 0; i < 10000; ++i) world.CreateObject("idle").AddComponent<Idle>();
  for (int i = 0; i < 1000; ++i) world.CreateObject("waiter").AddComponent<Waiter>();
  world.Frame(1.0 / 60.0);
  for (auto _ : state) world.Frame(1.0 / 60.0);
  state.counters["routines"] = static_cast<double>(world.routineCount());
}
BENCHMARK(BM_FrameIdleScene)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
