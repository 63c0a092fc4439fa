/*
 * Reads whether a reward counts as earned and supplies a shared default item for each type.
 */
#include "pp/pet/reward_item.h"

#include "pp/core/preferences.h"

namespace pp {

// A missing key and a reset one both read as -1, so neither counts.
bool RewardItem::IsEarnedToday(const Preferences& p) const { return !saveKey.empty() && p.GetInt(saveKey, -1) > 0; }

// The array order must match the DraggableItemType values, which index it unchecked.
RewardItemPtr DefaultRewardItem(DraggableItemType type) {
  static const std::array<RewardItemPtr, 5> items{
      std::make_shared<RewardItem>(RewardItem{reward_keys::kFood, nullptr}),
      std::make_shared<RewardItem>(RewardItem{reward_keys::kSoap, nullptr}),
      std::make_shared<RewardItem>(RewardItem{reward_keys::kToy, nullptr}),
      std::make_shared<RewardItem>(RewardItem{reward_keys::kBalloon, nullptr}),
      std::make_shared<RewardItem>(RewardItem{reward_keys::kDrink, nullptr}),
  };
  return items[static_cast<size_t>(type)];
}

}  // namespace pp
