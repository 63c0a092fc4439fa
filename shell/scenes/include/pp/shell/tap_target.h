// Tappable things of the shell scenes (buttons, pet icons) and the system that turns touches
// into taps.
//
// A tap is a finger that goes down on a target and lifts on the same target. Nothing is
// tapped while a fade overlay covers the screen (FadeOverlay::blocksInput), and a target that
// is inactive or not interactable does not react. Where targets overlap the one with the
// higher `order` wins, then the one created last.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/core/world.h"
#include "pp/math/rect.h"
#include "pp/math/vec.h"

namespace pp {

class TapTarget final : public Behaviour {
 public:
  /// Size of the tap area in local units, centred on the object.
  Vec2 size{1.0f, 1.0f};
  bool interactable = true;
  int order = 0;
  /// Scale while the finger is down on it (press feedback), relative to its own scale.
  float pressedScale = 0.94f;
  Event<> onTap;

  /// The tap area in world units (axis-aligned, from the object's position and scale).
  Rect WorldBounds() const;
  bool pressed() const { return pressed_; }
  void SetPressed(bool pressed);

  void OnDisable() override { SetPressed(false); }

 private:
  bool pressed_ = false;
  Vec3 restScale_{1, 1, 1};
};

/// Reads the input system's touches (added before it, so it runs after it in the frame) and
/// taps the targets they go down and lift on; the Escape key taps the scene's "BackButton".
class ShellInput final : public System {
 public:
  /// Screen centre of the target on the object named `name` when a person could tap it now:
  /// active, interactable and not under a fade.
  static std::optional<Vec2> Locate(World& world, std::string_view name);
  /// The target a touch at this screen point hits, or null (also when a fade blocks input).
  static TapTarget* HitTest(World& world, Vec2 screenPoint);

  void OnFrameStart(World& world) override;
  void OnSceneUnloading(World&) override { pressed_.clear(); }

  int taps() const { return taps_; }

 private:
  void Tap(TapTarget& t);
  std::map<int, Ref<TapTarget>> pressed_;  // finger id -> target it went down on
  int taps_ = 0;
};

}  // namespace pp
