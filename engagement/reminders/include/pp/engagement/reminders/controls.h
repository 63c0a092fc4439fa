// The reminder settings' controls, as the settings screen and the pet room use them: the
// reminder switch, the hour and minute pickers, the first-reward reminder panel and the screen
// time-out. Each works on the preferences store; the screens bind their widgets to these.
//
// Frame-loop thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pp/core/world.h"

namespace pp {
class Preferences;
}

namespace pp::engagement::reminders {

/// The reminder switch of the settings.
class NotificationToggler {
 public:
  explicit NotificationToggler(Preferences& prefs) : prefs_(prefs) {}
  /// What the toggle shows when the control is shown.
  bool IsOnWhenShown() const;
  /// On: store 1, save, raise TriggerNotificationToggled(true). Off: raise (false) first, so
  /// the reminders are cancelled while still enabled, then store 0 and save.
  void SetOn(bool on);

 private:
  Preferences& prefs_;
};

/// An hour or minute picker: a list of allowed values and the preference key it stores under.
class NumberPickerController {
 public:
  /// Selects the stored value: for "NotificationMinute" the default is the first value, for
  /// "NotificationHour" the 19th (18 for 0 to 23); a stored value not in the list selects the first.
  NumberPickerController(Preferences& prefs, std::string key, std::vector<int> values);
  /// start, start + step, ... up to end inclusive; selects and stores the first.
  void SetValuesInclusive(int start, int end, int stepSize);
  /// Next or previous value with wrap-around; stored and saved.
  void Up();
  void Down();
  int value() const { return values_.empty() ? 0 : values_[index_]; }
  /// Two digits: "07".
  std::string Text() const;
  const std::vector<int>& values() const { return values_; }

 private:
  void Select(size_t index);
  Preferences& prefs_;
  std::string key_;
  std::vector<int> values_;
  size_t index_ = 0;
};

/// The reminder panel shown after the first exercise reward.
class QVRPushNotification {
 public:
  explicit QVRPushNotification(Preferences& prefs) : prefs_(prefs) {}
  /// On start: confirms itself when the first reward of the day has been earned. Returns
  /// whether the panel is hidden afterwards.
  bool Start();
  /// The OK button: "IsNotificationPanelShown" = 1, hidden, reminders on, saved, announced.
  void Confirm();
  bool hidden() const { return hidden_; }

 private:
  Preferences& prefs_;
  bool hidden_ = false;
};

/// Keeps the screen awake during play or leaves it to the system setting.
struct QVRScreenTimeout {
  bool ShouldNeverSleep = true;
  void Apply(Screen& screen) const { screen.sleepTimeout = ShouldNeverSleep ? -1 : -2; }
};

}  // namespace pp::engagement::reminders
