/*
 * Runs both wakers against temporary folders, with systemctl and the daemon launch switched off,
 * so the user's own session is left alone. The timer test syncs three reminders, then two, then
 * none, and compares the folder and the unit texts along the way; where the tool is installed,
 * systemd-analyze judges the same units. The autostart test follows one entry from creation to
 * removal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "pp/notify/wakers.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"

namespace pp::notify {
namespace {

namespace fs = std::filesystem;

Notification Note(int id, int64_t t) { return {id, t, "T", "M", "pp_small_icon_id", "pp_large_icon_id", "Pebble Pals"}; }

std::set<std::string> Files(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(SystemdTimers, OneTimerAndServicePerIdReplacedExactlyAndAcceptedBySystemdAnalyze) {
  const fs::path dir = testsupport::MakeTempFolder("timers");
  // A folder with a space, a percent and a dollar: the unit quoting keeps them literal.
  const fs::path data = dir / "data 100% $HOME";
  const FireCommand command{PP_APP_EXE, data};
  SystemdTimers timers(command, dir / "units", /*runSystemctl=*/false);
  // Midnight UTC, far enough ahead to lie in the future; 86400 is one day and 3600 one hour in
  // seconds.
  const int64_t t0 = 1893456000;  // 2030-01-01
  std::string error;
  Schedule three{{}, {Note(0, t0), Note(1, t0 + 86400), Note(2, t0 + 2 * 86400)}};
  ASSERT_TRUE(timers.Sync(three, &error)) << error;
  // Drops id 2 and moves the others an hour later, so one call must both remove and rewrite units.
  Schedule two{{}, {Note(0, t0 + 3600), Note(1, t0 + 86400 + 3600)}};
  ASSERT_TRUE(timers.Sync(two, &error)) << error;
  // Comparing the whole set also catches a leftover service of id 2 or a stray temporary file.
  EXPECT_EQ(Files(dir / "units"),
            (std::set<std::string>{"pebble-pals-reminder-0.service", "pebble-pals-reminder-0.timer",
                                   "pebble-pals-reminder-1.service", "pebble-pals-reminder-1.timer"}));
  const std::string timer = *storage::ReadTextFile(dir / "units" / "pebble-pals-reminder-0.timer");
  EXPECT_NE(timer.find("OnCalendar=" + LocalTimeText(t0 + 3600) + "\n"), std::string::npos) << timer;
  EXPECT_NE(timer.find("Persistent=true"), std::string::npos);
  const std::string service = *storage::ReadTextFile(dir / "units" / "pebble-pals-reminder-1.service");
  // The folder name's percent and dollar appear doubled, as systemd needs for literal signs. The
  // rest of the path is compared as it stands, so the temporary folder must have no characters
  // that need escaping.
  EXPECT_NE(service.find(" reminders fire 1 --data-dir \"" + (dir / "data 100%% $$HOME").string() + "\""),
            std::string::npos)
      << service;

  // The checks above need no tool; from here on a missing systemd-analyze skips the test on a
  // developer's machine but fails it under CI.
  if (testsupport::RunCommand("command -v systemd-analyze >/dev/null").exitCode != 0) {
    if (testsupport::RunningUnderCi()) FAIL() << "systemd-analyze is missing under CI";
    GTEST_SKIP() << "systemd-analyze not installed; the units were not verified";
  }
  const auto units = dir / "units";
  fs::create_directories(dir / "runtime");  // the user manager's runtime folder, private to the test
  auto verify = [&](const std::string& files) {
    // Error output is joined to the normal output, so that warnings end up in the text searched
    // below.
    return testsupport::RunCommand("cd '" + units.string() + "' && XDG_RUNTIME_DIR='" + (dir / "runtime").string() +
                                   "' SYSTEMD_LOG_LEVEL=warning systemd-analyze --user verify " + files + " 2>&1");
  };
  auto r = verify("pebble-pals-reminder-0.timer pebble-pals-reminder-0.service pebble-pals-reminder-1.timer "
                  "pebble-pals-reminder-1.service");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // A warning can come with exit code 0, so output that names one of the units fails the test as
  // well.
  EXPECT_EQ(r.out.find("pebble-pals-reminder"), std::string::npos) << r.out;
  // The check has teeth: a damaged timer is refused.
  ASSERT_TRUE(storage::AtomicReplaceFile(units / "broken.timer", std::string("[Timer]\nOnCalendar=not a time\n"
                                                                             "Unit=pebble-pals-reminder-0.service\n")));
  EXPECT_NE(verify("broken.timer").exitCode, 0);
  // Its name lacks the reminder prefix, so Sync would leave it in place and the folder would not
  // be empty below.
  storage::DeleteFile(units / "broken.timer");
  ASSERT_TRUE(timers.Sync(Schedule{}, &error)) << error;
  EXPECT_TRUE(Files(units).empty());
  fs::remove_all(dir);
}

TEST(AutostartDaemon, EntryStartsTheDaemonAndGoesWithAnEmptySchedule) {
  const fs::path dir = testsupport::MakeTempFolder("autostart");
  AutostartDaemon daemon({PP_APP_EXE, dir / "data"}, dir / "autostart", /*startNow=*/false);
  std::string error;
  ASSERT_TRUE(daemon.Sync(Schedule{{}, {Note(0, 1893456000)}}, &error)) << error;
  const std::string entry = *storage::ReadTextFile(daemon.entryFile());
  // Expects the executable unchanged between quotes, which holds while its path has no character
  // that ExecQuote escapes.
  EXPECT_NE(entry.find("Exec=\"" + std::string(PP_APP_EXE) + "\" reminders daemon --data-dir \""), std::string::npos)
      << entry;
  if (testsupport::RunCommand("command -v desktop-file-validate >/dev/null").exitCode == 0) {
    auto r = testsupport::RunCommand("desktop-file-validate '" + daemon.entryFile().string() + "' 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.out;
  }
  ASSERT_TRUE(daemon.Sync(Schedule{}, &error)) << error;
  EXPECT_FALSE(fs::exists(daemon.entryFile()));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pp::notify
