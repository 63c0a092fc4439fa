// Particle effects drawn inside a UI rectangle (the score box's stars, the game-over
// confetti): cameras draw world renderers under the canvases, so a canvas needs its own.
//
//   auto& confetti = AddUIParticles(rect.object(), 8.0f);  // the rect is 8 particle units wide
//   confetti.bursts = {{0.0f, 40}};                         // a ParticleSystem, set as usual
//
// The emitter simulates like any ParticleSystem (scaled time) with its origin at the
// rectangle's centre and y up; cameras skip it and the rectangle's graphic paints it.
#pragma once

#include "pp/core/ref.h"
#include "pp/render/particles.h"
#include "pp/ui/widgets.h"

namespace pp::games::common {

/// A ParticleSystem that cameras do not draw.
class UIParticleSystem final : public ParticleSystem {
 public:
  void Draw(Painter&, const Affine2&) override {}
  void DrawInto(Painter& painter, const Affine2& toPainter) { ParticleSystem::Draw(painter, toPainter); }
};

/// Paints `system` into its rectangle: `unitsAcross` particle units span the rectangle's width.
class UIParticleGraphic final : public ui::Graphic {
 public:
  Ref<UIParticleSystem> system;
  float unitsAcross = 10.0f;
  UIParticleGraphic() { raycastTarget = false; }
  void Paint(Painter& painter, const Rect& r) override;
};

/// Adds both to `uiObject` (which has a RectTransform) and returns the emitter.
UIParticleSystem& AddUIParticles(Object& uiObject, float unitsAcross);

}  // namespace pp::games::common
