/*
 * Passes a component's requests on to its object and, through it, to the world, so these accessors
 * work only once the component is attached. The invoke helpers wrap a plain callback in a small
 * coroutine and start it as a named routine, which lets the world's routine calls stop or query it
 * by that name.
 */
#include "pp/core/behaviour.h"

#include "pp/core/world.h"

namespace pp {

Component::~Component() = default;
Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const std::string& Component::name() const { return object_->name(); }
bool Component::destroying() const { return destroyed_ || removeRequested_ || object_->pendingDestroy(); }

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  // Stored before the set-up check, so a change made earlier is kept as a flag without any world
  // call.
  enabled_ = enabled;
  World& w = world();
  if (!setUp_ || destroyed() ) return;
  if (enabled && object().activeInHierarchy()) w.EnableBehaviour(*this);
  if (!enabled) w.DisableBehaviour(*this);
}

void Behaviour::StartRoutine(std::string name, Routine routine) {
  world().StartRoutine(*this, std::move(name), std::move(routine));
}
void Behaviour::StopRoutine(std::string_view name) { world().StopRoutine(*this, name); }
void Behaviour::StopAllRoutines() { world().StopAllRoutines(*this); }
bool Behaviour::IsRoutineRunning(std::string_view name) const { return world().IsRoutineRunning(*this, name); }

namespace {
// The callback is a by-value parameter, so it lives in the coroutine frame across the wait.
Routine InvokeOnce(double delay, std::function<void()> fn, TimeKind kind) {
  if (kind == TimeKind::Scaled) co_await Seconds(delay);
  else co_await RealSeconds(delay);
  fn();
}

Routine InvokeEvery(double delay, double interval, std::function<void()> fn, TimeKind kind) {
  double wait = delay;
  for (;;) {
    if (wait > 0 || kind == TimeKind::Real) {
      if (kind == TimeKind::Scaled) co_await Seconds(wait);
      else co_await RealSeconds(wait);
    } else {
      // A scaled wait of zero or less still suspends here, so the endless loop yields between
      // calls. With delay 0 and interval 0.5, the first call comes next frame and later ones after
      // 0.5 s waits.
      co_await NextFrame();
    }
    fn();
    wait = interval;
  }
}
}  // namespace

void Behaviour::Invoke(std::string name, double delay, std::function<void()> fn, TimeKind kind) {
  StartRoutine(std::move(name), InvokeOnce(delay, std::move(fn), kind));
}

void Behaviour::InvokeRepeating(std::string name, double delay, double interval, std::function<void()> fn,
                                TimeKind kind) {
  StartRoutine(std::move(name), InvokeEvery(delay, interval, std::move(fn), kind));
}

const Time& Behaviour::time() const { return world().time(); }

}  // namespace pp
