// pebble-pals-instruction-videos OUTDIR [STILLDIR]: films the instruction clips of the bunny,
// caterpillar, burger and sloth games from the games themselves (bunny.mp4, caterpillar.mp4,
// burger.mp4, sloth.mp4; 270 x 480 at 12 frames a second, 5 s; with STILLDIR also a picture
// from each second). A synthetic child plays each game through its real scene: the
// recording is replayed into the pose or face driver, the calibration runs unfilmed, and the
// first seconds of play are filmed. The frog's clip is its easy difficulty clip
// (pebble-pals-frog-videos). The clips are committed under assets/instructions
// (scripts/make-instruction-videos).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/games/burger/burger_game.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/image/image.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/render/sprite.h"
#include "pp/video/film.h"
#include "pp/video/video_encoder.h"
#include "pp/vision/movement/replay.h"
#include "pp/vision/synth/synth.h"
#include "pp/workouts/workout_actions.h"
#include "pp/workouts/save_load_manager.h"
#include "scenes.h"

namespace {

namespace fs = std::filesystem;
namespace synth = pp::vision::synth;
namespace movement = pp::vision::movement;
using pp::catalog::WorkoutType;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFramesPerPicture = 5;  // 60 / 12
constexpr int kPictures = 12 * 5;     // five seconds

synth::Options Moves(synth::Exercise e, synth::Side side, int reps, double hold, double rest, uint64_t seed) {
  synth::Options o;
  o.exercise = e;
  o.side = side;
  o.reps = reps;
  o.holdSeconds = hold;
  o.restSeconds = rest;
  o.seed = seed;
  return o;
}

struct Take {
  WorkoutType game;
  const char* file;
  movement::Recording recording;
  /// Seconds of play before the film starts: the synthetic child's first moves come about 6 s
  /// into the play; the burger is filmed while the monster eats it.
  double leadIn = 0.5;
};

/// Two long holds for the calibration, then the play.
movement::Recording Calibrated(synth::Options calibration, synth::Options play) {
  movement::Recording rec = synth::Synthesize(calibration);
  movement::Append(rec, synth::Synthesize(play));
  return rec;
}

std::vector<Take> Takes() {
  using E = synth::Exercise;
  using S = synth::Side;
  std::vector<Take> takes;
  takes.push_back({WorkoutType::HipFlexion, "bunny.mp4",
                   Calibrated(Moves(E::HipFlexion, S::Alternate, 2, 8.0, 1.0, 7), Moves(E::HipFlexion, S::Alternate, 10, 0.6, 0.5, 8)), 6.2});
  takes.push_back({WorkoutType::KneeExtension, "caterpillar.mp4",
                   Calibrated(Moves(E::KneeExtension, S::Alternate, 2, 8.0, 1.0, 7), Moves(E::KneeExtension, S::Alternate, 10, 0.8, 0.6, 11)), 6.0});
  movement::Recording arms = synth::Synthesize(Moves(E::ShoulderFlexion, S::Both, 1, 7.0, 1.5, 6));
  movement::Append(arms, synth::Synthesize(Moves(E::ShoulderFlexion, S::Alternate, 2, 0.8, 0.8, 8)));
  movement::Append(arms, synth::Synthesize(Moves(E::ShoulderFlexion, S::Both, 1, 4.5, 2.0, 9)));
  takes.push_back({WorkoutType::ShoulderFlexion, "burger.mp4", std::move(arms), 15.3});
  takes.push_back({WorkoutType::SpineExtension, "sloth.mp4", synth::Synthesize(Moves(E::SpineExtension, S::Both, 6, 8.0, 1.0, 5)), 0.5});
  return takes;
}

bool Shoot(const Take& take, const fs::path& out, const fs::path& still, std::string* error) {
  pp::ManualWallClock clock{std::chrono::system_clock::now()};
  pp::World world(pp::WorldOptions{25, nullptr, &clock});
  world.screen().width = 540;
  world.screen().height = 960;
  world.AddSystem<pp::InputSystem>();
  world.AddSystem<pp::l10n::Localization>(pp::Assets::Folder() / "l10n").SetLanguage("en");
  pp::video::Film film(world, pp::HeadlessPresenter::Options{{}, 1, 540, 960});
  pp::app::RegisterAllScenes(world);
  bool playing = false;
  pp::Connection started = pp::WorkoutActions::onStartGame.Subscribe([&] { playing = true; });

  const auto& replay = world.AddSystem<movement::Replay>(take.recording, false);
  world.LoadSceneNow(pp::catalog::Get(take.game).sceneName);
  if (auto* pages = world.FindAnyObject<pp::games::common::InstructionScreen>()) pages->Start();
  if (auto* builder = world.FindAnyObject<pp::games::burger::BurgerBuilder>()) builder->maxIngredients = 2;
  for (int i = 0; i < 90 * 60 && !playing && !replay.finished(); ++i) world.Frame(kFrame);
  if (!playing) {
    *error = std::string(take.file) + ": the synthetic child did not get through the calibration";
    return false;
  }
  world.Run(static_cast<int>(take.leadIn / kFrame), kFrame);

  auto enc = pp::video::VideoEncoder::Create(out, {270, 480, 12, 120'000, 10}, error);
  if (!enc) return false;
  for (int picture = 0; picture < kPictures; ++picture) {
    const pp::Image image = film.Next(kFramesPerPicture, kFrame);
    if (picture % 12 == 6 && !still.empty())
      pp::SavePng(image, fs::path(still).replace_extension("." + std::to_string(picture / 12) + ".png"));
    if (!enc->WriteFrame(image, error)) return false;
  }
  return enc->Finish(error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "Usage: pebble-pals-instruction-videos OUTDIR [STILLDIR]\n");
    return argc == 2 ? 0 : 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The games record their workouts: into a folder of their own, removed at the end.
  const fs::path data = fs::temp_directory_path() / ("pp-instruction-videos-" + std::to_string(::getpid()));
  fs::create_directories(data, ec);
  pp::QVRWorkoutSaveLoadManager::SetDataFolder(data);
  int status = 0;
  for (const Take& t : Takes()) {
    std::string error;
    const fs::path still = argc > 2 ? fs::path(argv[2]) / fs::path(t.file).replace_extension(".png") : fs::path();
    if (!Shoot(t, dir / t.file, still, &error)) {
      std::fprintf(stderr, "pebble-pals-instruction-videos: %s\n", error.c_str());
      status = 1;
      continue;
    }
    std::printf("%s\n", (dir / t.file).c_str());
  }
  fs::remove_all(data, ec);
  return status;
}
