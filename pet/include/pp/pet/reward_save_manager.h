// The reward store: which care items were earned today, whether today's drop-in of each was
// shown, and the daily reset at 03:00 local time. All values are integers in the preferences
// store (absent reads as -1, set when greater than 0) except the two strings noted below.
//
// Every operation that writes saves the store before it returns, in one save: the store's file
// is replaced whole, so a crash leaves either all of an operation's writes or none of them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "pp/core/behaviour.h"
#include "pp/pet/reward_item.h"
#include "pp/workouts/date_time_helper.h"

namespace pp {

class Preferences;
class World;

namespace reward_save_keys {
inline constexpr const char* kFirstDropSuffix = "_First_Drop";
inline constexpr const char* kFirstItemEarned = "FirstItemEarned";
inline constexpr const char* kEarnedItemSaveKey = "EarnedItemSaveKey";  // string
inline constexpr const char* kLastOpenAppDate = "Last_Open_App_Date";  // string, MM/dd/yyyy HH:mm:ss
}  // namespace reward_save_keys

/// The five earned-today keys in the room's reward order (0 food, 1 soap, 2 toy, 3 balloon,
/// 4 drink).
inline constexpr std::array<const char*, 5> kAllRewardKeys{reward_keys::kFood, reward_keys::kSoap, reward_keys::kToy,
                                                           reward_keys::kBalloon, reward_keys::kDrink};

struct RewardSaveManager {
  /// What a mini-game calls when it ends with a score above 0: first applies a daily reset
  /// that is due at the world's local time (so a reset that would otherwise run when the room
  /// opens cannot wipe this reward), then marks the item earned. One save.
  static void EarnedReward(World& world, std::string_view saveKey);
  static void EarnedReward(World& world, const RewardItem& item) { EarnedReward(world, item.saveKey); }
  /// The same at an explicit local time.
  static void EarnedReward(Preferences& p, std::string_view saveKey, LocalDateTime now);

  static bool HasEarnedRewardToday(const Preferences& p, std::string_view saveKey);
  static bool HasEarnedRewardToday(const Preferences& p, const RewardItem& item) {
    return HasEarnedRewardToday(p, item.saveKey);
  }
  static void DroppedFirstRewardToday(Preferences& p, std::string_view saveKey);
  static bool HasDroppedFirstRewardToday(const Preferences& p, std::string_view saveKey);
  /// -1 under the key and its "_First_Drop" key, then save.
  static void ResetReward(Preferences& p, std::string_view saveKey);
  static bool HasEarnedFirstReward(const Preferences& p);
  static void ResetEarnedFirstReward(Preferences& p);
  /// "EarnedItemSaveKey" names the soap / the balloon (ordinal comparison).
  static bool IsEarnedItemSoap(const Preferences& p);
  static bool IsEarnedItemBalloon(const Preferences& p);
};

/// The daily reset. The rewards are reset exactly when a 03:00:00 local boundary lies in
/// (last run, now]: 02:59:59 -> 03:00:00 resets, 03:20 -> 03:40 does not. Times are local
/// wall-clock readings, so a day that skips or repeats an hour for daylight saving still has
/// one boundary at the wall reading 03:00. The stored last run never moves backwards: a clock
/// set back (or an hour repeated by daylight saving) resets nothing and does not make the
/// boundary it already passed count a second time. A stored time more than
/// kClockCorrectionLimit ahead of now is taken as a clock that was wrong and has been
/// corrected: nothing is reset and now becomes the last run.
namespace daily_reset {

enum class Outcome { FirstRun, NoReset, Reset, ClockBehind, ClockCorrected };

inline constexpr std::chrono::hours kResetHour{3};
inline constexpr std::chrono::hours kClockCorrectionLimit{48};

/// The latest 03:00:00 at or before t.
LocalDateTime LastBoundaryAtOrBefore(LocalDateTime t);
/// A 03:00:00 boundary lies in (last, now].
bool BoundaryBetween(LocalDateTime last, LocalDateTime now);

/// Reads "Last_Open_App_Date", resets the five reward keys (and "FirstItemEarned") when
/// due, raises NotificationActions::TriggerRewardsReset on a reset, stores the new last run,
/// and saves once. An unreadable stored date counts as a first run.
Outcome Run(Preferences& p, LocalDateTime now);

}  // namespace daily_reset

/// The room's reward list and the daily reset when the room is created.
class RewardManager final : public Behaviour {
 public:
  /// food, soap, toy, balloon, drink (other code picks by index).
  std::array<RewardItemPtr, 5> allRewards{
      DefaultRewardItem(DraggableItemType::Food), DefaultRewardItem(DraggableItemType::Soap),
      DefaultRewardItem(DraggableItemType::Toy), DefaultRewardItem(DraggableItemType::Balloon),
      DefaultRewardItem(DraggableItemType::Drink)};

  void OnSetUp() override;
  daily_reset::Outcome lastOutcome() const { return lastOutcome_; }

 private:
  daily_reset::Outcome lastOutcome_ = daily_reset::Outcome::NoReset;
};

}  // namespace pp
