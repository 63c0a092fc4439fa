// The world: the loaded scene's objects, objects that survive scene loads, the frame loop,
// timed sequences, scene switching and the per-world services (time, random, preferences,
// wall clock, screen settings, systems).
//
// One frame (World::Frame):
//   1. systems' OnFrameStart (input)
//   2. fixed steps while the accumulator holds one: systems' OnFixedStep (physics), behaviours'
//      OnFixedStep, routines waiting for a fixed step
//   3. OnStart of behaviours not yet started, then OnUpdate, then routines, then OnLateUpdate
//   4. systems' OnRender
//   5. end of frame: destroyed objects go, a requested scene switch happens, preferences with
//      changes are saved
// Nothing is destroyed or switched while callbacks iterate.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/object.h"
#include "pp/core/random.h"
#include "pp/core/time.h"

namespace pp {

class Preferences;

/// An engine service that takes part in the frame (input, physics, audio, render, ...).
class System {
 public:
  virtual ~System() = default;
  virtual void OnFrameStart(World&) {}
  virtual void OnFixedStep(World&) {}
  virtual void OnRender(World&) {}
  /// Before the scene's objects are torn down for a scene switch.
  virtual void OnSceneUnloading(World&) {}
  /// After the next scene's builder ran and its behaviours were set up.
  virtual void OnSceneLoaded(World&) {}
};

enum class ScreenOrientation { Portrait, LandscapeLeft };

/// Screen settings that scene controllers change and presenters honour.
struct Screen {
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  int targetFrameRate = 60;
  /// Current output size in pixels (set by the presenter).
  int width = 1280;
  int height = 720;
  /// Sleep timeout: -1 never sleep, -2 system setting.
  int sleepTimeout = -2;
};

/// Creates an object tree. The root is created (named `name`) before `build` runs; set-up of
/// every behaviour in the tree runs after `build` returns, so references can be wired first.
struct Template {
  std::string name;
  std::function<void(Object& root)> build;
};

using SceneBuilder = std::function<void(World&)>;

struct WorldOptions {
  uint64_t randomSeed = 0;  // 0: from the system's entropy
  Preferences* preferences = nullptr;  // not owned; null gives an in-memory store
  const WallClock* wallClock = nullptr;  // not owned; null gives the system clock
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- scenes -------------------------------------------------------------------------
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  std::vector<std::string> SceneNames() const;
  /// Requests a switch at the end of the frame; the last request in a frame wins. An
  /// unknown name is logged as an error and ignored.
  void LoadScene(std::string_view name);
  /// Switches immediately (outside a frame; inside one it behaves like LoadScene).
  void LoadSceneNow(std::string_view name);
  const std::string& activeSceneName() const { return activeScene_; }
  const std::string& pendingSceneName() const { return pendingScene_; }

  // --- objects ------------------------------------------------------------------------
  Object& CreateObject(std::string name, Object* parent = nullptr);
  Object& Instantiate(const Template& tpl, Object* parent = nullptr);
  Object& Instantiate(const Template& tpl, Vec3 position, Object* parent = nullptr);
  /// Removal at the end of the frame (or after `delay` seconds of scaled time).
  void Destroy(Object& obj);
  void Destroy(Object& obj, double delay);
  void DestroyComponent(Component& c);
  /// Marks the object (with its subtree) to survive scene loads.
  void KeepAcrossLoads(Object& obj);

  /// First active object with this name.
  Object* Find(std::string_view name) const;
  /// First object with this name, active or not.
  Object* FindIncludingInactive(std::string_view name) const;
  template <class T>
  T* FindAnyObject(bool includeInactive = false) const {
    for (const auto& o : objects_) {
      if (o->pendingDestroy_ || (!includeInactive && !o->activeInHierarchy())) continue;
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjects(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& o : objects_) {
      if (o->pendingDestroy_ || (!includeInactive && !o->activeInHierarchy())) continue;
      for (auto* t : o->GetComponents<T>()) out.push_back(t);
    }
    return out;
  }
  size_t objectCount() const { return objects_.size(); }
  /// Live objects in creation order.
  std::vector<Object*> Objects() const;

  // --- frame --------------------------------------------------------------------------
  /// Runs one frame that took `realSeconds` of real time.
  void Frame(double realSeconds);
  /// Runs `count` frames of `realSeconds` each.
  void Run(int count, double realSeconds);
  bool inFrame() const { return inFrame_; }

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Preferences& preferences() { return *preferences_; }
  const WallClock& wallClock() const { return *wallClock_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // --- systems ------------------------------------------------------------------------
  template <class T, class... A>
  T& AddSystem(A&&... args) {
    auto s = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *s;
    systemIndex_[std::type_index(typeid(T))] = s.get();
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    auto it = systemIndex_.find(std::type_index(typeid(T)));
    return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }

  /// Raised after a scene switch completed (argument: the new scene's name).
  Event<const std::string&> onSceneLoaded;

  // --- used by Object / Behaviour -------------------------------------------------------
  void StartRoutine(Behaviour& owner, std::string name, Routine routine);
  void StopRoutine(const Behaviour& owner, std::string_view name);
  void StopAllRoutines(const Behaviour& owner);
  bool IsRoutineRunning(const Behaviour& owner, std::string_view name) const;
  size_t routineCount() const;

 private:
  friend class Object;
  friend class Behaviour;
  struct RoutineEntry;
  class BuildScope;

  void OnComponentAttached(Component& c);
  void ActivateBehaviour(Behaviour& b);
  void EnableBehaviour(Behaviour& b);
  void DisableBehaviour(Behaviour& b);
  void OnObjectActivationChanged(Object& obj, bool nowActive);
  void FlushActivations();
  void ResumeRoutines(bool fixedPhase);
  void ArmWait(Routine::Handle leaf);
  static void LogRoutineFailure(const RoutineEntry& e);
  bool WaitSatisfied(WaitRequest& w, bool fixedPhase) const;
  void EndOfFrame();
  void RemoveDestroyed();
  void SwitchScene(const std::string& requested);
  void TearDownBehaviour(Behaviour& b);
  template <class F>
  void Guard(Behaviour& b, const char* what, F&& fn);
  /// By index, so a system added from inside a callback (a behaviour lazily creating its
  /// service) neither invalidates the walk nor is skipped: it joins the current phase.
  template <class F>
  void ForEachSystem(F&& fn) {
    for (size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
  }

  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::string activeScene_;
  std::string pendingScene_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Behaviour*> behaviours_;  // creation order; destroyed ones removed at frame end
  std::vector<Behaviour*> pendingStart_;
  std::vector<Behaviour*> pendingActivation_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::vector<std::pair<uint64_t, double>> delayedDestroys_;  // object id, scaled time
  int buildDepth_ = 0;
  bool inFrame_ = false;
  bool destroyRequested_ = false;
  uint64_t nextObjectId_ = 1;
  unsigned long long fixedStepCount_ = 0;

  Time time_;
  Random random_;
  std::unique_ptr<Preferences> ownedPreferences_;
  Preferences* preferences_ = nullptr;
  std::unique_ptr<WallClock> ownedWallClock_;
  const WallClock* wallClock_ = nullptr;
  Screen screen_;
  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systemIndex_;
};

}  // namespace pp
