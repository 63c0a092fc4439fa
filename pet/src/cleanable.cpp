/*
 * Shows, fades and clears dirt sprites through their colour alone. GetDirty picks the front part
 * of a shuffled list, OnUpdate fades that part while scrubbing goes on, and FinishCleaning ends
 * the job and reports it. The isDirty flag decides which calls take effect.
 */
#include "pp/pet/cleanable.h"

#include <algorithm>

#include "pp/core/world.h"
#include "pp/pet/character_actions.h"
#include "pp/pet/meta_tutorial.h"

namespace pp {

void Cleanable::GetDirty() {
  if (isDirty) return;
  _activeDirts = dirtSprites;
  Shuffle(_activeDirts, world().random());
  const int n = static_cast<int>(_activeDirts.size());
  // Uniform in 3..n-1 (Random::Range's upper bound is exclusive); fewer than four spots show all.
  dirtCount = n >= 4 ? world().random().Range(3, n) : n;
  for (int i = 0; i < n; ++i)
    if (SpriteRenderer* s = _activeDirts[static_cast<size_t>(i)].get()) s->color = i < dirtCount ? _defaultColor : _cleanColor;
  isDirty = true;
  _cleaningTimer = 0.0f;
}

// Clears the spots silently: unlike GetClean, it raises no cleaning-complete event.
void Cleanable::RemoveDirt() {
  if (!isDirty) return;
  isDirty = false;
  for (auto& d : dirtSprites)
    if (SpriteRenderer* s = d.get()) s->color = _cleanColor;
}

void Cleanable::GetClean() {
  if (isDirty) FinishCleaning();
}

void Cleanable::FinishCleaning() {
  isDirty = false;
  for (auto& d : dirtSprites)
    if (SpriteRenderer* s = d.get()) s->color = _cleanColor;
  CharacterActions::TriggerCleaningComplete(*this);
}

void Cleanable::OnUpdate() {
  if (!isDirty || !_isBeingCleaned) return;
  // A pause in scrubbing leaves the timer as it is, so progress is kept: 2 s of scrubbing with a
  // timeToClean of 4 s leaves the spots half faded.
  _cleaningTimer += time().deltaTime();
  const float t = std::clamp(timeToClean > 0.0f ? _cleaningTimer / timeToClean : 1.0f, 0.0f, 1.0f);
  for (int i = 0; i < dirtCount && i < static_cast<int>(_activeDirts.size()); ++i)
    if (SpriteRenderer* s = _activeDirts[static_cast<size_t>(i)].get()) s->color = Color::Lerp(_defaultColor, _cleanColor, t);
  if (!cleanTutorialEventFired && _cleaningTimer >= 1.0f) {
    cleanTutorialEventFired = true;
    TutorialPlayerPrefUtils::PlayerCompletedDragAndScrub(world().preferences());
    MetaTutorialActions::TriggerScrubSoapFinished();
  }
  if (_cleaningTimer > timeToClean) FinishCleaning();
}

}  // namespace pp
