/*
 * Makes a score box react to new points. MakeScoreBoxFx equips the box with a scale pop, star
 * particles and a sound, and the behaviour plays them whenever OnScoreUpdated fires. The pop is
 * started through the box object, so tween and behaviour must sit on the same object.
 */
#include "pp/games/common/score_box_behaviour.h"

#include <cmath>
#include <memory>

#include "pp/audio/sounds.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/tween/tween_animation.h"
#include "pp/workouts/game_flow_actions.h"

namespace pp::games::common {

void ScoreBoxBehaviour::OnEnable() {
  WhileEnabled(GameFlowActions::OnScoreUpdated.Subscribe([this] {
    ++points_;
    if (fxPack) {
      // Without a set position the effect plays at the box itself.
      const Object* at = fxPos.get();
      QVR_FXActions::TriggerFXPackAtPosition(fxPack, (at ? *at : object()).transform().position());
    }
    if (ParticleSystem* p = particles.get()) {
      // Stars from the previous point are removed first, so quick points don't pile up.
      p->Clear();
      p->Play();
    }
    tween::TweenAnimation::RestartAll(object());
  }));
}

ScoreBoxBehaviour& MakeScoreBoxFx(Object& box, int particleLayer, int sortingLayer) {
  World& w = box.world();
  auto& pop = box.AddComponent<tween::TweenAnimation>();
  pop.id = "ScorePop";
  // Otherwise the box would pop when it appears, before any point.
  pop.autoPlay = false;
  Ref<Object> boxRef(&box);
  pop.build = [boxRef](tween::TweenAnimation& a) {
    // 1 -> 1.25 -> 1 whatever the scale was when a new point cut the last pop short.
    return tween::Value(a.world(), 0.0f, 1.0f, 0.3f,
                        [boxRef](float v) {
                          // Half a sine wave: v = 0.5 gives 1.25, and both ends give 1, so the box
                          // returns to its normal size.
                          const float s = 1.0f + 0.25f * std::sin(v * 3.14159265f);
                          if (Object* b = boxRef.get()) b->transform().SetLocalScale({s, s, 1});
                        })
        .SetEase(Ease::Linear)
        .SetTimeKind(TimeKind::Real)
        .SetTarget(a.object());
  };
  Object& starsObj = w.CreateObject("ScoreStars", &box);
  starsObj.SetLayer(particleLayer);
  auto& stars = starsObj.AddComponent<ParticleSystem>();
  stars.playOnAwake = false;
  stars.duration = 0.2f;
  stars.bursts = {{0.0f, 8}};
  stars.startLifetime = {0.35f, 0.6f};
  stars.startSpeed = {1.2f, 2.2f};
  stars.startSize = {0.12f, 0.2f};
  stars.startColorA = Color::Hex(0xffc93c);
  stars.startColorB = Color::White();
  stars.drag = 1.5f;
  stars.radius = 0.3f;
  stars.shape = ParticleShape::Star;
  stars.endSizeMultiplier = 0.4f;
  stars.sortingLayer = sortingLayer;
  stars.sortingOrder = 30;
  auto& box_ = box.AddComponent<ScoreBoxBehaviour>();
  box_.particles.Reset(&stars);
  auto pack = std::make_shared<QVR_FXPack>();
  pack->name = "ScorePoint";
  pack->clips.push_back(audio::sounds::Pop());
  pack->randomizePitch = true;
  box_.fxPack = pack;
  return box_;
}

}  // namespace pp::games::common
