/*
 * Lets the player switch full screen and pick a camera, and keeps both choices in the preferences.
 * DesktopSettings stores a value and passes it on to the window callback or the camera system; the
 * panel reads the state back from there and redraws, so it holds no copy of the settings apart
 * from its camera list. That list is refreshed when the panel is enabled and then about once a
 * second, and the arrow buttons step through it.
 */
#include "pp/shell/desktop_settings.h"

#include "pp/camera/camera_system.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/render/sprite.h"
#include "pp/shell/tap_target.h"
#include "scene_kit.h"

namespace pp {

// Created on first use, so callers need no setup. applyFullscreen is unset on a fresh instance,
// and SetFullscreen then only stores the value.
DesktopSettings& DesktopSettings::Of(World& world) {
  if (auto* s = world.GetSystem<DesktopSettings>()) return *s;
  return world.AddSystem<DesktopSettings>(world);
}

bool DesktopSettings::fullscreen() const { return world_.preferences().GetInt(kFullscreenKey, 0) > 0; }

void DesktopSettings::SetFullscreen(bool on) {
  world_.preferences().SetInt(kFullscreenKey, on ? 1 : 0);
  if (applyFullscreen) applyFullscreen(on);
}

std::vector<camera::CameraDevice> DesktopSettings::cameras() const {
  return camera::CameraSystem::Of(world_).devices();
}

std::string DesktopSettings::chosenCamera() const { return world_.preferences().GetString(kCameraKey); }

// The name of the camera the system has settled on, which can differ from the stored
// chosenCamera(). Empty when there is none.
std::string DesktopSettings::currentCameraName() const {
  const auto chosen = camera::CameraSystem::Of(world_).ChosenCamera();
  return chosen ? chosen->name : std::string();
}

void DesktopSettings::ChooseCamera(const std::string& nameOrPath) {
  // The preference keeps the choice for later runs; the call below applies it to the current one.
  world_.preferences().SetString(kCameraKey, nameOrPath);
  camera::CameraSystem::Of(world_).SetPreferredCamera(nameOrPath);
  log::Info("camera chosen: ", nameOrPath);
}

// --- panel -----------------------------------------------------------------------------------

void DesktopSettingsPanel::OnEnable() {
  sinceScan_ = 0.0f;
  cameras_ = DesktopSettings::Of(world()).cameras();
  Refresh();
}

void DesktopSettingsPanel::OnUpdate() {
  sinceScan_ += time().unscaledDeltaTime();
  // Rescans while the panel is open, so a camera that is plugged in or removed shows up within
  // about a second. Unscaled time keeps this going while the game is paused.
  if (sinceScan_ >= 1.0f) {
    sinceScan_ = 0.0f;
    cameras_ = DesktopSettings::Of(world()).cameras();
    Refresh();
  }
}

void DesktopSettingsPanel::ToggleFullscreen() {
  auto& settings = DesktopSettings::Of(world());
  settings.SetFullscreen(!settings.fullscreen());
  Refresh();
}

void DesktopSettingsPanel::StepCamera(int step) {
  // With fewer than two cameras there is nothing to step to, and the modulo below would divide by
  // zero for an empty list.
  if (cameras_.size() < 2) return;
  const std::string current = DesktopSettings::Of(world()).currentCameraName();
  // Stays 0 when the current camera is not in the list, so stepping then counts from the first
  // entry.
  int index = 0;
  for (size_t i = 0; i < cameras_.size(); ++i)
    if (cameras_[i].name == current) index = static_cast<int>(i);
  const int n = static_cast<int>(cameras_.size());
  // Wraps at both ends. C++ keeps the sign of a negative remainder, hence the added n: with 3
  // cameras, index 0 and step -1 give (-1 + 3) % 3 = 2, the last one.
  index = ((index + step) % n + n) % n;
  DesktopSettings::Of(world()).ChooseCamera(cameras_[static_cast<size_t>(index)].name);
  Refresh();
}

void DesktopSettingsPanel::Refresh() {
  auto& settings = DesktopSettings::Of(world());
  if (auto* t = toggle.get())
    t->sprite = Assets::GetSprite(settings.fullscreen() ? "ui/toggle_on.svg" : "ui/toggle_off.svg");
  // The whole row goes away when there is no real choice.
  if (Object* row = cameraRow.get()) row->SetActive(cameras_.size() > 1);
  if (auto* name = cameraName.get()) name->text = settings.currentCameraName();
}

Object& MakeDesktopSettingsPanel(World& w, Object* parent, Vec2 pos, int order) {
  using namespace kit;
  auto& root = w.CreateObject("DesktopSettingsPanel", parent);
  root.transform().SetLocalPosition({pos.x, pos.y, 0});
  auto& panel = root.AddComponent<DesktopSettingsPanel>();
  // The button callbacks hold this Ref and test it on each tap, so they do nothing once the panel
  // is destroyed.
  Ref<DesktopSettingsPanel> ref(&panel);

  // Full screen: label on the left, toggle on the right.
  MakeText(w, "FullscreenLabel", "Full screen", {-1.6f, 0.75f}, 0.5f, kInk, order, &root);
  auto& toggleObj = w.CreateObject("FullscreenToggle", &root);
  toggleObj.transform().SetLocalPosition({2.6f, 0.75f, 0});
  auto& toggle = toggleObj.AddComponent<SpriteRenderer>(Assets::GetSprite("ui/toggle_off.svg"));
  toggle.size = {1.8f, 0.99f};
  toggle.sortingOrder = order;
  auto& tap = toggleObj.AddComponent<TapTarget>();
  tap.size = toggle.size;
  tap.order = order;
  tap.WhileAlive(tap.onTap.Subscribe([ref] {
    if (auto* p = ref.get()) p->ToggleFullscreen();
  }));
  panel.toggle.Reset(&toggle);

  // Camera: icon, previous, name, next.
  auto& row = w.CreateObject("CameraRow", &root);
  row.transform().SetLocalPosition({0, -0.75f, 0});
  MakeSprite(w, "CameraIcon", "shell/icon_camera.svg", {-3.9f, 0}, {1.0f, 0.8f}, order, &row);
  const ButtonLook arrow{"ui/button_round_blue.svg", {0.9f, 0.9f}, "icons/back.svg", {}, 0.5f, kInk, 0.55f};
  MakeButton(w, "PreviousCameraButton", arrow, {-2.8f, 0}, [ref] { if (auto* p = ref.get()) p->StepCamera(-1); },
             order, &row);
  auto& name = MakeLiteralText(w, "CameraName", "", {0.4f, 0}, 0.42f, kInk, order, &row);
  name.style.wrapWidth = 5.0f;
  ButtonLook next = arrow;
  next.icon = "icons/play.svg";
  MakeButton(w, "NextCameraButton", next, {3.6f, 0}, [ref] { if (auto* p = ref.get()) p->StepCamera(+1); }, order,
             &row);
  panel.cameraRow.Reset(&row);
  panel.cameraName.Reset(&name);
  return root;
}

}  // namespace pp
