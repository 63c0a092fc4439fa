// The reward store and the daily reset: boundaries at 03:00 local time, a clock set back,
// daylight-saving days, earning after a due reset, and what survives a reload of the file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/pet/pet_needs.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/workouts/notification_actions.h"

namespace pp {
namespace {
namespace chr = std::chrono;
using daily_reset::Outcome;

LocalDateTime At(int y, int mo, int d, int h, int mi, int s = 0) { return *QVRDateTimeHelper::Make(y, mo, d, h, mi, s); }

/// A store whose last run was `last`, with the food and the drink earned and dropped.
void Prepare(Preferences& p, LocalDateTime last) {
  daily_reset::Run(p, last);
  RewardSaveManager::EarnedReward(p, reward_keys::kFood, last);
  RewardSaveManager::DroppedFirstRewardToday(p, reward_keys::kFood);
  RewardSaveManager::EarnedReward(p, reward_keys::kDrink, last);
}

TEST(DailyReset, ResetsExactlyWhenA0300BoundaryLiesBetweenTheRuns) {
  struct Case {
    const char* what;
    LocalDateTime last, now;
    Outcome outcome;
  } cases[] = {
      {"02:59:59 -> 03:00:00", At(2025, 7, 4, 2, 59, 59), At(2025, 7, 4, 3, 0, 0), Outcome::Reset},
      {"02:00 -> 02:59:59", At(2025, 7, 4, 2, 0), At(2025, 7, 4, 2, 59, 59), Outcome::NoReset},
      {"03:00:00 -> 03:00:01 (boundary already behind)", At(2025, 7, 4, 3, 0, 0), At(2025, 7, 4, 3, 0, 1), Outcome::NoReset},
      {"03:20 -> 03:40 the same night", At(2025, 7, 4, 3, 20), At(2025, 7, 4, 3, 40), Outcome::NoReset},
      {"23:59:59 -> 00:00:01 across midnight", At(2025, 7, 4, 23, 59, 59), At(2025, 7, 5, 0, 0, 1), Outcome::NoReset},
      {"22:00 -> 08:00 next day", At(2025, 7, 4, 22, 0), At(2025, 7, 5, 8, 0), Outcome::Reset},
      {"04:00 -> 40 h later", At(2025, 7, 4, 4, 0), At(2025, 7, 5, 20, 0), Outcome::Reset},
      {"04:00 -> 23 h later", At(2025, 7, 4, 4, 0), At(2025, 7, 5, 3, 0), Outcome::Reset},
      {"3 days", At(2025, 7, 1, 12, 0), At(2025, 7, 4, 12, 0), Outcome::Reset},
      {"31 Dec 02:00 -> 1 Jan 03:30", At(2025, 12, 31, 2, 0), At(2026, 1, 1, 3, 30), Outcome::Reset},
      {"same instant", At(2025, 7, 4, 3, 0), At(2025, 7, 4, 3, 0), Outcome::NoReset},
      {"clock 1 h back", At(2025, 7, 4, 3, 30), At(2025, 7, 4, 2, 30), Outcome::ClockBehind},
      {"clock 5 days back", At(2025, 7, 9, 3, 30), At(2025, 7, 4, 2, 30), Outcome::ClockCorrected},
  };
  for (const Case& c : cases) {
    Preferences p;
    Prepare(p, c.last);
    int raised = 0;
    auto sub = NotificationActions::onRewardsReset.Subscribe([&] { ++raised; });
    EXPECT_EQ(daily_reset::Run(p, c.now), c.outcome) << c.what;
    const bool reset = c.outcome == Outcome::Reset;
    EXPECT_EQ(RewardSaveManager::HasEarnedRewardToday(p, reward_keys::kFood), !reset) << c.what;
    EXPECT_EQ(RewardSaveManager::HasDroppedFirstRewardToday(p, reward_keys::kFood), !reset) << c.what;
    EXPECT_EQ(RewardSaveManager::HasEarnedRewardToday(p, reward_keys::kDrink), !reset) << c.what;
    EXPECT_EQ(RewardSaveManager::HasEarnedFirstReward(p), !reset) << c.what;
    EXPECT_EQ(raised, reset ? 1 : 0) << c.what;
    // The stored last run never goes backwards except for a corrected clock.
    const LocalDateTime stored = *pet_care::ReadCareDate(p, reward_save_keys::kLastOpenAppDate);
    EXPECT_EQ(stored, c.outcome == Outcome::ClockBehind ? c.last : chr::floor<chr::seconds>(c.now)) << c.what;
  }
}

TEST(DailyReset, AClockSetBackDoesNotGrantTheSameNightTwice) {
  Preferences p;
  daily_reset::Run(p, At(2025, 7, 4, 2, 0));
  EXPECT_EQ(daily_reset::Run(p, At(2025, 7, 4, 3, 10)), Outcome::Reset);
  RewardSaveManager::EarnedReward(p, reward_keys::kToy, At(2025, 7, 4, 3, 30));
  // The child sets the clock back to 02:50 and plays on past 03:00 again.
  EXPECT_EQ(daily_reset::Run(p, At(2025, 7, 4, 2, 50)), Outcome::ClockBehind);
  EXPECT_EQ(daily_reset::Run(p, At(2025, 7, 4, 3, 5)), Outcome::ClockBehind);
  EXPECT_EQ(daily_reset::Run(p, At(2025, 7, 4, 9, 0)), Outcome::NoReset);
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(p, reward_keys::kToy));
  EXPECT_EQ(daily_reset::Run(p, At(2025, 7, 5, 3, 0)), Outcome::Reset);
  EXPECT_FALSE(RewardSaveManager::HasEarnedRewardToday(p, reward_keys::kToy));
}

TEST(DailyReset, AnEarnedRewardIsNotLostToAResetDueBeforeIt) {
  // The room last ran at 02:50; the game grants at 03:30, then the room opens at 03:31.
  Preferences p;
  Prepare(p, At(2025, 7, 4, 2, 50));
  RewardSaveManager::EarnedReward(p, reward_keys::kBalloon, At(2025, 7, 4, 3, 30));
  EXPECT_FALSE(RewardSaveManager::HasEarnedRewardToday(p, reward_keys::kFood));  // yesterday's, reset
  EXPECT_EQ(daily_reset::Run(p, At(2025, 7, 4, 3, 31)), Outcome::NoReset);
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(p, reward_keys::kBalloon));
  EXPECT_TRUE(RewardSaveManager::IsEarnedItemBalloon(p));
  EXPECT_FALSE(RewardSaveManager::IsEarnedItemSoap(p));
}

/// The reset in a running room at real instants under a zone whose daylight saving skips the
/// 03:00 hour in spring (03:00 -> 04:00) and repeats it in autumn (04:00 -> 03:00).
TEST(DailyReset, DaylightSavingDaysResetOnce) {
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  ::setenv("TZ", "XST-1XDT,M3.5.0/3,M10.5.0/4", 1);
  ::tzset();
  Preferences p;
  ManualWallClock clock;
  auto openRoom = [&](chr::sys_seconds utc) {
    clock.Set(utc);
    WorldOptions o;
    o.preferences = &p;
    o.wallClock = &clock;
    World world(o);
    return world.CreateObject("Rewards").AddComponent<RewardManager>().lastOutcome();
  };
  const chr::sys_days mar30 = chr::year(2025) / 3 / 30, oct26 = chr::year(2025) / 10 / 26;
  // Spring: 02:59 standard time, then 04:01 summer time; the wall never shows 03:00.
  EXPECT_EQ(openRoom(mar30 + chr::hours(1) + chr::minutes(59)), Outcome::FirstRun);
  EXPECT_EQ(openRoom(mar30 + chr::hours(2) + chr::minutes(1)), Outcome::Reset);
  // Autumn: reset at 03:00 summer time, food earned at 03:30, then the hour repeats.
  EXPECT_EQ(openRoom(oct26 + chr::minutes(30)), Outcome::Reset);  // 02:30 summer time, months on
  EXPECT_EQ(openRoom(oct26 + chr::hours(1)), Outcome::Reset);        // 03:00 summer time
  clock.Set(oct26 + chr::hours(1) + chr::minutes(30));
  {
    WorldOptions o;
    o.preferences = &p;
    o.wallClock = &clock;
    World world(o);
    RewardSaveManager::EarnedReward(world, reward_keys::kFood);
  }
  EXPECT_EQ(openRoom(oct26 + chr::hours(2) + chr::minutes(10)), Outcome::ClockBehind);  // 03:10 standard
  EXPECT_EQ(openRoom(oct26 + chr::hours(2) + chr::minutes(40)), Outcome::NoReset);      // 03:40 standard
  EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(p, reward_keys::kFood));
  EXPECT_EQ(openRoom(oct26 + chr::days(1) + chr::hours(2)), Outcome::Reset);  // 03:00 next night
  if (oldTz) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

TEST(RewardStore, EveryOperationIsOnDiskWhenItReturns) {
  const auto dir = std::filesystem::temp_directory_path() / ("pp_reward_store_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "prefs";
  {
    Preferences p(file);
    Prepare(p, At(2025, 7, 4, 10, 0));
  }
  {
    Preferences p(file);  // as after a crash right after the grant
    EXPECT_TRUE(RewardSaveManager::HasEarnedRewardToday(p, reward_keys::kFood));
    EXPECT_TRUE(RewardSaveManager::HasDroppedFirstRewardToday(p, reward_keys::kFood));
    EXPECT_TRUE(RewardSaveManager::HasEarnedFirstReward(p));
    EXPECT_EQ(p.GetString(reward_save_keys::kEarnedItemSaveKey), reward_keys::kFood);  // the first, not the drink
    EXPECT_EQ(daily_reset::Run(p, At(2025, 7, 5, 9, 0)), Outcome::Reset);
  }
  {
    Preferences p(file);  // the reset and its date were saved together
    EXPECT_FALSE(RewardSaveManager::HasEarnedRewardToday(p, reward_keys::kFood));
    EXPECT_EQ(daily_reset::Run(p, At(2025, 7, 5, 9, 1)), Outcome::NoReset);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pp
