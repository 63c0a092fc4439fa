/*
 * Runs state machines over shared controller data. Build turns a controller into one run record
 * per layer plus tables of bools and triggers; Step rebuilds when the controller was swapped, then
 * advances the layers in index order. StepLayer moves time on, raises clip events, updates
 * behaviours, and either carries on a running transition or looks for a new one. The parameter
 * tables are shared by the layers, so a trigger used up by one layer is gone for those after it.
 */
#include "pp/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/time.h"

namespace pp::anim {

namespace {
const std::string kEmpty;
// Frame times are 32-bit floats (20 ms is 0.0199999996 s); within this of a boundary counts
// as reached, so five 20 ms frames finish a 0.1 s transition.
constexpr float kSlack = 1e-5f;

// Divisor for normalised time: a clip without frames or frame rate has length 0, and a length of 0
// or less becomes 1 so the division stays finite.
float StateLength(const StateDef& s) {
  const float l = s.clip ? s.clip->length() : s.length;
  return l > 0.0f ? l : 1.0f;
}
}  // namespace

const std::string& SpriteClip::FrameAt(float seconds) const {
  if (frames.empty()) return kEmpty;
  if (fps <= 0.0f || seconds <= 0.0f) return frames.front();
  const auto n = static_cast<long long>(frames.size());
  // The small addend lifts products that rounding left just under a whole frame, such as
  // 0.9999999, to the next one. With 4 frames at 10 fps, 0.42 s gives index 4: looping wraps it to
  // 0, otherwise it holds at 3.
  long long i = static_cast<long long>(std::floor(seconds * fps + 1e-4f));
  i = loop ? i % n : std::min(i, n - 1);
  return frames[static_cast<size_t>(i)];
}

Layer& AnimatorController::base() {
  if (layers.empty()) layers.emplace_back();
  return layers.front();
}

// Only reports: Build logs these lines and runs the controller all the same, so unknown names must
// be handled again at run time.
std::vector<std::string> AnimatorController::Validate() const {
  std::vector<std::string> problems;
  auto param = [this](const std::string& n) -> const Parameter* {
    for (const auto& p : parameters)
      if (p.name == n) return &p;
    return nullptr;
  };
  if (layers.empty()) problems.push_back("controller '" + name + "' has no layer");
  for (const auto& l : layers) {
    auto has = [&l](const std::string& n) {
      return std::any_of(l.states.begin(), l.states.end(), [&n](const StateDef& s) { return s.name == n; });
    };
    if (l.states.empty()) problems.push_back("layer '" + l.name + "' has no state");
    if (!l.defaultState.empty() && !has(l.defaultState))
      problems.push_back("layer '" + l.name + "': default state '" + l.defaultState + "' does not exist");
    for (const auto& t : l.transitions) {
      if (t.from != Transition::kAnyState && !has(t.from))
        problems.push_back("layer '" + l.name + "': transition from unknown state '" + t.from + "'");
      if (!has(t.to)) problems.push_back("layer '" + l.name + "': transition to unknown state '" + t.to + "'");
      if (!t.hasExitTime && t.conditions.empty())
        problems.push_back("layer '" + l.name + "': transition " + t.from + " -> " + t.to +
                           " has neither an exit time nor a condition and is never taken");
      for (const auto& c : t.conditions) {
        const Parameter* p = param(c.parameter);
        if (!p) {
          problems.push_back("layer '" + l.name + "': unknown parameter '" + c.parameter + "'");
        } else if ((c.kind == Condition::Kind::Trigger) != (p->type == Parameter::Type::Trigger)) {
          problems.push_back("layer '" + l.name + "': parameter '" + c.parameter + "' used as the wrong type");
        }
      }
    }
  }
  return problems;
}

// --- runtime -------------------------------------------------------------------------------

void Animator::OnSetUp() {
  // A setter or Play may have built the controller before set-up; building again would wipe the
  // parameters set since and enter the start states twice.
  if (!built_ || built_ != controller) Build();
}

void Animator::OnUpdate() {
  const float dt = timeKind == TimeKind::Scaled ? time().deltaTime() : time().unscaledDeltaTime();
  Step(dt);
}

void Animator::Build() {
  // Leave the states of a previous controller properly.
  for (int i = 0; i < static_cast<int>(layers_.size()); ++i) {
    if (layers_[i].next >= 0) Exit(i, layers_[i].next);
    if (layers_[i].current >= 0) Exit(i, layers_[i].current);
  }
  // The states are dropped before built_ is replaced, because their def pointers lead into the
  // controller that built_ may be the last to own.
  layers_.clear();
  bools_.clear();
  triggers_.clear();
  built_ = controller;
  if (!controller) return;
  for (const auto& problem : controller->Validate())
    log::Warning("animator on '", object().name(), "': ", problem);
  for (const auto& p : controller->parameters) {
    if (p.type == Parameter::Type::Bool) bools_[p.name] = p.defaultValue;
    else triggers_[p.name] = false;
  }
  for (const auto& l : controller->layers) {
    LayerRun run;
    run.def = &l;
    for (const auto& s : l.states) {
      RuntimeState rs;
      rs.def = &s;
      for (const auto& make : s.behaviours)
        if (make)
          if (auto b = make()) rs.behaviours.push_back(std::move(b));
      run.states.push_back(std::move(rs));
    }
    layers_.push_back(std::move(run));
  }
  // States are entered only once all layers exist, so layers_ no longer grows under the references
  // Enter takes. Layers not yet reached still have current at -1.
  for (int i = 0; i < static_cast<int>(layers_.size()); ++i) {
    LayerRun& l = layers_[i];
    if (l.states.empty()) continue;
    int start = l.def->defaultState.empty() ? 0 : FindState(l, l.def->defaultState);
    if (start < 0) start = 0;
    l.current = start;
    Enter(i, start);
  }
}

int Animator::FindState(const LayerRun& l, std::string_view name) const {
  for (size_t i = 0; i < l.states.size(); ++i)
    if (l.states[i].def->name == name) return static_cast<int>(i);
  return -1;
}

void Animator::Enter(int layer, int state) {
  LayerRun& l = layers_[layer];
  const std::string name = l.states[state].def->name;
  for (auto& b : l.states[state].behaviours) b->OnStateEnter(*this);
  onStateEnter.Trigger(layer, name);
}

void Animator::Exit(int layer, int state) {
  LayerRun& l = layers_[layer];
  const std::string name = l.states[state].def->name;
  for (auto& b : l.states[state].behaviours) b->OnStateExit(*this);
  onStateExit.Trigger(layer, name);
}

bool Animator::KnownParameter(std::string_view name, bool trigger) const {
  const bool known = trigger ? triggers_.count(name) > 0 : bools_.count(name) > 0;
  if (!known) {
    const std::string key = std::string(trigger ? "trigger " : "bool ") + std::string(name);
    if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
      warned_.push_back(key);
      log::Warning("animator on '", object().name(), "': parameter '", name, "' does not exist");
    }
  }
  return known;
}

void Animator::SetTrigger(std::string_view name) {
  // Building here gives a trigger raised before set-up a table to land in, and OnSetUp then leaves
  // it alone. KnownParameter returning true guarantees that find succeeds.
  if (!built_ && controller) Build();
  if (KnownParameter(name, true)) triggers_.find(name)->second = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (!built_ && controller) Build();
  if (KnownParameter(name, true)) triggers_.find(name)->second = false;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (!built_ && controller) Build();
  if (KnownParameter(name, false)) bools_.find(name)->second = value;
}
bool Animator::GetBool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  auto it = triggers_.find(name);
  return it != triggers_.end() && it->second;
}

bool Animator::Holds(const Condition& c) const {
  switch (c.kind) {
    case Condition::Kind::Trigger: return IsTriggerSet(c.parameter);
    case Condition::Kind::If: return GetBool(c.parameter);
    case Condition::Kind::IfNot: {
      // Not simply the negation of GetBool: that is false for a missing parameter too, so an
      // unknown name would make the condition hold.
      auto it = bools_.find(c.parameter);
      return it != bools_.end() && !it->second;
    }
  }
  return false;
}

void Animator::Play(std::string_view state, int layer) {
  if (controller && built_ != controller) Build();
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return;
  LayerRun& l = layers_[layer];
  const int target = FindState(l, state);
  if (target < 0) {
    log::Warning("animator on '", object().name(), "': no state '", state, "'");
    return;
  }
  if (l.next >= 0) {
    const int next = l.next;
    l.next = -1;
    Exit(layer, next);
  }
  // Playing the current state restarts it: time goes to 0, then it is exited and entered again.
  // Exit comes first here, whereas an instant transition in StepLayer enters before it exits.
  const int old = l.current;
  l.current = target;
  l.time = 0.0f;
  if (old >= 0) Exit(layer, old);
  Enter(layer, target);
}

const std::string& Animator::currentStateName(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size()) || layers_[layer].current < 0) return kEmpty;
  return layers_[layer].states[layers_[layer].current].def->name;
}
const std::string& Animator::nextStateName(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size()) || layers_[layer].next < 0) return kEmpty;
  return layers_[layer].states[layers_[layer].next].def->name;
}
bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < static_cast<int>(layers_.size()) && layers_[layer].next >= 0;
}
float Animator::normalizedTime(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size()) || layers_[layer].current < 0) return 0.0f;
  const LayerRun& l = layers_[layer];
  return l.time / StateLength(*l.states[l.current].def);
}

const std::string& Animator::currentFrame() const {
  if (layers_.empty()) return kEmpty;
  const LayerRun& l = layers_.front();
  const int s = l.next >= 0 ? l.next : l.current;
  if (s < 0) return kEmpty;
  const StateDef& def = *l.states[s].def;
  if (!def.clip) return kEmpty;
  return def.clip->FrameAt(l.next >= 0 ? l.nextTime : l.time);
}

// The range is half-open, from included and to left out, so an event on the border of two steps
// fires once. A step of zero or backwards raises none.
void Animator::ClipEvents(const StateDef& s, float from, float to) {
  if (!s.clip || s.clip->events.empty() || to <= from) return;
  const float len = s.clip->length();
  for (const auto& e : s.clip->events) {
    if (!s.clip->loop || len <= 0.0f) {
      if (e.time >= from && e.time < to) onClipEvent.Trigger(e.name);
      continue;
    }
    // Every pass of a looping clip raises its events again.
    for (float base = std::floor(from / len) * len; base < to; base += len) {
      // Clip of 0.2 s, event at 0.15, step from 0.34 to 0.36: base starts at 0.2 and at is 0.35,
      // so it fires; the next base, 0.4, ends the loop.
      const float at = base + e.time;
      if (at >= from && at < to) onClipEvent.Trigger(e.name);
    }
  }
}

void Animator::Step(float seconds) {
  if (controller != built_) Build();
  const float dt = std::max(0.0f, seconds) * speed;
  for (int i = 0; i < static_cast<int>(layers_.size()); ++i) StepLayer(i, dt);
}

void Animator::StepLayer(int index, float dt) {
  LayerRun& l = layers_[index];
  if (l.current < 0) return;
  const StateDef& cur = *l.states[l.current].def;
  const float before = l.time;
  // State speed scales the time of its own state only; transitionTime below uses plain dt, so a
  // blend lasts its duration at any state speed.
  l.time += dt * cur.speed;
  ClipEvents(cur, before, l.time);

  if (l.next >= 0) {
    const StateDef& nx = *l.states[l.next].def;
    const float nb = l.nextTime;
    l.nextTime += dt * nx.speed;
    ClipEvents(nx, nb, l.nextTime);
    l.transitionTime += dt;
    for (auto& b : l.states[l.current].behaviours) b->OnStateUpdate(*this);
    // The behaviours just run may have called Play, which drops the transition, so next is tested
    // again before each use.
    if (l.next >= 0)
      for (auto& b : l.states[l.next].behaviours) b->OnStateUpdate(*this);
    if (l.next >= 0 && l.transitionTime + kSlack >= l.transitionDuration) {
      // The destination keeps the time it gathered during the blend, so after 0.1 s of blending at
      // speed 1 it carries on from 0.1. It was entered at the start, so only the old state gets a
      // callback.
      const int old = l.current;
      l.current = l.next;
      l.time = l.nextTime;
      l.next = -1;
      Exit(index, old);
    }
    return;  // a running transition is not interrupted
  }

  const int current = l.current;
  for (auto& b : l.states[current].behaviours) b->OnStateUpdate(*this);
  if (l.current != current || l.next >= 0) return;  // a state behaviour moved it

  // Not wrapped per pass, so an exit time once reached stays reached while time runs forwards: at
  // length 0.5, time 0.6 gives 1.2, past an exit time of 1.
  const float normalized = l.time / StateLength(cur);
  // Pass 0 looks at any-state transitions, pass 1 at those from the current state, so an any-state
  // one wins even when listed last.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& t : l.def->transitions) {
      const bool any = t.from == Transition::kAnyState;
      if (pass == 0 ? !any : (any || t.from != cur.name)) continue;
      const int to = FindState(l, t.to);
      if (to < 0) continue;
      if (any && to == l.current && !t.canTransitionToSelf) continue;
      if (t.hasExitTime ? normalized + kSlack < t.exitTime : t.conditions.empty()) continue;
      if (!std::all_of(t.conditions.begin(), t.conditions.end(), [this](const Condition& c) { return Holds(c); }))
        continue;
      // The conditions held, so each trigger named here is in the table and find cannot fail.
      for (const auto& c : t.conditions)
        if (c.kind == Condition::Kind::Trigger) triggers_.find(c.parameter)->second = false;
      if (t.duration <= 0.0f) {
        // Ends within this step, with no time carried over. Enter runs before Exit, the same order
        // a timed transition gives.
        const int old = l.current;
        l.current = to;
        l.time = 0.0f;
        Enter(index, to);
        Exit(index, old);
      } else {
        l.next = to;
        l.nextTime = 0.0f;
        l.transitionTime = 0.0f;
        l.transitionDuration = t.duration;
        Enter(index, to);
      }
      // One transition per layer and step: a chain of instant transitions moves one state each
      // step.
      return;
    }
  }
}

}  // namespace pp::anim
