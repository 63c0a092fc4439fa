// The two-state animation that fade panels, sliding panels, curtains and speech bubbles use:
// a value that rests at its start or its end state and animates between them.
//
// Progress runs from 0 (start state) to 1 (end state) and the value shown is the eased
// progress mapped onto the start and end values. A play that is turned round half-way takes
// the same curve back, in the part of the duration that the distance left needs. The
// animation runs on the world's tween system, so it also plays while its object is
// inactive; it stops when the component is destroyed. Default time: real time, so fades
// still finish while a game is paused with time scale 0.
#pragma once

#include <functional>
#include <utility>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/math/color.h"
#include "pp/math/easing.h"
#include "pp/math/vec.h"
#include "pp/tween/tween.h"

namespace pp::tween {

class TwoStateAnimation : public Behaviour {
 public:
  enum class State { Start, End };

  Ease ease = Ease::InOutQuad;
  TimeKind timeKind = TimeKind::Real;
  /// Raised when a play arrives at a state (not by ForceState).
  Event<State> onReached;

  /// Animates towards the end state.
  void PlayForward();
  /// Animates towards the start state.
  void PlayBackward();
  /// Animates towards the other state than the one it rests in or is heading to.
  void Toggle();
  /// Seconds for a whole play from one state to the other.
  void SetDuration(float seconds);
  float duration() const { return duration_; }
  /// Jumps to a state at once (a running play stops) and shows it.
  void ForceState(State state);
  /// The state it rests in or is heading to.
  State state() const { return goal_ > 0.5f ? State::End : State::Start; }
  bool isAnimating() const;
  /// 0 at the start state, 1 at the end state (before easing).
  float progress() const { return progress_; }

  void OnSetUp() override { Show(); }
  void OnTearDown() override;

 protected:
  /// Writes the value for an eased progress (may leave 0..1 with overshooting eases).
  virtual void Apply(float eased) = 0;
  /// Shows the current progress again (after the start or end values changed).
  void Show() { Apply(Evaluate(ease, progress_)); }

 private:
  void PlayTowards(float goal);
  float progress_ = 0.0f;
  float goal_ = 0.0f;
  float duration_ = 0.425f;
  Tween running_;
};

namespace detail {
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 Mix(Vec2 a, Vec2 b, float t) { return Vec2::Lerp(a, b, t); }
inline Vec3 Mix(Vec3 a, Vec3 b, float t) { return Vec3::Lerp(a, b, t); }
inline Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }
}  // namespace detail

/// A two-state animation of one value (float, Vec2, Vec3 or Color) written through `set`:
/// an alpha for a fade panel, an anchored position for a sliding panel, and so on.
template <class T>
class TwoStateTween final : public TwoStateAnimation {
 public:
  TwoStateTween(std::function<void(T)> set, T start, T end) : set_(std::move(set)), start_(start), end_(end) {}

  void SetStartAndEnd(T start, T end) {
    start_ = start;
    end_ = end;
    Show();
  }
  T start() const { return start_; }
  T end() const { return end_; }

 protected:
  void Apply(float eased) override {
    if (set_) set_(detail::Mix(start_, end_, eased));
  }

 private:
  std::function<void(T)> set_;
  T start_;
  T end_;
};

}  // namespace pp::tween
