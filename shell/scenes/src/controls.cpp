/*
 * Gives the shell's toggles and buttons their state and press animation. A toggle shows a stored
 * or a directly set value at once, while a tap animates it, saves it and triggers an event; a
 * button shrinks, springs back and only then runs its click. Both run on real time, so they also
 * work while game time is paused.
 */
#include "pp/shell/controls.h"

#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/shell/tap_target.h"
#include "pp/tween/tween.h"

namespace pp {

void QVRToggleController::OnStart() {
  // A stored value equal to onValue means on; any other value shows as off.
  if (savesValueInSettings) Show(world().preferences().GetInt(saveKey, defaultValue) == onValue);
  else Show(isOn_);
}

void QVRToggleController::SetIsOn(bool on) { Show(on); }

// Sets the look without saving or triggering events. Running tweens are killed first, or they
// would overwrite the colour and position set here.
void QVRToggleController::Show(bool on) {
  isOn_ = on;
  if (auto* bg = backgroundImage.get()) {
    tween::Kill(*bg);
    bg->color = on ? onColor : offColor;
  }
  if (Object* h = handle.get()) {
    tween::Kill(h->transform());
    const Vec2 p = on ? handleOnTransform : handleOffTransform;
    h->transform().SetLocalPosition({p.x, p.y, 0});
  }
}

void QVRToggleController::Toggle() {
  if (isAnimating_) return;
  isOn_ = !isOn_;
  if (savesValueInSettings) world().preferences().SetInt(saveKey, isOn_ ? onValue : offValue);
  if (auto* bg = backgroundImage.get()) tween::ColorTo(*bg, isOn_ ? onColor : offColor, kAnimSeconds).SetTimeKind(TimeKind::Real);
  if (Object* h = handle.get()) {
    // Set just when there is a handle, since the handle's tween is what clears it.
    isAnimating_ = true;
    const Vec2 p = isOn_ ? handleOnTransform : handleOffTransform;
    Ref<QVRToggleController> self(this);
    tween::MoveLocal(h->transform(), {p.x, p.y, 0}, kAnimSeconds)
        .SetTimeKind(TimeKind::Real)
        .OnComplete([self] {
          if (auto* t = self.get()) t->isAnimating_ = false;
        });
  }
  if (isOn_) toggledOn.Trigger();
  else toggledOff.Trigger();
}

void QVRButtonTapFx::OnSetUp() {
  baseScale_ = transform().localScale();
  if (auto* tap = GetComponent<TapTarget>()) {
    tap->pressedScale = useCustomBaseScale ? 0.925f : 0.825f;
    WhileAlive(tap->onTap.Subscribe([this] { OnTapped(); }));
  }
}

void QVRButtonTapFx::OnTapped() {
  if (processingTap_) return;
  if (auto* tap = GetComponent<TapTarget>(); tap && !tap->interactable) return;
  if (_buttonFXPack) QVR_FXActions::TriggerFXPackAtPosition(_buttonFXPack, transform().position());
  processingTap_ = true;
  StartRoutine("Tap", Process());
}

Routine QVRButtonTapFx::Process() {
  const float pressed = useCustomBaseScale ? 0.925f : 0.825f;
  transform().SetLocalScale(baseScale_ * pressed);
  co_await RealSeconds(0.1);
  tween::Scale(transform(), baseScale_, 0.175f).SetEase(Ease::OutBack).SetTimeKind(TimeKind::Real);
  // Covers the 0.175 s tween and an equal pause, so the click runs about 0.45 s after the tap. The
  // flag is cleared first, so the button is ready again when _onClick runs.
  co_await RealSeconds(0.175 + 0.175);
  processingTap_ = false;
  if (_onClick) _onClick();
}

}  // namespace pp
