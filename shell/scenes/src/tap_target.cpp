/*
 * Turns touches into button taps. At the start of a frame ShellInput looks up the target under
 * each new touch, shows it as pressed, and triggers onTap when the finger is lifted over that same
 * target. pressed_ remembers each finger's target between frames. An active fade overlay that
 * blocks input keeps new touches, taps and the back key from reaching a button.
 */
#include "pp/shell/tap_target.h"

#include <cmath>

#include "pp/core/object.h"
#include "pp/navigation/fade_panel.h"
#include "pp/input/input.h"
#include "pp/render/camera.h"

namespace pp {

Rect TapTarget::WorldBounds() const {
  const Vec3 p = transform().position();
  // Measured at the scale before the press, so the pressed look can't move the edge away from
  // under the finger.
  const Vec3 s = pressed_ ? restScale_ : transform().lossyScale();
  const float w = size.x * std::fabs(s.x);
  const float h = size.y * std::fabs(s.y);
  return {p.x - w * 0.5f, p.y - h * 0.5f, w, h};
}

void TapTarget::SetPressed(bool pressed) {
  // A repeated press must not get further: it would store the already pressed scale as the resting
  // one.
  if (pressed == pressed_) return;
  pressed_ = pressed;
  if (pressed) {
    restScale_ = transform().localScale();
    transform().SetLocalScale(restScale_ * pressedScale);
  } else {
    transform().SetLocalScale(restScale_);
  }
}

namespace {

bool InputBlocked(World& world) {
  for (FadeOverlay* o : world.FindObjects<FadeOverlay>())
    if (o->isActiveAndEnabled() && o->blocksInput()) return true;
  return false;
}

}  // namespace

TapTarget* ShellInput::HitTest(World& world, Vec2 screenPoint) {
  if (InputBlocked(world)) return nullptr;
  Camera* cam = Camera::Main(world);
  if (!cam) return nullptr;
  const Vec3 w = cam->ScreenToWorldPoint(screenPoint);
  TapTarget* best = nullptr;
  for (TapTarget* t : world.FindObjects<TapTarget>()) {
    if (!t->isActiveAndEnabled() || !t->interactable) continue;
    if (!t->WorldBounds().Contains({w.x, w.y})) continue;
    // The highest order wins; on a tie, the target found later.
    if (!best || t->order >= best->order) best = t;
  }
  return best;
}

std::optional<Vec2> ShellInput::Locate(World& world, std::string_view name) {
  Camera* cam = Camera::Main(world);
  if (!cam || InputBlocked(world)) return std::nullopt;
  for (TapTarget* t : world.FindObjects<TapTarget>()) {
    if (t->object().name() != name || !t->isActiveAndEnabled() || !t->interactable) continue;
    const Vec2 c = t->WorldBounds().center();
    return cam->WorldToScreenPoint(Vec3{c.x, c.y, 0.0f});
  }
  return std::nullopt;
}

void ShellInput::Tap(TapTarget& t) {
  ++taps_;
  t.onTap.Trigger();
}

void ShellInput::OnFrameStart(World& world) {
  InputSystem* input = world.GetSystem<InputSystem>();
  if (!input) return;
  for (const Touch& touch : input->touches()) {
    switch (touch.phase) {
      case TouchPhase::Began: {
        // This finger's earlier press never ended, so its target is released first and doesn't
        // stay stuck in the pressed look.
        if (auto it = pressed_.find(touch.fingerId); it != pressed_.end() && it->second) it->second->SetPressed(false);
        TapTarget* t = HitTest(world, touch.position);
        pressed_[touch.fingerId].Reset(t);
        if (t) t->SetPressed(true);
        break;
      }
      case TouchPhase::Ended:
      case TouchPhase::Canceled: {
        auto it = pressed_.find(touch.fingerId);
        if (it == pressed_.end()) break;
        TapTarget* t = it->second.get();
        pressed_.erase(it);
        if (!t) break;
        // Must come before Tap: a handler may set the button's scale, as the pet cards do, and a
        // later release would overwrite it.
        t->SetPressed(false);
        if (touch.phase == TouchPhase::Ended && HitTest(world, touch.position) == t) Tap(*t);
        break;
      }
      default:
        break;
    }
  }
  if (input->GetKeyDown(Key::Escape) && !InputBlocked(world)) {
    // The system back action: the scene's back button, as if it were tapped.
    for (TapTarget* t : world.FindObjects<TapTarget>()) {
      if (t->object().name() == "BackButton" && t->interactable) {
        Tap(*t);
        break;
      }
    }
  }
}

}  // namespace pp
