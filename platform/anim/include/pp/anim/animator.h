// Animator state machines. A controller is plain data (states, parameters, transitions,
// layers) shared by every animator that uses it; an Animator component runs one copy of it
// per object.
//
// Each update, per layer: the current state's time advances; while a transition runs, it
// advances too and ends by making its destination the current state. Otherwise the first
// transition whose conditions all hold is taken: any-state transitions first, then the
// current state's, each list in the order given. Conditions: a trigger is set, a bool is
// true or false. A transition with an exit time waits until the state's normalised time
// reaches it; one without an exit time needs at least one condition. The triggers a taken
// transition tests are used up; other triggers stay set until used or reset.
// Enter runs when a state becomes the destination (at the start of the transition), exit
// when it stops being the current state (at the transition's end). Times are seconds.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/routine.h"

namespace pp::anim {

class Animator;

/// Frame-by-frame sprite animation: frame names (sprite ids the renderer looks up) at a
/// frame rate; events are raised when the clip's time passes them.
struct SpriteClip {
  struct ClipEvent {
    float time = 0.0f;  // seconds from the clip's start
    std::string name{};
  };
  std::string name{};
  std::vector<std::string> frames{};
  float fps = 12.0f;
  bool loop = true;
  std::vector<ClipEvent> events{};

  float length() const { return fps > 0.0f && !frames.empty() ? static_cast<float>(frames.size()) / fps : 0.0f; }
  /// Frame shown `seconds` after the clip started (looping or holding the last frame).
  const std::string& FrameAt(float seconds) const;
};

/// Code attached to a state: enter, update (every frame while current), exit.
class StateBehaviour {
 public:
  virtual ~StateBehaviour() = default;
  virtual void OnStateEnter(Animator&) {}
  virtual void OnStateUpdate(Animator&) {}
  virtual void OnStateExit(Animator&) {}
};

struct Condition {
  enum class Kind { Trigger, If, IfNot };
  Kind kind = Kind::Trigger;
  std::string parameter{};

  static Condition Trigger(std::string p) { return {Kind::Trigger, std::move(p)}; }
  static Condition If(std::string p) { return {Kind::If, std::move(p)}; }
  static Condition IfNot(std::string p) { return {Kind::IfNot, std::move(p)}; }
};

struct Transition {
  static constexpr const char* kAnyState = "*";
  std::string from{};  // a state name, or kAnyState
  std::string to{};
  std::vector<Condition> conditions{};
  bool hasExitTime = false;
  float exitTime = 1.0f;  // normalised time of `from` (1 = one full length)
  float duration = 0.0f;  // seconds
  /// Any-state transitions only: may it lead into the state it starts from.
  bool canTransitionToSelf = false;
};

struct StateDef {
  std::string name{};
  std::shared_ptr<const SpriteClip> clip{};  // optional
  /// Seconds of one pass when there is no clip (the normalised time's unit).
  float length = 1.0f;
  float speed = 1.0f;
  /// Makes the state's behaviours, once per animator.
  std::vector<std::function<std::unique_ptr<StateBehaviour>()>> behaviours{};
};

struct Layer {
  std::string name = "Base Layer";
  std::vector<StateDef> states{};
  std::string defaultState{};  // empty: the first state
  std::vector<Transition> transitions{};
};

struct Parameter {
  enum class Type { Trigger, Bool };
  std::string name{};
  Type type = Type::Trigger;
  bool defaultValue = false;
};

struct AnimatorController {
  std::string name;
  std::vector<Parameter> parameters;
  std::vector<Layer> layers;

  /// One line per problem (unknown states or parameters, empty layers); empty when sound.
  std::vector<std::string> Validate() const;
  /// The first (base) layer, created on first use, for controllers built in code.
  Layer& base();
};

class Animator : public Behaviour {
 public:
  std::shared_ptr<const AnimatorController> controller;
  float speed = 1.0f;
  TimeKind timeKind = TimeKind::Scaled;

  /// Raised with the layer index and state name.
  Event<int, const std::string&> onStateEnter;
  Event<int, const std::string&> onStateExit;
  /// A sprite clip's event passed (name).
  Event<const std::string&> onClipEvent;

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  bool IsTriggerSet(std::string_view name) const;

  /// Jumps to a state at once (a running transition is dropped).
  void Play(std::string_view state, int layer = 0);
  /// Name of the current state (the source while a transition runs); empty before set-up.
  const std::string& currentStateName(int layer = 0) const;
  bool IsInState(std::string_view state, int layer = 0) const { return currentStateName(layer) == state; }
  bool IsInTransition(int layer = 0) const;
  /// Destination of the running transition, or empty.
  const std::string& nextStateName(int layer = 0) const;
  /// Current state's time in lengths (1.5 = half-way through its second pass).
  float normalizedTime(int layer = 0) const;
  /// Sprite frame to draw: the clip of layer 0's destination while a transition runs, else
  /// of its current state; empty without a clip.
  const std::string& currentFrame() const;
  int layerCount() const { return static_cast<int>(layers_.size()); }

  /// Advances by `seconds` (the update does this each frame; tests may call it).
  void Step(float seconds);

  void OnSetUp() override;
  void OnUpdate() override;

 private:
  struct RuntimeState {
    const StateDef* def = nullptr;
    std::vector<std::unique_ptr<StateBehaviour>> behaviours;
  };
  struct LayerRun {
    const Layer* def = nullptr;
    std::vector<RuntimeState> states;
    int current = -1;
    int next = -1;
    float time = 0.0f;       // seconds in the current state
    float nextTime = 0.0f;   // seconds in the destination
    float transitionTime = 0.0f;
    float transitionDuration = 0.0f;
  };

  void Build();
  int FindState(const LayerRun& l, std::string_view name) const;
  void Enter(int layer, int state);
  void Exit(int layer, int state);
  bool Holds(const Condition& c) const;
  bool KnownParameter(std::string_view name, bool trigger) const;
  void StepLayer(int index, float dt);
  void ClipEvents(const StateDef& s, float from, float to);

  std::vector<LayerRun> layers_;
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, bool, std::less<>> triggers_;
  std::shared_ptr<const AnimatorController> built_;
  mutable std::vector<std::string> warned_;
};

}  // namespace pp::anim
