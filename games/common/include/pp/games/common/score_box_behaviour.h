// The in-game score box's reaction to a point (GameFlowActions::OnScoreUpdated): `fxPack` at
// `fxPos`, the box's own UI particles, and every tween animation under the box restarted
// (its pop). `MakeScoreBoxFx` builds the usual look on a score box object.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"
#include "pp/render/particles.h"

namespace pp::games::common {

class ScoreBoxBehaviour final : public Behaviour {
 public:
  FXPackPtr fxPack;            // optional
  Ref<Object> fxPos;           // where fxPack plays; the box itself when unset
  Ref<ParticleSystem> particles;  // optional; played on every point
  void OnEnable() override;
  int points() const { return points_; }

 private:
  int points_ = 0;
};

/// Adds a ScoreBoxBehaviour to `box` with a pop (scale 1 -> 1.25 -> 1 over 0.3 s, real time),
/// a burst of golden stars around it on `particleLayer` / `sortingLayer` (world space, for
/// boxes made of sprites) and a soft pop sound.
ScoreBoxBehaviour& MakeScoreBoxFx(Object& box, int particleLayer, int sortingLayer);

}  // namespace pp::games::common
