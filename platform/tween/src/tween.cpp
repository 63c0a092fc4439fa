/*
 * Runs eased values forward in time. Each frame OnFrameStart adds the frame's time to every
 * running top-level tween's position and passes it to GoTo, which reads the start value once,
 * works out the loop and the place in it, and has ApplyAt either write the eased value or drive a
 * sequence's steps. Handles, sequences and the system share each TweenState through shared
 * pointers. Killing or finishing only sets flags; Sweep drops such entries, and only outside a
 * tick, so callbacks may add and kill tweens freely. The builders at the end fill a state with
 * capture and apply functions and register it.
 */
#include "pp/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "pp/core/log.h"
#include "tween_state.h"

namespace pp::tween {

namespace detail {

namespace {
// An endless tween's loop index stays well inside int even after days of play.
constexpr double kMaxLoopIndex = 1e9;
// Frame times arrive as 32-bit floats (20 ms is 0.0199999996 s): a loop that is this close to
// its end counts as ended, so five 20 ms frames finish a 0.1 s tween.
constexpr double kEndSlack = 1e-6;
}  // namespace

// Derives everything from an absolute position that counts from the start of the delay, so it can
// jump either way. With delay 0.5, duration 1 and three loops, position 2.7 gives local 2.2, loop
// index 2, 0.2 s into that loop and two loops completed. Without `fire` the value is still written
// but no callback of this tween runs.
void TweenState::GoTo(double pos, bool fire) {
  if (killed) return;
  if (pos < 0) pos = 0;
  position = pos;
  if (!started) {
    // Nothing is read or written during the first delay, so the start value is the one found when
    // the delay ends.
    if (pos < delay) return;
    started = true;
    // Runs before onStart, so a change made in that callback does not shift the captured start
    // value.
    if (capture) capture();
    if (fire && onStart) onStart();
    // onStart may have killed the tween.
    if (killed) return;
  }
  // After a rewind `started` is still set, so a repeated delay gets this far with local at 0 and
  // holds the start value.
  const double local = std::max(0.0, pos - delay);
  int loopIndex = 0;
  double inLoop = 0.0;
  bool finished = false;
  // A loop count of 0 plays once.
  const int maxLoops = finite() ? std::max(loops, 1) : 0;
  // With no length there is nothing to divide by: the tween ends at once in its last loop. Three
  // loops give index 2 and three completed loops; an endless tween ends after one.
  if (duration <= 0.0) {
    loopIndex = finite() ? maxLoops - 1 : 0;
    finished = true;
  } else {
    const double whole = std::min(std::floor((local + kEndSlack) / duration), kMaxLoopIndex);
    loopIndex = static_cast<int>(whole);
    // When the slack has rounded the loop up, the difference is slightly negative, hence the lower
    // bound of 0.
    inLoop = std::max(0.0, local - whole * duration);
    // The exact end belongs to the last loop, not to the start of one after it. Two loops of 1 s
    // at local 2 give index 2, which becomes index 1 at its full length, so the end value is
    // shown.
    if (finite() && loopIndex >= maxLoops) {
      loopIndex = maxLoops - 1;
      inLoop = duration;
      finished = true;
    }
  }
  const int before = completedLoops;
  completedLoops = finished ? loopIndex + 1 : loopIndex;
  // True only on the step that reaches the end, so onComplete does not repeat while the tween
  // stays complete. Both flags are stored before any of the callbacks below, which then see the
  // new state.
  const bool justFinished = finished && !complete;
  complete = finished;
  ApplyAt(loopIndex, inLoop, fire);
  if (!fire) return;
  if (onUpdate) onUpdate();
  // A long frame can pass several loops, and each gets its own call. After a jump backwards
  // `before` is the larger number and nothing runs. The killed check stops the calls once a
  // callback kills the tween.
  for (int k = before; k < completedLoops && !killed; ++k)
    if (onStepComplete) onStepComplete();
  if (justFinished && !killed && onComplete) onComplete();
}

// Odd loop indices of a yoyo run backwards. The progress is mirrored before easing, so the way
// back retraces the same curve: a quarter into such a loop evaluates the ease at 0.75. A sequence
// mirrors its time instead, and its steps' callbacks stay silent on the way back.
void TweenState::ApplyAt(int loopIndex, double inLoop, bool fire) {
  const bool backward = loopType == LoopType::Yoyo && (loopIndex % 2) == 1;
  if (isSequence) {
    DriveChildren(loopIndex, backward ? duration - inLoop : inLoop, fire && !backward);
    return;
  }
  const double t = duration > 0.0 ? inLoop / duration : 1.0;
  const float p = static_cast<float>(backward ? 1.0 - t : t);
  if (apply) apply(Evaluate(ease, p));
}

// Places each step at `local` seconds of the sequence, less the time the step was inserted at. A
// sequenceLoopIndex below 0 means that no loop has been driven since the last rewind, so there is
// no previous loop to finish.
void TweenState::DriveChildren(int loopIndex, double local, bool fire) {
  if (loopIndex != sequenceLoopIndex) {
    if (sequenceLoopIndex >= 0 && loopType == LoopType::Restart) {
      // The previous loop ends first (its last steps and callbacks), then every step goes
      // back to its start, last step first, so the first step's start value wins.
      for (auto& c : children) {
        if (c.tween->killed || c.tween->TargetGone()) continue;
        // A frame may jump over the loop's end; this lets steps that were still running, or not
        // yet begun, reach their last value before the rewind.
        c.tween->GoTo(c.tween->TotalLength(), fire);
      }
      for (auto it = children.rbegin(); it != children.rend(); ++it) it->tween->Rewind();
    }
    sequenceLoopIndex = loopIndex;
  }
  auto drive = [&](Child& c) {
    TweenState& t = *c.tween;
    if (t.killed) return;
    // Only this step ends, without its onKill; the rest of the sequence plays on.
    if (t.TargetGone()) {
      t.killed = true;
      return;
    }
    double childPos = local - c.at;
    // Sums of frame times can fall a hair short of a step's start, so a gap below the slack counts
    // as reached.
    if (childPos < 0.0 && childPos > -kEndSlack) childPos = 0.0;
    // A step not reached yet is left alone (an earlier step may be moving the same value);
    // one that was under way when the sequence turned back is taken back to its start.
    if (childPos < 0.0 && (!t.started || t.position <= 0.0)) return;
    const double clamped = std::clamp(childPos, 0.0, t.TotalLength());
    // A step that already stands at its place is not written again, so a finished step does not
    // overwrite a later one that moves the same value. Position 0 without `complete` still goes
    // through: a zero-length callback step looks like that after a rewind and has to fire again in
    // the new loop.
    if (clamped == t.position && t.started && (t.complete || clamped > 0.0)) return;
    t.GoTo(clamped, fire);
  };
  // Going forward, later steps write last and win. On a yoyo's way back the order is reversed, so
  // the earlier step has the final say on a value they share.
  if (fire) {
    for (size_t i = 0; i < children.size(); ++i) drive(children[i]);
  } else {
    for (size_t i = children.size(); i-- > 0;) drive(children[i]);
  }
}

// Leaves `started` set, so a replay begins from the value captured the first time instead of
// reading it again. A tween that never started has no captured value and writes nothing. In a
// sequence the first step is rewound last, so its start value is the one that remains.
void TweenState::Rewind() {
  if (isSequence) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) it->tween->Rewind();
    sequenceLoopIndex = -1;
  } else if (started && apply) {
    apply(Evaluate(ease, 0.0f));
  }
  position = 0.0;
  completedLoops = 0;
  complete = false;
}

void TweenState::CompleteNow() {
  if (killed || complete) return;
  if (finite()) {
    // Going through GoTo means that loops skipped over still raise onStepComplete before the
    // single onComplete.
    GoTo(TotalLength(), true);
    return;
  }
  // Endless: finish the loop it is in.
  if (!started) GoTo(delay, true);
  // Starting it just above runs onStart, which may kill it.
  if (killed) return;
  const int loopIndex = duration > 0.0 ? static_cast<int>(std::min(
                                             std::floor(std::max(0.0, position - delay) / duration), kMaxLoopIndex))
                                       : 0;
  // Shows the end of the loop in progress, which for a yoyo on its way back is the start value. At
  // 1.5 s with 1 s loops the index is 1, and completedLoops becomes 2.
  ApplyAt(loopIndex, duration, true);
  completedLoops = loopIndex + 1;
  complete = true;
  if (onStepComplete) onStepComplete();
  if (!killed && onComplete) onComplete();
}

// The flag is set before the callback, so onKill runs at most once even if it kills the tween
// again. Code that sets `killed` directly ends a tween without onKill.
void TweenState::Kill() {
  if (killed) return;
  killed = true;
  if (onKill) onKill();
}

}  // namespace detail

using detail::TweenState;

namespace {

// Keeps an exception from a callback, getter or setter inside the tween that raised it, so the
// other tweens still get their frame. The tween is marked killed directly, and a Kill that follows
// therefore does not run onKill.
void Guarded(TweenState& s, const char* what, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    log::Error("tween '", s.id, "' ", what, " threw: ", e.what());
    s.killed = true;
  } catch (...) {
    log::Error("tween '", s.id, "' ", what, " threw an unknown exception");
    s.killed = true;
  }
}

// A finished tween with autoKill off still counts as live: it stays in the list, idle, until it is
// restarted or killed.
bool Live(const TweenState& s) { return !s.killed && !(s.complete && s.autoKill); }
// Handle calls that write values need the target alive (its object may have gone since).
bool Usable(const std::shared_ptr<TweenState>& s) { return s && !s->killed && !s->TargetGone(); }

}  // namespace

// --- Tween handle ------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
  if (state_) state_->ease = ease;
  return *this;
}
Tween& Tween::SetDelay(double seconds) {
  if (state_) state_->delay = std::max(0.0, seconds);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (state_) {
    // Any negative count is stored as -1, the one value used for endless.
    state_->loops = loops < 0 ? -1 : loops;
    state_->loopType = type;
  }
  return *this;
}
Tween& Tween::SetId(std::string id) {
  if (state_) state_->id = std::move(id);
  return *this;
}
Tween& Tween::SetTimeKind(TimeKind kind) {
  if (state_) state_->timeKind = kind;
  return *this;
}
// The addresses serve to find the tween by target; the life token is what follows the object's
// lifetime. Having one also spares the tween from OnSceneUnloading.
Tween& Tween::SetTarget(const Object& target) {
  if (state_) {
    state_->target = &target;
    state_->owner = &target;
    state_->life = target.lifeToken();
    state_->hasLife = true;
  }
  return *this;
}
// Records the component as target and its object as owner, so a search by either finds the tween,
// while its life follows the component.
Tween& Tween::SetTarget(const Component& target) {
  if (state_) {
    state_->target = &target;
    state_->owner = &target.object();
    state_->life = target.lifeToken();
    state_->hasLife = true;
  }
  return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
  if (state_) state_->autoKill = autoKill;
  return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
  if (state_) state_->onStart = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (state_) state_->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> fn) {
  if (state_) state_->onStepComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (state_) state_->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
  if (state_) state_->onKill = std::move(fn);
  return *this;
}

// When the target is gone the jump to the end is skipped, but the tween is still killed and onKill
// runs. If a callback of the completion has already killed it, the last call does nothing.
void Tween::Kill(bool complete) {
  if (!state_ || state_->killed) return;
  if (complete && Usable(state_)) Guarded(*state_, "complete", [this] { state_->CompleteNow(); });
  state_->Kill();
}
void Tween::Complete() {
  if (Usable(state_)) Guarded(*state_, "complete", [this] { state_->CompleteNow(); });
}
void Tween::Pause() {
  if (state_) state_->paused = true;
}
// Only clears the pause. A tween kept after completion stays at its end, because the runner passes
// over complete ones; it needs Restart.
void Tween::Play() {
  if (state_) state_->paused = false;
}
void Tween::Restart() {
  if (!Usable(state_)) return;
  state_->Rewind();
  state_->paused = false;
}
void Tween::Rewind() {
  if (!Usable(state_)) return;
  state_->Rewind();
  state_->paused = true;
}
// Adds the delay because GoTo counts from the delay's start: with a delay of 0.5, one second of
// timeline is position 1.5. Callbacks do not run.
void Tween::Goto(double seconds) {
  if (Usable(state_)) Guarded(*state_, "goto", [&] { state_->GoTo(state_->delay + seconds, false); });
}
// A step inside a sequence reports false, since the sequence drives it and not the system.
bool Tween::active() const { return state_ && Live(*state_) && !state_->inSequence; }
bool Tween::isPlaying() const { return state_ && !state_->killed && !state_->paused && !state_->complete; }
bool Tween::isComplete() const { return state_ && state_->complete; }
int Tween::completedLoops() const { return state_ ? state_->completedLoops : 0; }
double Tween::duration() const { return state_ ? state_->duration : 0.0; }
float Tween::progress() const {
  if (!state_ || state_->duration <= 0.0) return state_ && state_->complete ? 1.0f : 0.0f;
  // Answered first because the remainder at an exact loop end is 0, which would show a finished
  // tween as just begun.
  if (state_->complete) return 1.0f;
  const double local = std::max(0.0, state_->position - state_->delay);
  return static_cast<float>(std::fmod(local, state_->duration) / state_->duration);
}
const std::string& Tween::id() const {
  // Gives an empty handle something lasting to return a reference to.
  static const std::string empty;
  return state_ ? state_->id : empty;
}

int Tween::loops() const { return state_ ? state_->loops : 0; }
LoopType Tween::loopType() const { return state_ ? state_->loopType : LoopType::Restart; }
double Tween::delay() const { return state_ ? state_->delay : 0.0; }

// --- Sequence ----------------------------------------------------------------------------

namespace {
void Recompute(TweenState& s) {
  double end = 0.0;
  for (const auto& c : s.children) end = std::max(end, c.at + c.tween->TotalLength());
  s.duration = end;
}
}  // namespace

// Takes over a tween that the system already holds. An empty or killed tween, or the sequence
// itself, is ignored.
Sequence& Sequence::Insert(double at, Tween t) {
  auto& s = state();
  auto child = t.state();
  if (!s || !child || child == s || child->killed) return *this;
  // An endless step would have no end from which to work out the sequence's length.
  if (child->loops < 0) {
    log::Warning("tween '", child->id, "': an endless tween plays once inside a sequence");
    child->loops = 1;
  }
  // From here the system passes over the tween, and its next Sweep drops it from the top-level
  // list; the sequence's `children` keeps it alive.
  child->inSequence = true;
  child->paused = false;
  s->children.push_back({std::max(0.0, at), child});
  // Append and Join come through here too, so Join starts together with the tween added last by
  // any of the three. Intervals and callbacks leave this time alone.
  s->lastAppendStart = std::max(0.0, at);
  // Step lengths are read now. Changing a step's delay or loops afterwards does not alter the
  // sequence's length until something else is added.
  Recompute(*s);
  return *this;
}
Sequence& Sequence::Append(Tween t) {
  // Starts after everything added so far: with a 1 s step and a 3 s step both at 0, the next one
  // begins at 3.
  const double at = state() ? state()->duration : 0.0;
  return Insert(at, std::move(t));
}
Sequence& Sequence::Join(Tween t) {
  const double at = state() ? state()->lastAppendStart : 0.0;
  Insert(at, std::move(t));
  return *this;
}
Sequence& Sequence::AppendInterval(double seconds) {
  auto& s = state();
  if (!s) return *this;
  // An empty tween that is never registered with the system; its only effect is to push the
  // sequence's end back, so 0.5 s after 1 s of steps gives 1.5.
  auto gap = std::make_shared<TweenState>();
  gap->duration = std::max(0.0, seconds);
  gap->inSequence = true;
  s->children.push_back({s->duration, gap});
  Recompute(*s);
  return *this;
}
Sequence& Sequence::InsertCallback(double at, std::function<void()> fn) {
  auto& s = state();
  if (!s) return *this;
  // The callback is the onComplete of a zero-length tween, so it runs when the sequence's time
  // reaches it and again in each restarted loop. Placed beyond the current end, it lengthens the
  // sequence.
  auto call = std::make_shared<TweenState>();
  call->onComplete = std::move(fn);
  call->inSequence = true;
  s->children.push_back({std::max(0.0, at), call});
  Recompute(*s);
  return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  const double at = state() ? state()->duration : 0.0;
  return InsertCallback(at, std::move(fn));
}

// --- TweenSystem ---------------------------------------------------------------------------

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

// During a tick new tweens wait in `added_`, which leaves the list being walked untouched. A tween
// made in a callback therefore first advances on the next frame.
Tween TweenSystem::Add(std::shared_ptr<TweenState> state) {
  (ticking_ ? added_ : tweens_).push_back(state);
  return Tween(std::move(state));
}

void TweenSystem::OnFrameStart(World& world) {
  const double scaled = world.time().deltaTime();
  const double real = world.time().unscaledDeltaTime();
  ticking_ = true;
  for (size_t i = 0; i < tweens_.size(); ++i) {
    // Holds its own reference, so the state outlives the step even if a callback drops the last
    // handle.
    std::shared_ptr<TweenState> s = tweens_[i];
    if (!Live(*s) || s->inSequence || s->paused || s->complete) continue;
    if (s->TargetGone()) {
      s->killed = true;  // silently: its target, and whatever the callbacks touch, is gone
      continue;
    }
    const double dt = s->timeKind == TimeKind::Scaled ? scaled : real;
    Guarded(*s, "callback", [&] { s->GoTo(s->position + dt, true); });
  }
  ticking_ = false;
  Sweep();
}

// Only tweens tied to an object or component survive a scene switch. The others end without
// onKill. Both lists are visited because the switch may come from a callback in the middle of a
// tick.
void TweenSystem::OnSceneUnloading(World&) {
  for (auto* list : {&tweens_, &added_})
    for (auto& s : *list)
      if (!s->hasLife) s->killed = true;
  if (!ticking_) Sweep();
}

// Must not run during a tick, since it erases from the list that OnFrameStart walks by index.
// Waiting tweens pass the same test, so one killed or put into a sequence in the frame it was made
// never joins the list.
void TweenSystem::Sweep() {
  std::erase_if(tweens_, [](const auto& s) { return !Live(*s) || s->inSequence; });
  for (auto& s : added_)
    if (Live(*s) && !s->inSequence) tweens_.push_back(std::move(s));
  added_.clear();
}

// Checks each entry instead of taking the list sizes, because dead ones stay listed until the next
// Sweep. Paused and kept finished tweens count.
size_t TweenSystem::count() const {
  size_t n = 0;
  for (auto* list : {&tweens_, &added_})
    for (const auto& s : *list) n += (Live(*s) && !s->inSequence && !s->TargetGone()) ? 1 : 0;
  return n;
}

// Runs `fn` on live top-level tweens whose target still exists, including those added during the
// current tick, and returns how many matched. A match may already have been killed by an earlier
// one's callback when its turn comes; Kill and CompleteNow then do nothing.
template <class Pred, class Fn>
int TweenSystem::ForEach(Pred pred, Fn fn) {
  // Copy first: a callback run by `fn` may add or kill tweens.
  std::vector<std::shared_ptr<TweenState>> hits;
  for (auto* list : {&tweens_, &added_})
    for (const auto& s : *list)
      if (Live(*s) && !s->inSequence && !s->TargetGone() && pred(*s)) hits.push_back(s);
  for (auto& s : hits) fn(*s);
  if (!ticking_) Sweep();
  return static_cast<int>(hits.size());
}

namespace {
void KillOne(TweenState& s, bool complete) {
  if (complete) Guarded(s, "complete", [&] { s.CompleteNow(); });
  s.Kill();
}
void CompleteOne(TweenState& s) {
  Guarded(s, "complete", [&] { s.CompleteNow(); });
}
}  // namespace

int TweenSystem::Kill(std::string_view id, bool complete) {
  return ForEach([id](const TweenState& s) { return s.id == id; }, [complete](TweenState& s) { KillOne(s, complete); });
}
// Matching the owner as well means that an object's address reaches tweens on its components,
// while a component's address reaches only its own.
int TweenSystem::KillTarget(const void* target, bool complete) {
  return ForEach([target](const TweenState& s) { return s.target == target || s.owner == target; },
                 [complete](TweenState& s) { KillOne(s, complete); });
}
int TweenSystem::KillAll(bool complete) {
  return ForEach([](const TweenState&) { return true; }, [complete](TweenState& s) { KillOne(s, complete); });
}
// Finished tweens that were kept are left out, so they do not add to the returned count.
int TweenSystem::Complete(std::string_view id) {
  return ForEach([id](const TweenState& s) { return s.id == id && !s.complete; }, CompleteOne);
}
int TweenSystem::CompleteTarget(const void* target) {
  return ForEach([target](const TweenState& s) { return (s.target == target || s.owner == target) && !s.complete; },
                 CompleteOne);
}
int TweenSystem::Pause(std::string_view id) {
  return ForEach([id](const TweenState& s) { return s.id == id; }, [](TweenState& s) { s.paused = true; });
}
int TweenSystem::Play(std::string_view id) {
  return ForEach([id](const TweenState& s) { return s.id == id; }, [](TweenState& s) { s.paused = false; });
}
int TweenSystem::Restart(std::string_view id) {
  return ForEach([id](const TweenState& s) { return s.id == id; },
                 [](TweenState& s) {
                   s.Rewind();
                   s.paused = false;
                 });
}
bool TweenSystem::IsTweening(std::string_view id) const {
  for (auto* list : {&tweens_, &added_})
    for (const auto& s : *list)
      if (Live(*s) && !s->inSequence && !s->TargetGone() && !s->complete && s->id == id) return true;
  return false;
}
// A paused tween still counts as tweening; a finished one that was kept does not.
bool TweenSystem::IsTweeningTarget(const void* target) const {
  for (auto* list : {&tweens_, &added_})
    for (const auto& s : *list)
      if (Live(*s) && !s->inSequence && !s->TargetGone() && !s->complete && (s->target == target || s->owner == target))
        return true;
  return false;
}

TweenSystem& Tweens(World& world) {
  if (auto* s = world.GetSystem<TweenSystem>()) return *s;
  return world.AddSystem<TweenSystem>();
}

// --- builders ----------------------------------------------------------------------------

namespace {

inline float LerpValue(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 LerpValue(Vec2 a, Vec2 b, float t) { return Vec2::Lerp(a, b, t); }
inline Vec3 LerpValue(Vec3 a, Vec3 b, float t) { return Vec3::Lerp(a, b, t); }
inline Color LerpValue(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

// The start value lives in a shared cell because capture writes it and apply reads it from two
// separate functions. GoTo runs capture when the tween starts, not when it is built.
template <class T>
Tween MakeTo(World& world, std::function<T()> get, std::function<void(T)> set, T to, float duration) {
  auto s = std::make_shared<TweenState>();
  auto from = std::make_shared<T>();
  s->duration = std::max(0.0f, duration);
  s->capture = [get = std::move(get), from] {
    if (get) *from = get();
  };
  s->apply = [set = std::move(set), from, to](float e) {
    if (set) set(LerpValue(*from, to, e));
  };
  return Tweens(world).Add(std::move(s));
}

Tween TransformTween(Transform& t, std::function<void()> capture, std::function<void(float)> apply, float duration) {
  auto s = std::make_shared<TweenState>();
  s->duration = std::max(0.0f, duration);
  s->capture = std::move(capture);
  s->apply = std::move(apply);
  Tween h = Tweens(t.object().world()).Add(std::move(s));
  // The functions hold a raw Transform pointer. Tying the tween to the transform's object lets the
  // runner end it before they are called on a destroyed one.
  h.SetTarget(t.object());
  return h;
}

template <class Get, class Set>
Tween Vec3Tween(Transform& t, Get get, Set set, Vec3 to, float duration) {
  auto from = std::make_shared<Vec3>();
  Transform* tr = &t;
  return TransformTween(
      t, [tr, from, get] { *from = get(*tr); }, [tr, from, to, set](float e) { set(*tr, Vec3::Lerp(*from, to, e)); },
      duration);
}

template <class Get, class Set>
Tween AxisTween(Transform& t, Get get, Set set, float to, float duration) {
  auto from = std::make_shared<float>();
  Transform* tr = &t;
  return TransformTween(
      t, [tr, from, get] { *from = get(*tr); }, [tr, from, to, set](float e) { set(*tr, LerpValue(*from, to, e)); },
      duration);
}

}  // namespace

Tween To(World& w, std::function<float()> g, std::function<void(float)> s, float to, float d) {
  return MakeTo<float>(w, std::move(g), std::move(s), to, d);
}
Tween To(World& w, std::function<Vec2()> g, std::function<void(Vec2)> s, Vec2 to, float d) {
  return MakeTo<Vec2>(w, std::move(g), std::move(s), to, d);
}
Tween To(World& w, std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 to, float d) {
  return MakeTo<Vec3>(w, std::move(g), std::move(s), to, d);
}
Tween To(World& w, std::function<Color()> g, std::function<void(Color)> s, Color to, float d) {
  return MakeTo<Color>(w, std::move(g), std::move(s), to, d);
}

// Has no capture: `from` is fixed by the caller, so a delay does not change where it begins.
Tween Value(World& world, float from, float to, float duration, std::function<void(float)> onValue) {
  auto s = std::make_shared<TweenState>();
  s->duration = std::max(0.0f, duration);
  s->apply = [from, to, fn = std::move(onValue)](float e) {
    if (fn) fn(LerpValue(from, to, e));
  };
  return Tweens(world).Add(std::move(s));
}

Tween Delay(World& world, double seconds, std::function<void()> fn) {
  auto s = std::make_shared<TweenState>();
  // The wait is the tween's duration, not its delay, so progress() shows how much of it has
  // passed.
  s->duration = std::max(0.0, seconds);
  s->ease = Ease::Linear;
  s->onComplete = std::move(fn);
  return Tweens(world).Add(std::move(s));
}

// Until steps are added its length is 0, and the first tick would complete it, so fill it before
// the next frame start or keep it paused or delayed.
Sequence MakeSequence(World& world) {
  auto s = std::make_shared<TweenState>();
  s->isSequence = true;
  s->ease = Ease::Linear;
  return Sequence(Tweens(world).Add(std::move(s)).state());
}

Tween Move(Transform& t, Vec3 to, float d) {
  return Vec3Tween(t, [](Transform& x) { return x.position(); }, [](Transform& x, Vec3 v) { x.SetPosition(v); }, to, d);
}
Tween MoveX(Transform& t, float to, float d) {
  return AxisTween(
      t, [](Transform& x) { return x.position().x; },
      [](Transform& x, float v) {
        // Reads the whole position on every step and changes one axis, so tweens on the other axes
        // can run alongside.
        Vec3 p = x.position();
        p.x = v;
        x.SetPosition(p);
      },
      to, d);
}
Tween MoveY(Transform& t, float to, float d) {
  return AxisTween(
      t, [](Transform& x) { return x.position().y; },
      [](Transform& x, float v) {
        Vec3 p = x.position();
        p.y = v;
        x.SetPosition(p);
      },
      to, d);
}
Tween MoveLocal(Transform& t, Vec3 to, float d) {
  return Vec3Tween(
      t, [](Transform& x) { return x.localPosition(); }, [](Transform& x, Vec3 v) { x.SetLocalPosition(v); }, to, d);
}
Tween MoveLocalX(Transform& t, float to, float d) {
  return AxisTween(
      t, [](Transform& x) { return x.localPosition().x; },
      [](Transform& x, float v) {
        Vec3 p = x.localPosition();
        p.x = v;
        x.SetLocalPosition(p);
      },
      to, d);
}
Tween MoveLocalY(Transform& t, float to, float d) {
  return AxisTween(
      t, [](Transform& x) { return x.localPosition().y; },
      [](Transform& x, float v) {
        Vec3 p = x.localPosition();
        p.y = v;
        x.SetLocalPosition(p);
      },
      to, d);
}
Tween MoveLocalZ(Transform& t, float to, float d) {
  return AxisTween(
      t, [](Transform& x) { return x.localPosition().z; },
      [](Transform& x, float v) {
        Vec3 p = x.localPosition();
        p.z = v;
        x.SetLocalPosition(p);
      },
      to, d);
}
Tween Scale(Transform& t, Vec3 to, float d) {
  return Vec3Tween(
      t, [](Transform& x) { return x.localScale(); }, [](Transform& x, Vec3 v) { x.SetLocalScale(v); }, to, d);
}
Tween Scale(Transform& t, float uniform, float d) { return Scale(t, Vec3{uniform, uniform, uniform}, d); }

namespace {
// Quat::Slerp clamps its parameter; overshooting eases (back, elastic) extrapolate here.
Quat SlerpUnclamped(Quat a, Quat b, float t) {
  if (t >= 0.0f && t <= 1.0f) return Quat::Slerp(a, b, t);
  // The rotation that leads from `a` to `b`, so applying it in full to `a` gives `b`.
  const Quat delta = (b * a.Inverse()).Normalized();
  // delta^t as an angle-axis power.
  const float w = std::clamp(delta.w, -1.0f, 1.0f);
  // A quaternion and its negative are the same rotation; taking |w| selects the shorter arc, and
  // `sign` turns the axis to match. With w = -0.7071 this gives 90 degrees about the negated axis.
  float angle = 2.0f * std::acos(std::fabs(w));
  const float sign = w < 0 ? -1.0f : 1.0f;
  const float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
  // Almost equal rotations have no usable axis, and the division below would blow up.
  if (s < 1e-6f) return a;
  const Vec3 axis{delta.x / s * sign, delta.y / s * sign, delta.z / s * sign};
  // Scales the angle beyond the goal or before the start: a 90 degree turn at t = 1.1 becomes 99
  // degrees.
  angle *= t;
  const float h = angle * 0.5f;
  const Quat step{axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
  return (step * a).Normalized();
}

template <class Get, class Set>
Tween RotationTween(Transform& t, Get get, Set set, Quat to, float d) {
  auto from = std::make_shared<Quat>();
  Transform* tr = &t;
  return TransformTween(
      t, [tr, from, get] { *from = get(*tr); }, [tr, from, to, set](float e) { set(*tr, SlerpUnclamped(*from, to, e)); },
      d);
}
}  // namespace

Tween Rotate(Transform& t, Vec3 eulerDeg, float d) {
  return RotationTween(
      t, [](Transform& x) { return x.rotation(); }, [](Transform& x, Quat q) { x.SetRotation(q); },
      Quat::Euler(eulerDeg), d);
}
Tween RotateLocal(Transform& t, Vec3 eulerDeg, float d) {
  return RotationTween(
      t, [](Transform& x) { return x.localRotation(); }, [](Transform& x, Quat q) { x.SetLocalRotation(q); },
      Quat::Euler(eulerDeg), d);
}
// Treats the angles as three plain numbers, so going from 0 to 720 makes two full turns, whereas
// as a quaternion 720 is no turn at all.
Tween RotateLocalEuler(Transform& t, Vec3 eulerDeg, float d) {
  return Vec3Tween(
      t, [](Transform& x) { return x.localEulerAngles(); }, [](Transform& x, Vec3 v) { x.SetLocalEulerAngles(v); },
      eulerDeg, d);
}

Tween Jump(Transform& t, Vec3 to, float height, int hops, float d) {
  auto from = std::make_shared<Vec3>();
  Transform* tr = &t;
  const int n = std::max(1, hops);
  return TransformTween(
      t, [tr, from] { *from = tr->position(); },
      [tr, from, to, height, n](float e) {
        // The line uses the raw eased value, so an overshooting ease runs past the goal; the hops
        // use a clamped one and add no height out there.
        Vec3 p = Vec3::Lerp(*from, to, e);
        const float along = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(n);
        float f = along - std::floor(along);
        if (along >= static_cast<float>(n)) f = 0.0f;
        // The parabola is 0 at both ends of a hop and reaches `height` in the middle. With two
        // hops, e = 0.25 gives f = 0.5 and the full height; e = 0.5 is back on the line between
        // the hops.
        p.y += height * 4.0f * f * (1.0f - f);
        tr->SetPosition(p);
      },
      d);
}

// --- kill and complete -------------------------------------------------------------------

int Kill(World& world, std::string_view id, bool complete) { return Tweens(world).Kill(id, complete); }
int Kill(const Object& target, bool complete) { return Tweens(target.world()).KillTarget(&target, complete); }
// Transform tweens carry the object as their target, so this reaches all tweens of that object,
// its components' included.
int Kill(const Transform& target, bool complete) { return Kill(target.object(), complete); }
int Kill(const Component& target, bool complete) { return Tweens(target.world()).KillTarget(&target, complete); }
int Complete(World& world, std::string_view id) { return Tweens(world).Complete(id); }
int Complete(const Object& target) { return Tweens(target.world()).CompleteTarget(&target); }
int Complete(const Transform& target) { return Complete(target.object()); }
int Complete(const Component& target) { return Tweens(target.world()).CompleteTarget(&target); }
bool IsTweening(World& world, std::string_view id) { return Tweens(world).IsTweening(id); }
bool IsTweening(const Object& target) { return Tweens(target.world()).IsTweeningTarget(&target); }
bool IsTweening(const Component& target) { return Tweens(target.world()).IsTweeningTarget(&target); }

}  // namespace pp::tween
