/*
 * Drives a progress value between 0 and 1 with a linear tween and calls Show after each change. A
 * new run kills the old one and starts from the current progress, so a reversal half-way does not
 * jump. ForceState sets the value without triggering onReached.
 */
#include "pp/tween/two_state.h"

#include <algorithm>
#include <cmath>

namespace pp::tween {

void TwoStateAnimation::PlayForward() { PlayTowards(1.0f); }
void TwoStateAnimation::PlayBackward() { PlayTowards(0.0f); }
// Decides by the goal, not the progress, so a toggle during a run turns it round.
void TwoStateAnimation::Toggle() { PlayTowards(goal_ > 0.5f ? 0.0f : 1.0f); }

void TwoStateAnimation::SetDuration(float seconds) { duration_ = std::max(0.0f, seconds); }

bool TwoStateAnimation::isAnimating() const { return running_.active() && running_.isPlaying(); }

void TwoStateAnimation::ForceState(State s) {
  running_.Kill();
  progress_ = goal_ = s == State::End ? 1.0f : 0.0f;
  Show();
}

void TwoStateAnimation::OnTearDown() { running_.Kill(); }

void TwoStateAnimation::PlayTowards(float goal) {
  running_.Kill();
  goal_ = goal;
  const float distance = std::fabs(goal - progress_);
  const State reached = state();
  // Nothing to animate: the goal is shown and onReached triggers before this call returns, even
  // when already there.
  if (distance <= 0.0f || duration_ <= 0.0f) {
    progress_ = goal;
    Show();
    onReached.Trigger(reached);
    return;
  }
  // The time shrinks with the distance to keep the speed constant: from 0.25 to 1 with a duration_
  // of 2 takes 1.5 s.
  running_ = To(
                 world(), std::function<float()>([this] { return progress_; }),
                 std::function<void(float)>([this](float p) {
                   progress_ = p;
                   Show();
                 }),
                 goal, duration_ * distance)
                 .SetEase(Ease::Linear)
                 .SetTimeKind(timeKind)
                 .SetTarget(*this)
                 .OnComplete([this, reached] { onReached.Trigger(reached); });
}

}  // namespace pp::tween
