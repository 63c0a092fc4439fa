/*
 * Drives the reminder manager against real preferences, translations and a notification service
 * whose schedule lands in a temporary folder, then reads back what was scheduled. Each test builds
 * a Fixture, sets preferences and the clock, makes a manager, and then raises static
 * NotificationActions events or calls OnApplicationPause. Making the manager already fills the
 * schedule, and pausing rebuilds or cancels it, so preferences meant for the first schedule must
 * be set before Make. The last test covers BackgroundWatch on its own, which turns window state
 * and elapsed time into going-away and coming-back edges.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "pp/core/preferences.h"
#include "pp/engagement/reminders/reminders.h"
#include "pp/l10n/localization.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"
#include "pp/workouts/notification_actions.h"

namespace pp::engagement::reminders {
namespace {

namespace fs = std::filesystem;

/// Local wall-clock time of a day in the test month (December 2026 has no clock change in
/// the zones the tests run in; the calendar arithmetic is the code's own).
std::time_t Local(int day, int hour, int minute = 0) {
  // Months count from 0, so 11 is December. mktime also normalises a day beyond the month: day 32
  // becomes 1 January, which lets callers pass 10 + i without handling the month's end.
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // A negative value makes mktime work out for itself whether daylight saving applies, instead of
  // trusting the zero left by the initialiser.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Holds what a manager needs for one test. The manager is given these members and a clock that
// reads this object, so the fixture has to be declared before the manager and outlive it.
struct Fixture {
  fs::path dir = testsupport::MakeTempFolder("reminders");
  Preferences prefs;
  l10n::Localization l10n{storage::AssetsFolder() / "l10n"};
  notify::LocalNotifications service{dir};
  // A fixed seed makes the random picks the same on every run.
  Random random{7};
  std::time_t now = Local(10, 12);

  // Reminders are switched on here, before any manager exists, so that Make already yields thirty
  // notifications.
  Fixture() { prefs.SetInt(kWorkoutReminderKey, 1); }
  ~Fixture() { fs::remove_all(dir); }
  PlaygroundNotificationsManager Make() {
    // The clock lambda captures this rather than the value of now, so a later change to now is
    // seen by a manager that already exists.
    return PlaygroundNotificationsManager(prefs, l10n, service, random, [this] { return now; });
  }
  const std::vector<notify::Notification>& scheduled() const { return service.schedule().notifications; }
};

// Checks only the first entry of the schedule, which decides the day the daily series begins. With
// 18:00 chosen, 17:00 gives today, while 18:00 sharp, 19:00 or a game already played gives
// tomorrow.
TEST(Reminders, FirstFireTimeFollowsTheChosenTimeAndTodaysGame) {
  struct Case {
    int hour, minute;  // now, on the 10th
    bool playedToday;
    int prefHour, prefMinute;
    int fireDay, fireHour, fireMinute;
  };
  const Case cases[] = {
      {19, 0, false, 18, 0, 11, 18, 0},  // passed today: tomorrow
      {17, 0, false, 18, 0, 10, 18, 0},  // still to come today
      {17, 0, true, 18, 0, 11, 18, 0},   // played today: tomorrow even though 18:00 is to come
      {18, 0, false, 18, 0, 11, 18, 0},  // exactly now is not after now
      {6, 0, true, 7, 30, 11, 7, 30},    // the chosen minute counts
      {23, 59, true, 18, 0, 11, 18, 0},  // played late: tomorrow, not the day after
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << (c.playedToday ? " played" : ""));
    Fixture f;
    f.now = Local(10, c.hour, c.minute);
    // Stored before Make, because the rows without a game check the schedule that construction
    // produced.
    f.prefs.SetInt(kNotificationHourKey, c.prefHour);
    f.prefs.SetInt(kNotificationMinuteKey, c.prefMinute);
    auto m = f.Make();
    if (c.playedToday) {
      NotificationActions::TriggerGameStarted();
      // The game event only marks the day as played; the pause then rebuilds the schedule that
      // construction had set for today.
      m.OnApplicationPause(true);
    }
    // Asserted rather than expected, since the next line indexes the first entry.
    ASSERT_EQ(f.scheduled().size(), 30u);
    EXPECT_EQ(f.scheduled()[0].fireTime, Local(c.fireDay, c.fireHour, c.fireMinute));
  }
}

// Three pauses in a row must still leave thirty entries with ids 0 to 29, which shows that each
// round replaces the former set instead of adding to it.
TEST(Reminders, ThirtyDailyIdsZeroToTwentyNineWithOnePickReplacedExactlyOnReschedule) {
  Fixture f;
  auto m = f.Make();
  for (int round = 0; round < 3; ++round) {
    m.OnApplicationPause(true);
    const auto& s = f.scheduled();
    ASSERT_EQ(s.size(), 30u);
    std::set<std::string> titles, texts;
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(s[static_cast<size_t>(i)].id, i);
      EXPECT_EQ(s[static_cast<size_t>(i)].fireTime, Local(10 + i, 18)) << i;  // runs into January
      EXPECT_EQ(s[static_cast<size_t>(i)].channel, "Pebble Pals");
      EXPECT_EQ(s[static_cast<size_t>(i)].smallIcon, "pp_small_icon_id");
      EXPECT_EQ(s[static_cast<size_t>(i)].largeIcon, "pp_large_icon_id");
      titles.insert(s[static_cast<size_t>(i)].title);
      texts.insert(s[static_cast<size_t>(i)].text);
    }
    // Sets collapse equal strings, so a size of one means that all thirty entries share a single
    // title, and likewise a single text.
    EXPECT_EQ(titles.size(), 1u);
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(*titles.begin(), m.title());
  }
  // The stored file holds the same set, and the channel as registered.
  auto stored = notify::LoadSchedule(f.dir / notify::kScheduleFileName);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->notifications, f.scheduled());
  ASSERT_EQ(stored->channels.size(), 1u);
  // Still one channel after construction and three pauses, so rescheduling does not pile up
  // channels in the file.
  EXPECT_EQ(stored->channels[0], (notify::Channel{"Pebble Pals", "Pebble PalsReminder", "Reminder for Exercises", 3}));
}

// Titles and messages are parallel lists: a need adds a pair, care removes it, and an exercise
// that is off contributes none. The four switches not stored here show that a missing switch
// counts as on.
TEST(Reminders, PairsFollowNeedsCareAndExerciseSwitches) {
  Fixture f;
  f.prefs.SetInt("IsToyOn", 0);
  auto m = f.Make();
  const std::string food = f.l10n.Translate("Arm Notification Title");
  const std::string toy = f.l10n.Translate("Spine Notification Title");
  const std::string drink = f.l10n.Translate("Drink Notification Title");
  EXPECT_EQ(m.possibleTitles(), (std::vector<std::string>{food, f.l10n.Translate("Neck Notification Title"),
                                                          f.l10n.Translate("Balloon Notification Title"), drink}));
  EXPECT_EQ(m.possibleMessages()[0], f.l10n.Translate("Arm Notification Message"));

  NotificationActions::TriggerPetBored();  // its exercise is off: nothing added
  EXPECT_EQ(std::count(m.possibleTitles().begin(), m.possibleTitles().end(), toy), 0);

  NotificationActions::TriggerPetFed();  // removes food, and with it its message
  EXPECT_EQ(std::count(m.possibleTitles().begin(), m.possibleTitles().end(), food), 0);
  // Equal sizes plus the missing message show that both halves of the pair went, so index i still
  // matches in the two lists.
  EXPECT_EQ(m.possibleTitles().size(), m.possibleMessages().size());
  EXPECT_EQ(std::count(m.possibleMessages().begin(), m.possibleMessages().end(),
                       f.l10n.Translate("Arm Notification Message")),
            0);
  NotificationActions::TriggerPetHungry();
  NotificationActions::TriggerPetHungry();  // never listed twice
  EXPECT_EQ(std::count(m.possibleTitles().begin(), m.possibleTitles().end(), food), 1);

  // A switched-off exercise is never picked, whatever the random draw.
  for (int i = 0; i < 40; ++i) {
    m.OnApplicationPause(true);
    // Looking at the first entry is enough, because all thirty carry the same pick.
    EXPECT_NE(f.scheduled()[0].title, toy);
  }
}

// An empty list of pairs does not by itself stop reminders. Here it is empty because each need was
// met, so thirty are still set with the fallback words; with the exercises switched off, none are.
TEST(Reminders, AllPairsCaredForRemindWithTheDefaultTitleAndText) {
  Fixture f;
  auto m = f.Make();
  NotificationActions::TriggerPetFed();
  NotificationActions::TriggerPetPlayed();
  NotificationActions::TriggerPetCleaned();
  NotificationActions::TriggerPetPlayedWithBalloon();
  NotificationActions::TriggerPetDrinkWater();
  EXPECT_TRUE(m.possibleTitles().empty());
  m.CancelExistingNotificationsAndSetNewOnes();
  ASSERT_EQ(f.scheduled().size(), 30u);
  EXPECT_EQ(m.title(), "I am missing you!");
  EXPECT_EQ(m.body(), "Let's play!");
  EXPECT_EQ(f.scheduled()[29].title, "I am missing you!");
  EXPECT_EQ(f.scheduled()[29].text, "Let's play!");
}

TEST(Reminders, SwitchingOffCancelsAndBackgroundingThenSchedulesNone) {
  Fixture f;
  auto m = f.Make();
  ASSERT_EQ(f.scheduled().size(), 30u);
  // The reminder switch raises the event first and stores 0 after.
  NotificationActions::TriggerNotificationToggled(false);
  // The preference still read 1 while the event ran, so the cancelling has to follow the event's
  // argument and not the stored value.
  f.prefs.SetInt(kWorkoutReminderKey, 0);
  EXPECT_TRUE(f.scheduled().empty());
  // Now the stored 0 is what counts: a pause must not bring the cancelled reminders back.
  m.OnApplicationPause(true);
  EXPECT_TRUE(f.scheduled().empty());
  f.prefs.SetInt(kWorkoutReminderKey, 1);
  NotificationActions::TriggerNotificationToggled(true);
  EXPECT_EQ(f.scheduled().size(), 30u);
  m.OnApplicationPause(false);  // coming back does nothing
  EXPECT_EQ(f.scheduled().size(), 30u);
}

TEST(Reminders, EveryExerciseOffClearsPairsAndCancelsOnBackground) {
  Fixture f;
  auto m = f.Make();
  ASSERT_EQ(f.scheduled().size(), 30u);
  // Changed after Make and without an event, so only the pause can notice that the switches are
  // off.
  for (const char* key : {"IsFoodOn", "IsToyOn", "IsSoapOn", "IsBalloonOn", "IsBottleOn"}) f.prefs.SetInt(key, 0);
  m.OnApplicationPause(true);
  EXPECT_TRUE(m.possibleTitles().empty());
  EXPECT_TRUE(f.scheduled().empty());
}

TEST(Reminders, DailyResetClearsTodaysGameAndPicksAgainAfterADelay) {
  Fixture f;
  f.now = Local(10, 17);
  auto m = f.Make();
  NotificationActions::TriggerGameStarted();
  EXPECT_TRUE(m.workedOutToday());
  NotificationActions::TriggerRewardsReset();
  // With the mark cleared, the pause below may use today's 18:00 again, as it is still an hour
  // ahead.
  EXPECT_FALSE(m.workedOutToday());
  m.OnApplicationPause(true);
  EXPECT_EQ(f.scheduled()[0].fireTime, Local(10, 18));
  // The second pick comes after 0.35 s of real time, not before.
  std::set<std::string> seen;
  for (int i = 0; i < 30; ++i) {
    NotificationActions::TriggerRewardsReset();
    const std::string first = m.title();
    // 0.3 s is short of the delay, so the title must stay; the further 0.1 s makes 0.4 s and
    // passes it.
    m.Update(0.3);
    EXPECT_EQ(m.title(), first);
    m.Update(0.1);
    seen.insert(m.title());
  }
  // A new pick may repeat the old title, so no single round can demand a change. Thirty rounds
  // only have to show more than one title.
  EXPECT_GT(seen.size(), 1u);
}

TEST(Reminders, RightToLeftTextsStayInLogicalOrder) {
  Fixture f;
  // The language is set before Make, because the manager builds its pairs while it is constructed.
  ASSERT_TRUE(f.l10n.SetLanguage("ar"));
  ASSERT_TRUE(f.l10n.isRightToLeft());
  auto m = f.Make();
  const std::string title = f.l10n.Translate("Arm Notification Title");
  EXPECT_EQ(title, "حيوانك الأليف جائع!");  // as the term table holds it, first letter first
  EXPECT_EQ(m.possibleTitles()[0], title);
  EXPECT_EQ(m.possibleMessages()[0], f.l10n.Translate("Arm Notification Message"));
  EXPECT_EQ(f.scheduled()[0].title, m.title());
}

// An edge of true means the app went to the background, false that it came back, and no value that
// nothing changed. Lost focus has to last longer than 4.0 s and fires by 5.5 s here.
TEST(BackgroundWatch, MinimisedAtOnceUnfocusedOnlyAfterAFewSeconds) {
  struct Step {
    bool minimised, focused;
    double dt;
    std::optional<bool> edge;
  };
  // The steps share one watch, so their order matters. Had the refocus not cleared the count, 3.0
  // + 4.0 s would already fire at the fourth step; instead 4.0 + 1.5 s fires at the fifth.
  const Step steps[] = {
      {false, true, 0.1, std::nullopt},  {false, false, 3.0, std::nullopt},  // a short look elsewhere
      {false, true, 0.1, std::nullopt},  {false, false, 4.0, std::nullopt},  // the count starts again
      {false, false, 1.5, true},         {false, false, 9.0, std::nullopt},  // once, not every frame
      {false, true, 0.1, false},         {true, true, 0.1, true},            // minimised: at once
      {true, false, 0.1, std::nullopt},  {false, true, 0.1, false},
  };
  BackgroundWatch watch;
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(watch.Update(s.minimised, s.focused, s.dt), s.edge);
  }
}

}  // namespace
}  // namespace pp::engagement::reminders
