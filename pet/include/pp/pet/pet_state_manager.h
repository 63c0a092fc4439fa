// The pet's needs in the room: evaluated once when the room starts, cleared by care, shown one
// at a time in the thought bubble above the pet.
#pragma once

#include <array>
#include <optional>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/pet/pet_needs.h"
#include "pp/pet/reward_item.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"

namespace pp {

class Cleanable;

class PetStateManager final : public Behaviour {
 public:
  // --- scene wiring -------------------------------------------------------------------
  /// The bubble's root, scaled to show (1.25) or hide (0.0001) it.
  Ref<Object> thoughtBubbleParent;
  /// The sprite inside the bubble.
  Ref<SpriteRenderer> wantedItem;
  SpritePtr foodSprite, soapSprite, playItemSprite, balloonItemSprite, drinkItemSprite;
  Ref<Cleanable> cleanable;
  RewardItemPtr foodReward = DefaultRewardItem(DraggableItemType::Food);
  RewardItemPtr soapReward = DefaultRewardItem(DraggableItemType::Soap);
  RewardItemPtr toyReward = DefaultRewardItem(DraggableItemType::Toy);
  RewardItemPtr balloonReward = DefaultRewardItem(DraggableItemType::Balloon);
  RewardItemPtr drinkReward = DefaultRewardItem(DraggableItemType::Drink);

  // --- care ---------------------------------------------------------------------------
  void GetFed();
  void StartPlayWithItem();
  void StartPlayWithBalloon();
  void StartUsingDrink();
  void Cleaned();
  void EndDrinking();
  void EndPlayWithItem();
  void SetAllNeeds();
  void StartCleaning();
  void StopCleaning();

  bool HasAnyNeed() const;
  bool HasEarnedAnyResource() const;
  bool IsNeeded(PetNeed n) const { return needs_[static_cast<size_t>(n)]; }
  bool canShowBubble() const { return _canShowBubble; }
  /// The need the bubble shows; nullopt while hidden.
  std::optional<PetNeed> shownNeed() const { return shown_; }

  void UpdateThoughtBubble();
  /// UpdateThoughtBubble 0.1 s (scaled) from now.
  void UpdateThoughtBubbleWithDelay();

  void OnEnable() override;
  void OnStart() override;

 private:
  void Care(PetNeed n);
  void Show(PetNeed n);
  void DisplayBubble();
  void HideBubble();
  const RewardItemPtr& RewardFor(PetNeed n) const;
  SpritePtr SpriteFor(PetNeed n) const;

  // Flags by PetNeed: _isHungry, _isBored, _isDirty, _wantsBalloon, _isThirsty.
  std::array<bool, kPetNeedCount> needs_{};
  bool _canShowBubble = true;
  std::optional<PetNeed> shown_;
};

}  // namespace pp
