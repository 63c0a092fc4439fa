// Cost of mixing one 1024-frame output block (23 ms of sound) with N pitched voices; the
// audio thread must stay far below 23 ms per block.
#include <benchmark/benchmark.h>

#include <vector>

#include "pp/audio/sounds.h"
#include "pp/audio/voice_mixer.h"

namespace {

void BM_MixBlock(benchmark::State& state) {
  pp::audio::VoiceMixer mixer;
  const auto clip = pp::audio::sounds::RoomMusic();
  for (int i = 0; i < state.range(0); ++i)
    mixer.Start(1, {clip, 0.5f, 0.85f + 0.01f * static_cast<float>(i % 30), true, nullptr});
  std::vector<float> out(2 * 1024);
  for (auto _ : state) {
    mixer.Render(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024 * state.range(0));
}
BENCHMARK(BM_MixBlock)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
BENCHMARK_MAIN();
