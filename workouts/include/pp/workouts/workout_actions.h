// Event hub of a played game for the workout recorder. Games raise it; the only subscriber is
// WorkoutDataCollector. Every trigger raises its event only when someone listens.
// Frame-loop thread only.
#pragma once

#include "pp/core/event.h"

namespace pp {

struct WorkoutActions {
  static inline Event<> onStartGame;
  static inline Event<> onEndGame;
  static inline Event<> onStartStaticHold;
  static inline Event<> onEndStaticHold;

  static void StartGame() { onStartGame.Trigger(); }
  /// Also raised when play is left through the back button.
  static void EndGame() { onEndGame.Trigger(); }
  /// The child reached and keeps the target position. Raising it again while a hold is open
  /// is harmless.
  static void StartStaticHold() { onStartStaticHold.Trigger(); }
  /// The child left the target position. Raising it while no hold is open is harmless.
  static void EndStaticHold() { onEndStaticHold.Trigger(); }
};

}  // namespace pp
