// Event hub of the session events that the reminders react to, raised by the games, the pet
// room and the settings. Every trigger raises its event only when someone listens.
// Frame-loop thread only.
#pragma once

#include "pp/core/event.h"

namespace pp {

struct NotificationActions {
  static inline Event<> onGameStarted;
  static inline Event<> onRewardsReset;
  static inline Event<> onPetFed;
  static inline Event<> onPetPlayed;
  static inline Event<> onPetCleaned;
  static inline Event<> onPetHungry;
  static inline Event<> onPetDirty;
  static inline Event<> onPetBored;
  static inline Event<> onPetPlayedWithBalloon;
  static inline Event<> onPetWantBalloon;
  static inline Event<> onPetGotThirsty;
  static inline Event<> onPetDrinkWater;
  static inline Event<> onTimeUpdated;
  static inline Event<> onSettingsChanged;
  static inline Event<bool> onNotificationToggled;

  static void TriggerGameStarted() { onGameStarted.Trigger(); }
  static void TriggerRewardsReset() { onRewardsReset.Trigger(); }
  static void TriggerPetFed() { onPetFed.Trigger(); }
  static void TriggerPetPlayed() { onPetPlayed.Trigger(); }
  static void TriggerPetCleaned() { onPetCleaned.Trigger(); }
  static void TriggerPetHungry() { onPetHungry.Trigger(); }
  static void TriggerPetDirty() { onPetDirty.Trigger(); }
  static void TriggerPetBored() { onPetBored.Trigger(); }
  static void TriggerPetPlayedWithBalloon() { onPetPlayedWithBalloon.Trigger(); }
  static void TriggerPetWantBalloon() { onPetWantBalloon.Trigger(); }
  static void TriggerPetGotThirsty() { onPetGotThirsty.Trigger(); }
  static void TriggerPetDrinkWater() { onPetDrinkWater.Trigger(); }
  static void TriggerTimeUpdated() { onTimeUpdated.Trigger(); }
  static void TriggerOnSettingsChanged() { onSettingsChanged.Trigger(); }
  static void TriggerNotificationToggled(bool newVal) { onNotificationToggled.Trigger(newVal); }
};

}  // namespace pp
