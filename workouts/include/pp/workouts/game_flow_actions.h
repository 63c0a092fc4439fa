// Event hub of the game flow inside a game scene: start, finish, score and level changes and
// the game-over celebration. Every trigger raises its event only when someone listens.
// Frame-loop thread only.
#pragma once

#include "pp/core/event.h"

namespace pp {

struct GameFlowActions {
  static inline Event<> OnGameStart;
  static inline Event<> OnGameFinish;
  static inline Event<> OnScoreUpdated;
  static inline Event<> OnHighscoreUpdated;
  static inline Event<> OnLevelCreated;
  static inline Event<> OnLevelCompleted;
  static inline Event<> OnStartLoadingNextLevel;
  static inline Event<> OnGameOverRewardDropped;
  static inline Event<> OnGameOverPetAnimFinished;

  static void TriggerGameStart() { OnGameStart.Trigger(); }
  static void TriggerGameFinish() { OnGameFinish.Trigger(); }
  static void TriggerScoreUpdated() { OnScoreUpdated.Trigger(); }
  static void TriggerHighscoreUpdated() { OnHighscoreUpdated.Trigger(); }
  static void TriggerLevelCreatedEvent() { OnLevelCreated.Trigger(); }
  static void TriggerLevelCompletedEvent() { OnLevelCompleted.Trigger(); }
  static void TriggerStartLoadingNextLevelEvent() { OnStartLoadingNextLevel.Trigger(); }
  static void TriggerGameOverRewardDropped() { OnGameOverRewardDropped.Trigger(); }
  static void TriggerGameOverPetAnimFinished() { OnGameOverPetAnimFinished.Trigger(); }
};

}  // namespace pp
