// An event held by a shared asset. Raising it calls every registered listener's response,
// the last registered first. Listeners register while they are enabled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"

namespace pp {

class GameEventListener;

class GameEvent {
 public:
  explicit GameEvent(std::string name = {}) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  void Raise();
  void RegisterListener(GameEventListener* listener);
  void UnregisterListener(GameEventListener* listener);
  size_t listenerCount() const { return listeners_.size(); }

 private:
  std::string name_;
  std::vector<GameEventListener*> listeners_;
};

class GameEventListener : public Behaviour {
 public:
  std::shared_ptr<GameEvent> gameEvent;
  /// What the scene wired to happen when the event is raised.
  Event<> response;

  void OnEventRaised() { response.Trigger(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<GameEvent> registeredWith_;
};

}  // namespace pp
