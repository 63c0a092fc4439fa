// The UI system: lays out every canvas, routes touches to controls (down, up, click, drags,
// wheel scrolls) and draws the canvases above the world. Add it after the InputSystem and
// register it as a screen layer of the RenderSystem (Install does both).
#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/render/render_system.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"

namespace pp::ui {

class UISystem : public System, public ScreenLayer {
 public:
  /// Adds the UI system to `world` and registers it with the world's RenderSystem (when
  /// there is one). The InputSystem must have been added first.
  static UISystem& Install(World& world);

  /// A finger must move this far (screen pixels) before a drag starts.
  float dragThreshold = 10.0f;

  void OnFrameStart(World& world) override;
  void OnSceneUnloading(World&) override { pointers_.clear(); }
  void DrawScreen(Painter& painter, World& world) override;

  /// Lays out every canvas for the world's screen size.
  void Layout(World& world);
  /// The top-most graphic that takes touches at `screen` (nullptr: none); uses the last
  /// layout.
  Graphic* Raycast(World& world, Vec2 screen) const;
  /// True while finger `fingerId` went down on a UI graphic.
  bool IsPointerOverUI(int fingerId) const;
  /// Screen point of the middle of the control (a Selectable) on the object named `name`,
  /// when a touch there would reach it now: active, interactable, laid out and not covered
  /// by another graphic (a pop-up, a fade). Nullopt otherwise. For scripted input.
  std::optional<Vec2> LocateControl(World& world, std::string_view name) const;

 private:
  struct Pointer {
    Ref<Component> press;  // receives up and click
    Ref<Component> drag;   // receives the drag events
    Vec2 pressPosition;
    Vec2 lastPosition;
    bool dragging = false;
    bool eligibleForClick = true;
    bool overUI = false;
  };
  std::vector<Canvas*> SortedCanvases(World& world) const;
  static void LayoutChildren(Transform& parent, const Rect& parentRect, const Affine2& parentToScreen);
  static void DrawNode(Painter& painter, Transform& node, const Affine2& frameFromScreen);
  static Graphic* HitNode(Transform& node, Vec2 screen);
  void Dispatch(World& world, const Touch& touch);
  std::map<int, Pointer> pointers_;
};

/// The first enabled handler for `kind` from `from` up through its parents.
PointerHandler* FindHandler(Object* from, unsigned kind, Component** owner = nullptr);

}  // namespace pp::ui
