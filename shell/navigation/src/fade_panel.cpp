/*
 * Paints one flat colour over the whole screen and builds the tween that drives its opacity, which
 * also decides whether touches are blocked.
 */
#include "pp/navigation/fade_panel.h"

#include "pp/core/object.h"
#include "pp/render/painter.h"
#include "pp/navigation/playground_scene_manager.h"

namespace pp {

bool FadeOverlay::blocksInput() const { return object().activeInHierarchy() && alpha_ > 0.001f; }

void FadeOverlay::Draw(Painter& painter, const Affine2&) {
  if (alpha_ <= 0.0f) return;
  // The identity transform makes the rectangle cover the painter's full width and height, wherever
  // the object itself sits.
  painter.SetTransform(Affine2{});
  painter.FillRect({0.0f, 0.0f, static_cast<float>(painter.width()), static_cast<float>(painter.height())},
                   color.WithAlpha(color.a * alpha_));
}

PanelAnimation& AddFadePanel(Object& obj) {
  auto& overlay = obj.AddComponent<FadeOverlay>();
  Ref<FadeOverlay> ref(&overlay);
  // Rests at 1 (opaque) first; the first toggle moves to 0 and reveals the scene.
  auto& anim = obj.AddComponent<tween::TwoStateTween<float>>(
      [ref](float a) {
        if (FadeOverlay* o = ref.get()) o->SetAlpha(a);
      },
      1.0f, 0.0f);
  anim.ease = Ease::InOutSine;
  anim.SetDuration(PlaygroundSceneManager::fadeDuration);
  return anim;
}

}  // namespace pp
