// What fires the stored schedule while the game is closed.
//
// SystemdTimers: one persistent systemd user timer per scheduled id,
//   ~/.config/systemd/user/pebble-pals-reminder-ID.timer   OnCalendar=<local fire time>
//   ~/.config/systemd/user/pebble-pals-reminder-ID.service ExecStart=pebble-pals reminders fire ID
// Persistent=true makes a timer missed while the machine was off fire at the next login.
// Every Sync writes the new set, removes the units of ids no longer scheduled and reloads the
// user manager, so no timer outlives a cancel.
//
// AutostartDaemon: ~/.config/autostart/pebble-pals-reminders.desktop starts
// `pebble-pals reminders daemon` at login; the daemon sleeps until the next fire time. The
// entry is removed when the schedule is empty.
//
// The daemon is also started at once for the session that scheduled.
//
// PickWaker chooses timers when `systemctl --user` reaches a running user manager, else the
// autostart entry.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pp/notify/notify.h"

namespace pp::notify {

/// Where the wake-ups call the game: the executable and the data folder it is given.
struct FireCommand {
  std::filesystem::path executable;
  std::filesystem::path dataFolder;
};

std::string TimerUnitName(int id);  // "pebble-pals-reminder-ID.timer"
std::string ServiceUnitName(int id);
std::string TimerUnitText(const Notification& notification);
std::string ServiceUnitText(int id, const FireCommand& command);
std::string AutostartEntryText(const FireCommand& command);

/// $XDG_CONFIG_HOME or ~/.config (empty without a home).
std::filesystem::path ConfigFolder();

class SystemdTimers : public Waker {
 public:
  /// `unitFolder` empty: ConfigFolder()/systemd/user. With `runSystemctl` false the units
  /// are only written (tests, and the check of a generated set).
  SystemdTimers(FireCommand command, std::filesystem::path unitFolder = {}, bool runSystemctl = true);
  bool Sync(const Schedule& schedule, std::string* error) override;
  const std::filesystem::path& unitFolder() const { return unitFolder_; }

 private:
  FireCommand command_;
  std::filesystem::path unitFolder_;
  bool runSystemctl_;
};

class AutostartDaemon : public Waker {
 public:
  /// `autostartFolder` empty: ConfigFolder()/autostart. With `startNow` a non-empty schedule
  /// also starts the daemon for this session (a second daemon for the same data folder leaves
  /// at once).
  explicit AutostartDaemon(FireCommand command, std::filesystem::path autostartFolder = {}, bool startNow = true);
  bool Sync(const Schedule& schedule, std::string* error) override;
  std::filesystem::path entryFile() const { return folder_ / "pebble-pals-reminders.desktop"; }

 private:
  FireCommand command_;
  std::filesystem::path folder_;
  bool startNow_;
};

/// True when `systemctl --user` reaches a running (or degraded) user manager.
bool SystemdUserManagerAvailable();
std::unique_ptr<Waker> PickWaker(const FireCommand& command);

/// Runs a program with arguments (no shell); returns its exit code, -1 when it could not run.
/// Its output is discarded.
int RunProgram(const std::vector<std::string>& argv);

}  // namespace pp::notify
