// Event hub of game sessions for analytics: one started and one completed event per game of the
// catalog. Durations are whole seconds. Every trigger raises its event only when someone listens.
// Frame-loop thread only.
#pragma once

#include <array>
#include <cstdint>

#include "pp/catalog/game_catalog.h"
#include "pp/core/event.h"

namespace pp {

struct AnalyticsActions {
 private:
  // One pair per catalog row, in catalog order.
  static inline std::array<Event<>, catalog::kGameCount> started_;
  static inline std::array<Event<int64_t>, catalog::kGameCount> completed_;

 public:
  /// The events of a game; throws std::out_of_range for NONE.
  static Event<>& Started(catalog::WorkoutType type) { return started_[catalog::IndexOf(type)]; }
  static Event<int64_t>& Completed(catalog::WorkoutType type) { return completed_[catalog::IndexOf(type)]; }
  static void TriggerStarted(catalog::WorkoutType type) { Started(type).Trigger(); }
  static void TriggerCompleted(catalog::WorkoutType type, int64_t duration) { Completed(type).Trigger(duration); }

  // The games' named events.
  static inline Event<>& onKiwiStarted = started_[catalog::IndexOf(catalog::WorkoutType::NeckExtension)];
  static inline Event<>& onTomatoStarted = started_[catalog::IndexOf(catalog::WorkoutType::ShoulderFlexion)];
  static inline Event<>& onGrapesStarted = started_[catalog::IndexOf(catalog::WorkoutType::SpineExtension)];
  static inline Event<>& onBunnyStarted = started_[catalog::IndexOf(catalog::WorkoutType::HipFlexion)];
  static inline Event<>& onToucanStarted = started_[catalog::IndexOf(catalog::WorkoutType::KneeExtension)];
  static inline Event<int64_t>& onKiwiCompleted = completed_[catalog::IndexOf(catalog::WorkoutType::NeckExtension)];
  static inline Event<int64_t>& onTomatoCompleted = completed_[catalog::IndexOf(catalog::WorkoutType::ShoulderFlexion)];
  static inline Event<int64_t>& onGrapesCompleted = completed_[catalog::IndexOf(catalog::WorkoutType::SpineExtension)];
  static inline Event<int64_t>& onBunnyCompleted = completed_[catalog::IndexOf(catalog::WorkoutType::HipFlexion)];
  static inline Event<int64_t>& onToucanCompleted = completed_[catalog::IndexOf(catalog::WorkoutType::KneeExtension)];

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
