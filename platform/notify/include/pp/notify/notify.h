// Local notifications on a Linux desktop: channels, explicit ids, fire times and cancelling,
// kept as a persistent schedule in the data folder ("reminders.json") and delivered through
// the freedesktop notification service (D-Bus org.freedesktop.Notifications) when they fire.
//
// The schedule is replaced atomically on every commit and checked on load: a damaged file is
// reported, set aside and never overwritten unread. Delivery happens in a separate process
// (`pebble-pals reminders fire ID`, started by a timer or the reminder daemon), so reminders
// fire while the game is closed.
//
// Single-threaded: one LocalNotifications belongs to the frame loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pp::notify {

inline constexpr std::string_view kScheduleFileName = "reminders.json";
/// Name under which the application shows itself in the notification service.
inline constexpr std::string_view kAppName = "Pebble Pals";

struct Channel {
  std::string id;
  std::string name;
  std::string description;
  int importance = 3;  // 3: default importance
  friend bool operator==(const Channel&, const Channel&) = default;
};

struct Notification {
  int id = 0;
  int64_t fireTime = 0;  // Unix seconds (UTC)
  std::string title;
  std::string text;
  std::string smallIcon;
  std::string largeIcon;
  std::string channel;
  friend bool operator==(const Notification&, const Notification&) = default;
};

struct Schedule {
  std::vector<Channel> channels;
  std::vector<Notification> notifications;  // sorted by id, ids unique
  friend bool operator==(const Schedule&, const Schedule&) = default;
};

/// Reads a schedule. A missing file is an empty schedule; an unreadable or invalid file gives
/// nullopt and `error` names the file and the fault.
std::optional<Schedule> LoadSchedule(const std::filesystem::path& file, std::string* error = nullptr);
bool SaveSchedule(const std::filesystem::path& file, const Schedule& schedule, std::string* error = nullptr);
std::string ScheduleToJson(const Schedule& schedule);

/// Fire time as local "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeText(int64_t unixSeconds);

/// The icon file for an icon id of a notification: the application's logo for the ids the game
/// uses, an absolute path as it is, nothing for anything else.
std::filesystem::path IconFile(std::string_view iconId);

struct DeliveryResult {
  bool delivered = false;
  uint32_t serverId = 0;  // id the notification service gave it
  std::string error;      // why it was not delivered
};

/// Sends one notification to the session bus's notification service now, with the
/// application's name and icon. Never throws; without a session bus or a service the result
/// says so. Texts are passed in logical order: the service lays out bidirectional text itself.
DeliveryResult Deliver(const Notification& notification);

/// What keeps the schedule firing while the game is closed (systemd user timers or the
/// autostart daemon). Called after every commit with the whole new schedule.
class Waker {
 public:
  virtual ~Waker() = default;
  /// Returns false and fills `error` when the wake-ups could not be set up (the schedule
  /// itself is stored regardless).
  virtual bool Sync(const Schedule& schedule, std::string* error) = 0;
};

/// The platform's local-notification service for the game.
class LocalNotifications {
 public:
  /// Loads `<dataFolder>/reminders.json`; a damaged file is set aside (logged) and the
  /// schedule starts empty. `waker` may be null (schedule stored only) and must outlive this.
  explicit LocalNotifications(std::filesystem::path dataFolder, Waker* waker = nullptr);

  /// Registers or updates a channel (registering again is harmless).
  void RegisterChannel(const Channel& channel);
  /// Adds a notification; one with the same id is replaced.
  void Add(const Notification& notification);
  void CancelAll();
  /// Writes the schedule and updates the wake-ups. False when it could not be stored; every
  /// problem is logged once with its cause.
  bool Commit();

  const Schedule& schedule() const { return schedule_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  Waker* waker_ = nullptr;
  Schedule schedule_;
};

}  // namespace pp::notify
