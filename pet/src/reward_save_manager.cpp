/*
 * Stores which rewards were earned and dropped today and clears them when the daily reset hour
 * passes. Marks are preference integers, 1 for set and -1 for cleared, with the drop mark under a
 * key derived from the reward's own. Both start-up and earning go through daily_reset::Run, which
 * compares the last stored time with now.
 */
#include "pp/pet/reward_save_manager.h"

#include <string>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/pet/pet_needs.h"
#include "pp/workouts/notification_actions.h"

namespace pp {
namespace chr = std::chrono;

namespace {

std::string DropKey(std::string_view saveKey) { return std::string(saveKey) + reward_save_keys::kFirstDropSuffix; }

bool IsSet(const Preferences& p, std::string_view key) { return !key.empty() && p.GetInt(key, -1) > 0; }

// The first reward after a reset also has its key stored; later ones leave that key alone, so the
// IsEarnedItem checks refer to the first.
void MarkEarned(Preferences& p, std::string_view saveKey) {
  p.SetInt(saveKey, 1);
  if (!IsSet(p, reward_save_keys::kFirstItemEarned)) {
    p.SetInt(reward_save_keys::kFirstItemEarned, 1);
    p.SetString(reward_save_keys::kEarnedItemSaveKey, saveKey);
  }
}

/// The reset's writes without the save (the caller saves them together with the new date).
void ResetAllUnsaved(Preferences& p) {
  for (const char* key : kAllRewardKeys) {
    if (IsSet(p, key) || IsSet(p, DropKey(key))) {
      p.SetInt(key, -1);
      p.SetInt(DropKey(key), -1);
    }
  }
  p.SetInt(reward_save_keys::kFirstItemEarned, -1);
}

}  // namespace

void RewardSaveManager::EarnedReward(World& world, std::string_view saveKey) {
  EarnedReward(world.preferences(), saveKey, QVRDateTimeHelper::Now(world.wallClock()));
}

void RewardSaveManager::EarnedReward(Preferences& p, std::string_view saveKey, LocalDateTime now) {
  if (saveKey.empty()) {
    log::Warning("RewardSaveManager: an item without a save key cannot be earned");
    return;
  }
  // Must come before the mark: otherwise a reward earned just after the boundary would be wiped by
  // the next run's reset.
  daily_reset::Run(p, now);  // saves only when it wrote something
  MarkEarned(p, saveKey);
  p.Save();
}

bool RewardSaveManager::HasEarnedRewardToday(const Preferences& p, std::string_view saveKey) {
  return IsSet(p, saveKey);
}

void RewardSaveManager::DroppedFirstRewardToday(Preferences& p, std::string_view saveKey) {
  p.SetInt(DropKey(saveKey), 1);
  p.Save();
}

bool RewardSaveManager::HasDroppedFirstRewardToday(const Preferences& p, std::string_view saveKey) {
  return IsSet(p, DropKey(saveKey));
}

void RewardSaveManager::ResetReward(Preferences& p, std::string_view saveKey) {
  p.SetInt(saveKey, -1);
  p.SetInt(DropKey(saveKey), -1);
  p.Save();
}

bool RewardSaveManager::HasEarnedFirstReward(const Preferences& p) { return IsSet(p, reward_save_keys::kFirstItemEarned); }

void RewardSaveManager::ResetEarnedFirstReward(Preferences& p) {
  p.SetInt(reward_save_keys::kFirstItemEarned, -1);
  p.Save();
}

bool RewardSaveManager::IsEarnedItemSoap(const Preferences& p) {
  return p.GetString(reward_save_keys::kEarnedItemSaveKey) == reward_keys::kSoap;
}

bool RewardSaveManager::IsEarnedItemBalloon(const Preferences& p) {
  return p.GetString(reward_save_keys::kEarnedItemSaveKey) == reward_keys::kBalloon;
}

namespace daily_reset {

// Shifting back by the reset hour makes the day start there. If that hour were 4, 03:00 on the 5th
// would become 23:00 on the 4th and give 04:00 on the 4th.
LocalDateTime LastBoundaryAtOrBefore(LocalDateTime t) {
  const auto day = chr::floor<chr::days>(t - kResetHour);
  return LocalDateTime(day) + kResetHour;
}

// A last run exactly on the boundary already belongs to the new day, so it causes no second reset.
bool BoundaryBetween(LocalDateTime last, LocalDateTime now) { return now > last && LastBoundaryAtOrBefore(now) > last; }

Outcome Run(Preferences& p, LocalDateTime now) {
  const char* key = reward_save_keys::kLastOpenAppDate;
  const std::optional<LocalDateTime> last = p.HasKey(key) ? pet_care::ReadCareDate(p, key) : std::nullopt;
  if (!last) {
    // No (readable) last run: nothing is known to reset; today's rewards stay.
    pet_care::WriteCareDate(p, key, now);
    p.Save();
    return Outcome::FirstRun;
  }
  if (now < *last) {
    // A small step back keeps the stored time; a large one is accepted, since resets would
    // otherwise stay blocked until the clock caught up.
    if (*last - now > kClockCorrectionLimit) {
      log::Warning("RewardManager: the last run lies more than 48 h ahead of the clock; taking the clock as corrected");
      pet_care::WriteCareDate(p, key, now);
      p.Save();
      return Outcome::ClockCorrected;
    }
    return Outcome::ClockBehind;  // keep the later reading: its boundary has been passed
  }
  const bool reset = BoundaryBetween(*last, now);
  if (reset) ResetAllUnsaved(p);
  pet_care::WriteCareDate(p, key, now);
  p.Save();  // the reset and the new last run together
  // Sent after saving, so listeners read the cleared marks.
  if (reset) NotificationActions::TriggerRewardsReset();
  return reset ? Outcome::Reset : Outcome::NoReset;
}

}  // namespace daily_reset

void RewardManager::OnSetUp() {
  lastOutcome_ = daily_reset::Run(world().preferences(), QVRDateTimeHelper::Now(world().wallClock()));
}

}  // namespace pp
