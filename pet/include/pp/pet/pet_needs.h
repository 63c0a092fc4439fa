// The pet's five needs: their stored care dates, the interval test and the choice of the need
// shown in the thought bubble. Pure functions over the preferences store, so the room's
// behaviours and the reminders read the same rules.
//
// Care dates are local wall-clock readings stored as strings in the invariant form
// "MM/dd/yyyy HH:mm:ss" (07/04/2025 18:30:05 is the 4th of July).
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "pp/workouts/date_time_helper.h"

namespace pp {

class Preferences;

/// In the order the needs are evaluated and, by default, shown.
enum class PetNeed { Food = 0, Toy = 1, Cleaning = 2, Balloon = 3, Drink = 4 };
inline constexpr int kPetNeedCount = 5;

struct PetNeedInfo {
  PetNeed need;
  const char* name;
  const char* dateKey;  // preference key of the last care (string)
};

inline constexpr std::array<PetNeedInfo, kPetNeedCount> kPetNeeds{{
    {PetNeed::Food, "food", "last_eat_date"},
    {PetNeed::Toy, "toy", "last_play_date"},
    {PetNeed::Cleaning, "cleaning", "last_clean_date"},
    {PetNeed::Balloon, "balloon", "last_balloon_date"},
    {PetNeed::Drink, "drink", "last_drink_date"},
}};

constexpr const PetNeedInfo& Info(PetNeed n) { return kPetNeeds[static_cast<size_t>(n)]; }

namespace pet_care {

/// The stored care time under `key`; nullopt when absent or unreadable. An unreadable value
/// is logged as a warning once per key and value (it is left in place: only care overwrites).
std::optional<LocalDateTime> ReadCareDate(const Preferences& prefs, const char* key);
/// The stored care time, or one calendar month before `now` when there is none (so a need
/// without a readable date is always due).
LocalDateTime CareDateOrMonthAgo(const Preferences& prefs, const char* key, LocalDateTime now);
/// Due when the last care lies strictly before `now` - `interval`: exactly one interval after
/// the care the need is not yet due.
bool IsNeedDue(const Preferences& prefs, const char* key, LocalDateTime now, std::chrono::minutes interval);
/// Stores `now` (whole seconds) under `key`, overwriting what was there.
void WriteCareDate(Preferences& prefs, const char* key, LocalDateTime now);

}  // namespace pet_care

/// What the choice of the shown need reads (flags and earned items indexed by PetNeed; the
/// cleaning need's item is the soap).
struct NeedChoiceInput {
  std::array<bool, kPetNeedCount> needed{};
  std::array<bool, kPetNeedCount> earned{};
  bool hasActiveTutorial = false;
  bool allRewardTutorialsCompleted = false;
  bool foodDragAndDropCompleted = false;
  bool dragAndScrubCompleted = false;
  bool tapHoldDragCompleted = false;
};

/// The need to show; nullopt hides the bubble. (The poop tutorial and a suspended bubble are
/// the caller's to check first: they leave the bubble as it is.)
///  - nothing earned today: the first needed of food, toy, cleaning, balloon, drink;
///  - no reward tutorial running, or all done: the first needed whose item was earned, in the
///    same order, else as above;
///  - a reward tutorial running: the first needed and earned whose tutorial is still open, in
///    the order food, toy, drink (drag and drop), cleaning (scrub), balloon (tap, hold, drag),
///    else as above.
std::optional<PetNeed> ChooseShownNeed(const NeedChoiceInput& in);

}  // namespace pp
