// Inference time of every model on our runner at 1 and 2 threads, side by side with the official
// runtime (WebAssembly build under Node.js, tools/tflite-reference) in the same run.
//
//   build/release/bench/bench_tflite [--benchmark_filter=pose]
//
// Models come from the model folder (scripts/setup fills it; PEBBLE_PALS_MODELS overrides) and
// the single-pose model also from the shared data folder. Inputs are a fixed pattern, the same
// for both runners. The reference figure is the mean of K timed runs inside one Node.js process
// (after two warm-up runs), reported as manual time, with its median and the process's CPU time
// per run as counters; at 2 threads it uses the runtime's threaded build (through
// tools/tflite-reference/web-worker-shim.js).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pp/vision/file_util.h"
#include "pp/vision/tflite.h"

namespace {
namespace fs = std::filesystem;

const std::array<const char*, 7> kModels = {"face_detection_short_range.tflite",
                                            "face_landmark.tflite",
                                            "pose_detection.tflite",
                                            "pose_landmark_lite.tflite",
                                            "pose_landmark_full.tflite",
                                            "pose_landmark_heavy.tflite",
                                            "movenet_single_pose_lightning_ptq.tflite"};

fs::path FindModel(const std::string& name) {
  const fs::path inFolder = pp::vision::FileUtil::StreamingAssetsFolder() / name;
  if (fs::exists(inFolder)) return inFolder;
  const char* shared = std::getenv("PEBBLE_PALS_SHARED");
  const fs::path sharedFolder = shared && *shared ? fs::path(shared) : fs::path(PP_SOURCE_DIR).parent_path() / "shared";
  const fs::path inShared = sharedFolder / "models" / name;
  return fs::exists(inShared) ? inShared : fs::path();
}

void FillPattern(pp::tflite::Tensor& t) {
  auto* p = static_cast<uint8_t*>(t.data());
  for (size_t k = 0; k < t.byteSize(); ++k) p[k] = static_cast<uint8_t>((k * 7) & 0x3f);
  if (t.type() == pp::tflite::TensorType::Float32)
    for (float& f : t.As<float>()) f = 0.5f;
}

void Ours(benchmark::State& state, std::string name) {
  const fs::path path = FindModel(name);
  if (path.empty()) return state.SkipWithError(("model not found: " + name).c_str());
  const auto bytes = pp::vision::FileUtil::LoadFile(path.string());
  pp::tflite::Interpreter interpreter(bytes, {.threads = static_cast<int>(state.range(0))});
  interpreter.AllocateTensors();
  for (int i = 0; i < interpreter.inputCount(); ++i) FillPattern(interpreter.Input(i));
  interpreter.Invoke();
  for (auto _ : state) interpreter.Invoke();
}

void Reference(benchmark::State& state, std::string name) {
  const fs::path path = FindModel(name);
  if (path.empty()) return state.SkipWithError(("model not found: " + name).c_str());
  const fs::path runner = fs::path(PP_SOURCE_DIR) / "tools/tflite-reference/run.js";
  const std::string cmd = "node '" + runner.string() + "' bench '" + path.string() + "' --runs 20 --threads " +
                          std::to_string(state.range(0)) + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  if (pipe) {
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  }
  const auto pos = out.find("mean_ms=");
  if (pos == std::string::npos) return state.SkipWithError(("reference runner failed: " + out).c_str());
  const double seconds = std::atof(out.c_str() + pos + 8) / 1000.0;
  for (auto _ : state) state.SetIterationTime(seconds);
  // Median wall time and process CPU time per run, ms (the CPU figure leaves out the time a
  // loaded machine keeps the process waiting).
  for (const char* key : {"median_ms=", "cpu_ms="})
    if (const auto at = out.find(key); at != std::string::npos)
      state.counters[std::string(key, std::strlen(key) - 1)] = std::atof(out.c_str() + at + std::strlen(key));
}

const bool registered = [] {
  for (const char* model : kModels) {
    const std::string name = model;
    const std::string label = name.substr(0, name.find('.'));
    benchmark::RegisterBenchmark(("ours/" + label).c_str(), Ours, name)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->ArgName("threads");
    benchmark::RegisterBenchmark(("reference/" + label).c_str(), Reference, name)
        ->Arg(1)
        ->Arg(2)
        ->ArgName("threads")
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
