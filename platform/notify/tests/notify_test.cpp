/*
 * Checks that a schedule survives the trip to disk and back, that damaged schedule files are
 * refused with a telling message, and that delivery reports a missing session bus. The schedule
 * tests work in a temporary folder of their own and go through LocalNotifications, reading the
 * file directly with LoadSchedule where its own verdict matters. The delivery test changes the
 * process environment and puts it back before it checks the result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pp/notify/notify.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"

namespace pp::notify {
namespace {

namespace fs = std::filesystem;

Notification Note(int id, int64_t t, std::string title = "Your pet is hungry!") {
  return {id, t, std::move(title), "Play the burger game", "pp_small_icon_id", "pp_large_icon_id", "Pebble Pals"};
}

// The temporary stream closes at the end of the statement, so the text is on disk before a test
// loads it.
void WriteText(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

TEST(Schedule, CommitThenReloadKeepsEverySortedByIdAndReplacesSameId) {
  const fs::path dir = testsupport::MakeTempFolder("notify_roundtrip");
  {
    // The scope ends this service before the second one is made, so what that one holds must come
    // from the file.
    LocalNotifications service(dir);
    service.RegisterChannel({"Pebble Pals", "Pebble PalsReminder", "Reminder for Exercises", 3});
    service.RegisterChannel({"Pebble Pals", "Pebble PalsReminder", "Reminder for Exercises", 3});
    // Added in the order 2, 0, 2 and expected back as 0, 2, with the time 3000 of the last add for
    // id 2.
    service.Add(Note(2, 2000));
    service.Add(Note(0, 1000, "حيوانك الأليف جائع!"));
    service.Add(Note(2, 3000));  // same id: replaces
    ASSERT_TRUE(service.Commit());
  }
  LocalNotifications again(dir);
  const Schedule& s = again.schedule();
  ASSERT_EQ(s.channels.size(), 1u);
  ASSERT_EQ(s.notifications.size(), 2u);
  EXPECT_EQ(s.notifications[0], Note(0, 1000, "حيوانك الأليف جائع!"));  // logical order, bytes as given
  EXPECT_EQ(s.notifications[1], Note(2, 3000));
  again.CancelAll();
  ASSERT_TRUE(again.Commit());
  EXPECT_TRUE(LoadSchedule(dir / kScheduleFileName)->notifications.empty());
  fs::remove_all(dir);
}

TEST(Schedule, DamagedFilesAreRefusedNamedAndSetAsideUntouched) {
  const Schedule good{{{"Pebble Pals", "n", "d", 3}}, {Note(0, 1000), Note(1, 2000)}};
  std::string valid = ScheduleToJson(good);
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = valid;
    // Changes the first match alone. If the JSON layout changes and the text is not found, replace
    // throws out_of_range, so a case cannot quietly test an undamaged file.
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const Case cases[] = {
      {"not JSON", valid.substr(0, valid.size() / 2), "not valid JSON"},
      {"other version", replace("\"version\": 1", "\"version\": 7"), "unknown version 7"},
      {"id twice", replace("\"id\": 1,", "\"id\": 0,"), "id 0 is listed twice"},
      {"negative time", replace("\"fireTime\": 1000", "\"fireTime\": -5"), "\"fireTime\" is out of range"},
      {"title not text", replace("\"title\": \"Your pet is hungry!\"", "\"title\": 3"), "\"title\" is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = testsupport::MakeTempFolder("notify_damaged");
    const fs::path file = dir / kScheduleFileName;
    WriteText(file, c.text);
    std::string error;
    EXPECT_FALSE(LoadSchedule(file, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    LocalNotifications service(dir);
    EXPECT_TRUE(service.schedule().notifications.empty());
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".unreadable-") != std::string::npos) {
        ++aside;
        // The file set aside must hold the damaged bytes exactly, so nothing of the player's data
        // is lost.
        EXPECT_EQ(*storage::ReadTextFile(e.path()), c.text);
      }
    EXPECT_EQ(aside, 1);
    fs::remove_all(dir);
  }
}

TEST(Deliver, WithoutASessionBusSaysSoAndDoesNotStartOne) {
  const fs::path dir = testsupport::MakeTempFolder("notify_nobus");
  const char* oldBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
  // Copied before the environment changes, because setenv and unsetenv may invalidate the pointers
  // that getenv gave.
  const std::string savedBus = oldBus ? oldBus : "", savedRuntime = oldRuntime ? oldRuntime : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // An empty runtime folder hides the usual bus socket too, which could otherwise be found without
  // the address variable.
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  DeliveryResult r = Deliver(Note(0, 1000));
  // Needs no else branch: a variable that was unset before is still unset here.
  if (oldBus) setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
  if (oldRuntime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
  EXPECT_FALSE(r.delivered);
  EXPECT_NE(r.error.find("no D-Bus session bus"), std::string::npos) << r.error;
  fs::remove_all(dir);
}

TEST(Deliver, IconIdsOfTheGameNameTheLogo) {
  EXPECT_EQ(IconFile("pp_large_icon_id").filename(), "pebble_pals_logo.svg");
  EXPECT_TRUE(fs::exists(IconFile("pp_small_icon_id")));
  EXPECT_TRUE(IconFile("something_else").empty());
}

}  // namespace
}  // namespace pp::notify
