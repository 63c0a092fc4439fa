// Event hub of game sessions for analytics: one started and one completed event per game.
// Durations are whole seconds. Every trigger raises its event only when someone listens.
// Frame-loop thread only.
#pragma once

#include <cstdint>

#include "pp/core/event.h"

namespace pp {

struct AnalyticsActions {
  static inline Event<> onKiwiStarted;
  static inline Event<> onTomatoStarted;
  static inline Event<> onGrapesStarted;
  static inline Event<> onBunnyStarted;
  static inline Event<> onToucanStarted;
  static inline Event<int64_t> onKiwiCompleted;
  static inline Event<int64_t> onTomatoCompleted;
  static inline Event<int64_t> onGrapesCompleted;
  static inline Event<int64_t> onBunnyCompleted;
  static inline Event<int64_t> onToucanCompleted;

  static void TriggerKiwiStarted() { onKiwiStarted.Trigger(); }
  static void TriggerTomatoStarted() { onTomatoStarted.Trigger(); }
  static void TriggerGrapesStarted() { onGrapesStarted.Trigger(); }
  static void TriggerBunnyStarted() { onBunnyStarted.Trigger(); }
  static void TriggerToucanStarted() { onToucanStarted.Trigger(); }
  static void TriggerKiwiCompleted(int64_t duration) { onKiwiCompleted.Trigger(duration); }
  static void TriggerTomatoCompleted(int64_t duration) { onTomatoCompleted.Trigger(duration); }
  static void TriggerGrapesCompleted(int64_t duration) { onGrapesCompleted.Trigger(duration); }
  static void TriggerBunnyCompleted(int64_t duration) { onBunnyCompleted.Trigger(duration); }
  static void TriggerToucanCompleted(int64_t duration) { onToucanCompleted.Trigger(duration); }
};

}  // namespace pp
