// Movement recordings: what a replay costs per camera frame (goal 0.1 ms) and how long the
// synthesis of 10 minutes at 30 frames a second takes (goal 1 s).
//
//   Replay/AdvanceTo        the replay system handing out one due frame
//   Replay/DriverFrame      one engine frame of a scene with a replayed MoveNet driver and the
//                           body-part lookup: the due frame, 30 Kalman passes, the published
//                           joints (no rendering)
//   Replay/LoadPerFrame     reading and checking a 10-minute recording, per frame (paid once,
//                           before the run)
//   Replay/LoadPerFrame/blazepose, /face
//                           the same for 45 s of the shoulder exercise (MoveNet and BlazePose
//                           streams) and of the neck exercise (MoveNet and the 468-landmark face)
//   Replay/GeneralParsePerFrame/face
//                           the face recording with every line through the general JSON parser
//                           (what the fast reader saves)
//   Replay/SavePerFrame/face writing the face recording, per frame
//   Synthesize10Minutes     synth::Synthesize, 18001 frames
//   Synthesize10MinutesFile the same and written to a file
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "pp/core/world.h"
#include "pp/vision/camera_view.h"
#include "pp/vision/movement/recording.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/qvr_movenet_body_data.h"
#include "pp/vision/synth/synth.h"

namespace {
namespace fs = std::filesystem;
using namespace pp;
using namespace pp::vision;

synth::Options TenMinutes() {
  synth::Options o;
  o.exercise = synth::Exercise::HipFlexion;
  o.reps = 100;
  o.holdSeconds = 2;
  o.noise = 0.003;
  o.dropRate = 0.02;
  o.seconds = 600;
  return o;
}

void BM_ReplayAdvance(benchmark::State& state) {
  movement::Replay replay(synth::Synthesize(TenMinutes()), true);
  replay.Begin();
  double t = 0;
  for (auto _ : state) {
    replay.AdvanceTo(t);
    benchmark::DoNotOptimize(replay.due().data());
    t += 1.0 / 30.0;
  }
}
BENCHMARK(BM_ReplayAdvance)->Name("Replay/AdvanceTo")->Unit(benchmark::kMicrosecond);

void BM_ReplayDriverFrame(benchmark::State& state) {
  World world;
  world.AddSystem<movement::Replay>(synth::Synthesize(TenMinutes()), true);
  Object& o = world.CreateObject("pose");
  auto& driver = o.AddComponent<MoveNetSinglePoseSample>();
  auto& view = world.CreateObject("view").AddComponent<CameraView>();
  driver.cameraView.Reset(&view);
  world.CreateObject("lookup").AddComponent<QVRMoveNetBodyData>();
  world.Frame(1.0 / 30.0);
  for (auto _ : state) {
    world.Frame(1.0 / 30.0);  // one replayed camera frame per engine frame
    benchmark::DoNotOptimize(QVRMoveNetBodyData::BodyPartPosition(QVRBodyPart::LeftKnee));
  }
  state.counters["frames"] = static_cast<double>(driver.inferenceCount());
}
BENCHMARK(BM_ReplayDriverFrame)->Name("Replay/DriverFrame")->Unit(benchmark::kMicrosecond);

// 45 s at 30 frames a second of an exercise with the bigger streams.
synth::Options FortyFiveSeconds(synth::Exercise e) {
  synth::Options o;
  o.exercise = e;
  o.reps = 10;
  o.holdSeconds = 2;
  o.seconds = 45;
  return o;
}

movement::Recording BenchRecording(int64_t kind) {
  if (kind == 1) return synth::Synthesize(FortyFiveSeconds(synth::Exercise::ShoulderFlexion));
  if (kind == 2) return synth::Synthesize(FortyFiveSeconds(synth::Exercise::NeckExtension));
  return synth::Synthesize(TenMinutes());
}

fs::path BenchFile(const char* what) {
  const std::string name = std::string("pp_movement_bench_") + what + "_" + std::to_string(::getpid()) + ".jsonl";
  return fs::temp_directory_path() / name;
}

void PerFrame(benchmark::State& state, const movement::Recording& rec, const fs::path& file) {
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(rec.frames.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_frame"] = static_cast<double>(fs::file_size(file)) / static_cast<double>(rec.frames.size());
}

void BM_LoadPerFrame(benchmark::State& state) {
  const fs::path file = BenchFile("load");
  const auto rec = BenchRecording(state.range(0));
  std::string error;
  if (!movement::Save(file, rec, &error)) state.SkipWithError(error.c_str());
  for (auto _ : state) {
    auto loaded = movement::Load(file);
    if (!loaded.recording) state.SkipWithError(loaded.error.c_str());
    benchmark::DoNotOptimize(loaded.recording->frames.data());
  }
  PerFrame(state, rec, file);
  fs::remove(file);
}
BENCHMARK(BM_LoadPerFrame)->Name("Replay/LoadPerFrame")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPerFrame)->Name("Replay/LoadPerFrame/blazepose")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPerFrame)->Name("Replay/LoadPerFrame/face")->Arg(2)->Unit(benchmark::kMillisecond);

void BM_GeneralParse(benchmark::State& state) {
  const fs::path file = BenchFile("general");
  const auto rec = BenchRecording(2);
  std::string error;
  if (!movement::Save(file, rec, &error)) state.SkipWithError(error.c_str());
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    auto parsed = movement::ParseGeneral(text, "bench");
    benchmark::DoNotOptimize(parsed.recording->frames.data());
  }
  PerFrame(state, rec, file);
  fs::remove(file);
}
BENCHMARK(BM_GeneralParse)->Name("Replay/GeneralParsePerFrame/face")->Unit(benchmark::kMillisecond);

void BM_SaveFace(benchmark::State& state) {
  const fs::path file = BenchFile("save");
  const auto rec = BenchRecording(2);
  for (auto _ : state) {
    std::string error;
    if (!movement::Save(file, rec, &error)) state.SkipWithError(error.c_str());
  }
  PerFrame(state, rec, file);
  fs::remove(file);
}
BENCHMARK(BM_SaveFace)->Name("Replay/SavePerFrame/face")->Unit(benchmark::kMillisecond);

void BM_Synthesize(benchmark::State& state) {
  for (auto _ : state) {
    auto rec = synth::Synthesize(TenMinutes());
    benchmark::DoNotOptimize(rec.frames.data());
  }
}
BENCHMARK(BM_Synthesize)->Name("Synthesize10Minutes")->Unit(benchmark::kMillisecond);

void BM_SynthesizeFile(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / ("pp_synth_bench_" + std::to_string(::getpid()) + ".jsonl");
  for (auto _ : state) {
    std::string error;
    if (!movement::Save(file, synth::Synthesize(TenMinutes()), &error)) state.SkipWithError(error.c_str());
  }
  fs::remove(file);
}
BENCHMARK(BM_SynthesizeFile)->Name("Synthesize10MinutesFile")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
