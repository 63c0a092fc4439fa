// pebble-pals-frog-videos OUTDIR [STILLDIR]: films the frog game's three difficulty clips from the game's
// own rendering (kiwi_easy.mp4, kiwi_medium.mp4, kiwi_hard.mp4, 270 x 480 at 12 frames a
// second, 3 s; with STILLDIR also a picture of each catch): the frog rises to a small, a larger and a full head tilt and catches soap with its
// tongue. The clips are committed under assets/games/frog (scripts/make-frog-videos).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "pp/core/object.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/games/frog/frog_game.h"
#include "pp/games/frog/frog_scene.h"
#include "pp/input/input.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/ui/widgets.h"
#include "pp/video/film.h"
#include "pp/video/video_encoder.h"

namespace {

namespace fs = std::filesystem;
namespace frog = pp::games::frog;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kFramesPerPicture = 5;  // 60 / 12

bool MakeClip(const fs::path& out, const char* tilt, const fs::path& still, std::string* error) {
  pp::ManualWallClock clock{std::chrono::system_clock::now()};
  pp::World world(pp::WorldOptions{25, nullptr, &clock});
  world.AddSystem<pp::InputSystem>();
  pp::video::Film film(world);
  frog::FrogScene scene;
  world.RegisterScene("film", [&scene](pp::World& w) { scene = frog::BuildKiwiPond(w); });
  world.LoadSceneNow("film");
  scene.game->testMode = true;
  world.Run(40, kFrame);  // revealed
  scene.game->StartGameUsingPlayButtonIcon();

  auto enc = pp::video::VideoEncoder::Create(out, {270, 480, 12, 120'000, 8}, error);
  if (!enc) return false;
  // A soap bubble drifts down into the tongue's way; the others keep to the sides.
  frog::Bubble* target = nullptr;
  for (auto& b : scene.bubbles->allBubbles)
    if (b->isBubbleSoap && !target) target = b.get();
  const int total = 12 * 3;  // three seconds
  for (int picture = 0; picture < total; ++picture) {
    const double t = picture / 12.0;
    scene.tiltText->text = t < 0.5 ? "0.0" : (t < 2.6 ? tilt : "0.0");
    if (picture == 14 && target) {
      target->transform().SetLocalPosition({0, 420, 0});
      target->body->SetVelocity({0, -1});
    }
    if (picture == 16) scene.frog->StartShootFrogTongueWithAnimationAndSound();
    const pp::Image image = film.Next(kFramesPerPicture, kFrame);
    if (picture == 19 && !still.empty()) pp::SavePng(image, still);
    if (!enc->WriteFrame(image, error)) return false;
  }
  return enc->Finish(error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "Usage: pebble-pals-frog-videos OUTDIR [STILLDIR]\n");
    return argc == 2 ? 0 : 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  const struct {
    const char* file;
    const char* tilt;
  } clips[] = {{"kiwi_easy.mp4", "0.5"}, {"kiwi_medium.mp4", "0.75"}, {"kiwi_hard.mp4", "1.0"}};
  for (const auto& c : clips) {
    std::string error;
    const fs::path still = argc > 2 ? fs::path(argv[2]) / fs::path(c.file).replace_extension(".png") : fs::path();
    if (!MakeClip(dir / c.file, c.tilt, still, &error)) {
      std::fprintf(stderr, "pebble-pals-frog-videos: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", (dir / c.file).c_str());
  }
  return 0;
}
