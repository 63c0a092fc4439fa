// Panels with two states (shown, hidden) that animate between them: the full-screen fade
// overlay of every scene, speech bubbles, the lost-tracking panel.
//
// Controllers hold a Ref<TwoStatePanel>; the concrete animation is the scene's choice.
// FadePanel is the full-screen overlay: alpha 1 when shown (opaque, hides the scene), 0 when
// hidden. It animates in real time, so a fade finishes while a game is paused at time scale 0.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/math/color.h"
#include "pp/math/easing.h"

namespace pp {

class TwoStatePanel : public Behaviour {
 public:
  /// Seconds of one move between the states (>= 0; 0 jumps).
  virtual void SetDuration(float seconds) = 0;
  virtual float duration() const = 0;
  /// Plays the animation towards the other state (from where it currently is).
  virtual void Toggle() = 0;
  /// Jumps to a state without animation.
  virtual void ForceState(bool shown) = 0;
  /// The state it rests in or is moving to.
  virtual bool isShown() const = 0;
  virtual bool isAnimating() const = 0;
};

class FadePanel final : public TwoStatePanel {
 public:
  /// Colour of the overlay at full opacity.
  Color color{0.153f, 0.173f, 0.329f, 1.0f};
  Ease ease = Ease::InOutSine;

  void SetDuration(float seconds) override { duration_ = seconds > 0.0f ? seconds : 0.0f; }
  float duration() const override { return duration_; }
  void Toggle() override;
  void ForceState(bool shown) override;
  bool isShown() const override { return target_ >= 0.5f; }
  bool isAnimating() const override { return progress_ < 1.0f; }

  /// 0 hidden .. 1 shown (eased).
  float alpha() const;
  /// While any of it is visible the overlay takes every touch: nothing behind a fade can be
  /// tapped.
  bool blocksInput() const { return object().activeInHierarchy() && alpha() > 0.001f; }

  void OnUpdate() override;

 private:
  float duration_ = 0.425f;
  float from_ = 1.0f;    // a scene starts covered
  float target_ = 1.0f;
  float progress_ = 1.0f;  // 0..1 of the current move
  float span_ = 1.0f;      // alpha distance of the current move
};

}  // namespace pp
