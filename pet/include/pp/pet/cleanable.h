// The pet's dirt overlay: a set of dirt sprites, some shown when the pet is dirty, faded out by
// scrubbing with the soap.
#pragma once

#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/math/color.h"
#include "pp/render/renderer.h"

namespace pp {

class Cleanable final : public Behaviour {
 public:
  /// Seconds of accumulated scrubbing (scaled time) that clean the pet.
  float timeToClean = 4.0f;
  /// Needs at least four, so that 3..n-1 visible spots is a valid range.
  std::vector<Ref<SpriteRenderer>> dirtSprites;

  bool isDirty = false;
  int dirtCount = 0;

  /// Only when clean: a fresh random pattern of 3..n-1 visible spots.
  void GetDirty();
  /// Only when dirty: hides every spot at once (no event).
  void RemoveDirt();
  /// Ends the cleaning at once when dirty, as a finished scrub would.
  void GetClean();
  void SetBeingCleaned(bool cleaned) { _isBeingCleaned = cleaned; }
  bool isBeingCleaned() const { return _isBeingCleaned; }
  float cleaningTimer() const { return _cleaningTimer; }
  /// The spots in their shuffled order; the first dirtCount are the visible ones.
  const std::vector<Ref<SpriteRenderer>>& activeDirts() const { return _activeDirts; }

  void OnUpdate() override;

 private:
  void FinishCleaning();
  float _cleaningTimer = 0.0f;
  bool _isBeingCleaned = false;
  Color _cleanColor = Color(1, 1, 1, 0);
  Color _defaultColor = Color::White();
  std::vector<Ref<SpriteRenderer>> _activeDirts;
  bool cleanTutorialEventFired = false;
};

}  // namespace pp
