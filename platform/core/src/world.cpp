/*
 * Owns the objects of a running game and drives them frame by frame: fixed steps, first starts,
 * updates, routines, late updates, rendering, then cleanup. Destruction and scene changes asked
 * for during a frame are recorded as flags or names and carried out in EndOfFrame(), so the loops
 * over behaviours and routines can use indices while callbacks add entries. Behaviours attached
 * during a scene or template build wait until the outermost build ends before they are set up.
 * Exceptions from behaviour callbacks and routines are logged with the object's name and do not
 * end the frame.
 */
#include "pp/core/world.h"

#include <algorithm>
#include <exception>

#include "pp/core/log.h"
#include "pp/core/preferences.h"

namespace pp {

// One running coroutine and the behaviour it belongs to. Stopping only sets the flag; the entry
// stays in routines_ until cleanup, so indices held by ResumeRoutines() remain valid.
struct World::RoutineEntry {
  Behaviour* owner;
  std::string name;
  Routine root;
  bool stopped = false;
};

// Counts nested builds. A template instantiated inside a scene builder raises the depth to 2, and
// activation waits until it falls back to 0, when the wiring of the whole scene is done.
class World::BuildScope {
 public:
  explicit BuildScope(World& w) : w_(w) { ++w_.buildDepth_; }
  ~BuildScope() {
    if (--w_.buildDepth_ == 0) w_.FlushActivations();
  }
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;

 private:
  World& w_;
};

namespace {
// A routine that awaits another is suspended at the deepest child, so that is the one whose wait
// is checked and which is resumed.
Routine::Handle Leaf(Routine::Handle h) {
  while (h && h.promise().child) h = h.promise().child;
  return h;
}
}  // namespace

// A finished routine that ended by throwing: say which one, on which object.
void World::LogRoutineFailure(const RoutineEntry& e) {
  const auto& error = e.root.handle().promise().error;
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& ex) {
    log::Error("'", e.owner->object().name(), "': routine '", e.name, "' failed: ", ex.what());
  } catch (...) {
    log::Error("'", e.owner->object().name(), "': routine '", e.name, "' failed");
  }
}

World::World(WorldOptions options) {
  // A seed of 0 means none was chosen and leaves random_ as constructed.
  if (options.randomSeed != 0) random_.Seed(options.randomSeed);
  if (options.preferences) {
    // Preferences passed in are not owned and must outlive the World, whose destructor still calls
    // Save() on them.
    preferences_ = options.preferences;
  } else {
    ownedPreferences_ = std::make_unique<Preferences>();
    preferences_ = ownedPreferences_.get();
  }
  if (options.wallClock) {
    wallClock_ = options.wallClock;
  } else {
    ownedWallClock_ = std::make_unique<SystemWallClock>();
    wallClock_ = ownedWallClock_.get();
  }
}

// Marks persistent objects as well, which a scene switch would spare. Preferences are saved last,
// so values written by OnTearDown() are included.
World::~World() {
  for (auto& o : objects_) o->pendingDestroy_ = true;
  destroyRequested_ = true;
  RemoveDestroyed();
  routines_.clear();
  preferences_->Save();
}

// Runs one callback and turns an exception into a log entry. Flags set before the call remain: a
// behaviour whose OnSetUp() throws counts as set up and is not set up again.
template <class F>
void World::Guard(Behaviour& b, const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    log::Error("'", b.object().name(), "': ", what, " threw: ", e.what());
  } catch (...) {
    log::Error("'", b.object().name(), "': ", what, " threw an unknown exception");
  }
}

// ----- scenes ---------------------------------------------------------------------------

void World::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool World::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

std::vector<std::string> World::SceneNames() const {
  std::vector<std::string> out;
  for (const auto& [name, b] : scenes_) out.push_back(name);
  return out;
}

// Only records the name; EndOfFrame() makes the switch. A later request replaces an earlier one,
// while an unknown name leaves the earlier one in place.
void World::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    log::Error("scene '", name, "' is not registered");
    return;
  }
  pendingScene_ = std::string(name);
}

void World::LoadSceneNow(std::string_view name) {
  // Switching here would free objects that the frame loops are still visiting, so within a frame
  // this becomes an ordinary deferred request.
  if (inFrame_) {
    LoadScene(name);
    return;
  }
  if (!HasScene(name)) {
    log::Error("scene '", name, "' is not registered");
    return;
  }
  SwitchScene(std::string(name));
}

// Tears down the old scene completely before the builder runs, then activates the new behaviours
// when the scope closes, so OnSceneLoaded and onSceneLoaded come after set-up and enable. A
// builder that throws a std::exception leaves what it had built so far, and the load notifications
// still go out.
void World::SwitchScene(const std::string& requested) {
  const std::string name = requested;  // may alias pendingScene_
  pendingScene_.clear();
  auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  ForEachSystem([&](System& s) { s.OnSceneUnloading(*this); });
  for (auto& o : objects_) {
    if (!o->persistent()) o->pendingDestroy_ = true;
  }
  destroyRequested_ = true;
  RemoveDestroyed();
  activeScene_ = name;
  {
    BuildScope scope(*this);
    try {
      it->second(*this);
    } catch (const std::exception& e) {
      log::Error("scene '", name, "' failed to build: ", e.what());
    }
  }
  ForEachSystem([&](System& s) { s.OnSceneLoaded(*this); });
  onSceneLoaded.Trigger(activeScene_);
}

// ----- objects --------------------------------------------------------------------------

Object& World::CreateObject(std::string name, Object* parent) {
  // Objects are held by unique_ptr, so references handed out stay valid when the vector grows.
  objects_.push_back(std::make_unique<Object>(*this, std::move(name)));
  Object& o = *objects_.back();
  if (parent) o.transform().SetParent(&parent->transform(), false);
  return o;
}

Object& World::Instantiate(const Template& tpl, Object* parent) {
  BuildScope scope(*this);
  Object& root = CreateObject(tpl.name, parent);
  if (tpl.build) tpl.build(root);
  return root;
}

Object& World::Instantiate(const Template& tpl, Vec3 position, Object* parent) {
  BuildScope scope(*this);
  Object& root = CreateObject(tpl.name, parent);
  // Placed before the build runs, so the template code and any children it creates already see the
  // final position.
  root.transform().SetPosition(position);
  if (tpl.build) tpl.build(root);
  return root;
}

// Marks the object and its descendants but frees nothing: they can still be found until the next
// cleanup. The early return makes repeated calls harmless.
void World::Destroy(Object& obj) {
  if (obj.pendingDestroy_) return;
  obj.pendingDestroy_ = true;
  for (Transform* c : obj.transform().children()) Destroy(c->object());
  destroyRequested_ = true;
}

void World::Destroy(Object& obj, double delay) {
  if (delay <= 0) {
    Destroy(obj);
    return;
  }
  // Stored by id, not by pointer, so an object that is destroyed earlier by other means simply
  // finds no match when its time comes.
  delayedDestroys_.emplace_back(obj.id(), time_.time_ + delay);
}

void World::DestroyComponent(Component& c) {
  c.removeRequested_ = true;
  destroyRequested_ = true;
}

void World::KeepAcrossLoads(Object& obj) {
  // Detached first, so the object does not keep a pointer to a parent that the scene switch frees.
  if (obj.transform().parent()) obj.transform().SetParent(nullptr, true);
  obj.persistent_ = true;
}

Object* World::Find(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->name() == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

Object* World::FindIncludingInactive(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->name() == name) return o.get();
  return nullptr;
}

std::vector<Object*> World::Objects() const {
  std::vector<Object*> out;
  out.reserve(objects_.size());
  for (const auto& o : objects_) out.push_back(o.get());
  return out;
}

// ----- behaviour lifecycle --------------------------------------------------------------

void World::OnComponentAttached(Component& c) {
  auto* b = dynamic_cast<Behaviour*>(&c);
  if (!b) return;
  behaviours_.push_back(b);
  if (buildDepth_ > 0) pendingActivation_.push_back(b);
  else ActivateBehaviour(*b);
}

// Set-up happens once, the first time the object is active; on an inactive object nothing happens
// until OnObjectActivationChanged() calls back here.
void World::ActivateBehaviour(Behaviour& b) {
  if (b.destroyed_ || !b.object().activeInHierarchy()) return;
  if (!b.setUp_) {
    b.setUp_ = true;
    Guard(b, "set-up", [&] { b.OnSetUp(); });
  }
  // Checked again because OnSetUp() may have disabled the behaviour or deactivated its object.
  if (b.enabled_ && !b.destroyed_ && b.object().activeInHierarchy()) EnableBehaviour(b);
}

void World::EnableBehaviour(Behaviour& b) {
  if (b.running_ || b.destroyed_) return;
  // Set before OnEnable(), because StartRoutine() refuses a behaviour that is not running.
  b.running_ = true;
  Guard(b, "enable", [&] { b.OnEnable(); });
  if (!b.started_ && !b.queuedForStart_) {
    b.queuedForStart_ = true;
    pendingStart_.push_back(&b);
  }
}

void World::DisableBehaviour(Behaviour& b) {
  if (!b.running_) return;
  // Cleared before OnDisable(), so that callback cannot start new routines after the old ones were
  // stopped.
  b.running_ = false;
  StopAllRoutines(b);
  Guard(b, "disable", [&] { b.OnDisable(); });
  b.enabledConnections_.clear();
}

void World::OnObjectActivationChanged(Object& obj, bool nowActive) {
  // Only objects whose own flag is set change state with their parent.
  for (auto& c : obj.components_) {
    auto* b = dynamic_cast<Behaviour*>(c.get());
    if (!b || b->destroyed_) continue;
    if (nowActive) {
      if (b->setUp_) {
        if (b->enabled_) EnableBehaviour(*b);
      } else if (buildDepth_ == 0) {
        ActivateBehaviour(*b);
      }
    } else {
      DisableBehaviour(*b);
    }
  }
  for (Transform* child : obj.transform().children()) {
    if (child->object().activeSelf()) OnObjectActivationChanged(child->object(), nowActive);
  }
}

void World::FlushActivations() {
  while (!pendingActivation_.empty()) {
    std::vector<Behaviour*> batch;
    // Taking the batch out first lets set-up code instantiate templates, whose own scope flushes
    // the queue, without disturbing this loop.
    batch.swap(pendingActivation_);
    for (Behaviour* b : batch) ActivateBehaviour(*b);
  }
}

// Order matters: OnDisable() comes before OnTearDown(), and OnTearDown() runs only if OnSetUp()
// did. destroyed_ is set last and keeps a second call from repeating the callbacks.
void World::TearDownBehaviour(Behaviour& b) {
  if (b.destroyed_) return;
  DisableBehaviour(b);
  StopAllRoutines(b);
  if (b.setUp_) Guard(b, "tear-down", [&] { b.OnTearDown(); });
  b.aliveConnections_.clear();
  b.destroyed_ = true;
}

void World::RemoveDestroyed() {
  // Tear-down may request more destruction, which sets the flag again and earns another round; the
  // limit stops callbacks that keep creating and destroying from looping forever.
  for (int round = 0; destroyRequested_ && round < 16; ++round) {
    destroyRequested_ = false;
    // Tear-down callbacks run while every object still exists; they may destroy more.
    for (size_t i = 0; i < objects_.size(); ++i) {
      Object& o = *objects_[i];
      for (size_t k = 0; k < o.components_.size(); ++k) {
        Component& c = *o.components_[k];
        if (!o.pendingDestroy_ && !c.removeRequested_) continue;
        if (auto* b = dynamic_cast<Behaviour*>(&c)) TearDownBehaviour(*b);
        c.destroyed_ = true;
      }
    }
    // These lists hold raw pointers to behaviours and their predicates read destroyed_, so they
    // are pruned before the components are freed below.
    std::erase_if(routines_, [](const auto& e) { return e->stopped || e->owner->destroyed_; });
    std::erase_if(behaviours_, [](Behaviour* b) { return b->destroyed_; });
    std::erase_if(pendingStart_, [](Behaviour* b) { return b->destroyed_; });
    std::erase_if(pendingActivation_, [](Behaviour* b) { return b->destroyed_; });
    for (auto& o : objects_) {
      std::erase_if(o->components_, [](const auto& c) { return c->destroyed_; });
    }
    // Detach the destroyed from surviving parents, then free them.
    for (auto& o : objects_) {
      if (!o->pendingDestroy_) continue;
      Transform* p = o->transform_.parent_;
      if (p && !p->owner_.pendingDestroy_) std::erase(p->children_, &o->transform_);
    }
    std::erase_if(objects_, [](const auto& o) { return o->pendingDestroy_; });
  }
}

// ----- routines -------------------------------------------------------------------------

void World::StartRoutine(Behaviour& owner, std::string name, Routine routine) {
  if (!routine.Valid()) return;
  if (!owner.running_) {
    log::Warning("'", owner.object().name(), "': routine '", name, "' not started: its behaviour is not active");
    return;
  }
  // The entry lives on the heap, so e stays valid even if the routine starts others and routines_
  // grows during resume().
  routines_.push_back(std::make_unique<RoutineEntry>(RoutineEntry{&owner, std::move(name), std::move(routine)}));
  RoutineEntry* e = routines_.back().get();
  const Routine::Handle root = e->root.handle();
  root.resume();
  // The first stretch runs immediately, up to the first wait, and may already have stopped this
  // routine, for example by disabling its owner.
  if (e->stopped) return;
  if (root.done()) {
    e->stopped = true;
    LogRoutineFailure(*e);
    return;
  }
  ArmWait(Leaf(root));
}

void World::StopRoutine(const Behaviour& owner, std::string_view name) {
  for (auto& e : routines_)
    if (e->owner == &owner && e->name == name) e->stopped = true;
}

void World::StopAllRoutines(const Behaviour& owner) {
  for (auto& e : routines_)
    if (e->owner == &owner) e->stopped = true;
}

bool World::IsRoutineRunning(const Behaviour& owner, std::string_view name) const {
  for (const auto& e : routines_)
    if (e->owner == &owner && e->name == name && !e->stopped) return true;
  return false;
}

size_t World::routineCount() const {
  size_t n = 0;
  for (const auto& e : routines_) n += e->stopped ? 0 : 1;
  return n;
}

void World::ArmWait(Routine::Handle leaf) {
  WaitRequest& w = leaf.promise().wait;
  if (w.armed) return;
  w.armed = true;
  // Outside a frame (scene build, tests) the coming frame already counts as the next one.
  const long long frame = static_cast<long long>(time_.frameCount_) - (inFrame_ ? 0 : 1);
  w.frame = w.kind == WaitRequest::Kind::FixedStep ? static_cast<long long>(fixedStepCount_) : frame;
  if (w.kind == WaitRequest::Kind::Seconds) w.wakeAt = time_.time_ + w.seconds;
  if (w.kind == WaitRequest::Kind::RealSeconds) w.wakeAt = time_.unscaledTime_ + w.seconds;
}

bool World::WaitSatisfied(WaitRequest& w, bool fixedPhase) const {
  using K = WaitRequest::Kind;
  // For this kind w.frame holds a step count, not a frame number, and only the fixed phase can end
  // the wait. The other kinds are checked once per frame, after the updates.
  if (w.kind == K::FixedStep) return fixedPhase && static_cast<long long>(fixedStepCount_) > w.frame;
  if (fixedPhase || static_cast<long long>(time_.frameCount_) <= w.frame) return false;
  switch (w.kind) {
    case K::NextFrame: return true;
    // The small slack keeps rounding in the summed time from delaying the wake-up by a whole
    // frame.
    case K::Seconds: return time_.time_ + 1e-9 >= w.wakeAt;
    case K::RealSeconds: return time_.unscaledTime_ + 1e-9 >= w.wakeAt;
    case K::Until: return !w.until || w.until();
    default: return false;
  }
}

void World::ResumeRoutines(bool fixedPhase) {
  // Fixed up front, so routines started during this pass, which already ran to their first wait,
  // are not resumed again in it.
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry* e = routines_[i].get();
    if (e->stopped || !e->owner->running_ || e->owner->object().pendingDestroy_) continue;
    Routine::Handle leaf = Leaf(e->root.handle());
    bool ready = false;
    try {
      ready = WaitSatisfied(leaf.promise().wait, fixedPhase);
    } catch (const std::exception& ex) {
      log::Error("'", e->owner->object().name(), "': routine '", e->name, "' wait condition threw: ", ex.what());
      e->stopped = true;
      continue;
    }
    if (!ready) continue;
    // Reset before resuming, since the routine fills in its next request while it runs and
    // ArmWait() skips one that is already armed.
    leaf.promise().wait = WaitRequest{};
    leaf.resume();
    e = routines_[i].get();  // the vector may have grown
    if (e->stopped) continue;
    const Routine::Handle root = e->root.handle();
    if (root.done()) {
      e->stopped = true;
      LogRoutineFailure(*e);
      continue;
    }
    // The leaf is looked up again because the routine may have entered a child or returned from
    // one.
    ArmWait(Leaf(root));
  }
}

// ----- frame ----------------------------------------------------------------------------

void World::Frame(double realSeconds) {
  if (realSeconds < 0) realSeconds = 0;
  inFrame_ = true;
  // Only scaled time is clamped: a 5 second stall advances unscaledTime_ by 5 but time_ by at most
  // maximumDeltaTime_ times the scale.
  const double clamped = std::min(realSeconds, static_cast<double>(time_.maximumDeltaTime_));
  time_.unscaledDeltaTime_ = static_cast<float>(realSeconds);
  time_.unscaledTime_ += realSeconds;
  time_.deltaTime_ = static_cast<float>(clamped * time_.timeScale_);
  time_.time_ += time_.deltaTime_;

  ForEachSystem([&](System& s) { s.OnFrameStart(*this); });

  time_.fixedAccumulator_ += time_.deltaTime_;
  const double step = time_.fixedDeltaTime_;
  // Runs as many whole steps as fit and carries the rest over: with a step of 0.02, a delta of
  // 0.05 gives two steps and leaves 0.01. The slack admits a step that rounding left just short.
  while (time_.fixedAccumulator_ + 1e-7 >= step) {
    time_.fixedAccumulator_ -= step;
    time_.fixedTime_ += step;
    ++fixedStepCount_;
    time_.inFixedStep_ = true;
    ForEachSystem([&](System& s) { s.OnFixedStep(*this); });
    for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
      Behaviour* b = behaviours_[i];
      if (b->running_ && b->started_ && !b->object().pendingDestroy_) Guard(*b, "fixed step", [&] { b->OnFixedStep(); });
    }
    ResumeRoutines(true);
    time_.inFixedStep_ = false;
  }

  // OnStart() may create behaviours that need starting too; further rounds start them before the
  // updates below, and any left after 16 wait for the next frame.
  for (int round = 0; !pendingStart_.empty() && round < 16; ++round) {
    std::vector<Behaviour*> batch;
    batch.swap(pendingStart_);
    for (Behaviour* b : batch) {
      // Cleared even when the start is skipped, so a behaviour disabled before its start is queued
      // again once it is enabled.
      b->queuedForStart_ = false;
      if (b->destroyed_ || !b->running_ || b->started_ || b->object().pendingDestroy_) continue;
      b->started_ = true;
      Guard(*b, "start", [&] { b->OnStart(); });
    }
  }
  for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b->running_ && b->started_ && !b->object().pendingDestroy_) Guard(*b, "update", [&] { b->OnUpdate(); });
  }
  ResumeRoutines(false);
  for (size_t i = 0, n = behaviours_.size(); i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b->running_ && b->started_ && !b->object().pendingDestroy_) Guard(*b, "late update", [&] { b->OnLateUpdate(); });
  }

  ForEachSystem([&](System& s) { s.OnRender(*this); });

  // inFrame_ is still true here, so a LoadSceneNow() made by a scene builder waits for the next
  // frame instead of nesting inside this switch.
  EndOfFrame();
  ++time_.frameCount_;
  inFrame_ = false;
}

void World::Run(int count, double realSeconds) {
  for (int i = 0; i < count; ++i) Frame(realSeconds);
}

// Due delayed destroys go first so that they join this frame's cleanup. Preferences come last, to
// catch changes made by tear-down callbacks and the new scene's builder.
void World::EndOfFrame() {
  if (!delayedDestroys_.empty()) {
    std::vector<uint64_t> due;
    std::erase_if(delayedDestroys_, [&](const auto& d) {
      if (time_.time_ + 1e-9 < d.second) return false;
      due.push_back(d.first);
      return true;
    });
    for (uint64_t id : due)
      for (auto& o : objects_)
        if (o->id() == id) Destroy(*o);
  }
  std::erase_if(routines_, [](const auto& e) { return e->stopped; });
  if (destroyRequested_) RemoveDestroyed();
  if (!pendingScene_.empty()) SwitchScene(pendingScene_);
  if (preferences_->dirty()) preferences_->Save();
}

}  // namespace pp
