/*
 * Builds a component's tween with its `build` function and passes playback calls on to it.
 * CreateTween puts the component's events behind the builder's own callbacks and turns auto-kill
 * off, so that a finished tween can be played again. Play and Restart create the tween first when
 * the handle has no state, while the other controls act on whatever is there. The static functions
 * run the same controls over the components found from a root object and return how many they
 * addressed.
 */
#include "pp/tween/tween_animation.h"

#include <vector>

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "tween_state.h"

namespace pp::tween {

void TweenAnimation::CreateTween() {
  tween_.Kill();
  if (!build) {
    log::Warning("tween animation on '", object().name(), "' has nothing to build");
    tween_ = Tween();
    return;
  }
  tween_ = build(*this);
  tween_.SetAutoKill(false).SetId(id);
  if (auto& st = tween_.state()) {
    // Callbacks the builder set run first, then the component's events.
    st->onStepComplete = [this, before = std::move(st->onStepComplete)] {
      // `before` is empty when the builder set no callback, and calling an empty std::function
      // would throw.
      if (before) before();
      onStepComplete.Trigger();
    };
    st->onComplete = [this, before = std::move(st->onComplete)] {
      if (before) before();
      onComplete.Trigger();
    };
  }
  // Play calls tween_.Play() after CreateTween, so a tween created there still starts although it
  // is paused here.
  if (!autoPlay) tween_.Pause();
}

void TweenAnimation::Play() {
  if (!tween_.state()) CreateTween();
  tween_.Play();
}
void TweenAnimation::Restart() {
  if (!tween_.state()) CreateTween();
  tween_.Restart();
}
void TweenAnimation::Rewind() { tween_.Rewind(); }
void TweenAnimation::Pause() { tween_.Pause(); }
void TweenAnimation::Complete() { tween_.Complete(); }
void TweenAnimation::Kill() { tween_.Kill(); }

namespace {
// Counts the components for which `fn` returns true. The list is complete before the first call,
// so with three components and one matching id the result is 1.
template <class Fn>
int Each(Object& root, Fn fn) {
  std::vector<TweenAnimation*> all;
  root.GetComponentsInChildren(all, true);
  int n = 0;
  for (auto* a : all) n += fn(*a) ? 1 : 0;
  return n;
}
}  // namespace

int TweenAnimation::PlayAll(Object& root) {
  // The comma makes the lambda yield true whatever Play did, so a component without a `build`
  // function is counted too.
  return Each(root, [](TweenAnimation& a) { return a.Play(), true; });
}
int TweenAnimation::PlayById(Object& root, std::string_view id) {
  return Each(root, [id](TweenAnimation& a) { return a.id == id ? (a.Play(), true) : false; });
}
int TweenAnimation::RestartAll(Object& root) {
  return Each(root, [](TweenAnimation& a) { return a.Restart(), true; });
}
int TweenAnimation::RestartById(Object& root, std::string_view id) {
  return Each(root, [id](TweenAnimation& a) { return a.id == id ? (a.Restart(), true) : false; });
}
int TweenAnimation::RewindAll(Object& root) {
  return Each(root, [](TweenAnimation& a) { return a.Rewind(), true; });
}
int TweenAnimation::PauseAll(Object& root) {
  return Each(root, [](TweenAnimation& a) { return a.Pause(), true; });
}
int TweenAnimation::CompleteAll(Object& root) {
  return Each(root, [](TweenAnimation& a) { return a.Complete(), true; });
}
int TweenAnimation::KillAll(Object& root) {
  return Each(root, [](TweenAnimation& a) { return a.Kill(), true; });
}

}  // namespace pp::tween
