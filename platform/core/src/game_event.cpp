/*
 * Delivers an event to listeners that join while enabled and leave when disabled.
 */
#include "pp/core/game_event.h"

#include <algorithm>

namespace pp {

void GameEvent::Raise() {
  // Walks backwards so a listener may unregister itself: removing index 2 leaves 1 and 0 in place.
  // The inner bound check covers larger removals.
  for (int i = static_cast<int>(listeners_.size()) - 1; i >= 0; --i) {
    if (i < static_cast<int>(listeners_.size())) listeners_[static_cast<size_t>(i)]->OnEventRaised();
  }
}

void GameEvent::RegisterListener(GameEventListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void GameEvent::UnregisterListener(GameEventListener* listener) { std::erase(listeners_, listener); }

void GameEventListener::OnEnable() {
  if (!gameEvent) {
    log::Warning("GameEventListener on '", name(), "' has no event");
    return;
  }
  // Remembered so that disabling leaves the event actually joined, even if gameEvent is reassigned
  // meanwhile.
  registeredWith_ = gameEvent;
  registeredWith_->RegisterListener(this);
}

void GameEventListener::OnDisable() {
  if (registeredWith_) registeredWith_->UnregisterListener(this);
  registeredWith_.reset();
}

}  // namespace pp
