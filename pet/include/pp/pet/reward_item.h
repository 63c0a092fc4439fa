// The care items as the pet sees them: their kinds, the tags of their objects and the reward
// items that name the preference key of each item's earned-today flag.
#pragma once

#include <memory>
#include <string>

#include "pp/core/world.h"

namespace pp {

class Preferences;

/// Carried by each draggable item for typed pick-up events.
enum class DraggableItemType { Food = 0, Soap = 1, Toy = 2, Balloon = 3, Drink = 4 };

/// Object tags that tell the item kinds apart.
namespace item_tags {
inline constexpr const char* kFood = "Food";
inline constexpr const char* kSoap = "Soap";
inline constexpr const char* kToy = "Play_Item";
inline constexpr const char* kBalloon = "Balloon_Item";
inline constexpr const char* kDrink = "Drink_Item";
}  // namespace item_tags

/// Earned-today keys of the five items (integers: earned when greater than 0).
namespace reward_keys {
inline constexpr const char* kFood = "FoodEarnedStatus";
inline constexpr const char* kSoap = "SoapEarnedStatus";
inline constexpr const char* kToy = "ToyEarnedStatus";
inline constexpr const char* kBalloon = "BalloonEarnedStatus";
inline constexpr const char* kDrink = "DrinkEarnedStatus";
}  // namespace reward_keys

/// A reward item asset: the key of its earned flag and the item object a container creates.
struct RewardItem {
  std::string saveKey;
  std::shared_ptr<const Template> itemTemplate;

  /// The item counts as earned today (its key holds a value above 0).
  bool IsEarnedToday(const Preferences& p) const;
};

using RewardItemPtr = std::shared_ptr<const RewardItem>;

/// The five shipped reward items, shared (food, soap, toy, balloon, drink).
RewardItemPtr DefaultRewardItem(DraggableItemType type);

}  // namespace pp
