// Daily exercise reminders: one notification a day for the next 30 days at the chosen time,
// its title and text picked from the message pairs of the pet's current needs.
//
//   notify::LocalNotifications service(dataDir, &waker);
//   PlaygroundNotificationsManager reminders(prefs, l10n, service, random);
//   ...                                      // the hubs in NotificationActions drive it
//   reminders.Update(realDeltaSeconds);      // the delayed pick after the daily reset
//   reminders.OnApplicationPause(true);      // minimised, long without focus, or quitting
//
// Texts are kept in logical order in every language: the desktop notification service lays
// out right-to-left text itself, so reversing the characters would show them backwards.
//
// Frame-loop thread only.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pp/core/event.h"
#include "pp/core/random.h"
#include "pp/core/world.h"
#include "pp/notify/notify.h"

namespace pp {
class Preferences;
}
namespace pp::l10n {
class Localization;
}

namespace pp::engagement::reminders {

// Preference keys.
inline constexpr std::string_view kWorkoutReminderKey = "Workout_Reminder_Key";
inline constexpr std::string_view kNotificationHourKey = "NotificationHour";
inline constexpr std::string_view kNotificationMinuteKey = "NotificationMinute";
inline constexpr std::string_view kIsNotificationPanelShownKey = "IsNotificationPanelShown";
inline constexpr int kDefaultNotificationHour = 18;
inline constexpr int kDefaultNotificationMinute = 0;
/// The reminder's title and text when no need of the pet has a message.
inline constexpr std::string_view kDefaultTitle = "I am missing you!";
inline constexpr std::string_view kDefaultBody = "Let's play!";

/// The game's side of the local-notification service.
class QVRPushNotificationManager {
 public:
  static inline const std::string androidChannelId = "Pebble Pals";

  QVRPushNotificationManager(Preferences& prefs, notify::LocalNotifications& service,
                             int startingNotificationId = 0, int daysToScheduleNotifications = 30);

  /// "Workout_Reminder_Key" is above 0.
  bool IsNotificationsEnabled() const;
  /// Registers the channel and cancels every scheduled notification of the application.
  void ClearAndroidNotifications();
  /// When enabled: one notification per day at `start` (local wall clock) plus i days, ids
  /// startingNotificationId + i, replacing what was scheduled.
  void CreateAndScheduleNewNotifications(const std::string& title, const std::string& body, std::time_t start);
  /// Clears when enabled.
  void ClearAllPushNotifications();

  int startingNotificationId() const { return startingNotificationId_; }
  int daysToScheduleNotifications() const { return daysToScheduleNotifications_; }

 private:
  Preferences& prefs_;
  notify::LocalNotifications& service_;
  int startingNotificationId_;
  int daysToScheduleNotifications_;
};

/// One message pair of a pet need.
enum class Need { Food, Toy, Soap, Balloon, Drink };

class PlaygroundNotificationsManager {
 public:
  using Clock = std::function<std::time_t()>;

  /// Translates the ten terms, lists the pairs of switched-on exercises and schedules.
  PlaygroundNotificationsManager(Preferences& prefs, const l10n::Localization& l10n,
                                 notify::LocalNotifications& service, Random& random, Clock now = {});

  /// The application went to the background (true) or came back (false).
  void OnApplicationPause(bool pause);
  /// Advances the delayed pick that follows the daily reset (real seconds).
  void Update(double realDeltaSeconds);

  /// `CancelExistingNotificationsAndSetNewOnes`.
  void CancelExistingNotificationsAndSetNewOnes();

  const std::string& title() const { return title_; }
  const std::string& body() const { return body_; }
  bool workedOutToday() const { return workedOutToday_; }
  const std::vector<std::string>& possibleTitles() const { return possibleTitles_; }
  const std::vector<std::string>& possibleMessages() const { return possibleMessages_; }
  QVRPushNotificationManager& notificationManager() { return notificationManager_; }

  /// Seconds of real time between the pick after the daily reset and the second pick.
  static constexpr double kRepickDelay = 0.35;

 private:
  struct Pair {
    Need need;
    const char* switchKey;
    std::string title;
    std::string message;
  };

  bool IsOn(const Pair& pair) const;
  void AddPair(const Pair& pair);
  void RemovePair(const Pair& pair);
  void AddEnabledPairs();
  void Filter();
  bool PickRandom();
  void OnNeed(Need need);
  void OnCared(Need need);
  void OnToggled(bool on);
  void OnRewardsReset();
  void Subscribe();

  Preferences& prefs_;
  Random& random_;
  Clock now_;
  QVRPushNotificationManager notificationManager_;
  std::string title_{kDefaultTitle};
  std::string body_{kDefaultBody};
  bool workedOutToday_ = false;
  std::vector<Pair> pairs_;  // food, toy, soap, balloon, drink
  std::vector<std::string> possibleTitles_;
  std::vector<std::string> possibleMessages_;
  double repickIn_ = -1;  // real seconds until the second pick; negative: none pending
  std::vector<Connection> connections_;
};

/// When a desktop game "goes to the background": its window is minimised, or has been
/// without focus for longer than kUnfocusedSeconds. Quitting counts too (the owner reports it).
class BackgroundWatch {
 public:
  static constexpr double kUnfocusedSeconds = 5.0;
  /// One frame's window state; returns true when the game just went to the background, false
  /// when it just came back, nothing otherwise.
  std::optional<bool> Update(bool minimised, bool focused, double realDeltaSeconds);
  bool inBackground() const { return background_; }

 private:
  bool background_ = false;
  double unfocusedFor_ = 0;
};

/// The reminders of one run: the stored schedule, its wake-ups and the manager, advanced
/// every frame. Created once with the world; lives for the whole run.
class RemindersSystem : public System {
 public:
  /// `waker` null: the schedule is stored but nothing is set up to fire it (headless runs).
  RemindersSystem(Preferences& prefs, const l10n::Localization& l10n, std::filesystem::path dataFolder,
                  std::unique_ptr<notify::Waker> waker);
  void OnFrameStart(World& world) override;
  /// The window's state this frame (from the presenter; a run without a window never calls it).
  void SetWindowState(bool minimised, bool focused) {
    minimised_ = minimised;
    focused_ = focused;
  }
  /// The game is quitting: reschedule as for any going to the background.
  void OnQuit();
  PlaygroundNotificationsManager& manager() { return *manager_; }
  const notify::LocalNotifications& service() const { return service_; }

 private:
  std::unique_ptr<notify::Waker> waker_;
  notify::LocalNotifications service_;
  Random random_;
  std::unique_ptr<PlaygroundNotificationsManager> manager_;
  BackgroundWatch watch_;
  bool minimised_ = false;
  bool focused_ = true;
};

}  // namespace pp::engagement::reminders
