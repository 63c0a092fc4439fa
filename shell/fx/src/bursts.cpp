/*
 * Builds the pieces of an effect pack. The template's build step adds one ParticleSystem to the
 * new object and fills it from the burst, with the style filling the gaps; the pack carries that
 * template beside an optional clip.
 */
#include "pp/fx/bursts.h"

#include <utility>

#include "pp/core/object.h"

namespace pp::fx {

std::shared_ptr<const Template> MakeBurst(std::string name, const BurstStyle& style, const Burst& burst) {
  auto t = std::make_shared<Template>();
  t->name = std::move(name);
  // Captured by value, because the build runs long after the caller's style and burst may be gone.
  t->build = [style, burst](Object& root) {
    if (style.layer) root.SetLayer(*style.layer);
    auto& p = root.AddComponent<ParticleSystem>();
    p.duration = burst.duration;
    if (burst.rate > 0.0f) {
      p.rateOverTime = burst.rate;
    } else {
      // Duration 1.5 with burstsOver 3 gives times 0, 0.5 and 1.0; none falls on the end itself.
      for (int i = 0; i < burst.burstsOver; ++i)
        p.bursts.push_back(
            {burst.duration * static_cast<float>(i) / static_cast<float>(burst.burstsOver), burst.count});
    }
    p.startLifetime = burst.lifetime.value_or(style.lifetime);
    p.startSpeed = burst.speed;
    p.startSize = burst.size;
    p.startColorA = burst.a;
    p.startColorB = burst.b;
    p.gravity = burst.gravity;
    p.drag = 0.8f;
    p.direction = burst.direction;
    p.arcDegrees = burst.arc;
    p.radius = burst.radius.value_or(style.radius);
    p.shape = burst.shape;
    p.endSizeMultiplier = style.endSizeMultiplier;
    p.sortingOrder = style.sortingOrder;
    p.stopAction = ParticleStopAction::Destroy;
  };
  return t;
}

FXPackPtr MakePack(std::string name, audio::ClipPtr clip, bool vary, std::shared_ptr<const Template> particles) {
  auto p = std::make_shared<QVR_FXPack>();
  p->name = std::move(name);
  // A null clip stays out of the list, so playing the pack gives silence and no empty-slot
  // warning.
  if (clip) p->clips.push_back(std::move(clip));
  p->randomizePitch = vary;
  p->randomizeVolume = vary;
  p->particleFX = std::move(particles);
  return p;
}

}  // namespace pp::fx
