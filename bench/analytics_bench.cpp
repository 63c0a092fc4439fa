// Cost of tracking an event on the frame loop's thread. Saving the queue and uploading happen
// on the client's worker, so this is what a frame pays per event, with the queue near its
// bound (the worker rewrites a large queue file meanwhile).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "pp/analytics/client.h"

namespace {
namespace fs = std::filesystem;

void BM_TrackIntoAFullPersistentQueue(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("pp-bench-analytics-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    pp::analytics::ClientOptions o;
    o.dataFolder = dir;
    o.maxQueuedEvents = static_cast<size_t>(state.range(0));
    pp::analytics::Client client(o);
    client.Register({{"$city", std::string("happy_city")}, {"$region", std::string("fantasy_land")}});
    for (int64_t i = 0; i < state.range(0); ++i) client.Track("Warm Up", {{"Game: ", std::string("Bunny")}});
    for (auto _ : state) {
      client.Track("Game Session Completed", {{"Exercise Type", std::string("Hip Flexion")}, {"Duration", 0.0125}});
    }
    state.SetItemsProcessed(state.iterations());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_TrackIntoAFullPersistentQueue)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
