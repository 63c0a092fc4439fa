/*
 * Draws a particle system into a UI rectangle, with the system's object at the centre and
 * unitsAcross world units fitted to the width.
 */
#include "pp/games/common/ui_particles.h"

#include "pp/core/object.h"

namespace pp::games::common {

void UIParticleGraphic::Paint(Painter& painter, const Rect& r) {
  UIParticleSystem* s = system.get();
  if (!s || unitsAcross <= 0.0f || r.width <= 0.0f) return;
  // A width of 360 with 9 units across gives k = 40; the negative y scale below flips the vertical
  // axis.
  const double k = r.width / unitsAcross;
  const Vec3 o = s->transform().position();
  const Affine2 toLocal = Affine2::Translate(r.x + r.width * 0.5, r.y + r.height * 0.5) * Affine2::Scale(k, -k) *
                          Affine2::Translate(-o.x, -o.y);
  s->DrawInto(painter, painter.transform() * toLocal);
}

UIParticleSystem& AddUIParticles(Object& uiObject, float unitsAcross) {
  auto& system = uiObject.AddComponent<UIParticleSystem>();
  auto& graphic = uiObject.AddComponent<UIParticleGraphic>();
  graphic.system.Reset(&system);
  graphic.unitsAcross = unitsAcross;
  return system;
}

}  // namespace pp::games::common
