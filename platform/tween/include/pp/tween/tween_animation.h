// A tween authored on an object, built once and replayed: the object's idle hover, a
// button's pop, a tutorial hand's loop. `build` makes the tween from the component (it is
// kept after it completes, so Restart and Rewind work); `id` lets scene code play or restart
// every animation with that id under an object.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/tween/tween.h"

namespace pp::tween {

class TweenAnimation : public Behaviour {
 public:
  std::string id;
  /// Plays as soon as it is built (at set-up); otherwise it waits for Play.
  bool autoPlay = true;
  std::function<Tween(TweenAnimation&)> build;
  /// Raised at the end of every loop and at the end of the last.
  Event<> onStepComplete;
  Event<> onComplete;

  /// Builds the tween afresh (the old one is killed); paused unless autoPlay.
  void CreateTween();
  void Play();
  void Restart();
  void Rewind();
  void Pause();
  void Complete();
  void Kill();
  Tween& tween() { return tween_; }

  /// Builds at set-up when `build` is already set; otherwise at start (auto-play), or at the
  /// first Play or Restart.
  void OnSetUp() override {
    if (build) CreateTween();
  }
  void OnStart() override {
    if (!tween_.state() && build && autoPlay) CreateTween();
  }
  void OnTearDown() override { tween_.Kill(); }

  // Every TweenAnimation on `root` and below (inactive ones included).
  static int PlayAll(Object& root);
  static int PlayById(Object& root, std::string_view id);
  static int RestartAll(Object& root);
  static int RestartById(Object& root, std::string_view id);
  static int RewindAll(Object& root);
  static int PauseAll(Object& root);
  static int CompleteAll(Object& root);
  static int KillAll(Object& root);

 private:
  Tween tween_;
};

}  // namespace pp::tween
