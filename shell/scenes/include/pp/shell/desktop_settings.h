// The desktop game's own settings: full screen and the camera. Kept in the preferences
// ("Fullscreen" 0/1, "CameraName": a camera's name or device path); the app applies them to
// its window and camera system through the hooks below.
//
// DesktopSettingsPanel is a self-contained piece of the settings panel: a full-screen toggle
// and, when more than one camera is plugged in, a camera picker. Any scene can host it with
// MakeDesktopSettingsPanel (the menu's settings panel does).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pp/camera/camera_device.h"
#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/core/world.h"
#include "pp/math/vec.h"
#include "pp/render/renderer.h"

namespace pp {

class Object;

class DesktopSettings final : public System {
 public:
  static constexpr const char* kFullscreenKey = "Fullscreen";
  static constexpr const char* kCameraKey = "CameraName";

  explicit DesktopSettings(World& world) : world_(world) {}
  /// The world's settings (added when missing).
  static DesktopSettings& Of(World& world);

  bool fullscreen() const;
  /// Remembers the choice and asks the window to follow (`applyFullscreen`).
  void SetFullscreen(bool on);
  /// Set by the app: switches its window. Unset (headless): the choice is only remembered.
  std::function<void(bool)> applyFullscreen;

  /// The cameras plugged in now.
  std::vector<camera::CameraDevice> cameras() const;
  /// The remembered camera (empty: the first one found).
  std::string chosenCamera() const;
  /// The camera in use now: the remembered one when plugged in, else the first camera.
  std::string currentCameraName() const;
  /// Remembers the camera and makes the camera system open it from now on.
  void ChooseCamera(const std::string& nameOrPath);

 private:
  World& world_;
};

/// The panel's behaviour: keeps the toggle and the camera row up to date (the camera list is
/// read again every second while the panel is shown: cameras come and go).
class DesktopSettingsPanel final : public Behaviour {
 public:
  Ref<SpriteRenderer> toggle;
  Ref<Object> cameraRow;
  Ref<TextRenderer> cameraName;

  void OnEnable() override;
  void OnUpdate() override;
  void ToggleFullscreen();
  /// Steps through the cameras (+1 next, -1 previous), wrapping.
  void StepCamera(int step);
  void Refresh();

 private:
  std::vector<camera::CameraDevice> cameras_;
  float sinceScan_ = 0.0f;
};

/// Builds the panel as a child of `parent` at `pos` (world units; about 9 x 3 units in size):
/// a "Full screen" row with an on/off toggle, and a "Camera" row with the camera's name
/// between previous/next buttons (shown only when more than one camera is plugged in).
/// Tappable objects: "FullscreenToggle", "PreviousCameraButton", "NextCameraButton".
Object& MakeDesktopSettingsPanel(World& w, Object* parent, Vec2 pos, int order);

}  // namespace pp
