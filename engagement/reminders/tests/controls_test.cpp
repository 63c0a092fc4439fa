/*
 * Checks the reminder controls against fresh Preferences objects and the NotificationActions event
 * they raise. Listeners record what they see at the moment of the event, because the order of
 * storing and announcing matters as much as the final values. No reminders manager is created
 * here, so nothing is scheduled.
 */
#include <gtest/gtest.h>

#include "pp/core/preferences.h"
#include "pp/engagement/reminders/controls.h"
#include "pp/engagement/reminders/reminders.h"
#include "pp/workouts/notification_actions.h"

namespace pp::engagement::reminders {
namespace {

// Gives 24 values, each equal to its index, which is long enough for the hour default at index 18.
std::vector<int> Hours() {
  std::vector<int> v;
  for (int h = 0; h < 24; ++h) v.push_back(h);
  return v;
}

TEST(NumberPicker, StoredValueDefaultsWrapAndTwoDigits) {
  struct Case {
    const char* key;
    int stored;  // -99: none stored
    int shown;
  };
  const Case cases[] = {{"NotificationHour", -99, 18}, {"NotificationMinute", -99, 0},
                        {"NotificationHour", 7, 7},    {"NotificationHour", 31, 0}};  // not allowed: first
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + std::to_string(c.stored));
    Preferences prefs;
    // Only an absent key selects the default; the stored 31 is not in the list and gives the first
    // value, 0, not 18.
    if (c.stored != -99) prefs.SetInt(c.key, c.stored);
    NumberPickerController picker(prefs, c.key, Hours());
    EXPECT_EQ(picker.value(), c.shown);
  }
  Preferences prefs;
  NumberPickerController minutes(prefs, "NotificationMinute", {});
  // The values 0, 5, ... 55 make 12, and the first is stored at once, before Up or Down is called.
  minutes.SetValuesInclusive(0, 55, 5);
  EXPECT_EQ(minutes.values().size(), 12u);
  EXPECT_EQ(prefs.GetInt("NotificationMinute", -1), 0);
  minutes.Down();  // wraps to the last
  EXPECT_EQ(minutes.Text(), "55");
  // From 55 the first step wraps to 0 and the second gives 5.
  minutes.Up();
  minutes.Up();
  EXPECT_EQ(minutes.Text(), "05");
  EXPECT_EQ(prefs.GetInt("NotificationMinute", -1), 5);
}

TEST(NotificationToggler, OffAnnouncesWhileStillEnabledThenStoresZero) {
  Preferences prefs;
  NotificationToggler toggler(prefs);
  EXPECT_FALSE(toggler.IsOnWhenShown());  // absent reads as -1
  std::vector<std::pair<bool, int>> seen;  // (value, key at the time)
  auto c = NotificationActions::onNotificationToggled.Subscribe(
      [&](bool on) { seen.push_back({on, prefs.GetInt(kWorkoutReminderKey, -1)}); });
  toggler.SetOn(true);
  toggler.SetOn(false);
  // The key still reads 1 at the off event; storing 0 first would make the second entry false with
  // 0.
  EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{true, 1}, {false, 1}}));
  EXPECT_EQ(prefs.GetInt(kWorkoutReminderKey, -1), 0);
}

TEST(ReminderPanel, ConfirmsItselfOnlyAfterTheFirstReward) {
  Preferences prefs;
  int toggledOn = 0;
  auto c = NotificationActions::onNotificationToggled.Subscribe([&](bool on) { toggledOn += on ? 1 : 0; });
  QVRPushNotification panel(prefs);
  EXPECT_FALSE(panel.Start());
  EXPECT_EQ(toggledOn, 0);
  prefs.SetInt("FirstItemEarned", 1);
  // The reward is looked up in Start, so the new panel finds the key set above and confirms
  // itself, raising the event once.
  QVRPushNotification later(prefs);
  EXPECT_TRUE(later.Start());
  EXPECT_EQ(prefs.GetInt(kIsNotificationPanelShownKey, 0), 1);
  EXPECT_EQ(prefs.GetInt(kWorkoutReminderKey, -1), 1);
  EXPECT_EQ(toggledOn, 1);
  Screen screen;
  QVRScreenTimeout{true}.Apply(screen);
  EXPECT_EQ(screen.sleepTimeout, -1);
  QVRScreenTimeout{false}.Apply(screen);
  EXPECT_EQ(screen.sleepTimeout, -2);
}

}  // namespace
}  // namespace pp::engagement::reminders
