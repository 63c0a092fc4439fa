// Internal state of a tween or sequence. Time positions are seconds from the start of the
// tween's timeline (its delay included).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pp/core/ref.h"
#include "pp/core/routine.h"
#include "pp/math/easing.h"
#include "pp/tween/tween.h"

namespace pp::tween::detail {

struct TweenState {
  // What it animates: `capture` reads the start value once, `apply` writes the value at an
  // eased progress (0 start, 1 goal; eases such as back and elastic leave 0..1).
  std::function<void()> capture;
  std::function<void(float eased)> apply;

  double duration = 0.0;  // one loop
  double delay = 0.0;
  Ease ease = Ease::OutQuad;
  int loops = 1;  // -1: forever
  LoopType loopType = LoopType::Restart;
  TimeKind timeKind = TimeKind::Scaled;
  std::string id;
  const void* target = nullptr;  // the component or object given as target
  const void* owner = nullptr;   // the target's object
  std::weak_ptr<LifeToken> life;
  bool hasLife = false;
  bool autoKill = true;

  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

  double position = 0.0;  // seconds on the timeline, delay included
  int completedLoops = 0;
  bool started = false;   // start value captured
  bool complete = false;
  bool killed = false;
  bool paused = false;
  bool inSequence = false;

  // Sequences: children placed on the sequence's timeline.
  struct Child {
    double at;
    std::shared_ptr<TweenState> tween;
  };
  bool isSequence = false;
  std::vector<Child> children;
  double lastAppendStart = 0.0;
  int sequenceLoopIndex = -1;  // loop whose children were last driven

  bool TargetGone() const { return hasLife && life.expired(); }
  bool finite() const { return loops >= 0; }
  /// Delay plus every loop (a finite tween); for an endless one delay plus one loop.
  double TotalLength() const { return delay + duration * (loops < 0 ? 1 : (loops == 0 ? 1 : loops)); }

  /// Moves to `pos` on the timeline; callbacks run when `fire` (forward moves).
  void GoTo(double pos, bool fire);
  void Rewind();
  void CompleteNow();
  void Kill();

 private:
  void ApplyAt(int loopIndex, double inLoop, bool fire);
  void DriveChildren(int loopIndex, double local, bool fire);
};

}  // namespace pp::tween::detail
