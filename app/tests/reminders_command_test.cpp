// The reminders subcommand run through the executable, and a reminder delivered to a real
// notification daemon (dunst on Xvfb, on a private session bus).
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "pp/notify/notify.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"

namespace {

namespace fs = std::filesystem;
using pp::testsupport::RunCommand;

// Single quotes keep the shell from splitting or expanding the path, which works as long as the
// path itself holds no single quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

/// The executable with the user's configuration folder replaced by the test's own, so that
/// `clear` never touches real timers or autostart entries.
std::string Exe() {
  // Static, so the folder is made on the first call and later calls in this process reuse it.
  static const fs::path config = pp::testsupport::MakeTempFolder("reminders_config");
  return "env XDG_CONFIG_HOME=" + Quote(config) + " " + Quote(PP_APP_EXE);
}

pp::notify::Notification Note(int id, std::string title, std::string text) {
  // Fire times lie one day apart by id: id 3 gives 1893456000 + 3 * 86400 = 1893715200. The sum is
  // worked out in int, so with 32 bits ids above 2940 would overflow.
  return {id, 1893456000 + id * 86400, std::move(title), std::move(text), "pp_small_icon_id", "pp_large_icon_id",
          "Pebble Pals"};
}

// Writes the notes as a schedule into a new folder, which the executable is then pointed at with
// --data-dir. The caller removes the folder.
fs::path ScheduleFolder(const std::string& label, const std::vector<pp::notify::Notification>& notes) {
  const fs::path dir = pp::testsupport::MakeTempFolder(label);
  pp::notify::LocalNotifications service(dir);
  for (const auto& n : notes) service.Add(n);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so compiles
  // only in a void function.
  EXPECT_TRUE(service.Commit());
  return dir;
}

TEST(RemindersCommand, ListClearAndBadUsage) {
  const fs::path dir = ScheduleFolder("reminders_cmd", {Note(0, "Your pet is hungry!", "Feed me"), Note(1, "A", "B")});
  auto list = RunCommand(Exe() + " reminders list --data-dir " + Quote(dir));
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("0\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Your pet is hungry!\tFeed me"), std::string::npos) << list.out;
  auto clear = RunCommand(Exe() + " reminders clear --data-dir " + Quote(dir));
  EXPECT_EQ(clear.exitCode, 0);
  // Read back from the file in this process, so the check does not rest on what the command
  // prints.
  EXPECT_TRUE(pp::notify::LoadSchedule(dir / pp::notify::kScheduleFileName)->notifications.empty());
  EXPECT_NE(RunCommand(Exe() + " reminders list --data-dir " + Quote(dir)).out.find("No reminders scheduled."),
            std::string::npos);
  // A well-formed id that is not in the schedule exits with 1; the malformed id and the missing
  // action below exit with 2.
  auto unknown = RunCommand(Exe() + " reminders fire 7 --data-dir " + Quote(dir) + " 2>&1");
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.out.find("no reminder with id 7"), std::string::npos) << unknown.out;
  EXPECT_EQ(RunCommand(Exe() + " reminders fire x 2>&1").exitCode, 2);
  EXPECT_EQ(RunCommand(Exe() + " reminders 2>&1").exitCode, 2);
  fs::remove_all(dir);
}

TEST(RemindersCommand, FireWithoutSessionBusLogsWhyAndKeepsTheSchedule) {
  const fs::path dir = ScheduleFolder("reminders_nobus", {Note(3, "T", "M")});
  // Without the address a D-Bus client can still look for a socket named bus in XDG_RUNTIME_DIR,
  // so that points at the test's folder, which has none.
  auto r = RunCommand("env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + Quote(dir) + " " + Exe() +
                      " reminders fire 3 --data-dir " + Quote(dir) + " 2>&1");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("reminder 3 not shown: no D-Bus session bus"), std::string::npos) << r.out;
  // A reminder that could not be shown stays scheduled.
  EXPECT_EQ(pp::notify::LoadSchedule(dir / pp::notify::kScheduleFileName)->notifications.size(), 1u);
  fs::remove_all(dir);
}

/// Runs `reminders WORDS --data-dir DIR` on a private session bus with dunst on Xvfb.
pp::testsupport::CommandResult UnderDunst(const fs::path& dir, const fs::path& work, const std::string& words) {
  // The words go in unquoted so that the shell splits "fire 4" into two arguments; the paths are
  // quoted to stay one each.
  return RunCommand("env -u DBUS_SESSION_BUS_ADDRESS dbus-run-session -- sh " + Quote(PP_FIRE_UNDER_DUNST) + " " +
                    Quote(PP_APP_EXE) + " " + Quote(dir) + " " + Quote(work) + " " + words + " 2>&1");
}

// A macro, not a function: FAIL and GTEST_SKIP return from the function they stand in, and from a
// helper they would not end the test.
#define PP_REQUIRE_NOTIFICATION_DAEMON()                                                                \
  for (const char* tool : {"dunst", "dbus-run-session", "dbus-monitor", "dbus-send", "Xvfb"}) {         \
    if (RunCommand(std::string("command -v ") + tool + " >/dev/null").exitCode != 0) {                  \
      if (pp::testsupport::RunningUnderCi()) FAIL() << tool << " is missing under CI";                  \
      GTEST_SKIP() << tool << " not installed; the delivery test needs dunst, dbus and Xvfb";           \
    }                                                                                                   \
  }

TEST(RemindersCommand, FiredReminderReachesARealNotificationDaemon) {
  PP_REQUIRE_NOTIFICATION_DAEMON();
  // Arabic in logical order: the daemon (Pango) lays it out right to left itself.
  const std::string title = "حيوانك الأليف جائع!";
  const fs::path dir = ScheduleFolder("reminders_dunst", {Note(4, title, "Let's play!"), Note(5, "Other", "x")});
  const fs::path work = pp::testsupport::MakeTempFolder("reminders_dunst_work");
  auto r = UnderDunst(dir, work, "fire 4");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Reminder 4 shown"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("exit 0"), std::string::npos) << r.out;
  // Drops the text before the marker, so the strings below are looked for in the bus traffic
  // alone. Without the marker substr throws, and the test fails.
  const auto bus = r.out.substr(r.out.find("--- bus"));
  EXPECT_NE(bus.find("string \"Pebble Pals\""), std::string::npos) << bus;
  EXPECT_NE(bus.find("string \"" + title + "\""), std::string::npos) << bus;
  EXPECT_NE(bus.find("string \"Let's play!\""), std::string::npos) << bus;
  EXPECT_NE(bus.find("pebble_pals_logo.svg\""), std::string::npos) << bus;
  EXPECT_EQ(bus.find("Other"), std::string::npos) << bus;  // only the fired id
  fs::remove_all(dir);
  fs::remove_all(work);
}

TEST(RemindersCommand, DaemonShowsTheNextReminderAtItsTimeAndStopsWhenNoneIsLeft) {
  PP_REQUIRE_NOTIFICATION_DAEMON();
  // One reminder already past (not shown late), one two seconds ahead.
  const int64_t now = std::time(nullptr);
  auto past = Note(0, "Past", "old");
  past.fireTime = now - 60;
  auto soon = Note(1, "Soon", "now it is time");
  // Counted from before the bus and display start. A smaller lead could run out before the daemon
  // reads the schedule, and the reminder would then count as past.
  soon.fireTime = now + 2;
  const fs::path dir = ScheduleFolder("reminders_daemon", {past, soon});
  const fs::path work = pp::testsupport::MakeTempFolder("reminders_daemon_work");
  // Returns only because the daemon exits by itself once no reminder is ahead.
  auto r = UnderDunst(dir, work, "daemon");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Reminder 1 shown"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No reminder is left ahead"), std::string::npos) << r.out;
  const auto bus = r.out.substr(r.out.find("--- bus"));
  EXPECT_NE(bus.find("string \"Soon\""), std::string::npos) << bus;
  EXPECT_EQ(bus.find("Past"), std::string::npos) << bus;
  fs::remove_all(dir);
  fs::remove_all(work);
}

}  // namespace
