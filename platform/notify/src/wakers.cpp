/*
 * Makes scheduled reminders fire without the game running, in one of two ways. SystemdTimers keeps
 * a timer and a service per notification id and has systemctl load them; AutostartDaemon keeps one
 * desktop entry that starts a daemon at login. PickWaker probes for a user manager and chooses
 * between them. Both Sync methods bring the disk in line with the schedule given, and both build
 * their text from a FireCommand, quoted for the format at hand.
 */
#include "pp/notify/wakers.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <cstdlib>
#include <set>

#include "pp/core/log.h"
#include "pp/storage/files.h"

extern char** environ;

namespace pp::notify {
namespace {

namespace fs = std::filesystem;
// Also the mark of ownership: Sync deletes a timer that starts with this and is not in the
// schedule, so a new prefix would leave the old units behind.
constexpr std::string_view kUnitPrefix = "pebble-pals-reminder-";

/// One argument of a unit's ExecStart, quoted so that spaces, quotes, backslashes and the
/// specifier and variable signs in a path are taken literally.
std::string UnitQuote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    if (c == '$') out += '$';
    out += c;
  }
  return out + "\"";
}

/// One argument of a desktop entry's Exec key (quoted; `"`, `` ` ``, `$`, `\` escaped, and
/// the backslash doubled again for the string-value level; `%` doubled for field codes).
std::string ExecQuote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // A dollar sign becomes two backslashes and the sign: reading the string value leaves one
    // backslash, and unquoting the argument then leaves the plain sign.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

bool WriteFileIn(const fs::path& file, const std::string& text, std::string* error) {
  std::string warning;
  return storage::AtomicReplaceFile(file, text, error, &warning);
}

}  // namespace

std::string TimerUnitName(int id) { return std::string(kUnitPrefix) + std::to_string(id) + ".timer"; }
std::string ServiceUnitName(int id) { return std::string(kUnitPrefix) + std::to_string(id) + ".service"; }

// Persistent makes a time missed while the machine was off fire when the timer is next activated;
// AccuracySec narrows systemd's default window of one minute.
std::string TimerUnitText(const Notification& n) {
  return "[Unit]\n"
         "Description=Pebble Pals reminder " + std::to_string(n.id) + "\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=" + LocalTimeText(n.fireTime) + "\n"
         "Persistent=true\n"
         "AccuracySec=1s\n"
         "Unit=" + ServiceUnitName(n.id) + "\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

// Has no install section, because the timer starts it and the timer is what gets enabled. Title
// and message are not in the command, so editing them leaves this text unchanged.
std::string ServiceUnitText(int id, const FireCommand& c) {
  return "[Unit]\n"
         "Description=Pebble Pals reminder " + std::to_string(id) + "\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=" + UnitQuote(c.executable.string()) + " reminders fire " + std::to_string(id) +
         " --data-dir " + UnitQuote(c.dataFolder.string()) + "\n";
}

std::string AutostartEntryText(const FireCommand& c) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Pebble Pals reminders\n"
         "Comment=Shows the daily exercise reminders of Pebble Pals\n"
         "Exec=" + ExecQuote(c.executable.string()) + " reminders daemon --data-dir " +
         ExecQuote(c.dataFolder.string()) + "\n"
         "Icon=" + IconFile("pp_large_icon_id").string() + "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

fs::path ConfigFolder() {
  // A relative XDG_CONFIG_HOME is ignored, as the base directory specification asks, and an empty
  // value counts as unset.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && fs::path(x).is_absolute()) return x;
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".config";
  return {};
}

// Runs a program found on PATH and waits for it. Gives its exit code, or -1 when it could not be
// spawned or was killed by a signal. No shell is involved, so arguments need no quoting; argv must
// hold at least the program's name.
int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// An empty folder means the user's default one, worked out from the environment here and not again
// at Sync. With runSystemctl false, files are written but no manager is told.
SystemdTimers::SystemdTimers(FireCommand command, fs::path unitFolder, bool runSystemctl)
    : command_(std::move(command)),
      unitFolder_(unitFolder.empty() ? ConfigFolder() / "systemd" / "user" : std::move(unitFolder)),
      runSystemctl_(runSystemctl) {}

bool SystemdTimers::Sync(const Schedule& schedule, std::string* error) {
  if (!storage::EnsureFolder(unitFolder_, error)) return false;
  std::set<std::string> wanted;
  for (const Notification& n : schedule.notifications) wanted.insert(TimerUnitName(n.id));
  // Units of ids that are no longer scheduled: stopped, then removed.
  std::vector<std::string> stale;
  std::error_code ec;
  // Names are gathered first and deleted later, so the folder does not change under the iterator.
  // With ec, a folder that cannot be opened gives no entries instead of an exception.
  for (const auto& e : fs::directory_iterator(unitFolder_, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kUnitPrefix, 0) != 0) continue;
    if (name.ends_with(".timer") && !wanted.count(name)) stale.push_back(name);
  }
  if (runSystemctl_ && !stale.empty()) {
    // Done while the unit files still exist, so that systemctl can find them and remove their
    // install links.
    std::vector<std::string> argv = {"systemctl", "--user", "disable", "--now"};
    argv.insert(argv.end(), stale.begin(), stale.end());
    RunProgram(argv);
  }
  for (const std::string& name : stale) {
    storage::DeleteFile(unitFolder_ / name);
    // 6 is the length of .timer: pebble-pals-reminder-3.timer gives
    // pebble-pals-reminder-3.service.
    storage::DeleteFile(unitFolder_ / (name.substr(0, name.size() - 6) + ".service"));
  }
  for (const Notification& n : schedule.notifications) {
    // The service goes first, so a failure in between leaves no new timer without the unit it
    // starts.
    if (!WriteFileIn(unitFolder_ / ServiceUnitName(n.id), ServiceUnitText(n.id, command_), error) ||
        !WriteFileIn(unitFolder_ / TimerUnitName(n.id), TimerUnitText(n), error))
      return false;
  }
  if (!runSystemctl_) return true;
  // Needed even when units were just removed, since the manager keeps the definitions it loaded
  // before; hence it comes before the check for an empty schedule.
  if (RunProgram({"systemctl", "--user", "daemon-reload"}) != 0) {
    if (error) *error = "systemctl --user daemon-reload failed";
    return false;
  }
  if (wanted.empty()) return true;
  // Enabled so they survive a reboot; restarted so a changed OnCalendar of an already active
  // timer takes effect (restart also starts an inactive one).
  for (const char* verb : {"enable", "restart"}) {
    std::vector<std::string> argv = {"systemctl", "--user", verb};
    argv.insert(argv.end(), wanted.begin(), wanted.end());
    if (RunProgram(argv) != 0) {
      if (error) *error = std::string("systemctl --user ") + verb + " of the reminder timers failed";
      return false;
    }
  }
  return true;
}

AutostartDaemon::AutostartDaemon(FireCommand command, fs::path autostartFolder, bool startNow)
    : command_(std::move(command)),
      folder_(autostartFolder.empty() ? ConfigFolder() / "autostart" : std::move(autostartFolder)),
      startNow_(startNow) {}

bool AutostartDaemon::Sync(const Schedule& schedule, std::string* error) {
  if (schedule.notifications.empty()) return storage::DeleteFile(entryFile(), error);
  if (!storage::EnsureFolder(folder_, error)) return false;
  if (!WriteFileIn(entryFile(), AutostartEntryText(command_), error)) return false;
  // setsid -f detaches the daemon from the game, so it outlives it and leaves no zombie.
  if (startNow_ && RunProgram({"setsid", "-f", command_.executable.string(), "reminders", "daemon", "--data-dir",
                                command_.dataFolder.string()}) != 0) {
    if (error) *error = "the reminder daemon could not be started";
    return false;
  }
  return true;
}

bool SystemdUserManagerAvailable() {
  // A degraded manager (one failed unit) still runs timers, so this asks whether the manager
  // answers at all rather than whether it is "running".
  return RunProgram({"systemctl", "--user", "show-environment"}) == 0;
}

std::unique_ptr<Waker> PickWaker(const FireCommand& command) {
  if (SystemdUserManagerAvailable()) return std::make_unique<SystemdTimers>(command);
  log::Info("reminders: no systemd user manager; the reminder daemon starts at login instead");
  return std::make_unique<AutostartDaemon>(command);
}

}  // namespace pp::notify
