/*
 * Keeps tutorial progress as integer flags in the preferences and answers whether steps are done.
 * Setters store 1 and resets store -1; a key counts as set when its value is above zero. Nothing
 * is cached here, so each answer comes from the Preferences object passed in.
 */
#include "pp/pet/meta_tutorial.h"

#include "pp/core/preferences.h"

namespace pp {

namespace {
void Write(Preferences& p, const char* key, int value, bool save = true) {
  p.SetInt(key, value);
  if (save) p.Save();
}
}  // namespace

// A missing key reads as -1, so it gives the same answer as a reset key.
bool TutorialPlayerPrefUtils::IsSet(const Preferences& p, const char* key) { return p.GetInt(key, -1) > 0; }

bool TutorialPlayerPrefUtils::IsAllRewardInteractionTutorialsCompleted(const Preferences& p) {
  return IsFoodDragAndDropCompleted(p) && IsDragAndScrubCompleted(p) && IsTapHoldDragCompleted(p);
}

void TutorialPlayerPrefUtils::PlayerOpenedAppSequenceCompleted(Preferences& p) { Write(p, tutorial_keys::kIntroductionCompleted, 1); }
void TutorialPlayerPrefUtils::PlayerCompletedDragAndDrop(Preferences& p) { Write(p, tutorial_keys::kFoodDragAndDropCompleted, 1); }
void TutorialPlayerPrefUtils::PlayerCompletedDragAndScrub(Preferences& p) { Write(p, tutorial_keys::kDragAndScrubCompleted, 1); }
// Passes false, so this call changes the value without saving it; the flag relies on a later Save
// to be stored.
void TutorialPlayerPrefUtils::PlayerCompletedPoopTap(Preferences& p) { Write(p, tutorial_keys::kPoopTapCompleted, 1, false); }
void TutorialPlayerPrefUtils::PlayerCompletedTapAndHold(Preferences& p) { Write(p, tutorial_keys::kTapHoldDragCompleted, 1); }
void TutorialPlayerPrefUtils::SetPlayerHavePoopOnGround(Preferences& p) { Write(p, tutorial_keys::kPlayerHasPoopOnGround, 1); }
void TutorialPlayerPrefUtils::SetHasActiveTutorial(Preferences& p) { Write(p, tutorial_keys::kHasActiveTutorial, 1); }
void TutorialPlayerPrefUtils::ResetHasActiveTutorial(Preferences& p) { Write(p, tutorial_keys::kHasActiveTutorial, -1); }
void TutorialPlayerPrefUtils::SetHasActivePoopTutorial(Preferences& p) { Write(p, tutorial_keys::kHasActivePoopTutorial, 1); }
void TutorialPlayerPrefUtils::ResetHasActivePoopTutorial(Preferences& p) { Write(p, tutorial_keys::kHasActivePoopTutorial, -1); }

// Leaves the two active-tutorial flags alone, since they have resets of their own, and saves once
// after the loop instead of once per key.
void TutorialPlayerPrefUtils::ResetTutorial(Preferences& p) {
  for (const char* key : {tutorial_keys::kIntroductionCompleted, tutorial_keys::kFoodDragAndDropCompleted,
                          tutorial_keys::kDragAndScrubCompleted, tutorial_keys::kPoopTapCompleted,
                          tutorial_keys::kTapHoldDragCompleted, tutorial_keys::kPlayerHasPoopOnGround})
    p.SetInt(key, -1);
  p.Save();
}

}  // namespace pp
