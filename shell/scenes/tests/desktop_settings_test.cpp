// The desktop settings piece in the menu's settings panel, tapped as a person would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "pp/camera/camera_system.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/fade_panel.h"
#include "pp/navigation/scene_names.h"
#include "pp/render/render_system.h"
#include "pp/shell/controllers.h"
#include "pp/shell/desktop_settings.h"
#include "pp/shell/shell_scenes.h"
#include "pp/shell/shell_settings.h"
#include "pp/shell/tap_target.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"

namespace pp {
namespace {
namespace fs = std::filesystem;

// A complete shell without a window, opened at the menu. prefs is declared before w because the
// World is given a pointer to it and must not outlive it.
struct Menu {
  Preferences prefs;
  World w{WorldOptions{1, &prefs, nullptr}};
  InputSystem& input = w.AddSystem<InputSystem>();
  // Points at a folder that should not exist, so the machine's real cameras stay out of the test;
  // the list comes from UseList instead.
  camera::CameraSystem& cameras = w.AddSystem<camera::CameraSystem>(fs::path("/nonexistent-dev"));
  HeadlessPresenter presenter{HeadlessPresenter::Options{}};
  RenderSystem* render = nullptr;

  Menu() {
    w.AddSystem<ShellInput>();
    w.AddSystem<ShellSettings>().systemLanguage = l10n::SystemLanguage::English;
    w.AddSystem<l10n::Localization>(storage::AssetsFolder() / "l10n");
    render = &w.AddSystem<RenderSystem>(&presenter);
    RegisterShellScenes(w);
    RegisterPlaceholderScenes(w);
  }
  void Frames(int n) { w.Run(n, 1.0 / 60.0); }
  void OpenSettings() {
    w.LoadSceneNow(scene_names::kMenu);
    // One second of frames, so that the opening fade is over and no longer blocks taps.
    Frames(60);
    w.FindAnyObject<UIManagerMenuScene>(true)->OpenSettingsPanelFromMainPanel();
    Frames(40);
    ASSERT_TRUE(w.FindIncludingInactive("SettingsPanel")->activeSelf());
    Tap("ComputerTab");  // the settings panel hosts the piece on its "Computer" page
    Frames(30);
  }
  // Presses and releases at the same point, one frame apart, through the real input path. A failed
  // ASSERT only leaves this helper; the calling test carries on.
  void Tap(const char* name) {
    const auto at = ShellInput::Locate(w, name);
    ASSERT_TRUE(at) << name << " cannot be tapped";
    input.Push(TouchDown{0, *at});
    Frames(1);
    input.Push(TouchUp{0, *at, false});
    Frames(1);
  }
  // A missing object counts as not shown, and so does one whose parent is hidden.
  bool Shown(const char* name) {
    Object* o = w.FindIncludingInactive(name);
    return o && o->activeInHierarchy();
  }
};

// Stands in for cameras with folders that hold one small picture each. It can be called again for
// the same folder, as the test does near its end.
std::vector<camera::CameraDevice> TwoCameras(const fs::path& dir) {
  std::vector<camera::CameraDevice> list;
  for (const char* name : {"Integrated Camera", "USB Camera"}) {
    const fs::path sub = dir / name;
    fs::create_directories(sub);
    EXPECT_TRUE(SavePng(Image(4, 4, {200, 0, 0, 255}), sub / "a.png"));
    camera::CameraDevice d;
    d.name = name;
    d.source = camera::CameraSourceType::ImageFolder;
    d.path = sub;
    list.push_back(d);
  }
  return list;
}

TEST(DesktopSettingsPanel, FullScreenToggleAndCameraPickerAreRememberedAndApplied) {
  Menu m;
  const fs::path dir = testsupport::MakeTempFolder("settings-cams");
  m.cameras.UseList(TwoCameras(dir));
  std::vector<bool> applied;
  DesktopSettings::Of(m.w).applyFullscreen = [&](bool on) { applied.push_back(on); };
  m.OpenSettings();

  ASSERT_TRUE(m.Shown("CameraRow")) << "two cameras: the picker shows";
  auto* name = m.w.FindIncludingInactive("CameraName")->GetComponent<TextRenderer>();
  EXPECT_EQ(name->text, "Integrated Camera");
  // A screenshot is written only when the environment variable names a folder for it.
  if (const char* keep = std::getenv("PP_KEEP_SCREENSHOTS")) SaveFramePng(m.render->frame(), fs::path(keep) / "settings.png");

  m.Tap("NextCameraButton");
  EXPECT_EQ(m.prefs.GetString(DesktopSettings::kCameraKey), "USB Camera");
  EXPECT_EQ(m.cameras.preferredCamera(), "USB Camera");
  EXPECT_EQ(name->text, "USB Camera");
  m.Tap("NextCameraButton");  // wraps
  EXPECT_EQ(m.prefs.GetString(DesktopSettings::kCameraKey), "Integrated Camera");
  // Wraps in the other direction: from the first camera back to the last.
  m.Tap("PreviousCameraButton");
  EXPECT_EQ(m.prefs.GetString(DesktopSettings::kCameraKey), "USB Camera");

  m.Tap("FullscreenToggle");
  EXPECT_EQ(m.prefs.GetInt(DesktopSettings::kFullscreenKey), 1);
  m.Tap("FullscreenToggle");
  EXPECT_EQ(m.prefs.GetInt(DesktopSettings::kFullscreenKey), 0);
  // Exactly two calls, so opening the panel must not apply the full-screen setting by itself.
  EXPECT_EQ(applied, (std::vector<bool>{true, false}));

  // One camera left (the other unplugged): the picker goes within a second.
  m.cameras.UseList({TwoCameras(dir)[0]});
  // 70 frames at 1/60 s are about 1.17 s, just past the second the picker may take.
  m.Frames(70);
  EXPECT_FALSE(m.Shown("CameraRow"));
  EXPECT_TRUE(m.Shown("FullscreenToggle"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pp
