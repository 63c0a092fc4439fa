// The monster: eats the burger, then reacts to its tastes with a face, its eyes and an effect.
#include "pp/anim/animator.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/games/burger/burger_game.h"
#include "pp/tween/tween.h"

namespace pp::games::burger {

FXPackPtr MonsterFxPacks::Get(MonsterFx f) const {
  switch (f) {
    case MonsterFx::LickLips: return lickLips;
    case MonsterFx::Disgusted: return disgusted;
    case MonsterFx::FlameBreath: return flameBreath;
    case MonsterFx::ColdBreath: return coldBreath;
    case MonsterFx::Burp: return burp;
    case MonsterFx::LongBurp: return longBurp;
    case MonsterFx::None: break;
  }
  // None and values outside the list end here; Reaction takes the null pack as no effect.
  return nullptr;
}

void MonsterController::OnSetUp() {
  // The first monster set up keeps the shared instance, and OnTearDown clears it only if it is
  // this one.
  if (!instance) instance.Reset(this);
}

void MonsterController::OnStart() {
  if (Object* b = bodyParent.get()) {  // the entry: up from below the counter with a little bounce
    Transform& t = b->transform();
    // The position at start is the resting place: with y 0 the body drops to -3 and rises back to
    // 0 in 0.8 seconds.
    const Vec3 at = t.localPosition();
    t.SetLocalPosition({at.x, at.y - 3.0f, at.z});
    tween::MoveLocalY(t, at.y, 0.8f).SetEase(Ease::OutBack).SetTarget(*b);
  }
}

void MonsterController::OnTearDown() {
  if (instance.get() == this) instance.Reset();
}

void MonsterController::ShowExpression(const char* name) {
  // One expression at a time: a later step replaces the earlier one (a burp, then the taste).
  if (auto* a = animatedFaceExpressions.get())
    for (const char* b : kExpressionBools) a->SetBool(b, std::string_view(b) == name);
  expression_ = name;
  const std::string_view n(name);
  // Index of the eye picture: 1 for the three pleasant names, 0 for the empty name, which means
  // rest, and 2 for the others. The numbers follow the child order made in BuildBurgerGame.
  const int eye = n == "Delicious" || n == "Happy" || n == "SmallBurp" ? 1 : n.empty() ? 0 : 2;
  if (Object* e = eyes.get())
    for (int i = 0; i < e->transform().childCount(); ++i) e->transform().GetChild(i)->object().SetActive(i == eye);
  if (Object* h = heart.get()) h->SetActive(n == "Delicious" || n == "Happy");
}

void MonsterController::MoveExpressions(float y) {
  if (auto* a = animatedFaceExpressions.get()) {
    Transform& t = a->object().transform();
    const Vec3 at = t.localPosition();
    // 45 is the rest; a burp (180) lifts the face a little, 0.35 of the distance in world units.
    t.SetLocalPosition({0, (y - 45.0f) * 0.0035f, at.z});
  }
}

void MonsterController::StartPostBurgerEatingReactionProcess() {
  const BurgerBuilder* b = burgerBuilder.get();
  PlayFor(b ? b->tastes() : TasteCounts{});
}

void MonsterController::PlayFor(TasteCounts c) {
  // Stops a reaction still running, so two never change the face at once.
  StopRoutine("reaction");
  StartRoutine("reaction", Reaction(c));
}

Routine MonsterController::Reaction(TasteCounts c) {
  if (auto* m = mouth.get()) m->object().SetActive(false);
  if (Object* f = idleFace.get()) f->SetActive(true);
  co_await Seconds(1.5);
  if (Object* f = idleFace.get()) f->SetActive(false);
  if (auto* a = animatedFaceExpressions.get()) a->object().SetActive(true);
  // Step delays count from the end of the 1.5 second pause, not from the step before. With steps
  // at 0 and 1.2, the second waits 1.2, the closing wait is 0.8, and the whole reaction takes 3.5
  // seconds. Steps should come in rising order, since one that is not later than the time reached
  // plays at once.
  double at = 0.0;
  for (const ReactionStep& step : TasteReaction(c)) {
    if (step.delay > at) {
      co_await Seconds(step.delay - at);
      at = step.delay;
    }
    if (step.moveExpressions) MoveExpressions(step.expressionsY);
    ShowExpression(step.expression);
    const Object* p = fxPoint.get();
    if (FXPackPtr pack = packs.Get(step.fx))
      QVR_FXActions::TriggerFXPackAtPosition(pack, p ? p->transform().position() : transform().position());
  }
  co_await Seconds(2.0 - at);
  // Stays last: the scene's handler resets the monster, which stops this routine.
  OnmonsterDoneEating.Trigger();
}

void MonsterController::ResetMonsterAnimationsToIdleStateAndPosition() {
  StopRoutine("reaction");
  if (Object* e = eyes.get()) e->SetActive(true);
  if (auto* m = mouth.get()) {
    m->SetBool("Chew", false);
    m->object().SetActive(false);
  }
  if (Object* f = idleFace.get()) f->SetActive(true);
  // The empty name matches no expression, so it clears all the bools, opens the eyes and hides the
  // heart. This comes before the animator's object is switched off.
  ShowExpression("");
  if (auto* a = animatedFaceExpressions.get()) a->object().SetActive(false);
  MoveExpressions(45.0f);
}

}  // namespace pp::games::burger
