// The full-screen overlay that hides every scene change, and the two-state panel animations
// that scene controllers drive.
//
// Controllers hold a Ref<PanelAnimation> (the tween library's two-state animation) and only
// toggle it, set its duration or force a state. For a fade panel the start state is "shown"
// (opaque, alpha 1) and the end state "hidden" (alpha 0): a scene starts covered and toggles
// to reveal itself. For speech bubbles and other pop-ups the end state is "open".
#pragma once

#include "pp/core/behaviour.h"
#include "pp/math/color.h"
#include "pp/render/renderer.h"
#include "pp/tween/two_state.h"

namespace pp {

using PanelAnimation = tween::TwoStateAnimation;

inline constexpr PanelAnimation::State kFadeShown = PanelAnimation::State::Start;
inline constexpr PanelAnimation::State kFadeHidden = PanelAnimation::State::End;

/// The overlay: fills the whole frame with `color` at `alpha`, above everything of its scene.
class FadeOverlay final : public Renderer {
 public:
  static constexpr int kSortingLayer = 1000;
  FadeOverlay() { sortingLayer = kSortingLayer; }

  /// Colour at full opacity.
  Color color{0.153f, 0.173f, 0.329f, 1.0f};

  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }
  /// While any of it is visible the overlay takes every touch: nothing behind a fade can be
  /// tapped.
  bool blocksInput() const;

  void Draw(Painter& painter, const Affine2& worldToFrame) override;

 private:
  float alpha_ = 1.0f;
};

/// Adds a FadeOverlay and its alpha animation (shown = opaque, duration fadeDuration) to `obj`.
PanelAnimation& AddFadePanel(Object& obj);

/// True when a fade panel rests in or heads to its shown (opaque) state.
inline bool IsFadeShown(const PanelAnimation& panel) { return panel.state() == kFadeShown; }

}  // namespace pp
