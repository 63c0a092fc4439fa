/*
 * Keeps each pet care date as text in the preferences, judges from that date whether a need is
 * due, and picks which of several due needs to show. A date that is missing or cannot be parsed
 * reads as one month before now, so such a need is due for intervals shorter than that month. The
 * choice of the shown need works only on the flags passed in and reads no preferences.
 */
#include "pp/pet/pet_needs.h"

#include <mutex>
#include <set>
#include <utility>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/engagement/invariant_text.h"

namespace pp {

namespace pet_care {

namespace {
/// Warns once per key and value, so a bad value read at every room start is reported once.
void WarnUnreadable(const char* key, const std::string& value) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::string>> reported;
  std::lock_guard lock(mutex);
  // The set lasts as long as the process, and emplace reports false for a pair it already holds. A
  // different bad value under the same key is logged again.
  if (!reported.emplace(key, value).second) return;
  log::Warning("Pet care date \"", key, "\" cannot be read (\"", value,
               "\", expected MM/dd/yyyy HH:mm:ss); the need counts as due");
}
}  // namespace

std::optional<LocalDateTime> ReadCareDate(const Preferences& prefs, const char* key) {
  if (!prefs.HasKey(key)) return std::nullopt;
  const std::string text = prefs.GetString(key);
  auto parsed = engagement::ParseInvariantDate(text);
  if (!parsed) WarnUnreadable(key, text);
  return parsed;
}

LocalDateTime CareDateOrMonthAgo(const Preferences& prefs, const char* key, LocalDateTime now) {
  if (auto stored = ReadCareDate(prefs, key)) return *stored;
  return engagement::AddMonths(now, -1);
}

bool IsNeedDue(const Preferences& prefs, const char* key, LocalDateTime now, std::chrono::minutes interval) {
  // The comparison is strict: with a 60 minute interval, a date exactly 60 minutes old is not due
  // yet, and a date in the future is not due either.
  return CareDateOrMonthAgo(prefs, key, now) < now - interval;
}

void WriteCareDate(Preferences& prefs, const char* key, LocalDateTime now) {
  prefs.SetString(key, engagement::FormatInvariantDate(now));
}

}  // namespace pet_care

std::optional<PetNeed> ChooseShownNeed(const NeedChoiceInput& in) {
  auto at = [](const std::array<bool, kPetNeedCount>& a, PetNeed n) { return a[static_cast<size_t>(n)]; };
  constexpr PetNeed kDefaultOrder[] = {PetNeed::Food, PetNeed::Toy, PetNeed::Cleaning, PetNeed::Balloon, PetNeed::Drink};
  auto defaultOrder = [&]() -> std::optional<PetNeed> {
    for (PetNeed n : kDefaultOrder)
      if (at(in.needed, n)) return n;
    return std::nullopt;
  };

  bool anyNeed = false, anyEarned = false;
  for (int i = 0; i < kPetNeedCount; ++i) {
    anyNeed = anyNeed || in.needed[static_cast<size_t>(i)];
    anyEarned = anyEarned || in.earned[static_cast<size_t>(i)];
  }
  if (!anyNeed) return std::nullopt;
  if (!anyEarned) return defaultOrder();

  if (in.allRewardTutorialsCompleted || !in.hasActiveTutorial) {
    for (PetNeed n : kDefaultOrder)  // earned-first order is the default order
      if (at(in.needed, n) && at(in.earned, n)) return n;
    return defaultOrder();
  }

  // With Food and Cleaning both needed and earned, foodDragAndDropCompleted set and
  // dragAndScrubCompleted not, Food is passed over and Cleaning is returned.
  const std::pair<PetNeed, bool> tutorialOrder[] = {
      {PetNeed::Food, in.foodDragAndDropCompleted},   {PetNeed::Toy, in.foodDragAndDropCompleted},
      {PetNeed::Drink, in.foodDragAndDropCompleted},  {PetNeed::Cleaning, in.dragAndScrubCompleted},
      {PetNeed::Balloon, in.tapHoldDragCompleted},
  };
  for (const auto& [n, tutorialDone] : tutorialOrder)
    if (at(in.needed, n) && at(in.earned, n) && !tutorialDone) return n;
  return defaultOrder();
}

}  // namespace pp
