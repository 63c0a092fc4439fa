/*
 * Ties the game to the desktop: stored choices, window, camera list, model files and stop signals.
 * Fullscreen and camera choices from the command line are put into the settings first and then
 * read back from there, so a start without options uses what was chosen before. The model check
 * compares files with a manifest and, on a problem, registers a scene that explains it and leads
 * on to the game. A notice kept across scene loads follows the camera's state, and signals merely
 * set a flag that the program has to poll.
 */
#include "desktop.h"

#include <csignal>
#include <cstdio>

#include "model_manifest.h"
#include "pp/camera/camera_system.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/render/camera.h"
#include "pp/render/frame.h"
#include "pp/render/painter.h"
#include "pp/render/sdl_window.h"
#include "pp/render/sprite.h"
#include "pp/shell/desktop_settings.h"
#include "pp/storage/files.h"
#include "pp/storage/sha256.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "pp/vision/file_util.h"

namespace pp::app {
namespace fs = std::filesystem;

// Writes path and name separated by a tab. The "no camera" message goes to stderr, so the list
// itself stays readable for scripts, and an empty list still returns 0.
int ListCameras(std::FILE* out) {
  const auto devices = camera::ListV4L2Devices();
  if (devices.empty()) std::fputs("no camera found\n", stderr);
  for (const auto& d : devices) std::fprintf(out, "%s\t%s\n", d.path.c_str(), d.name.c_str());
  return 0;
}

// Options that were not given change nothing: the fullscreen option is stored only if it has a
// value, the camera only if its name is not empty.
void ApplyDesktopChoices(World& world, const Options& options) {
  auto& settings = DesktopSettings::Of(world);
  if (options.fullscreen) world.preferences().SetInt(DesktopSettings::kFullscreenKey, *options.fullscreen ? 1 : 0);
  if (!options.camera.empty()) settings.ChooseCamera(options.camera);
  // Read back from the settings rather than from the option, so a camera chosen in an earlier run
  // is applied as well.
  const std::string chosen = settings.chosenCamera();
  if (chosen.empty()) return;
  auto& cameras = camera::CameraSystem::Of(world);
  // The preference is set before the camera is looked up and stays set when it is not found; that
  // case merely logs a warning.
  cameras.SetPreferredCamera(chosen);
  if (!cameras.FindCamera(chosen))
    log::Warning("camera '", chosen, "' is not plugged in; it is used once it appears (--list-cameras lists them)");
}

bool StartFullscreen(World& world) { return DesktopSettings::Of(world).fullscreen(); }

// Connects both directions: a change in the settings reaches the window, and a toggle in the
// window is stored as a preference. The callbacks hold references, so window and world must
// outlive any call to them.
void ConnectWindow(World& world, SdlWindowPresenter& window) {
  auto& settings = DesktopSettings::Of(world);
  settings.applyFullscreen = [&window](bool on) { window.SetFullscreen(on); };
  window.OnFullscreenToggled([&world](bool on) {
    world.preferences().SetInt(DesktopSettings::kFullscreenKey, on ? 1 : 0);
  });
  window.SetIcon(RenderAppIcon(64));
}

// Gives an empty image if the drawing cannot be loaded, and logs why. ConnectWindow hands the
// result to the window without a test of its own.
Image RenderAppIcon(int size) {
  std::string error;
  auto sprite = Sprite::LoadSvg(Assets::Folder() / "logo/app_icon.svg", &error);
  if (!sprite) {
    log::Warning("window icon: ", error);
    return {};
  }
  FrameBuffer frame(size, size);
  {
    // The inner block ends the painter's life before the frame is turned into an image. The clear
    // to full transparency keeps the area around the icon see-through.
    Painter painter(frame);
    painter.Clear(Color(0, 0, 0, 0));
    painter.DrawSprite(*sprite, Rect{0, 0, static_cast<float>(size), static_cast<float>(size)});
  }
  return frame.ToImage();
}

// --- models --------------------------------------------------------------------------------

std::vector<ModelProblem> CheckModelFolder(const fs::path& folder) {
  // An empty result means that all files match. The loop goes on after a problem, so the player
  // sees the full list at once.
  std::vector<ModelProblem> problems;
  for (const auto& entry : kModelFiles) {
    const fs::path path = folder / entry.file;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      problems.push_back({entry.file, "missing"});
      continue;
    }
    std::string error;
    // No hash means that the file could not be read, which is reported separately from a hash that
    // differs. For a damaged file the first 12 digits of both hashes are shown, to keep the line
    // short.
    const auto sha = storage::Sha256OfFile(path, &error);
    if (!sha)
      problems.push_back({entry.file, "unreadable (" + error + ")"});
    else if (*sha != entry.sha256)
      problems.push_back({entry.file, "damaged (sha256 " + sha->substr(0, 12) + "..., expected " +
                                          std::string(entry.sha256).substr(0, 12) + "...)"});
  }
  return problems;
}

namespace {

constexpr const char* kProblemScene = "ModelFilesProblem";

ui::Text& AddText(Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, std::string text,
                  float fontSize, Color color) {
  auto& rect = ui::CreateRect(parent, name, anchor, pos, size);
  auto& t = rect.object().AddComponent<ui::Text>(std::move(text), fontSize);
  t.color = color;
  return t;
}

}  // namespace

// Returns the name of the scene to show first, or an empty text when the start can go on as usual.
// The problem scene is registered only when there is a problem.
std::string CheckInstalledModels(World& world, const std::string& firstScene) {
  const fs::path installed = storage::InstalledDataFolder();
  const fs::path folder = vision::FileUtil::StreamingAssetsFolder();
  log::Info("assets: ", storage::AssetsFolder().string(), "; models: ", folder.string());
  // Without an installed data folder the check is skipped, as the advice to reinstall would not
  // fit.
  if (installed.empty()) return {};
  const auto problems = CheckModelFolder(folder);
  if (problems.empty()) return {};
  std::string list;
  for (const auto& p : problems) {
    log::Error("model file ", (folder / p.file).string(), ": ", p.what);
    list += p.file + ": " + p.what + "\n";
  }
  const std::string restore = "To restore them, reinstall the game:\n"
                              "    sudo apt install --reinstall pebble-pals\n"
                              "or copy the files back into " + folder.string();
  log::Error(restore);
  // The texts are captured by value, because the scene function runs after this function has
  // returned.
  world.RegisterScene(kProblemScene, [list, restore, firstScene](World& w) {
    // Used without a null test: the world needs its Localization system before this scene is
    // loaded.
    auto& l10n = *w.GetSystem<l10n::Localization>();
    w.CreateObject("Main Camera").AddComponent<Camera>().backgroundColor = Color::Hex(0x8fd3f4);
    auto& canvas = ui::CreateCanvas(w, "Canvas");
    auto& card = ui::CreateRect(canvas.object(), "Card", {0.5f, 0.5f}, {0, 0}, {1500, 860});
    auto& cardImage = card.object().AddComponent<ui::Image>();
    cardImage.color = Color::Hex(0xfff4e0);
    cardImage.cornerRadius = 90;
    const Color ink = Color::Hex(0x3d2c8d);
    AddText(card.object(), "Title", {0.5f, 1.0f}, {0, -110}, {1300, 110}, l10n.Translate("Some game files are missing"),
            64, ink);
    AddText(card.object(), "Grown-up", {0.5f, 1.0f}, {0, -210}, {1300, 80},
            l10n.Translate("Ask a grown-up to reinstall the game."), 42, ink);
    auto& files = AddText(card.object(), "Files", {0.5f, 0.5f}, {0, 40}, {1300, 230}, list, 34, Color::Hex(0x5b2a86));
    files.bold = false;
    auto& how = AddText(card.object(), "Restore", {0.5f, 0.0f}, {0, 250}, {1300, 200}, restore, 32, ink);
    how.bold = false;
    auto& button = ui::CreateRect(card.object(), "ContinueButton", {0.5f, 0.0f}, {0, 90}, {360, 110});
    auto& buttonImage = button.object().AddComponent<ui::Image>();
    buttonImage.color = Color::Hex(0x7bd389);
    buttonImage.cornerRadius = 55;
    auto& b = button.object().AddComponent<ui::Button>();
    b.targetGraphic.Reset(&buttonImage);
    AddText(button.object(), "Label", {0.5f, 0.5f}, {0, 0}, {340, 100}, l10n.Translate("OK"), 48, Color::White());
    // The menus and the pet still work without the models: OK goes on to the game.
    b.WhileAlive(b.onClick.Subscribe([&w, firstScene] { w.LoadScene(firstScene); }));
  });
  return kProblemScene;
}

// --- lost camera -----------------------------------------------------------------------------

namespace {

// Acts on changes alone. While the camera state equals the shown state, the update returns at
// once, and the panel and its texts stay untouched.
class CameraLostNotice final : public Behaviour {
 public:
  Ref<Object> panel;
  Ref<ui::Text> title;
  Ref<ui::Text> hint;
  // Mirrors whether the panel is visible. It starts as false and must agree with the inactive
  // panel that InstallCameraLostNotice sets up.
  bool shown = false;

  void OnUpdate() override {
    auto* cameras = world().GetSystem<camera::CameraSystem>();
    const bool lost = cameras && cameras->cameraLost();
    if (lost == shown) return;
    shown = lost;
    if (Object* p = panel.get()) p->SetActive(lost);
    if (!lost) return;
    auto* l10n = world().GetSystem<l10n::Localization>();
    // Translates at the moment of showing, so the text follows the language in use then. Without a
    // Localization system the term itself is shown.
    auto tr = [l10n](const char* term) { return l10n ? l10n->Translate(term) : std::string(term); };
    if (auto* t = title.get()) t->text = tr("The camera was unplugged");
    if (auto* t = hint.get()) t->text = tr("Plug it back in to keep playing");
  }
};

}  // namespace

void InstallCameraLostNotice(World& world) {
  auto& canvas = ui::CreateCanvas(world, "CameraLostNotice");
  canvas.sortingOrder = 1000;  // above every scene's own UI
  // Keeps the canvas, with the panel and the notice on it, when another scene is loaded;
  // installing it once is enough.
  world.KeepAcrossLoads(canvas.object());
  auto& panel = ui::CreateRect(canvas.object(), "Panel", {0.5f, 1.0f}, {0, -40}, {1160, 190});
  auto& background = panel.object().AddComponent<ui::Image>();
  background.color = Color::Hex(0xfff4e0);
  background.cornerRadius = 60;
  auto& iconRect = ui::CreateRect(panel.object(), "Icon", {0.0f, 0.5f}, {110, 0}, {150, 120});
  iconRect.object().AddComponent<ui::Image>(Assets::GetSprite("shell/icon_camera.svg")).preserveAspect = true;
  auto& title = AddText(panel.object(), "Title", {0.5f, 0.5f}, {80, 30}, {900, 70}, "", 52, Color::Hex(0x3d2c8d));
  auto& hint = AddText(panel.object(), "Hint", {0.5f, 0.5f}, {80, -45}, {900, 60}, "", 38, Color::Hex(0x3d2c8d));
  hint.bold = false;
  // The notice sits on the canvas and not on the panel, so the object it runs on stays active
  // while it switches the panel off.
  auto& notice = canvas.object().AddComponent<CameraLostNotice>();
  notice.panel.Reset(&panel.object());
  notice.title.Reset(&title);
  notice.hint.Reset(&hint);
  panel.object().SetActive(false);
}

// --- stopping ----------------------------------------------------------------------------------

namespace {
// A signal handler may portably write little more than a flag of this type, and volatile makes the
// polling code read it afresh.
volatile std::sig_atomic_t gStop = 0;
void OnStopSignal(int) { gStop = 1; }
}  // namespace

void InstallStopSignals() {
  struct sigaction sa {};
  // The structure starts zeroed and no flags are set, so a blocking system call interrupted by the
  // signal can return early instead of being restarted.
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// Has to be polled by the main loop. The flag is never cleared, so a stop request stays in force.
bool StopRequested() { return gStop != 0; }

}  // namespace pp::app
