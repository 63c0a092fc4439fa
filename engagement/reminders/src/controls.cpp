/*
 * Keeps the reminder settings in the preferences store and announces changes of the reminder
 * switch through NotificationActions. The switch and the first-reward panel write the same key, so
 * confirming the panel also turns the switch on. The pickers store their value without raising an
 * event, so a new hour or minute takes effect the next time the reminders are scheduled.
 */
#include "pp/engagement/reminders/controls.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "pp/core/preferences.h"
#include "pp/engagement/reminders/reminders.h"
#include "pp/workouts/notification_actions.h"

namespace pp::engagement::reminders {

bool NotificationToggler::IsOnWhenShown() const { return prefs_.GetInt(kWorkoutReminderKey, -1) > 0; }

void NotificationToggler::SetOn(bool on) {
  if (on) {
    // Stored before the event, because scheduling returns early while this key is not above 0.
    prefs_.SetInt(kWorkoutReminderKey, 1);
    prefs_.Save();
    NotificationActions::TriggerNotificationToggled(true);
  } else {
    NotificationActions::TriggerNotificationToggled(false);
    prefs_.SetInt(kWorkoutReminderKey, 0);
    prefs_.Save();
  }
}

NumberPickerController::NumberPickerController(Preferences& prefs, std::string key, std::vector<int> values)
    : prefs_(prefs), key_(std::move(key)), values_(std::move(values)) {
  if (values_.empty()) return;
  // The size check keeps index 18 inside short lists; for the hours 0 to 23, index 18 is also the
  // value 18.
  const size_t defaultIndex = key_ == kNotificationHourKey && values_.size() > 18 ? 18 : 0;
  if (!prefs_.HasKey(key_)) {
    index_ = defaultIndex;
    return;
  }
  auto it = std::find(values_.begin(), values_.end(), prefs_.GetInt(key_));
  index_ = it == values_.end() ? 0 : static_cast<size_t>(it - values_.begin());
}

void NumberPickerController::SetValuesInclusive(int start, int end, int stepSize) {
  // A step of 0 would keep the loop below from ever reaching the end value.
  if (stepSize <= 0) throw std::invalid_argument("NumberPickerController: the step must be positive");
  values_.clear();
  for (int v = start; v <= end; v += stepSize) values_.push_back(v);
  if (!values_.empty()) Select(0);
}

void NumberPickerController::Select(size_t index) {
  index_ = index;
  prefs_.SetInt(key_, values_[index_]);
  prefs_.Save();
}

void NumberPickerController::Up() {
  if (!values_.empty()) Select((index_ + 1) % values_.size());
}

void NumberPickerController::Down() {
  // Adding the size first keeps the unsigned index from going below zero: index 0 of 12 gives 11.
  if (!values_.empty()) Select((index_ + values_.size() - 1) % values_.size());
}

std::string NumberPickerController::Text() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value());
  return buf;
}

bool QVRPushNotification::Start() {
  if (prefs_.GetInt("FirstItemEarned", -1) > 0) Confirm();
  return hidden_;
}

void QVRPushNotification::Confirm() {
  prefs_.SetInt(kIsNotificationPanelShownKey, 1);
  hidden_ = true;
  prefs_.SetInt(kWorkoutReminderKey, 1);
  prefs_.Save();
  NotificationActions::TriggerNotificationToggled(true);
}

}  // namespace pp::engagement::reminders
