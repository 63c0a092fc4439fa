// Components and behaviours.
//
// Lifecycle of a behaviour (each callback runs on the frame loop's thread):
//   OnSetUp      once, when its object is first active in the hierarchy (after the scene or
//                template that created it has finished wiring references)
//   OnEnable     each time it becomes enabled and its object active
//   OnStart      once, before its first OnUpdate
//   OnFixedStep  every fixed step (0.02 s of scaled time)
//   OnUpdate     every frame
//   OnLateUpdate every frame, after all updates and routines
//   OnDisable    each time it stops being enabled and active (also before tear-down)
//   OnTearDown   once, when it is destroyed (end of frame, or scene unload)
// Exceptions escaping a callback are caught by the loop and logged with the object's name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/core/routine.h"

namespace pp {

class Object;
class Transform;
class World;
class Time;
namespace physics2d {
struct Contact2D;
}
namespace physics3d {
struct Contact3D;
}
using physics2d::Contact2D;
using physics3d::Contact3D;

class Component {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Object& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  const std::string& name() const;
  std::weak_ptr<LifeToken> lifeToken() const { return life_; }
  /// Torn down (its object or the component itself was destroyed).
  bool destroyed() const { return destroyed_; }
  /// Destroyed, or asked to be (its object or the component itself) and going at the end of
  /// the frame.
  bool destroying() const;

  template <class T>
  T* GetComponent() const;

 private:
  friend class Object;
  friend class World;
  Object* object_ = nullptr;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
  bool destroyed_ = false;
  bool removeRequested_ = false;
};

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled, set up and on an object active in the hierarchy.
  bool isActiveAndEnabled() const { return running_; }

  // Lifecycle (see above).
  virtual void OnSetUp() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnFixedStep() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnTearDown() {}

  // Contacts, delivered by the physics systems on the frame loop right after each fixed step
  // (never from inside the solver), to every running behaviour on the collider's object and,
  // when the body sits on another object, on the body's object. Exits also follow a collider
  // being disabled or destroyed. See docs/physics.md for the order.
  virtual void OnContactEnter2D(const Contact2D&) {}
  virtual void OnContactStay2D(const Contact2D&) {}
  virtual void OnContactExit2D(const Contact2D&) {}
  virtual void OnTriggerEnter2D(const Contact2D&) {}
  virtual void OnTriggerStay2D(const Contact2D&) {}
  virtual void OnTriggerExit2D(const Contact2D&) {}
  virtual void OnContactEnter3D(const Contact3D&) {}
  virtual void OnContactStay3D(const Contact3D&) {}
  virtual void OnContactExit3D(const Contact3D&) {}
  virtual void OnTriggerEnter3D(const Contact3D&) {}
  virtual void OnTriggerStay3D(const Contact3D&) {}
  virtual void OnTriggerExit3D(const Contact3D&) {}

  /// Starts a timed sequence owned by this behaviour; it runs up to its first wait now.
  /// An empty name is allowed (such routines stop only with the behaviour or StopAllRoutines).
  void StartRoutine(std::string name, Routine routine);
  void StartRoutine(Routine routine) { StartRoutine({}, std::move(routine)); }
  void StopRoutine(std::string_view name);
  void StopAllRoutines();
  bool IsRoutineRunning(std::string_view name) const;

  /// Delayed calls: `fn` runs once after `delay` seconds (scaled or real time).
  void Invoke(std::string name, double delay, std::function<void()> fn, TimeKind kind = TimeKind::Scaled);
  /// `fn` runs after `delay` and then every `interval` seconds until cancelled.
  void InvokeRepeating(std::string name, double delay, double interval, std::function<void()> fn,
                       TimeKind kind = TimeKind::Scaled);
  void CancelInvoke(std::string_view name) { StopRoutine(name); }
  bool IsInvoking(std::string_view name) const { return IsRoutineRunning(name); }

  /// Keeps a subscription until this behaviour is disabled (subscribe in OnEnable).
  void WhileEnabled(Connection c) { enabledConnections_.push_back(std::move(c)); }
  /// Keeps a subscription until this behaviour is torn down.
  void WhileAlive(Connection c) { aliveConnections_.push_back(std::move(c)); }

  const Time& time() const;

 private:
  friend class World;
  friend class Object;
  bool enabled_ = true;
  bool setUp_ = false;
  bool started_ = false;
  bool running_ = false;  // OnEnable ran and OnDisable has not
  bool queuedForStart_ = false;
  std::vector<Connection> enabledConnections_;
  std::vector<Connection> aliveConnections_;
};

}  // namespace pp

#include "pp/core/object.h"

template <class T>
T* pp::Component::GetComponent() const {
  return object_->GetComponent<T>();
}
