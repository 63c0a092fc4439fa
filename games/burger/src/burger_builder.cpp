// The burger: trays, taking an ingredient with one raised arm, dropping it onto the stack by
// lowering the arm, the top bun, picking the burger up and lifting it to the mouth bite by bite.
#include <algorithm>
#include <cmath>

#include "pp/anim/animator.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/random.h"
#include "pp/core/world.h"
#include "pp/games/burger/burger_game.h"
#include "pp/render/renderer.h"
#include "pp/tween/tween.h"

namespace pp::games::burger {

namespace {
// Matches "Left" and "Right" exactly, so "left" sets ok to false. The result is still Side::Left
// in that case, which is why callers test ok before using it.
Side ParseSide(std::string_view side, bool* ok) {
  *ok = side == "Left" || side == "Right";
  return side == "Right" ? Side::Right : Side::Left;
}
// Each side has its own id, so killing one tray's slide leaves the other's running.
const char* TrayTween(Side s) { return s == Side::Left ? "LeftTray" : "RightTray"; }
const char* WiggleTween(Side s) { return s == Side::Left ? "LeftTrayWiggle" : "RightTrayWiggle"; }
}  // namespace

// Each picture holds the discs of the earlier steps as well as its own, because ShowBite replaces
// the cutouts instead of adding to them. The steps bring 3, 3, 4 and 5 discs, so the pictures hold
// 3, 6, 10 and 15.
std::vector<BitePicture> DefaultBites() {
  // The burger picture's origin is the bottom bun's centre; a full burger reaches about 3.9
  // units up and 1.6 to each side.
  std::vector<BitePicture> bites;
  std::vector<Vec3> discs;
  const std::vector<std::vector<Vec3>> steps = {
      {{1.55f, 3.55f, 0.62f}, {1.05f, 3.85f, 0.5f}, {1.85f, 2.9f, 0.45f}},
      {{0.3f, 3.9f, 0.62f}, {-0.3f, 3.75f, 0.55f}, {0.7f, 3.35f, 0.42f}},
      {{-1.25f, 3.5f, 0.7f}, {-1.75f, 2.6f, 0.55f}, {-0.7f, 3.05f, 0.45f}, {1.7f, 2.1f, 0.55f}},
      {{0.0f, 2.55f, 0.75f}, {-1.1f, 1.9f, 0.7f}, {1.1f, 1.6f, 0.7f}, {-1.8f, 1.2f, 0.5f}, {0.3f, 1.55f, 0.55f}},
  };
  for (const auto& step : steps) {
    discs.insert(discs.end(), step.begin(), step.end());
    bites.push_back({discs});
  }
  return bites;
}

// Keeps the sprite hidden until "show" runs, `delay` later. For a dropped ingredient the builder's
// flying copy is on screen in the meantime.
void BurgerIngredient::OnStart() {
  auto* r = GetComponent<SpriteRenderer>();
  if (!r) return;
  r->SetEnabled(false);
  const bool topBun = r->sprite && r->sprite->name().find("bread_top") != std::string::npos;
  // Tween "0" (the top bun) grows from nothing with a bounce; tween "1" drops in from above.
  Invoke("show", delay, [this, topBun] {
    // Looked up again instead of captured, since the renderer may be gone by the time the delay is
    // over.
    auto* rr = GetComponent<SpriteRenderer>();
    if (!rr) return;
    rr->SetEnabled(true);
    Transform& t = transform();
    if (topBun) {
      t.SetLocalScale({0, 0, 1});
      tween::Scale(t, 1.0f, 0.45f).SetEase(Ease::OutBack).SetId("0");
    } else {
      t.SetLocalScale({1, 1, 1});
      const Vec3 at = t.localPosition();
      // Raises just the starting point; the tween ends at the y read above, the height the builder
      // stacked it at. With y at 1.2 it falls from 1.8 back to 1.2.
      t.SetLocalPosition({at.x, at.y + 0.6f, at.z});
      tween::MoveLocalY(t, at.y, 0.3f).SetEase(Ease::OutBounce).SetId("1");
    }
  });
  // Has its own 0.4 timer, whatever `delay` is, so changing the delay shifts the picture but not
  // the effect.
  Invoke("placementFx", 0.4, [this] {
    if (placementFx) QVR_FXActions::TriggerFXPackAtPosition(placementFx, transform().position());
  });
}

void BurgerBuilder::OnSetUp() {
  if (auto* g = gameManager.get()) g->gameState = TomatoGameManager::GameState::BuildingBurger;
  // The bottom bun is the first entry of the stack, so it counts in the sorting order and gets
  // cutouts like the rest.
  if (Object* b = bottomBurgerBun.get()) currentBurgerIngredients = {Ref<Object>(b)};
  // The rest position: OnUpdate adds the lift to it and the reset goes back to it.
  if (Object* m = maskingParent.get()) maskingOrigin = m->transform().localPosition();
  // Trays start up, out of view; the first restock brings them down.
  isIngredientAdded = true;
  Slide(Side::Left, kTrayUpY);
  Slide(Side::Right, kTrayUpY);
  for (Side s : {Side::Left, Side::Right})
    if (Object* t = trayObject(s)) {
      // Sets the height at once, so the trays aren't seen travelling up when the scene opens.
      const Vec3 at = t->transform().localPosition();
      t->transform().SetLocalPosition({at.x, kTrayUpY, at.z});
    }
}

bool BurgerBuilder::started() const { return TomatoGameManager::hasGameStarted; }

SpriteRenderer* BurgerBuilder::tray(Side s) const {
  return s == Side::Left ? container.leftContainer.get() : container.rightContainer.get();
}
Object* BurgerBuilder::trayObject(Side s) const {
  return s == Side::Left ? container.leftTray.get() : container.rightTray.get();
}

void BurgerBuilder::Slide(Side s, float y) {
  Object* t = trayObject(s);
  if (!t) return;
  // An earlier slide of the same tray has to end first, or two tweens would pull its y in
  // different directions.
  tween::Kill(world(), TrayTween(s));
  tween::MoveLocalY(t->transform(), y, 0.35f).SetEase(y > 0 ? Ease::InBack : Ease::OutBack).SetId(TrayTween(s));
}

// --- choosing an ingredient ----------------------------------------------------------------

void BurgerBuilder::SelectingIngredientFromTopIngredientContainer(std::string_view side) {
  bool ok = false;
  const Side s = ParseSide(side, &ok);
  if (!ok) {
    log::Warning("SelectingIngredientFromTopIngredientContainer: unknown side '", side, "'");
    return;
  }
  // One choice at a time: isSelectingIngredient covers the hold, and isIngredientSelected stays
  // set from Grab until the next restock.
  if (isSelectingIngredient || isBurgerDone || isIngredientSelected || !started()) return;
  QVR_FXActions::TriggerFXPackAtPosition(ingredientHandOverlapSfx, transform().position());
  StopRoutine("selection");
  StartRoutine("selection", SelectionTimer(s));
}

// The hold that turns a raised arm into a choice. A cancel stops the "selection" routine during
// the wait, so Grab is reached only if the arm stays up for the full 0.5 seconds.
Routine BurgerBuilder::SelectionTimer(Side s) {
  SpriteRenderer* t = tray(s);
  // Ends before any flag is set, so an empty or hidden tray can't leave isSelectingIngredient on
  // and block Restock.
  if (!t || !t->sprite || !t->enabled()) co_return;
  isSelectingIngredient = true;
  (s == Side::Left ? container.isLeftItemSelecting : container.isRightItemSelecting) = true;
  tween::Kill(world(), WiggleTween(s));
  t->transform().SetLocalEulerAngles({0, 0, 0});
  tween::RotateLocalEuler(t->transform(), {0, 0, 8}, 0.1f).SetLoops(-1, tween::LoopType::Yoyo).SetId(WiggleTween(s));  // "Ingredient_Wiggle_01"
  co_await Seconds(0.5);
  if (auto* h = HandRaiseTransparencyController::instance.get()) h->Close(s);
  isSelectingIngredient = false;
  Grab(s);
}

void BurgerBuilder::CancelSelectionOfIngredientInContainer(std::string_view side) {
  bool ok = false;
  const Side s = ParseSide(side, &ok);
  // After Grab has set isIngredientSelected, lowering the arm means dropping the ingredient, so it
  // must not count as a cancel. With isIngredientAdded set, the trays still wait for a restock and
  // there is nothing to cancel.
  if (!ok || isBurgerDone || isIngredientAdded || isIngredientSelected || !started()) return;
  StopRoutine("selection");
  (s == Side::Left ? container.isLeftItemSelecting : container.isRightItemSelecting) = false;
  // Undoes the fist; the hold may have been stopped before it closed the hand, and then this
  // changes nothing visible.
  if (auto* h = HandRaiseTransparencyController::instance.get()) h->Open(s);
  if (SpriteRenderer* t = tray(s)) {  // "Ingredient_Wiggle_02": one small shake back to rest
    tween::Kill(world(), WiggleTween(s));
    t->transform().SetLocalEulerAngles({0, 0, -6});
    tween::RotateLocalEuler(t->transform(), {0, 0, 0}, 0.3f).SetEase(Ease::OutElastic).SetId(WiggleTween(s));
  }
  QVR_FXActions::TriggerFXPackAtPosition(ingredientPalmExitSfx, transform().position());
  isSelectingIngredient = false;
}

void BurgerBuilder::Grab(Side s) {
  SpriteRenderer* t = tray(s);
  // Checked again because the state may have changed during the hold.
  if (isBurgerDone || !started() || currentIngredientsNumber >= maxIngredients || !t || !t->sprite) return;
  isIngredientSelected = true;
  // Hiding the picture also marks the tray as used: SelectionTimer turns away a disabled renderer
  // until Restock enables it.
  t->SetEnabled(false);
  tween::Kill(world(), WiggleTween(s));
  t->transform().SetLocalEulerAngles({0, 0, 0});
  if (auto* h = HandRaiseTransparencyController::instance.get()) {
    if (SpriteRenderer* g = h->grabbed(s)) {
      // The palm's sprite and active flag are the record of what is held; AddIngredient reads them
      // to learn what to drop.
      g->sprite = t->sprite;
      g->object().SetActive(true);
      g->transform().SetLocalEulerAngles({0, 0, 0});
      tween::RotateLocalEuler(g->transform(), {0, 0, 5}, 0.25f).SetLoops(-1, tween::LoopType::Yoyo);  // "Ingredient_Palm_Wiggle_01"
    }
  }
  // The tray not chosen leaves at once; the chosen one follows when the ingredient is dropped.
  Slide(s == Side::Left ? Side::Right : Side::Left, kTrayUpY);
  QVR_FXActions::TriggerFXPackAtPosition(ingredientGrabSfx, t->transform().position());
  if (auto* a = arrows.get()) a->PlayArmsDownTutorial();
}

// --- dropping and stacking -----------------------------------------------------------------

void BurgerBuilder::AddIngredient(Side s) {
  // Does nothing unless this side's palm holds an ingredient, so it can be called for an arm that
  // comes down empty.
  auto* hands = HandRaiseTransparencyController::instance.get();
  SpriteRenderer* palm = hands ? hands->grabbed(s) : nullptr;
  if (isBurgerDone || currentIngredientsNumber >= maxIngredients || !palm || !palm->object().activeSelf() || !palm->sprite)
    return;
  // Sprite and position are kept here because the palm is emptied further down, while the flying
  // copy and the stack entry still need them.
  const SpritePtr sprite = palm->sprite;
  const Vec3 from = palm->transform().position();
  // The stack entry is made first, as its position is where the flying copy has to land.
  Object& added = CreateAndSpawnDummyIngredientObjectOnBurger(sprite);
  if (SpriteRenderer* d = container.dummyTweener.get()) {
    d->sprite = sprite;
    d->object().SetActive(true);
    Transform& dt = d->transform();
    dt.SetPosition(from);
    // Held as a Ref, which the callback tests for null, so a destroyed object isn't touched when
    // the flight ends.
    Ref<Object> flying(&d->object());
    tween::Move(dt, added.transform().position(), 0.3f).SetEase(Ease::InQuad).OnComplete([flying] {
      if (Object* f = flying.get()) f->SetActive(false);  // the flying ingredient leaves once it lands
    });
  }
  // The palm must be empty before Open(s) below, which leaves the fist closed while an ingredient
  // is shown.
  palm->object().SetActive(false);
  palm->sprite.reset();
  tween::Kill(palm->object());
  Slide(s, kTrayUpY);
  // Lets the next RestockBothIngredientsInTheTopContainer through.
  isIngredientAdded = true;
  if (hands) hands->Open(s);
  ++currentIngredientsNumber;
  if (currentIngredientsNumber >= maxIngredients) {
    // Set now and not after the top bun lands, so no restock or grab slips in during TopBun's
    // wait. With maxIngredients at 3, the third drop gets here.
    isBurgerDone = true;
    StartRoutine("topBun", TopBun());
  }
}

// Adds one entry on top of the stack and counts its taste; TopBun uses it for the top bun too. The
// new object is a child of the bottom bun, so its height is measured from the bun.
Object& BurgerBuilder::CreateAndSpawnDummyIngredientObjectOnBurger(const SpritePtr& sprite) {
  Object* bun = bottomBurgerBun.get();
  Object& o = world().CreateObject("ingredient", bun);
  o.SetLayer(bun ? bun->layer() : 0);
  float y = 0.0f;
  // If the bun is the last entry, the base stays 0. With a stackStep of 0.5 the first ingredient
  // sits at 0.5 and the second at 1.0.
  if (!currentBurgerIngredients.empty())
    if (Object* last = currentBurgerIngredients.back().get(); last && last != bun) y = last->transform().localPosition().y;
  o.transform().SetLocalPosition({0, y + stackStep, 0});
  o.transform().SetLocalScale({1, 1, 1});
  auto& r = o.AddComponent<SpriteRenderer>(sprite);
  r.size = ingredientSize;
  // Taken before the new entry is added. With the bun at order 10, the first ingredient gets 11
  // and the next 12, so higher ones are drawn in front.
  const int count = static_cast<int>(currentBurgerIngredients.size());
  if (auto* br = bun ? bun->GetComponent<SpriteRenderer>() : nullptr) {
    r.sortingLayer = br->sortingLayer;
    r.sortingOrder = br->sortingOrder + count;
  }
  auto& ing = o.AddComponent<BurgerIngredient>();
  // Must be set before OnStart runs, which reads it to schedule "show".
  ing.delay = placementDelay;
  ing.placementFx = placementFx;
  currentBurgerIngredients.emplace_back(&o);
  TasteCounts t = tastes();
  // A null sprite gives an empty name, which TasteOf maps to None, so no count changes.
  t.Add(TasteOf(sprite ? sprite->name() : std::string()));
  spicyNo = t.spicy;
  coldNo = t.cold;
  disgustingNo = t.disgusting;
  deliciousNo = t.delicious;
  return o;
}

// The wait leaves time for the last ingredient to land. Picking up is refused until
// CompletedBurger is set here. The top bun isn't counted in currentIngredientsNumber.
Routine BurgerBuilder::TopBun() {
  co_await Seconds(1.25);
  OnBurgerDone.Trigger();
  if (auto* g = gameManager.get()) g->gameState = TomatoGameManager::GameState::CompletedBurger;
  CreateAndSpawnDummyIngredientObjectOnBurger(topBurger);
}

// --- restocking ----------------------------------------------------------------------------

void BurgerBuilder::Restock(Side s) {
  SpriteRenderer* t = tray(s);
  // While an arm is held up, the picture it is choosing must not be swapped, hence the
  // isSelectingIngredient test.
  if (!t || burgerIngredients.empty() || isBurgerDone || isSelectingIngredient) return;
  const int n = static_cast<int>(burgerIngredients.size());
  int index = world().random().Range(0, n);
  // Redraws until the right tray differs from the left, so the left must be restocked first. With
  // n = 4 and left at 2, the right ends on 0, 1 or 3. A single ingredient appears on both sides,
  // and 500 tries bound the loop.
  if (s == Side::Right)
    for (int i = 0; i < 500 && n > 1 && index == nextIngredientLeftIndex; ++i) index = world().random().Range(0, n);
  (s == Side::Left ? nextIngredientLeftIndex : nextIngredientRightIndex) = index;
  (s == Side::Left ? nextIngredientLeft : nextIngredientRight) = burgerIngredients[static_cast<size_t>(index)];
  t->sprite = burgerIngredients[static_cast<size_t>(index)];
  t->SetEnabled(true);
  t->transform().SetLocalScale({1, 1, 1});
  t->transform().SetLocalEulerAngles({0, 0, 0});
  if (Object* o = trayObject(s)) {
    const Vec3 at = o->transform().localPosition();
    // Starts from above even if the tray was still in place, so the new picture is seen coming
    // down.
    o->transform().SetLocalPosition({at.x, kTrayUpY, at.z});
  }
  Slide(s, kTrayInPlaceY);
}

void BurgerBuilder::RestockBothIngredientsInTheTopContainer() {
  if (!isIngredientAdded || !started()) return;
  Restock(Side::Left);
  Restock(Side::Right);
  // Closes this method until the next drop and opens the trays for choosing.
  isIngredientAdded = false;
  isIngredientSelected = false;
  if (auto* a = arrows.get()) {
    // Stopping comes first because it hides the arrows that the ingredient tutorial may show next.
    a->StopArmsDownTutorial();
    a->PlayIngredientTutorial();
  }
}

// --- picking up and eating -----------------------------------------------------------------

void BurgerBuilder::SetPickBurgerStateToTrueWhenBothArmsAreDown() {
  const auto* g = gameManager.get();
  if (isBurgerPicked || !isBurgerDone || isBurgerEaten || !g || g->gameState != TomatoGameManager::GameState::CompletedBurger)
    return;
  // Stays set until the reset, while isBurgerPicked is cleared by the last bite; this is what
  // keeps an eaten burger from being picked up again.
  isBurgerEaten = true;
  isBurgerPicked = true;
  OnBurgerPicked.Trigger();
}

void BurgerBuilder::OnUpdate() {
  if (!isBurgerPicked) return;
  // The mean of both arms, so one arm can't lift the burger to the mouth alone: with one at 1.0,
  // the other has to pass 0.8.
  lift_ = (HandSelectionControls::leftHandProgress + HandSelectionControls::rightHandProgress) / 2;
  if (Object* m = maskingParent.get())
    m->transform().SetLocalPosition({maskingOrigin.x, maskingOrigin.y + lift_ * liftHeight, maskingOrigin.z});
  // Strict both ways: at exactly 0.9 eating neither starts nor stops.
  if (lift_ > 0.9f && !isBurgerEating) {
    isBurgerEating = true;
    StartRoutine("chomp", ChompLoop());
  } else if (lift_ < 0.9f && isBurgerEating) {
    isBurgerEating = false;
    // The stopped routine can't reach its own line that ends the chewing. currentMaskNo is kept,
    // so lifting again goes on with the next bite.
    if (auto* m = mouth.get()) m->SetBool("Chew", false);
    StopRoutine("chomp");
  }
}

void BurgerBuilder::ShowBite(int index) {
  // Stands in for an index outside the pictures. The reset passes -1 to clear the cutouts.
  static const std::vector<Vec3> kNone;
  const std::vector<Vec3>& discs =
      index >= 0 && index < static_cast<int>(maskingSprite.size()) ? maskingSprite[static_cast<size_t>(index)].discs : kNone;
  for (const Ref<Object>& e : currentBurgerIngredients) {
    Object* o = e.get();
    auto* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
    if (!r) continue;
    // The discs are in the burger picture's units; each entry sits at its own height in it.
    const Vec3 at = o == bottomBurgerBun.get() ? Vec3{} : o->transform().localPosition();
    r->cutouts.clear();
    // Moves the disc into the entry's own space: for an entry at height 1.5, a disc at y 3.5
    // becomes 2.0. Its z is passed on as it is.
    for (const Vec3& d : discs) r->cutouts.push_back({d.x - at.x, d.y - at.y, d.z});
  }
}

// One pass per bite, 0.75 seconds each, then a final pass that removes the burger. With four
// pictures and currentMaskNo starting at -1, bites 0 to 3 are shown and 4 ends it.
Routine BurgerBuilder::ChompLoop() {
  const int bites = static_cast<int>(maskingSprite.size());
  auto fxAt = [this]() {
    const Object* p = eatFxPoint.get();
    return p ? p->transform().position() : transform().position();
  };
  while (true) {
    ++currentMaskNo;
    if (currentMaskNo < bites) {
      ShowBite(currentMaskNo);
      // There may be fewer effects than pictures; such a bite still shows and sounds.
      if (currentMaskNo < static_cast<int>(eatVFX.size()))
        QVR_FXActions::TriggerFXPackAtPosition(eatVFX[static_cast<size_t>(currentMaskNo)], fxAt());
      if (auto* m = mouth.get()) m->SetBool("Chew", true);
      QVR_FXActions::TriggerFXPackAtPosition(eatSoundFX, fxAt());
      co_await Seconds(0.5);
      if (auto* m = mouth.get()) m->SetBool("Chew", false);
      co_await Seconds(0.25);
      continue;
    }
    if (Object* m = maskingParent.get()) m->SetActive(false);
    if (auto* m = mouth.get()) m->SetBool("Chew", true);
    if (eatVFX.size() >= 5) QVR_FXActions::TriggerFXPackAtPosition(eatVFX[4], fxAt());
    QVR_FXActions::TriggerFXPackAtPosition(eatSoundFX, fxAt());
    // Stops OnUpdate from following the arms. It and the count are set before the event, so
    // listeners see the finished state.
    isBurgerPicked = false;
    ++burgersEaten_;
    OnBurgerReachedMouth.Trigger();
    co_return;
  }
}

void BurgerBuilder::ResetBurgerToAnEmptyStateWithNoIngredients() {
  Object* bun = bottomBurgerBun.get();
  // The bottom bun is kept for the next burger; the other entries are destroyed before the list
  // lets go of them.
  for (const Ref<Object>& e : currentBurgerIngredients)
    if (Object* o = e.get(); o && o != bun && o->name() != "bottomBurger_ingredient") world().Destroy(*o);
  currentBurgerIngredients.clear();
  if (bun) currentBurgerIngredients.emplace_back(bun);
  disgustingNo = spicyNo = coldNo = deliciousNo = 0;
  // Needed by the restock at the end, which returns early without it.
  isIngredientAdded = true;
  currentIngredientsNumber = 0;
  isBurgerDone = isBurgerPicked = isBurgerEating = isBurgerEaten = false;
  // ChompLoop increments before use, so -1 makes the next burger begin with picture 0.
  currentMaskNo = -1;
  lift_ = 0.0f;
  // A routine left running could bite into the new burger or drop a top bun on it.
  StopRoutine("chomp");
  StopRoutine("topBun");
  ShowBite(-1);
  if (bun) bun->SetActive(true);
  if (Object* m = maskingParent.get()) {
    m->SetActive(true);
    m->transform().SetLocalPosition(maskingOrigin);
  }
  // Before the game starts this does nothing and isIngredientAdded stays true, so a later call can
  // still fill the trays.
  RestockBothIngredientsInTheTopContainer();
}

}  // namespace pp::games::burger
