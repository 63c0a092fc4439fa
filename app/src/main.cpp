#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "options.h"
#include "pp/camera/camera_system.h"
#include "pp/camera/webcam_texture.h"
#include "pp/analytics/client.h"
#include "pp/audio/audio_system.h"
#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/engagement/dashboard_analytics_manager.h"
#include "pp/engagement/qvr_mixpanel.h"
#include "pp/engagement/reminders/reminders.h"
#include "pp/notify/wakers.h"
#include "pp/l10n/localization.h"
#include "pp/l10n/system_language.h"
#include "pp/input/input.h"
#include "pp/physics2d/physics2d.h"
#include "pp/physics3d/physics3d.h"
#include "pp/render/render_system.h"
#include "pp/render/sdl_window.h"
#include "pp/ui/ui_system.h"
#include "pp/navigation/room_games.h"
#include "pp/pet/game_panel.h"
#include "pp/shell/permission_popups.h"
#include "pp/shell/shell_settings.h"
#include "pp/shell/tap_target.h"
#include "desktop.h"
#include "input_script.h"
#include "pp/storage/files.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/face/face_mesh_sample.h"
#include "pp/vision/movement/recorder.h"
#include "pp/vision/movement/replay.h"
#include "pp/workouts/save_load_manager.h"
#include "scenes.h"
#include "reminders_command.h"
#include "data_command.h"
#include "workouts_command.h"

namespace {

using namespace pp;

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

/// Everything one run owns. Members are declared in the order they are made, so they are torn
/// down in reverse: the script first, then the presenters, the world, the preferences.
struct Run {
  app::Options opt;
  std::filesystem::path dataDir;
  std::optional<Preferences> prefs;
  std::optional<World> world;
  std::unique_ptr<Presenter> presenter;
  SdlWindowPresenter* window = nullptr;  // the presenter, when it is a window
  /// A scripted headless run that only keeps the script's screenshots draws just those frames.
  bool drawOnDemand = false;
  InputSystem* input = nullptr;
  RenderSystem onDemand;
  RenderSystem* render = nullptr;
  // Scripted input and what it asked for during the frame.
  std::unique_ptr<app::InputScriptRunner> script;
  std::vector<std::string> pendingShots;
  std::vector<Key> pendingKeyUps;
  // Movement recordings (systems of the world).
  vision::movement::Replay* replay = nullptr;
  vision::movement::Recorder* recorder = nullptr;
  engagement::reminders::RemindersSystem* reminders = nullptr;
};

// ----- compose the world ------------------------------------------------------------------
// Each step returns an exit code when the run must end before it starts.

/// The data folder, the preferences and the world.
std::optional<int> OpenWorld(Run& r) {
  r.dataDir = r.opt.dataDir.empty() ? storage::DefaultDataFolder() : r.opt.dataDir;
  std::string error;
  if (!storage::EnsureFolder(r.dataDir, &error)) {
    std::fprintf(stderr, "pebble-pals: %s\n", error.c_str());
    return 1;
  }
  if (!r.opt.screenshotDir.empty()) {
    // Checked before the first frame: a run asked for pictures fails rather than saving none.
    if (!storage::EnsureFolder(r.opt.screenshotDir, &error)) {
      std::fprintf(stderr, "pebble-pals: --screenshot-dir: %s\n", error.c_str());
      return 1;
    }
    storage::RemoveAbandonedTemporariesIn(r.opt.screenshotDir);
  }
  r.prefs.emplace(r.dataDir / "preferences.json");
  QVRWorkoutSaveLoadManager::SetDataFolder(r.dataDir);  // workouts.dat beside the preferences
  r.world.emplace(WorldOptions{r.opt.seed, &*r.prefs, nullptr});
  return std::nullopt;
}

/// Language, shell settings and cameras; then every scene.
std::optional<int> AddServices(Run& r) {
  World& world = *r.world;
  const app::Options& opt = r.opt;
  auto& l10n = world.AddSystem<l10n::Localization>(storage::AssetsFolder() / "l10n");
  l10n.BindPreferences(&world.preferences(), l10n::DetectSystemLanguage());
  // The shell routes on the system language.
  world.AddSystem<ShellSettings>().systemLanguage = l10n::DetectSystemLanguage();
  // No AR face-tracking provider on the desktop.
  auto& faceSupport = world.AddSystem<FaceTrackingSupport>();
  // Cameras: the webcams (V4L2), or a video file / image folder standing in for one.
  auto& cameras = world.AddSystem<camera::CameraSystem>();
  if (!opt.cameraFile.empty()) cameras.UseVideoFile(opt.cameraFile);
  if (!opt.cameraImages.empty()) cameras.UseImageFolder(opt.cameraImages, opt.cameraImageSeconds);
  app::ApplyDesktopChoices(world, opt);  // the chosen webcam, full screen or not
  if (!opt.cameraFile.empty() || !opt.cameraImages.empty()) {
    // A file named on the command line is checked now, not retried in silence like a webcam.
    camera::WebCamTexture probe(cameras, "", 1280, 720, 30);
    try {
      probe.Play();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pebble-pals: %s\n", e.what());
      return 1;
    }
  }
  // Movement: a recording replayed in place of camera and models (refused before the run when
  // it cannot be read), and the recording of this run's model outputs.
  if (!opt.movement.empty()) {
    auto loaded = vision::movement::Load(opt.movement);
    if (!loaded.recording) {
      std::fprintf(stderr, "pebble-pals: %s\n", loaded.error.c_str());
      return 2;
    }
    r.replay = &world.AddSystem<vision::movement::Replay>(std::move(*loaded.recording), opt.movementLoop);
    world.GetSystem<ShellSettings>()->cameraStandIn = true;  // nothing to ask the camera for
  }
  // The game scenes tell why no camera can be used (once the room explained the camera).
  world.AddSystem<PermissionScenes>();
  // Face tracking on this platform is the camera's face mesh: it needs its two models, or a
  // replayed recording that carries the face stream.
  std::string faceProblem = vision::face::FaceMeshSample::CheckModelFiles();
  if (r.replay) {
    const auto& frames = r.replay->recording().frames;
    if (std::any_of(frames.begin(), frames.end(), [](const auto& f) { return f.face.has_value(); }))
      faceProblem.clear();
  }
  const bool faceMesh = faceProblem.empty();
  faceSupport.otherSource = [faceMesh] { return faceMesh; };
  if (!faceMesh) log::Warning("face tracking: ", faceProblem, "; the neck and spine games are locked");
  if (!opt.recordMovement.empty()) {
    vision::movement::Header header;
    header.source = !opt.movement.empty()      ? "replay of " + opt.movement.filename().string()
                    : !opt.cameraFile.empty()  ? "video " + opt.cameraFile.filename().string()
                    : !opt.cameraImages.empty() ? "images " + opt.cameraImages.filename().string()
                                                : "camera";
    header.created = vision::movement::TimestampNow();
    header.model = "movenet_single_pose_lightning_ptq.tflite";
    header.streams = {"movenet", "blazepose", "face"};
    r.recorder = &world.AddSystem<vision::movement::Recorder>(opt.recordMovement, header);
    if (!r.recorder->ok()) {
      std::fprintf(stderr, "pebble-pals: %s\n", r.recorder->error().c_str());
      return 1;
    }
  }
  if (const auto kind = vision::blazepose::ParsePoseModel(opt.poseModel))
    vision::blazepose::BlazePoseModelLoader::defaultModel = *kind;
  app::RegisterAllScenes(world);
  return std::nullopt;
}

/// Frames go to a window, or to PNG files when headless (or when no window can open).
void OpenPresenter(Run& r) {
  app::Options& opt = r.opt;
  const int every = opt.screenshotEvery > 0 ? opt.screenshotEvery : 1;
  if (!opt.headless && !opt.listScenes) {
    SdlWindowPresenter::Options w;
    // A scripted run saves the frames its script asks for, unless --screenshot-every is given.
    if (opt.inputScript.empty() || opt.screenshotEvery > 0) w.screenshotDir = opt.screenshotDir;
    w.screenshotEvery = every;
    w.fullscreen = app::StartFullscreen(*r.world);
    w.appId = "org.pebblepals.PebblePals";
    w.barColor = 0x2b1f63;  // deep ink around the letterboxed picture
    std::string error;
    if (auto created = SdlWindowPresenter::Create(w, &error)) {
      r.window = created.get();
      app::ConnectWindow(*r.world, *r.window);
      r.presenter = std::move(created);
    } else {
      log::Warning("window: ", error, "; running headless");
      opt.headless = true;
    }
  }
  if (!r.presenter) {
    HeadlessPresenter::Options shots;
    // A scripted run saves the frames its script asks for, unless --screenshot-every is given.
    if (opt.inputScript.empty() || opt.screenshotEvery > 0) shots.screenshotDir = opt.screenshotDir;
    shots.every = every;
    r.presenter = std::make_unique<HeadlessPresenter>(shots);
  }
}

/// Input first (frame start), the UI after it; the UI draws as a layer of the render system.
void AddFrameSystems(Run& r) {
  World& world = *r.world;
  const app::Options& opt = r.opt;
  r.drawOnDemand = opt.headless && !opt.inputScript.empty() && opt.screenshotEvery == 0;
  r.input = &world.AddSystem<InputSystem>();
  // Physics before rendering, so the debug overlays show this frame's shapes.
  world.AddSystem<physics2d::Physics2D>();
  world.AddSystem<physics3d::Physics3D>();
  r.render = r.drawOnDemand ? &r.onDemand : &world.AddSystem<RenderSystem>(r.presenter.get());
  auto& uiSystem = ui::UISystem::Install(world);
  if (r.drawOnDemand) r.onDemand.AddLayer(&uiSystem);
  // Taps on the shell scenes' buttons, from the touches the input system collected.
  world.AddSystem<ShellInput>();
  // Sound only with a window and an output device; headless runs record plays silently.
  world.AddSystem<audio::AudioSystem>(opt.headless ? std::make_unique<audio::SilentBackend>()
                                                   : audio::OpenBestBackend());
}

/// Usage analytics: events wait in the data folder; they are only sent when an endpoint and
/// a token are configured, and never after the family opted out.
void AddAnalytics(Run& r) {
  analytics::ClientOptions analyticsOptions;
  analyticsOptions.dataFolder = r.dataDir;
  analyticsOptions.endpoint = analytics::LoadEndpoint(r.dataDir);
  analyticsOptions.optedOut = r.prefs->GetInt("OptOutTracking", 0) == 1;
  r.world->AddSystem<analytics::Client>(std::move(analyticsOptions));
}

/// Scripted input: refused before the run when the file is unreadable or malformed. The script
/// acts through the input system, as a person's fingers and keys would.
std::optional<int> LoadScript(Run& r) {
  if (r.opt.inputScript.empty()) return std::nullopt;
  auto loaded = app::LoadInputScript(r.opt.inputScript.string());
  if (!loaded.script) {
    std::fprintf(stderr, "pebble-pals: %s\n", loaded.error.c_str());
    return 2;
  }
  InputSystem& input = *r.input;
  app::InputScriptRunner::Hooks hooks;
  hooks.locate = [](World& w, std::string_view name) -> std::optional<Vec2> {
    if (auto p = ShellInput::Locate(w, name)) return p;
    // The pet room's buttons (game panel) and items.
    if (auto p = LocateRoomButton(w, name)) return p;
    // Canvas buttons and sliders.
    if (const auto* ui = w.GetSystem<ui::UISystem>()) return ui->LocateControl(w, name);
    return std::nullopt;
  };
  hooks.touchDown = [&input](World&, Vec2 p) { input.Push(TouchDown{0, p}); };
  hooks.touchMove = [&input](World&, Vec2 p) { input.Push(TouchMove{0, p}); };
  hooks.touchUp = [&input](World&, Vec2 p) { input.Push(TouchUp{0, p, false}); };
  hooks.keyPress = [&input, &pendingKeyUps = r.pendingKeyUps](World&, std::string_view name) {
    const Key key = app::KeyFromName(name);
    input.Push(KeyDown{key, false});
    pendingKeyUps.push_back(key);  // released one frame later
  };
  const bool canShoot = !r.opt.screenshotDir.empty();
  hooks.screenshot = [&pendingShots = r.pendingShots, canShoot](World&, std::string_view stem) {
    if (canShoot) pendingShots.emplace_back(stem);
    return canShoot;
  };
  r.script = std::make_unique<app::InputScriptRunner>(std::move(*loaded.script), std::move(hooks));
  return std::nullopt;
}

// ----- run the loop ------------------------------------------------------------------------

void BeforeFrame(Run& r) {
  if (r.drawOnDemand) r.presenter->Prepare(r.world->screen());  // the screen size touches map to
  for (Key k : r.pendingKeyUps) r.input->Push(KeyUp{k});
  r.pendingKeyUps.clear();
  if (r.script) r.script->Step(*r.world);
}

/// Screenshots the script asked for are taken from the frame drawn after the request.
void AfterFrame(Run& r) {
  if (r.drawOnDemand && !r.pendingShots.empty()) {
    r.presenter->Prepare(r.world->screen());
    r.render->Render(*r.world);
  }
  for (const auto& stem : r.pendingShots) {
    std::string why;
    if (!SaveFramePng(r.render->frame(), r.opt.screenshotDir / (stem + ".png"), &why))
      log::Error("screenshot '", stem, "' not saved: ", why);
  }
  r.pendingShots.clear();
}

bool ScriptDone(const Run& r) { return r.script && (r.script->finished() || r.script->quitRequested()); }
/// A headless replay without --frames ends with its recording (unless it loops).
bool ReplayDone(const Run& r) {
  return r.opt.headless && r.opt.frames < 0 && !r.script && r.replay && r.replay->finished();
}

void RunFrames(Run& r) {
  const app::Options& opt = r.opt;
  World& world = *r.world;
  if (opt.headless) {
    // Headless runs are deterministic: every frame advances the clock by one 60 Hz frame. A
    // scripted run without --frames ends with its script (at most an hour of frames).
    const bool untilReplayEnds = opt.frames < 0 && !r.script && r.replay && !r.replay->loop();
    // A replay runs to its end, counted from when a pose driver started it; without one the run
    // stops after the usual 600 frames plus the recording's length.
    const int replayFrames = untilReplayEnds ? 600 + static_cast<int>(std::min(r.replay->recording().duration(), 86400.0) * 60) : 0;
    const int frames = opt.frames >= 0 ? opt.frames : (r.script ? 60 * 3600 : untilReplayEnds ? replayFrames : 600);
    for (int i = 0; i < frames && !(opt.frames < 0 && ScriptDone(r)) && !ReplayDone(r) && !app::StopRequested(); ++i) {
      BeforeFrame(r);
      world.Frame(1.0 / 60.0);
      AfterFrame(r);
    }
  } else {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    auto due = last;  // frames are paced to a steady beat, not to "now + a period"
    auto& cameras = camera::CameraSystem::Of(world);
    for (int i = 0; (opt.frames < 0 || i < opt.frames) && !(opt.frames < 0 && ScriptDone(r)); ++i) {
      const auto now = Clock::now();
      r.window->PollEvents(*r.input);
      const auto state = r.window->windowState();
      r.reminders->SetWindowState(state.minimized, state.focused);
      // Minimised: the cameras close (so the models get no frames) and nothing is drawn; the
      // world's clock goes on at a few frames a second.
      const bool hidden = r.window->minimized();
      cameras.SetSuspended(hidden);
      BeforeFrame(r);
      world.Frame(std::chrono::duration<double>(now - last).count());
      AfterFrame(r);
      if (r.input->quitRequested() || app::StopRequested()) break;
      last = now;
      const int target = world.screen().targetFrameRate > 0 ? world.screen().targetFrameRate : 60;
      const int fps = hidden ? 10 : std::min(target, r.window->refreshRate());
      due += std::chrono::microseconds(1'000'000 / fps);
      if (due < now) due = now;  // a slow frame does not make the next ones rush
      std::this_thread::sleep_until(due);
    }
  }
}

/// Daily reminders, scheduled in the data folder. Only a windowed run sets up what fires them
/// while the game is closed (systemd user timers or the autostart daemon); headless runs and
/// tests never touch the user's timers.
void AddReminders(Run& r) {
  std::unique_ptr<notify::Waker> waker;
  if (!r.opt.headless) {
    std::error_code ec;
    waker = notify::PickWaker({std::filesystem::read_symlink("/proc/self/exe", ec), std::filesystem::absolute(r.dataDir, ec)});
  }
  auto* l10n = r.world->GetSystem<l10n::Localization>();
  r.reminders = &r.world->AddSystem<engagement::reminders::RemindersSystem>(*r.prefs, *l10n, r.dataDir, std::move(waker));
}

/// Composes the world, then runs the loop; the process exit code.
int RunGame(Run& r) {
  if (auto code = OpenWorld(r)) return *code;
  if (auto code = AddServices(r)) return *code;
  OpenPresenter(r);
  AddFrameSystems(r);
  World& world = *r.world;
  if (r.opt.listScenes) {
    for (const auto& name : world.SceneNames()) std::printf("%s\n", name.c_str());
    return 0;
  }
  std::string first = r.opt.scene.empty() ? app::FirstScene() : r.opt.scene;
  if (!world.HasScene(first)) {
    std::fprintf(stderr, "pebble-pals: no scene named '%s' (see --list-scenes)\n", first.c_str());
    return 2;
  }
  AddAnalytics(r);
  AddReminders(r);
  world.GetSystem<ShellSettings>()->deleteChildData = [&world, dir = r.dataDir](std::string* error) {
    return app::DeleteChildDataOfRunningGame(world, dir, error);
  };
  if (auto code = LoadScript(r)) return *code;

  if (const auto problem = app::CheckInstalledModels(world, first); !problem.empty()) first = problem;
  app::InstallCameraLostNotice(world);
  world.LoadSceneNow(first);
  // The analytics singletons live for the whole run, whichever scene it starts in (each on its
  // own object: a duplicate singleton destroys its object).
  world.CreateObject("QVRMixpanel").AddComponent<QVRMixpanel>();
  world.CreateObject("DashboardAnalyticsManager").AddComponent<DashboardAnalyticsManager>();
  RunFrames(r);
  r.reminders->OnQuit();  // quitting is going to the background

  if (r.recorder && !r.recorder->Finish()) {
    std::fprintf(stderr, "pebble-pals: movement recording: %s\n", r.recorder->error().c_str());
    return 1;
  }
  // A clean exit: the scene is torn down (its recorders save) before the preferences are.
  world.LoadSceneNow("empty");
  if (!r.prefs->Save()) return 1;
  if (auto* headless = dynamic_cast<HeadlessPresenter*>(r.presenter.get()); headless && !headless->ok()) return 1;
  if (r.script && !r.script->failures().empty()) {
    for (const auto& f : r.script->failures()) std::fprintf(stderr, "pebble-pals: input script %s\n", f.c_str());
    return 3;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "reminders") {
    return app::RunRemindersCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (argc > 1 && std::string_view(argv[1]) == "workouts") {
    return app::RunWorkoutsCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (argc > 1 && std::string_view(argv[1]) == "data") {
    return app::RunDataCommand(std::vector<std::string>(argv + 2, argv + argc));
  }
  const auto parsed = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fputs(parsed.output.c_str(), parsed.exitCode == 0 ? stdout : stderr);
    return parsed.exitCode;
  }
  Run run;
  run.opt = *parsed.options;
  if (run.opt.listCameras) return app::ListCameras(stdout);
  app::InstallStopSignals();
  if (!run.opt.headless && !HasDisplay()) {
    log::Info("no display found: running headless");
    run.opt.headless = true;
  }
  return RunGame(run);
}
