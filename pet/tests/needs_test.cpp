// The pet's needs: the interval test on stored care dates, the choice of the shown need, and
// the state manager's care operations in a running world.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/pet_needs.h"
#include "pp/pet/pet_state_manager.h"
#include "pp/workouts/notification_actions.h"

namespace pp {
namespace {
namespace chr = std::chrono;

// Dereferences the result of Make without a check, so pass only real calendar dates and times.
LocalDateTime At(int y, int mo, int d, int h, int mi, int s) { return *QVRDateTimeHelper::Make(y, mo, d, h, mi, s); }

// The date is stored once and then judged against several clocks. With care at 10:00:00 and a
// 30-minute interval, 10:30:00 is not due and 10:30:01 is, so the comparison must stay strict and
// keep its seconds.
TEST(PetCareDates, DueStrictlyAfterTheIntervalToTheSecond) {
  Preferences prefs;
  pet_care::WriteCareDate(prefs, "last_eat_date", At(2025, 7, 4, 10, 0, 0));
  EXPECT_EQ(prefs.GetString("last_eat_date"), "07/04/2025 10:00:00");
  struct Case {
    LocalDateTime now;
    chr::minutes interval;
    bool due;
  } cases[] = {
      {At(2025, 7, 5, 9, 59, 59), chr::hours(24), false},
      {At(2025, 7, 5, 10, 0, 0), chr::hours(24), false},  // exactly one interval: not yet
      {At(2025, 7, 5, 10, 0, 1), chr::hours(24), true},
      {At(2025, 7, 4, 10, 30, 0), chr::minutes(30), false},
      {At(2025, 7, 4, 10, 30, 1), chr::minutes(30), true},
      {At(2025, 7, 4, 9, 0, 0), chr::hours(24), false},  // a care date ahead of the clock
  };
  for (const Case& c : cases)
    EXPECT_EQ(pet_care::IsNeedDue(prefs, "last_eat_date", c.now, c.interval), c.due)
        << QVRDateTimeHelper::ToIso(c.now) << " interval " << c.interval.count() << " min";
}

// A value that fails to parse reads as no date at all, which makes the need due. The parser must
// therefore reject other formats rather than guess, since swapping day and month would shift the
// due time by months.
TEST(PetCareDates, MonthFirstAndOtherLocalesCountAsAbsentWithOneWarning) {
  Preferences prefs;
  prefs.SetString("last_play_date", "07/04/2025 18:30:05");
  const auto read = pet_care::ReadCareDate(prefs, "last_play_date");
  ASSERT_TRUE(read);
  EXPECT_EQ(QVRDateTimeHelper::ToIso(*read), "2025-07-04T18:30:05");  // the 4th of July

  const LocalDateTime now = At(2025, 7, 4, 19, 0, 0);
  // Only 29 minutes 55 seconds lie between 18:30:05 and 19:00:00, far less than the 24-hour
  // interval.
  EXPECT_FALSE(pet_care::IsNeedDue(prefs, "last_play_date", now, chr::hours(24)));
  EXPECT_TRUE(pet_care::IsNeedDue(prefs, "last_drink_date", now, chr::hours(24))) << "absent: due";

  // Written by a build that used the device's culture: day first with dots, ISO, day first
  // with slashes (a 13th month), a 12-hour clock. None is a valid invariant date.
  for (const char* bad : {"04.07.2025 18:30:05", "2025-07-04 18:30:05", "13/07/2025 18:30:05", "7/4/2025 6:30:05 PM", ""}) {
    // A fresh capture per value starts the warning count at zero for each round of the loop.
    LogCapture log;
    prefs.SetString("last_clean_date", bad);
    EXPECT_FALSE(pet_care::ReadCareDate(prefs, "last_clean_date")) << bad;
    EXPECT_TRUE(pet_care::IsNeedDue(prefs, "last_clean_date", now, chr::hours(24))) << bad;
    // The repeated call is deliberate: the value has now been read three times, yet the count
    // below must still be one. Because the key stays the same while the value changes, a new bad
    // value has to warn again.
    EXPECT_TRUE(pet_care::IsNeedDue(prefs, "last_clean_date", now, chr::hours(24))) << bad;
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "one warning per bad value: " << bad;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "last_clean_date"));
    EXPECT_EQ(prefs.GetString("last_clean_date"), bad) << "only care overwrites";
  }
}

TEST(PetNeedChoice, OrderFromEarnedItemsAndRunningTutorials) {
  using N = PetNeed;
  // Builds an array indexed by the enum's numeric value; needs not listed stay false.
  auto flags = [](std::initializer_list<N> ns) {
    std::array<bool, kPetNeedCount> a{};
    for (N n : ns) a[static_cast<size_t>(n)] = true;
    return a;
  };
  // The rows are filled by position, so the order of the five bools matters: inserting or swapping
  // one would silently change the meaning of each row.
  struct Case {
    const char* what;
    std::array<bool, kPetNeedCount> needed, earned;
    bool activeTutorial, allDone, dragDropDone, scrubDone, tapHoldDone;
    std::optional<N> shown;
  } cases[] = {
      {"no need hides", flags({}), flags({N::Food}), false, false, false, false, false, std::nullopt},
      {"fresh install: default order", flags({N::Food, N::Toy, N::Cleaning, N::Balloon, N::Drink}), flags({}), false, false, false, false, false, N::Food},
      {"default order skips what is not needed", flags({N::Balloon, N::Drink}), flags({}), false, false, false, false, false, N::Balloon},
      {"earned first: toy earned", flags({N::Food, N::Toy}), flags({N::Toy}), false, false, false, false, false, N::Toy},
      {"earned first with all tutorials done", flags({N::Food, N::Drink}), flags({N::Drink}), true, true, true, true, true, N::Drink},
      {"earned but not needed: default order", flags({N::Toy, N::Balloon}), flags({N::Food}), false, false, false, false, false, N::Toy},
      {"tutorial: food first", flags({N::Food, N::Toy}), flags({N::Food}), true, false, false, false, false, N::Food},
      {"tutorial: drink before soap", flags({N::Cleaning, N::Drink}), flags({N::Cleaning, N::Drink}), true, false, false, false, false, N::Drink},
      {"tutorial: drag-drop done, soap next", flags({N::Cleaning, N::Drink}), flags({N::Cleaning, N::Drink}), true, false, true, false, false, N::Cleaning},
      {"tutorial: only balloon open", flags({N::Food, N::Balloon}), flags({N::Food, N::Balloon}), true, false, true, true, false, N::Balloon},
      {"tutorial: no open match, default", flags({N::Toy, N::Balloon}), flags({N::Balloon}), true, false, false, false, true, N::Toy},
  };
  // With a running tutorial and rewards not all completed, an earned need is shown only while its
  // own tutorial is open. Food and drink share the drag-and-drop flag, so once it is set an earned
  // drink gives way to soap. In the last row the balloon is earned but its tutorial is done, so
  // the default order picks the toy.
  for (const Case& c : cases) {
    NeedChoiceInput in;
    in.needed = c.needed;
    in.earned = c.earned;
    in.hasActiveTutorial = c.activeTutorial;
    in.allRewardTutorialsCompleted = c.allDone;
    in.foodDragAndDropCompleted = c.dragDropDone;
    in.dragAndScrubCompleted = c.scrubDone;
    in.tapHoldDragCompleted = c.tapHoldDone;
    EXPECT_EQ(ChooseShownNeed(in), c.shown) << c.what;
  }
}

/// A room with the state manager and its bubble, at a fixed local time (TZ=UTC).
class PetStateRoom : public ::testing::Test {
 protected:
  // The zone is fixed before any world exists, because care dates are stored as local time and the
  // tests compare the exact text "07/04/2025 18:30:05".
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    clock_.Set(chr::sys_days(chr::year(2025) / 7 / 4) + chr::hours(18) + chr::minutes(30) + chr::seconds(5));
  }
  // Can be called again to imitate a later visit: a new world starts on the same preferences and
  // clock, so only stored data carries over. The bubble and manager pointers are replaced too;
  // don't keep references from an earlier world. Set settings_ beforehand, since it is read only
  // here.
  void Open() {
    WorldOptions o;
    o.preferences = &prefs_;
    o.wallClock = &clock_;
    o.randomSeed = 7;
    world_ = std::make_unique<World>(o);
    if (settings_) world_->CreateObject("MetaSettings").AddComponent<MetaSettingsManager>()._settings = settings_;
    Object& pet = world_->CreateObject("Pet");
    bubble_ = &world_->CreateObject("Bubble", &pet);
    // Starts almost at zero so that a later scale of 1.25 proves the bubble has grown.
    bubble_->transform().SetLocalScale({0.0001f, 0.0001f, 1});
    manager_ = &pet.AddComponent<PetStateManager>();
    manager_->thoughtBubbleParent.Reset(bubble_);
    // This one frame already counts towards the delays measured by the tests.
    world_->Frame(0.02);
  }
  // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number does not lose
  // one: 0.1 s gives 5 frames.
  void Run(double seconds) { world_->Run(static_cast<int>(seconds / 0.02 + 0.5), 0.02); }

  Preferences prefs_;
  ManualWallClock clock_;
  // While null, no settings object is created and the manager runs on its default interval.
  std::shared_ptr<const MetaGameSettings> settings_;
  // Declared after the preferences and the clock so that it is destroyed before them; it holds
  // pointers to both.
  std::unique_ptr<World> world_;
  Object* bubble_ = nullptr;
  PetStateManager* manager_ = nullptr;
};

// Counting the frame inside Open, about 0.12 s have passed at the first check and the bubble is
// still empty; the next run takes it beyond 0.2 s.
TEST_F(PetStateRoom, FreshInstallShowsFoodAfterAFifthOfASecond) {
  int hungry = 0;
  // Subscribed before Open so that a notification sent during the first frame would be counted as
  // well.
  auto c = NotificationActions::onPetHungry.Subscribe([&] { ++hungry; });
  Open();
  for (const PetNeedInfo& n : kPetNeeds) EXPECT_TRUE(manager_->IsNeeded(n.need)) << n.name;
  Run(0.1);
  EXPECT_FALSE(manager_->shownNeed());
  Run(0.15);
  EXPECT_EQ(manager_->shownNeed(), PetNeed::Food);
  EXPECT_EQ(hungry, 1);
  Run(0.5);
  EXPECT_NEAR(bubble_->transform().localScale().x, 1.25f, 1e-3f);
}

TEST_F(PetStateRoom, CareClearsItsNeedAndWritesItsDate) {
  Open();
  Run(0.3);
  int fed = 0;
  auto c = NotificationActions::onPetFed.Subscribe([&] { ++fed; });
  manager_->GetFed();
  EXPECT_FALSE(manager_->IsNeeded(PetNeed::Food));
  EXPECT_EQ(fed, 1);
  EXPECT_EQ(prefs_.GetString("last_eat_date"), "07/04/2025 18:30:05");
  // No frame runs after GetFed, so the next need must be chosen within the call itself.
  EXPECT_EQ(manager_->shownNeed(), PetNeed::Toy);

  // The next visit: food stays satisfied until a day has passed, to the second.
  clock_.Advance(chr::hours(24));
  // Exactly 24 hours after the meal the need is still satisfied; one more second makes it due.
  // Each check opens a new world so that the needs are worked out afresh from the stored date.
  Open();
  EXPECT_FALSE(manager_->IsNeeded(PetNeed::Food));
  clock_.Advance(chr::seconds(1));
  Open();
  EXPECT_TRUE(manager_->IsNeeded(PetNeed::Food));
}

TEST_F(PetStateRoom, DrinkSuspendsTheBubbleUntilItsAnimationEnds) {
  Open();
  Run(0.3);
  manager_->StartUsingDrink();
  EXPECT_FALSE(manager_->canShowBubble());
  EXPECT_FALSE(manager_->shownNeed());
  manager_->GetFed();  // another care while drinking leaves the bubble hidden
  EXPECT_FALSE(manager_->shownNeed());
  // The date is written when drinking starts, so it is already stored before EndDrinking is
  // called.
  EXPECT_EQ(prefs_.GetString("last_drink_date"), "07/04/2025 18:30:05");
  manager_->EndDrinking();
  // Food and drink have both been cared for by now, which leaves the toy first in the default
  // order.
  EXPECT_EQ(manager_->shownNeed(), PetNeed::Toy);
  manager_->StartPlayWithItem();  // a toy hides the bubble but leaves it enabled
  EXPECT_TRUE(manager_->canShowBubble());
  EXPECT_FALSE(manager_->shownNeed());
}

// Care still clears the need and stores its date during the tutorial; only the change of bubble is
// held back.
TEST_F(PetStateRoom, PoopTutorialHoldsTheBubbleUntilThePoopIsTapped) {
  Open();
  Run(0.3);
  ASSERT_EQ(manager_->shownNeed(), PetNeed::Food);
  TutorialPlayerPrefUtils::SetHasActivePoopTutorial(prefs_);
  manager_->GetFed();
  EXPECT_FALSE(manager_->IsNeeded(PetNeed::Food));
  EXPECT_EQ(prefs_.GetString("last_eat_date"), "07/04/2025 18:30:05");
  EXPECT_EQ(manager_->shownNeed(), PetNeed::Food) << "unchanged while the poop tutorial runs";
  // The flag is cleared before the event is raised, so listeners already find the tutorial
  // inactive. The bubble then changes after a short delay, somewhere between 0.06 s and 0.16 s.
  TutorialPlayerPrefUtils::ResetHasActivePoopTutorial(prefs_);
  MetaTutorialActions::TriggerPoopTapFinished();
  Run(0.06);
  EXPECT_EQ(manager_->shownNeed(), PetNeed::Food);
  Run(0.1);
  EXPECT_EQ(manager_->shownNeed(), PetNeed::Toy);
}

TEST_F(PetStateRoom, HalfHourIntervalFromTheSettingsAsset) {
  auto s = std::make_shared<MetaGameSettings>();
  s->petNeedIntervalHours = 0;
  s->petNeedIntervalMinutes = 30;
  settings_ = s;
  // The fixture clock stands at 18:30:05, so this care date lies exactly one 30-minute interval
  // back.
  pet_care::WriteCareDate(prefs_, "last_eat_date", At(2025, 7, 4, 18, 0, 5));
  Open();
  EXPECT_FALSE(manager_->IsNeeded(PetNeed::Food)) << "exactly 30 min after care";
  clock_.Advance(chr::seconds(1));
  Open();
  EXPECT_TRUE(manager_->IsNeeded(PetNeed::Food));
}

}  // namespace
}  // namespace pp
