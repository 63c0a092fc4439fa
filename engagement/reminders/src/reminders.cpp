/*
 * Turns the pet's needs and the stored hour and minute into 30 days of notifications. Events add
 * or remove title and message pairs in two parallel lists; scheduling draws one pair at random and
 * uses it for all the days. Scheduling runs at construction, when the reminders are switched on,
 * and when the game goes to the background or quits, and a new schedule replaces the earlier one.
 * RemindersSystem drives this each frame: it advances the delayed pick, then gives the window
 * state to BackgroundWatch, whose changes reach the manager.
 */
#include "pp/engagement/reminders/reminders.h"

#include <algorithm>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/l10n/localization.h"
#include "pp/workouts/notification_actions.h"

namespace pp::engagement::reminders {
namespace {

/// Local wall-clock time `days` days and `hour`:`minute` after the midnight that starts the
/// day of `t`. Goes through the calendar, so a day across a clock change keeps its hour.
std::time_t LocalDayTime(std::time_t t, int days, int hour, int minute) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // The day may run past the end of the month, since mktime normalises it: 31 January plus 1 is
  // read as 1 February.
  tm.tm_mday += days;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 0;
  // -1 lets mktime work out whether daylight saving applies on the new date; the flag copied from
  // `t` could shift the hour.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Adds calendar days, not multiples of 86,400 seconds, so 18:00 stays 18:00 across a clock change.
std::time_t AddLocalDays(std::time_t t, int days) {
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_mday += days;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace

// ----- QVRPushNotificationManager ------------------------------------------------------------

QVRPushNotificationManager::QVRPushNotificationManager(Preferences& prefs, notify::LocalNotifications& service,
                                                       int startingNotificationId, int daysToScheduleNotifications)
    : prefs_(prefs),
      service_(service),
      startingNotificationId_(startingNotificationId),
      daysToScheduleNotifications_(daysToScheduleNotifications) {}

bool QVRPushNotificationManager::IsNotificationsEnabled() const {
  return prefs_.GetInt(kWorkoutReminderKey, -1) > 0;
}

void QVRPushNotificationManager::ClearAndroidNotifications() {
  service_.RegisterChannel({androidChannelId, androidChannelId + "Reminder", "Reminder for Exercises", 3});
  service_.CancelAll();
  service_.Commit();
}

void QVRPushNotificationManager::CreateAndScheduleNewNotifications(const std::string& title, const std::string& body,
                                                                   std::time_t start) {
  // The key is read on each call, so the manager can call this without checking first, as it does
  // at start-up. With reminders off, the stored schedule is left as it is.
  if (!IsNotificationsEnabled()) return;
  service_.RegisterChannel({androidChannelId, androidChannelId + "Reminder", "Reminder for Exercises", 3});
  // The new set replaces the old one exactly: nothing of an earlier scheduling survives.
  service_.CancelAll();
  // With first id 0 and 30 days the ids are 0 to 29, and the last reminder fires 29 days after the
  // first.
  for (int i = 0; i < daysToScheduleNotifications_; ++i) {
    service_.Add({startingNotificationId_ + i, static_cast<int64_t>(AddLocalDays(start, i)), title, body,
                  "pp_small_icon_id", "pp_large_icon_id", androidChannelId});
  }
  service_.Commit();
}

void QVRPushNotificationManager::ClearAllPushNotifications() {
  // With the key already at 0 this would skip the cancelling, so the off event has to arrive
  // before 0 is stored.
  if (IsNotificationsEnabled()) ClearAndroidNotifications();
}

// ----- PlaygroundNotificationsManager --------------------------------------------------------

PlaygroundNotificationsManager::PlaygroundNotificationsManager(Preferences& prefs, const l10n::Localization& l10n,
                                                               notify::LocalNotifications& service, Random& random,
                                                               Clock now)
    : prefs_(prefs),
      random_(random),
      now_(now ? std::move(now) : Clock([] { return std::time(nullptr); })),
      notificationManager_(prefs, service, 0, 30) {
  // Texts stay in logical order, also right to left (see the header).
  auto pair = [&](Need need, const char* key, const char* stem) {
    return Pair{need, key, l10n.Translate(std::string(stem) + " Notification Title"),
                l10n.Translate(std::string(stem) + " Notification Message")};
  };
  // The order must match the values of Need, because OnNeed and OnCared use the enum value as the
  // index.
  pairs_ = {pair(Need::Food, "IsFoodOn", "Arm"), pair(Need::Toy, "IsToyOn", "Spine"),
            pair(Need::Soap, "IsSoapOn", "Neck"), pair(Need::Balloon, "IsBalloonOn", "Balloon"),
            pair(Need::Drink, "IsBottleOn", "Drink")};
  // The lists are filled before the first scheduling; with empty lists it would fall back on the
  // default texts.
  AddEnabledPairs();
  Filter();
  Subscribe();
  CancelExistingNotificationsAndSetNewOnes();
}

void PlaygroundNotificationsManager::Subscribe() {
  using A = NotificationActions;
  connections_.push_back(A::onGameStarted.Subscribe([this] { workedOutToday_ = true; }));
  connections_.push_back(A::onRewardsReset.Subscribe([this] { OnRewardsReset(); }));
  connections_.push_back(A::onPetHungry.Subscribe([this] { OnNeed(Need::Food); }));
  connections_.push_back(A::onPetBored.Subscribe([this] { OnNeed(Need::Toy); }));
  connections_.push_back(A::onPetDirty.Subscribe([this] { OnNeed(Need::Soap); }));
  connections_.push_back(A::onPetWantBalloon.Subscribe([this] { OnNeed(Need::Balloon); }));
  connections_.push_back(A::onPetGotThirsty.Subscribe([this] { OnNeed(Need::Drink); }));
  connections_.push_back(A::onPetFed.Subscribe([this] { OnCared(Need::Food); }));
  connections_.push_back(A::onPetPlayed.Subscribe([this] { OnCared(Need::Toy); }));
  connections_.push_back(A::onPetCleaned.Subscribe([this] { OnCared(Need::Soap); }));
  connections_.push_back(A::onPetPlayedWithBalloon.Subscribe([this] { OnCared(Need::Balloon); }));
  connections_.push_back(A::onPetDrinkWater.Subscribe([this] { OnCared(Need::Drink); }));
  connections_.push_back(A::onNotificationToggled.Subscribe([this](bool on) { OnToggled(on); }));
}

// A missing key counts as on, so with nothing stored all five pairs take part; a stored value
// other than 1 is off.
bool PlaygroundNotificationsManager::IsOn(const Pair& pair) const { return prefs_.GetInt(pair.switchKey, 1) == 1; }

void PlaygroundNotificationsManager::AddPair(const Pair& pair) {
  // The title identifies a pair. A need raised twice is therefore listed once and does not become
  // more likely in the random pick.
  if (std::find(possibleTitles_.begin(), possibleTitles_.end(), pair.title) != possibleTitles_.end()) return;
  possibleTitles_.push_back(pair.title);
  possibleMessages_.push_back(pair.message);
}

void PlaygroundNotificationsManager::RemovePair(const Pair& pair) {
  auto it = std::find(possibleTitles_.begin(), possibleTitles_.end(), pair.title);
  if (it == possibleTitles_.end()) return;
  // The message goes first: its position is computed from `it`, which erasing the title would
  // invalidate. Both lists must keep the same length and order, since PickRandom uses one index
  // for both.
  possibleMessages_.erase(possibleMessages_.begin() + (it - possibleTitles_.begin()));
  possibleTitles_.erase(it);
}

void PlaygroundNotificationsManager::AddEnabledPairs() {
  for (const Pair& p : pairs_)
    if (IsOn(p)) AddPair(p);
}

void PlaygroundNotificationsManager::Filter() {
  for (const Pair& p : pairs_)
    if (!IsOn(p)) RemovePair(p);
}

bool PlaygroundNotificationsManager::PickRandom() {
  if (possibleTitles_.empty()) return false;
  // Relies on Range leaving out its upper bound: three titles give 0, 1 or 2.
  const int i = random_.Range(0, static_cast<int>(possibleTitles_.size()));
  title_ = possibleTitles_[static_cast<size_t>(i)];
  body_ = possibleMessages_[static_cast<size_t>(i)];
  return true;
}

void PlaygroundNotificationsManager::OnNeed(Need need) {
  const Pair& p = pairs_[static_cast<size_t>(need)];
  // Changes only the candidates; notifications already scheduled keep their text until the next
  // scheduling draws again.
  if (IsOn(p)) AddPair(p);
}

void PlaygroundNotificationsManager::OnCared(Need need) { RemovePair(pairs_[static_cast<size_t>(need)]); }

void PlaygroundNotificationsManager::OnToggled(bool on) {
  // The authorization request of the desktop service completes at once.
  if (on)
    CancelExistingNotificationsAndSetNewOnes();
  else
    notificationManager_.ClearAllPushNotifications();
}

void PlaygroundNotificationsManager::OnRewardsReset() {
  // From here the next scheduling may start today again. The picks made here and after the delay
  // only change the current texts and schedule nothing.
  workedOutToday_ = false;
  Filter();
  PickRandom();
  repickIn_ = kRepickDelay;
}

void PlaygroundNotificationsManager::Update(double realDeltaSeconds) {
  if (repickIn_ < 0) return;
  repickIn_ -= realDeltaSeconds;
  if (repickIn_ <= 0) {
    // Without this, a countdown that lands on exactly 0 would pass the check above and pick again
    // in the next frame. At 0.1 s a frame, the 0.35 s run out in the fourth frame.
    repickIn_ = -1;
    PickRandom();
  }
}

void PlaygroundNotificationsManager::OnApplicationPause(bool pause) {
  // Coming back changes nothing; the schedule made on leaving stays in place.
  if (!pause) return;
  const bool anyOn = std::any_of(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return IsOn(p); });
  if (anyOn) {
    // Puts back the needs cared for during play as well, so the text for the coming days is drawn
    // from all switched-on exercises.
    AddEnabledPairs();
    Filter();
    CancelExistingNotificationsAndSetNewOnes();
  } else {
    possibleTitles_.clear();
    possibleMessages_.clear();
    notificationManager_.ClearAllPushNotifications();
  }
}

void PlaygroundNotificationsManager::CancelExistingNotificationsAndSetNewOnes() {
  const std::time_t now = now_();
  const int hour = prefs_.GetInt(kNotificationHourKey, kDefaultNotificationHour);
  const int minute = prefs_.GetInt(kNotificationMinuteKey, kDefaultNotificationMinute);
  // A game started today moves the first reminder to tomorrow. Otherwise, with 18:00 chosen, a
  // call at 17:00 gives today, while at 18:00 sharp or later the next line moves it to tomorrow.
  std::time_t fire = LocalDayTime(now, workedOutToday_ ? 1 : 0, hour, minute);
  if (fire <= now) fire = AddLocalDays(fire, 1);
  const bool enabled = notificationManager_.IsNotificationsEnabled();
  // Comes before the pick, so the early return below leaves no old reminders behind.
  if (enabled) notificationManager_.ClearAndroidNotifications();
  if (!PickRandom()) {
    // Every need cared for: the daily reminder to exercise still comes, with the general
    // text. Only with every exercise switched off is there nothing to remind of.
    const bool anyOn = std::any_of(pairs_.begin(), pairs_.end(), [&](const Pair& p) { return IsOn(p); });
    if (!anyOn) {
      if (enabled) log::Info("reminders: every exercise is switched off; no reminder scheduled");
      return;
    }
    // A failed pick leaves the previous texts in place, so the defaults have to be set here.
    title_ = kDefaultTitle;
    body_ = kDefaultBody;
  }
  notificationManager_.CreateAndScheduleNewNotifications(title_, body_, fire);
}

// ----- background and the run ----------------------------------------------------------------

std::optional<bool> BackgroundWatch::Update(bool minimised, bool focused, double realDeltaSeconds) {
  // Regaining focus restarts the count: 3 s away, a moment of focus and 4 s away do not add up to
  // 7. Minimising counts at once.
  unfocusedFor_ = focused ? 0.0 : unfocusedFor_ + realDeltaSeconds;
  const bool away = minimised || unfocusedFor_ > kUnfocusedSeconds;
  // Only changes are reported, so a long absence reschedules once and not in every frame.
  if (away == background_) return std::nullopt;
  background_ = away;
  return away;
}

RemindersSystem::RemindersSystem(Preferences& prefs, const l10n::Localization& l10n, std::filesystem::path dataFolder,
                                 std::unique_ptr<notify::Waker> waker)
    : waker_(std::move(waker)), service_(std::move(dataFolder), waker_.get()) {
  // The manager keeps references to service_ and random_. Both are declared before it, as waker_
  // is before service_, so each outlives its user.
  manager_ = std::make_unique<PlaygroundNotificationsManager>(prefs, l10n, service_, random_);
}

void RemindersSystem::OnFrameStart(World& world) {
  const double dt = world.time().unscaledDeltaTime();
  manager_->Update(dt);
  if (auto edge = watch_.Update(minimised_, focused_, dt)) manager_->OnApplicationPause(*edge);
}

void RemindersSystem::OnQuit() {
  // A game already in the background was rescheduled when it went there.
  if (!watch_.inBackground()) manager_->OnApplicationPause(true);
}

}  // namespace pp::engagement::reminders
