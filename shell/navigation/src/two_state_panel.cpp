/*
 * Moves a fade panel's alpha between 0 and 1 in real time, from wherever it stands when toggled.
 */
#include "pp/navigation/two_state_panel.h"

#include <algorithm>

#include "pp/core/time.h"

namespace pp {

float FadePanel::alpha() const { return from_ + (target_ - from_) * Evaluate(ease, progress_); }

void FadePanel::Toggle() {
  // Read before from_ and target_ change, since alpha() is computed from both.
  const float now = alpha();
  from_ = now;
  target_ = isShown() ? 0.0f : 1.0f;
  // A move that starts part-way takes the matching part of the duration.
  const float distance = std::abs(target_ - from_);
  progress_ = (duration_ <= 0.0f || distance <= 0.0f) ? 1.0f : 0.0f;
  span_ = distance;
}

void FadePanel::ForceState(bool shown) {
  from_ = target_ = shown ? 1.0f : 0.0f;
  progress_ = 1.0f;
}

void FadePanel::OnUpdate() {
  if (progress_ >= 1.0f) return;
  // Turned round at alpha 0.5 with a 0.4 s duration, the move takes 0.2 s.
  const float seconds = duration_ * span_;
  progress_ = seconds <= 0.0f ? 1.0f : std::min(1.0f, progress_ + time().unscaledDeltaTime() / seconds);
}

}  // namespace pp
