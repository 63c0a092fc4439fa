// First-time tutorial progress of the pet room (integer flags in the preferences store: set
// when greater than 0, absent reads as -1) and the tutorial event hub.
#pragma once

#include "pp/core/event.h"
#include "pp/math/vec.h"

namespace pp {

class Preferences;

namespace tutorial_keys {
inline constexpr const char* kIntroductionCompleted = "IsIntroductionCompleted";
inline constexpr const char* kFoodDragAndDropCompleted = "IsFoodDragAndDropCompleted";
inline constexpr const char* kDragAndScrubCompleted = "IsDragAndScrubCompleted";
inline constexpr const char* kPoopTapCompleted = "IsPoopTapCompleted";
inline constexpr const char* kTapHoldDragCompleted = "IsTapHoldDragCompleted";
inline constexpr const char* kPlayerHasPoopOnGround = "PlayerHasPoopOnGround";
inline constexpr const char* kHasActiveTutorial = "HasActiveTutorial";
inline constexpr const char* kHasActivePoopTutorial = "HasActivePoopTutorial";
}  // namespace tutorial_keys

/// Reads and writes the tutorial flags. Every setter writes 1 (the resets -1) and saves the
/// store at once, except PlayerCompletedPoopTap, which leaves the save to the end of the frame.
struct TutorialPlayerPrefUtils {
  static bool IsSet(const Preferences& p, const char* key);

  static bool IsIntroductionCompleted(const Preferences& p) { return IsSet(p, tutorial_keys::kIntroductionCompleted); }
  static bool IsFoodDragAndDropCompleted(const Preferences& p) { return IsSet(p, tutorial_keys::kFoodDragAndDropCompleted); }
  static bool IsDragAndScrubCompleted(const Preferences& p) { return IsSet(p, tutorial_keys::kDragAndScrubCompleted); }
  static bool IsPoopTapCompleted(const Preferences& p) { return IsSet(p, tutorial_keys::kPoopTapCompleted); }
  static bool IsTapHoldDragCompleted(const Preferences& p) { return IsSet(p, tutorial_keys::kTapHoldDragCompleted); }
  static bool PlayerHasPoopOnGround(const Preferences& p) { return IsSet(p, tutorial_keys::kPlayerHasPoopOnGround); }
  static bool HasActiveTutorial(const Preferences& p) { return IsSet(p, tutorial_keys::kHasActiveTutorial); }
  static bool HasActivePoopTutorial(const Preferences& p) { return IsSet(p, tutorial_keys::kHasActivePoopTutorial); }
  /// Drag-and-drop, drag-and-scrub and tap-hold-drag are all done.
  static bool IsAllRewardInteractionTutorialsCompleted(const Preferences& p);

  static void PlayerOpenedAppSequenceCompleted(Preferences& p);
  static void PlayerCompletedDragAndDrop(Preferences& p);
  static void PlayerCompletedDragAndScrub(Preferences& p);
  static void PlayerCompletedPoopTap(Preferences& p);
  static void PlayerCompletedTapAndHold(Preferences& p);
  static void SetPlayerHavePoopOnGround(Preferences& p);
  static void SetHasActiveTutorial(Preferences& p);
  static void ResetHasActiveTutorial(Preferences& p);
  static void SetHasActivePoopTutorial(Preferences& p);
  static void ResetHasActivePoopTutorial(Preferences& p);
  /// -1 for the first six keys (not the two "active" ones), then save.
  static void ResetTutorial(Preferences& p);
};

/// Tutorial events of the room; the start events carry the container's spawn position.
struct MetaTutorialActions {
  static inline Event<> onAppOpenedFirstTime;
  static inline Event<> onIntroFinished;
  static inline Event<Vec3> onStartRewardDragAndDrop;
  static inline Event<Vec3> onStartRewardDragAndScrub;
  static inline Event<Vec3> onStartTapHoldDrag;
  static inline Event<> onStartPoopTap;
  static inline Event<> onRewardDragAndDropFinished;
  static inline Event<> onScrubSoapFinished;
  static inline Event<> onTapHoldDragFinished;
  static inline Event<> onPoopTapFinished;

  static void TriggerAppOpenedFirstTime() { onAppOpenedFirstTime.Trigger(); }
  static void TriggerIntroFinished() { onIntroFinished.Trigger(); }
  static void TriggerStartRewardDragAndDrop(Vec3 pos) { onStartRewardDragAndDrop.Trigger(pos); }
  static void TriggerStartRewardDragAndScrub(Vec3 pos) { onStartRewardDragAndScrub.Trigger(pos); }
  static void TriggerStartTapHoldDrag(Vec3 pos) { onStartTapHoldDrag.Trigger(pos); }
  static void TriggerStartPoopTap() { onStartPoopTap.Trigger(); }
  static void TriggerRewardDragAndDropFinished() { onRewardDragAndDropFinished.Trigger(); }
  static void TriggerScrubSoapFinished() { onScrubSoapFinished.Trigger(); }
  static void TriggerRewardTapHoldDragFinished() { onTapHoldDragFinished.Trigger(); }
  static void TriggerPoopTapFinished() { onPoopTapFinished.Trigger(); }
};

}  // namespace pp
