/*
 * Works on the reminder schedule stored in a data folder, from the command line. The argument
 * words are parsed into a checked Args, one handler runs, and its return value becomes the exit
 * code. Listing and firing read the schedule file directly, clearing goes through the notification
 * service, and the daemon rereads the file in a loop and delivers what falls due while it holds a
 * lock on the folder. Results go to stdout and failures to stderr.
 */
#include "reminders_command.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <charconv>
#include <ctime>
#include <set>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <iostream>
#include <optional>

#include "pp/notify/notify.h"
#include "pp/notify/wakers.h"
#include "pp/storage/files.h"

namespace pp::app {
namespace {

constexpr const char* kUsage =
    "Usage: pebble-pals reminders COMMAND [--data-dir DIR]\n"
    "  list      show the scheduled reminders\n"
    "  clear     remove every scheduled reminder\n"
    "  fire ID   show reminder ID now through the desktop notification service\n"
    "  daemon    stay running and show each reminder at its time (started at login where\n"
    "            there are no systemd user timers); stops when none is left ahead\n";

struct Args {
  std::string command;
  std::optional<int> id;
  std::filesystem::path dataDir;
};

// The number must fill the whole word: "12" gives 12, while "12x", an empty word, a negative
// number or one too large for an int gives nullopt.
std::optional<int> ParseId(const std::string& s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// Reads the words from left to right. The first word outside --data-dir is the command, and fire
// takes one more as its id, so "fire 3 4" fails on the 4. --data-dir may stand before or after the
// command, and a repeated one replaces the earlier. On failure the comma expression fills why
// first and then returns nullopt.
std::optional<Args> Parse(const std::vector<std::string>& args, std::string& why) {
  Args a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& w = args[i];
    if (w == "--data-dir") {
      if (i + 1 >= args.size()) return why = "--data-dir needs a folder", std::nullopt;
      a.dataDir = args[++i];
    } else if (a.command.empty()) {
      a.command = w;
    } else if (a.command == "fire" && !a.id) {
      a.id = ParseId(w);
      if (!a.id) return why = "not a reminder id: " + w, std::nullopt;
    } else {
      return why = "unexpected argument: " + w, std::nullopt;
    }
  }
  if (a.command != "list" && a.command != "clear" && a.command != "fire" && a.command != "daemon")
    return why = a.command.empty() ? "no command given" : "unknown command: " + a.command, std::nullopt;
  // RunRemindersCommand dereferences the id without a test and relies on this check.
  if (a.command == "fire" && !a.id) return why = "fire needs a reminder id", std::nullopt;
  if (a.dataDir.empty()) a.dataDir = storage::DefaultDataFolder();
  return a;
}

int List(const std::filesystem::path& file) {
  std::string error;
  auto s = notify::LoadSchedule(file, &error);
  if (!s) {
    std::cerr << "pebble-pals reminders: " << error << "\n";
    return 1;
  }
  if (s->notifications.empty()) {
    std::cout << "No reminders scheduled.\n";
    return 0;
  }
  for (const notify::Notification& n : s->notifications)
    std::cout << n.id << "\t" << notify::LocalTimeText(n.fireTime) << "\t" << n.title << "\t" << n.text << "\n";
  return 0;
}

int Clear(const std::filesystem::path& dataDir) {
  std::string error;
  if (!notify::LoadSchedule(dataDir / notify::kScheduleFileName, &error)) {
    // Nothing unread is overwritten: the damaged file is set aside by the service below.
    std::cerr << "pebble-pals reminders: " << error << " (set aside)\n";
  }
  std::error_code ec;
  // The data folder is made absolute because a relative one would mean something else to a process
  // started in another directory. The error_code overloads give an empty path on failure instead
  // of throwing. The waker is declared before the service, which holds a raw pointer to it and so
  // is destroyed first.
  auto waker = notify::PickWaker({std::filesystem::read_symlink("/proc/self/exe", ec), std::filesystem::absolute(dataDir, ec)});
  notify::LocalNotifications service(dataDir, waker.get());
  service.CancelAll();
  if (!service.Commit()) {
    std::cerr << "pebble-pals reminders: the schedule could not be stored in " << dataDir.string() << "\n";
    return 1;
  }
  std::cout << "All reminders removed.\n";
  return 0;
}

// Delivers the first reminder with this id whatever its fire time, and leaves the schedule file as
// it was.
int Fire(const std::filesystem::path& file, int id) {
  std::string error;
  auto s = notify::LoadSchedule(file, &error);
  if (!s) {
    std::cerr << "pebble-pals reminders: " << error << "\n";
    return 1;
  }
  for (const notify::Notification& n : s->notifications) {
    if (n.id != id) continue;
    notify::DeliveryResult r = notify::Deliver(n);
    if (!r.delivered) {
      std::cerr << "pebble-pals reminders: reminder " << id << " not shown: " << r.error << "\n";
      return 1;
    }
    std::cout << "Reminder " << id << " shown (notification " << r.serverId << ").\n";
    return 0;
  }
  std::cerr << "pebble-pals reminders: no reminder with id " << id << " is scheduled\n";
  return 1;
}

/// One daemon per data folder: the second one finds the lock taken and leaves.
bool TakeDaemonLock(const std::filesystem::path& dataDir) {
  const auto lockFile = dataDir / "reminders.lock";
  // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would hold
  // the lock after the daemon has ended.
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes a second daemon fail at once instead of waiting for the first to end.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  return true;  // held until the process ends
}

int Daemon(const std::filesystem::path& dataDir) {
  std::string error;
  if (!storage::EnsureFolder(dataDir, &error)) {
    std::cerr << "pebble-pals reminders: " << error << "\n";
    return 1;
  }
  if (!TakeDaemonLock(dataDir)) {
    std::cout << "The reminder daemon already runs for " << dataDir.string() << ".\n";
    return 0;
  }
  const auto file = dataDir / notify::kScheduleFileName;
  // Reminders whose time passed before the daemon started are not shown late; the game
  // schedules afresh each time it goes to the background.
  const int64_t started = std::time(nullptr);
  // Keyed by id and time: a reminder still in the file is not repeated, but the same id moved to a
  // new time is shown again.
  std::set<std::pair<int, int64_t>> shown;
  constexpr int64_t kReloadSeconds = 60;  // the game may reschedule meanwhile
  for (;;) {
    const int64_t now = std::time(nullptr);
    auto s = notify::LoadSchedule(file, &error);
    if (!s) std::cerr << "pebble-pals reminders: " << error << "; trying again in a minute\n";
    int64_t next = -1;
    if (s) {
      for (const notify::Notification& n : s->notifications) {
        if (n.fireTime < started || shown.count({n.id, n.fireTime})) continue;
        if (n.fireTime <= now) {
          // Recorded before delivery, so a failed one is reported once and not tried again on the
          // next pass.
          shown.insert({n.id, n.fireTime});
          notify::DeliveryResult r = notify::Deliver(n);
          if (r.delivered)
            std::cout << "Reminder " << n.id << " shown (notification " << r.serverId << ").\n" << std::flush;
          else
            std::cerr << "pebble-pals reminders: reminder " << n.id << " not shown: " << r.error << "\n";
        } else if (next < 0 || n.fireTime < next) {
          next = n.fireTime;
        }
      }
      // Reached with a readable schedule only; after a failed load the daemon stays and retries.
      if (next < 0) {
        std::cout << "No reminder is left ahead; the reminder daemon stops.\n";
        return 0;
      }
    }
    // With the next reminder 250 seconds ahead the wait is 60, so a changed file is noticed within
    // a minute; with 12 seconds to go it is 12.
    const int64_t wait = s ? std::clamp<int64_t>(next - now, 0, kReloadSeconds) : kReloadSeconds;
    // Whole seconds would show a reminder up to a second late; wake at the second's start.
    std::this_thread::sleep_until(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(now + wait)));
  }
}

}  // namespace

int RunRemindersCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  std::string why;
  auto a = Parse(args, why);
  if (!a) {
    std::cerr << "pebble-pals reminders: " << why << "\n" << kUsage;
    return 2;
  }
  const auto file = a->dataDir / notify::kScheduleFileName;
  if (a->command == "list") return List(file);
  if (a->command == "clear") return Clear(a->dataDir);
  if (a->command == "daemon") return Daemon(a->dataDir);
  // Parse lets four commands through, so what remains here is fire, with its id set.
  return Fire(file, *a->id);
}

}  // namespace pp::app
