// Reusable controls of the shell screens: the sliding on/off switch and the press effect of
// buttons. Both are world-space (sprites with a TapTarget), like every shell screen.
#pragma once

#include <functional>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"
#include "pp/render/renderer.h"

namespace pp {

/// A sliding on/off switch. With `savesValueInSettings` it starts from the stored value under
/// `saveKey` (on when it equals `onValue`) and stores `onValue` / `offValue` when toggled.
class QVRToggleController final : public Behaviour {
 public:
  static constexpr float kAnimSeconds = 0.325f;
  Color onColor = Color::Hex(0x7BD389);   // Leaf
  Color offColor = Color::Hex(0xC9CCD6);  // Cloud grey: "off" is not "wrong"
  Ref<SpriteRenderer> backgroundImage;
  Ref<Object> handle;
  Vec2 handleOffTransform{-0.4f, 0};  // local positions of the handle
  Vec2 handleOnTransform{0.4f, 0};
  bool savesValueInSettings = false;
  std::string saveKey = "Player_Pref_Key";
  Event<> toggledOn;
  Event<> toggledOff;
  int defaultValue = 0;
  int offValue = -1;
  int onValue = 1;

  bool isOn() const { return isOn_; }
  bool isAnimating() const { return isAnimating_; }
  /// Shows `on` at once without storing it.
  void SetIsOn(bool on);
  /// Flips (ignored while animating), stores, animates and raises toggledOn / toggledOff.
  void Toggle();

  void OnStart() override;

 private:
  void Show(bool on);
  bool isOn_ = false;
  bool isAnimating_ = false;
};

/// The press effect of a button: its action runs about 0.45 s after release, once, with a
/// sound and a small bounce; a second tap meanwhile is ignored.
class QVRButtonTapFx final : public Behaviour {
 public:
  FXPackPtr _buttonFXPack;
  std::function<void()> _onClick;
  bool useCustomBaseScale = false;

  void SetBaseScale(Vec3 scale) { baseScale_ = scale; }
  bool processingTap() const { return processingTap_; }
  /// The button was released on itself (its TapTarget's tap).
  void OnTapped();

  void OnSetUp() override;

 private:
  Routine Process();
  Vec3 baseScale_{1, 1, 1};
  bool processingTap_ = false;
};

}  // namespace pp
