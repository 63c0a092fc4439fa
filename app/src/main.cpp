#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>
#include <thread>

#include "options.h"
#include "pp/analytics/client.h"
#include "pp/audio/audio_system.h"
#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/engagement/dashboard_analytics_manager.h"
#include "pp/engagement/qvr_mixpanel.h"
#include "pp/l10n/localization.h"
#include "pp/l10n/system_language.h"
#include "pp/input/input.h"
#include "pp/render/render_system.h"
#include "pp/render/sdl_window.h"
#include "pp/ui/ui_system.h"
#include "pp/navigation/shell_audio.h"
#include "pp/shell/shell_settings.h"
#include "pp/storage/files.h"
#include "pp/workouts/save_load_manager.h"
#include "scenes.h"
#include "shell_audio_engine.h"
#include "workouts_command.h"

namespace {

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pp;
  if (argc > 1 && std::string_view(argv[1]) == "workouts") {
    return app::RunWorkoutsCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  const auto parsed = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fputs(parsed.output.c_str(), parsed.exitCode == 0 ? stdout : stderr);
    return parsed.exitCode;
  }
  app::Options opt = *parsed.options;
  if (!opt.headless && !HasDisplay()) {
    log::Info("no display found: running headless");
    opt.headless = true;
  }

  const auto dataDir = opt.dataDir.empty() ? storage::DefaultDataFolder() : opt.dataDir;
  std::string error;
  if (!storage::EnsureFolder(dataDir, &error)) {
    std::fprintf(stderr, "pebble-pals: %s\n", error.c_str());
    return 1;
  }
  Preferences prefs(dataDir / "preferences.json");
  QVRWorkoutSaveLoadManager::SetDataFolder(dataDir);  // workouts.dat beside the preferences
  World world(WorldOptions{opt.seed, &prefs, nullptr});
  auto& l10n = world.AddSystem<l10n::Localization>(storage::AssetsFolder() / "l10n");
  l10n.BindPreferences(&world.preferences(), l10n::DetectSystemLanguage());
  // The shell routes on the system language and records the audio settings it changes.
  world.AddSystem<ShellSettings>().systemLanguage = l10n::DetectSystemLanguage();
  world.AddSystem<ShellAudio>();
  app::RegisterAllScenes(world);

  // Frames go to a window, or to PNG files when headless (or when no window can open).
  const int every = opt.screenshotEvery > 0 ? opt.screenshotEvery : 1;
  std::unique_ptr<Presenter> presenter;
  SdlWindowPresenter* window = nullptr;
  if (!opt.headless && !opt.listScenes) {
    SdlWindowPresenter::Options w;
    w.screenshotDir = opt.screenshotDir;
    w.screenshotEvery = every;
    if (auto created = SdlWindowPresenter::Create(w, &error)) {
      window = created.get();
      presenter = std::move(created);
    } else {
      log::Warning("window: ", error, "; running headless");
      opt.headless = true;
    }
  }
  if (!presenter) {
    HeadlessPresenter::Options shots;
    shots.screenshotDir = opt.screenshotDir;
    shots.every = every;
    presenter = std::make_unique<HeadlessPresenter>(shots);
  }
  // Input first (frame start), the UI after it; the UI draws as a layer of the render system.
  auto& input = world.AddSystem<InputSystem>();
  world.AddSystem<RenderSystem>(presenter.get());
  ui::UISystem::Install(world);
  // Sound only with a window and an output device; headless runs record plays silently.
  world.AddSystem<audio::AudioSystem>(opt.headless ? std::make_unique<audio::SilentBackend>()
                                                   : audio::OpenBestBackend());
  // Detached before the world goes, so the world's tear-down (music behaviours stopping
  // their tracks) never reaches the engine.
  app::ShellAudioEngine shellAudioEngine(world, storage::AssetsFolder() / "audio");
  ShellAudio& shellAudio = *world.GetSystem<ShellAudio>();
  shellAudio.AttachEngine(&shellAudioEngine);
  struct DetachOnExit {
    ShellAudio& audio;
    ~DetachOnExit() { audio.AttachEngine(nullptr); }
  } detachShellAudio{shellAudio};

  if (opt.listScenes) {
    for (const auto& name : world.SceneNames()) std::printf("%s\n", name.c_str());
    return 0;
  }
  const std::string first = opt.scene.empty() ? app::FirstScene() : opt.scene;
  if (!world.HasScene(first)) {
    std::fprintf(stderr, "pebble-pals: no scene named '%s' (see --list-scenes)\n", first.c_str());
    return 2;
  }

  // Usage analytics: events wait in the data folder; they are only sent when an endpoint and
  // a token are configured, and never after the family opted out.
  analytics::ClientOptions analyticsOptions;
  analyticsOptions.dataFolder = dataDir;
  analyticsOptions.endpoint = analytics::LoadEndpoint(dataDir);
  analyticsOptions.optedOut = prefs.GetInt("OptOutTracking", 0) == 1;
  world.AddSystem<analytics::Client>(std::move(analyticsOptions));

  world.LoadSceneNow(first);
  // The analytics singletons live for the whole run, whichever scene it starts in (each on its
  // own object: a duplicate singleton destroys its object).
  world.CreateObject("QVRMixpanel").AddComponent<QVRMixpanel>();
  world.CreateObject("DashboardAnalyticsManager").AddComponent<DashboardAnalyticsManager>();

  if (opt.headless) {
    // Headless runs are deterministic: every frame advances the clock by one 60 Hz frame.
    const int frames = opt.frames < 0 ? 600 : opt.frames;
    for (int i = 0; i < frames; ++i) world.Frame(1.0 / 60.0);
  } else {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    for (int i = 0; opt.frames < 0 || i < opt.frames; ++i) {
      const auto now = Clock::now();
      window->PollEvents(input);
      world.Frame(std::chrono::duration<double>(now - last).count());
      if (input.quitRequested()) break;
      last = now;
      const int fps = world.screen().targetFrameRate > 0 ? world.screen().targetFrameRate : 60;
      std::this_thread::sleep_until(now + std::chrono::microseconds(1'000'000 / fps));
    }
  }
  if (!prefs.Save()) return 1;
  return 0;
}
