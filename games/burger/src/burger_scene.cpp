// The scene "5_Tomato_Scene": a diner counter with the monster behind it, the two trays
// hanging at the top, the hands that rise with the arms, and the burger on its plate. The
// arm calibration runs over it; the play is wired here (which arm event does what).
#include <memory>
#include <string>

#include "burger_fx.h"
#include "burger_scene_parts.h"
#include "pp/anim/animator.h"
#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/fx/fx.h"
#include "pp/games/burger/burger_game.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/pet/game_over_pet.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/tween/tween.h"
#include "pp/workouts/workout_data_collector.h"

namespace pp::games::burger {

namespace {

// Sprite2D puts its objects on this layer and the game camera's mask is built from it, so the two
// stay in step.
constexpr int kGameLayer = kBurgerGameLayer;
// Sorting orders.
constexpr int kOrderWall = 0, kOrderMonster = 2, kOrderFace = 3, kOrderExpression = 4, kOrderHeart = 5,
              kOrderCounter = 6, kOrderPlate = 8, kOrderBurger = 20, kOrderTray = 30, kOrderHand = 40, kOrderArrow = 45,
              kOrderFlying = 50;
// Layout (world units; the camera shows x -5.4..5.4, y -9.6..9.6).
constexpr float kTrayX = 2.95f, kTrayAnchorY = 9.6f;
constexpr Vec3 kMonsterAt{0, 2.1f, 0};
// The body, eyes, mouth and faces are all drawn at this size with no offset, so their pictures
// must share one framing to line up.
constexpr Vec2 kMonsterSize{6.4f, 7.0f};
// Rest position of the burger's root. The plate is derived from it: -5.9 - 0.55 puts the plate's
// centre at y -6.45.
constexpr Vec3 kBurgerAt{0, -5.9f, 0};

std::string Art(const std::string& file) { return "games/burger/" + file; }

// Creates a child object with one sprite and returns the renderer; callers reach the object
// through object(). The position is local to the parent, so with a null parent it is a scene
// position. The layer is set on each object because the game camera draws the game layer alone and
// the main camera leaves it out.
SpriteRenderer& Sprite2D(World& w, Object* parent, const char* name, const std::string& asset, Vec3 at, Vec2 size,
                         int order) {
  Object& o = w.CreateObject(name, parent);
  o.SetLayer(kGameLayer);
  o.transform().SetLocalPosition(at);
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = size;
  r.sortingOrder = order;
  return r;
}

// Two states driven by one bool: Chew true leads from Open to Chew, false leads back. The states
// hold no pictures; MonsterLook turns them into sprites. The static local builds the controller
// once and later calls share it.
std::shared_ptr<const anim::AnimatorController> MouthController() {
  static const auto c = [] {
    auto a = std::make_shared<anim::AnimatorController>();
    a->name = "MonsterMouth";
    a->parameters = {{"Chew", anim::Parameter::Type::Bool, false}};
    auto& l = a->base();
    l.states = {{"Open"}, {"Chew"}};
    l.defaultState = "Open";
    l.transitions = {{"Open", "Chew", {anim::Condition::If("Chew")}}, {"Chew", "Open", {anim::Condition::IfNot("Chew")}}};
    return a;
  }();
  return c;
}

// Builds one bool and one state of the same name for each entry of kExpressionBools. A bool that
// turns true is reached from any state, so one expression can follow another without a stop in
// Idle; when it turns false, its state returns to Idle. MonsterController::ShowExpression sets
// these bools, and MonsterLook uses the state names in file names, so a new entry also needs its
// face_ picture.
std::shared_ptr<const anim::AnimatorController> ExpressionController() {
  static const auto c = [] {
    auto a = std::make_shared<anim::AnimatorController>();
    a->name = "MonsterExpressions";
    auto& l = a->base();
    l.states.push_back({"Idle"});
    l.defaultState = "Idle";
    for (const char* b : kExpressionBools) {
      a->parameters.push_back({b, anim::Parameter::Type::Bool, false});
      l.states.push_back({b});
      l.transitions.push_back({anim::Transition::kAnyState, b, {anim::Condition::If(b)}});
      l.transitions.push_back({b, "Idle", {anim::Condition::IfNot(b)}});
    }
    return a;
  }();
  return c;
}

/// Draws the monster's animator states: the mouth open or chewing, the expression's face.
class MonsterLook final : public Behaviour {
 public:
  // Filled in by BuildBurgerGame. OnLateUpdate checks the animators and renderers each frame and
  // skips a pair that is not there.
  Ref<anim::Animator> mouth, expressions;
  Ref<SpriteRenderer> mouthSprite, expressionSprite;
  SpritePtr open, chew;
  void OnLateUpdate() override {
    if (auto* m = mouth.get(); m && mouthSprite) mouthSprite->sprite = m->IsInState("Chew") ? chew : open;
    if (auto* e = expressions.get(); e && expressionSprite) {
      // During a transition the target state counts, so the new face shows from the transition's
      // start.
      const std::string& s = e->IsInTransition() ? e->nextStateName() : e->currentStateName();
      // The name is remembered so that the path is built and the sprite fetched on a change and
      // not each frame. "Happy" gives games/burger/face_Happy.svg, while Idle clears the sprite.
      // Since shown_ starts empty, the first "Idle" also counts as a change and removes the
      // picture the renderer was created with.
      if (s != shown_) {
        shown_ = s;
        expressionSprite->sprite = s.empty() || s == "Idle" ? nullptr : Assets::GetSprite(Art("face_" + s + ".svg"));
      }
    }
  }

 private:
  std::string shown_;
};

}  // namespace

// Builds the objects first, then the components that refer to them, and last the event bindings,
// which need all of those components. The order matters in several places: the arrows are looked
// up by name after they exist, and the monster is reset after its references are set.
BurgerSceneParts BuildBurgerGame(World& w) {
  BurgerSceneParts parts;
  const catalog::GameInfo& row = catalog::Get(catalog::WorkoutType::ShoulderFlexion);

  // Two cameras: the game's (size 9.6, the game layer only), then the main camera over it
  // (size 5, everything else: the calibration, the in-game UI).
  Object& gameCamObj = w.CreateObject("GameCamera");
  gameCamObj.transform().SetPosition({0, 0, -10});
  auto& gameCam = gameCamObj.AddComponent<Camera>();
  // Half of the visible height: 2 x 9.6 = 19.2, the height of the diner picture.
  gameCam.orthographicSize = 9.6f;
  gameCam.backgroundColor = Color::Hex(0xffe7c2);
  gameCam.depth = 0;
  // A mask with a single bit: layer 8 gives 1 << 8 = 256.
  gameCam.cullingMask = 1u << kGameLayer;
  Object& camObj = w.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  camObj.transform().SetPosition({0, 0, -10});
  auto& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = 5.0f;
  cam.depth = 1;
  // This camera has the higher depth and draws second; clearing here would wipe out the game's
  // picture underneath.
  cam.clearFlags = CameraClear::Nothing;
  // The game-over pet's stage is drawn by its view only, also before the panel first shows.
  cam.cullingMask = ~((1u << kGameLayer) | (1u << kBurgerHiddenLayer) | (1u << kOffscreenPetLayer));

  auto& ui = BuildMiniGameUi(w, MiniGameUiOptions{true, true, false});
  parts.ui = &ui;
  // The effects manager is reached through a static instance, so one is made here when none exists
  // yet.
  if (!QVR_FXManager::instance()) w.Instantiate(MakeFXManagerTemplate());
  const BurgerFxPacks fx = MakeBurgerFxPacks(kGameLayer);

  // The diner: wall, window and counter; the monster stands behind the counter.
  Sprite2D(w, nullptr, "Diner", Art("diner.svg"), {0, 0, 0}, {10.8f, 19.2f}, kOrderWall);
  Object& monsterObj = w.CreateObject("Monster");
  monsterObj.transform().SetLocalPosition(kMonsterAt);
  // The body is a separate child so that the entry movement in MonsterController::OnStart can
  // shift it while the monster's root stays at kMonsterAt.
  Object& body = w.CreateObject("MonsterBody", &monsterObj);
  Sprite2D(w, &body, "Body", Art("monster_body.svg"), {}, kMonsterSize, kOrderMonster);
  Object& eyes = w.CreateObject("Eyes", &body);
  // The order counts: ShowExpression picks the eyes by child index, 0 open, 1 happy, 2 squint.
  for (const char* e : {"eyes_open.svg", "eyes_happy.svg", "eyes_squint.svg"})
    Sprite2D(w, &eyes, e, Art(e), {}, kMonsterSize, kOrderFace);
  auto& idleFace = Sprite2D(w, &body, "IdleFace", Art("face_idle.svg"), {}, kMonsterSize, kOrderFace);
  auto& mouthSprite = Sprite2D(w, &body, "Mouth", Art("mouth_open.svg"), {}, kMonsterSize, kOrderFace);
  // The animator sits on the sprite's own object, so switching that object off hides the mouth
  // along with it.
  auto& mouth = mouthSprite.object().AddComponent<anim::Animator>();
  mouth.controller = MouthController();
  // The Happy face is a starting picture; MonsterLook replaces it according to the animator's
  // state.
  auto& exprSprite = Sprite2D(w, &body, "FaceExpressions", Art("face_Happy.svg"), {}, kMonsterSize, kOrderExpression);
  auto& expressions = exprSprite.object().AddComponent<anim::Animator>();
  expressions.controller = ExpressionController();
  auto& heart = Sprite2D(w, &body, "Heart", Art("heart.svg"), {2.2f, 2.9f, 0}, {1.0f, 0.9f}, kOrderHeart);
  // Pulses without end between normal size and 1.15, 0.4 seconds each way. ShowExpression decides
  // when the heart is visible.
  tween::Scale(heart.transform(), 1.15f, 0.4f).SetEase(Ease::InOutQuad).SetLoops(-1, tween::LoopType::Yoyo);
  Object& monsterFxPoint = w.CreateObject("MonsterMouthPoint", &body);
  monsterFxPoint.transform().SetLocalPosition({0, -0.6f, 0});
  auto& look = monsterObj.AddComponent<MonsterLook>();
  look.mouth.Reset(&mouth);
  look.expressions.Reset(&expressions);
  look.mouthSprite.Reset(&mouthSprite);
  look.expressionSprite.Reset(&exprSprite);
  look.open = Assets::GetSprite(Art("mouth_open.svg"));
  look.chew = Assets::GetSprite(Art("mouth_chew.svg"));
  Sprite2D(w, nullptr, "Counter", Art("counter.svg"), {0, -5.3f, 0}, {10.8f, 8.6f}, kOrderCounter);
  Sprite2D(w, nullptr, "Plate", Art("plate.svg"), {kBurgerAt.x, kBurgerAt.y - 0.55f, 0}, {4.2f, 1.1f}, kOrderPlate);

  // The burger picture (it rises to the mouth) with the bottom bun as its first entry.
  Object& burger = w.CreateObject("Burger");
  burger.transform().SetLocalPosition(kBurgerAt);
  auto& bun = Sprite2D(w, &burger, "bottomBurger_ingredient", Art("bread_bottom.svg"), {}, {3.4f, 1.0f}, kOrderBurger);
  // A child of the burger, so it keeps its 3.4 units above the burger's origin while the burger
  // rises.
  Object& eatPoint = w.CreateObject("EatPoint", &burger);
  eatPoint.transform().SetLocalPosition({0, 3.4f, 0});

  // The trays (each slides as a whole: strings, tray and ingredient) and the flying ingredient.
  TomatoItemContainerUI trays;
  for (Side s : {Side::Left, Side::Right}) {
    const bool left = s == Side::Left;
    // The anchor stays fixed at the top edge and the tray moves inside it, so the tray's y is an
    // offset from that edge. It starts at the raised offset, kTrayUpY.
    Object& anchor = w.CreateObject(left ? "LeftTrayAnchor" : "RightTrayAnchor");
    anchor.transform().SetLocalPosition({left ? -kTrayX : kTrayX, kTrayAnchorY, 0});
    Object& tray = w.CreateObject(left ? "LeftTray" : "RightTray", &anchor);
    tray.transform().SetLocalPosition({0, kTrayUpY, 0});
    Sprite2D(w, &tray, "TrayArt", Art("tray.svg"), {0, 0.6f, 0}, {3.0f, 3.6f}, kOrderTray);
    auto& item = Sprite2D(w, &tray, left ? "leftContainer" : "rightContainer", Art("patty.svg"), {0, -0.55f, 0}, {2.3f, 0.75f},
                          kOrderTray + 1);
    // Disables the renderer and leaves the object active, so the patty used at creation does not
    // show on the tray.
    item.SetEnabled(false);
    (left ? trays.leftContainer : trays.rightContainer).Reset(&item);
    (left ? trays.leftTray : trays.rightTray).Reset(&tray);
  }
  auto& flying = Sprite2D(w, nullptr, "DummyTweener", Art("patty.svg"), {}, {3.2f, 1.0f}, kOrderFlying);
  flying.object().SetActive(false);
  trays.dummyTweener.Reset(&flying);

  // Hands and their guide arrows.
  Object& handsObj = w.CreateObject("Hands");
  auto& hands = handsObj.AddComponent<HandRaiseTransparencyController>();
  hands.openFist = Assets::GetSprite(Art("hand_open.svg"));
  hands.closedFist = Assets::GetSprite(Art("hand_fist.svg"));
  Object& arrowsParent = w.CreateObject("TutorialArrows");
  for (Side s : {Side::Left, Side::Right}) {
    const bool left = s == Side::Left;
    // The hand starts at the controller's own lowY, so its first height agrees with the component
    // that moves it.
    auto& hand = Sprite2D(w, &handsObj, left ? "LeftHand" : "RightHand", Art("hand_open.svg"),
                          {left ? -kTrayX : kTrayX, hands.lowY, 0}, {1.5f, 1.7f}, kOrderHand);
    // Both hands use the same picture; the right one is mirrored.
    hand.flipX = !left;
    auto& grabbed = Sprite2D(w, &hand.object(), "Grabbed", Art("patty.svg"), {0, 0.55f, 0}, {1.9f, 0.62f}, kOrderHand + 1);
    grabbed.object().SetActive(false);
    // The patty gave the renderer its setup; dropping the sprite leaves the hand empty until
    // something is grabbed.
    grabbed.sprite.reset();
    (left ? hands.leftHand : hands.rightHand).Reset(&hand);
    (left ? hands.leftGrabbedIngredient : hands.rightGrabbedIngredient).Reset(&grabbed);
    Object& slot = w.CreateObject(left ? "LeftArrowSlot" : "RightArrowSlot", &arrowsParent);
    slot.transform().SetLocalPosition({left ? -4.55f : 4.55f, -1.6f, 0});
    // The slot bobs between y -1.6 and -1.0 and the arrow is its child. Showing or hiding the
    // arrow therefore leaves the movement alone.
    tween::MoveLocalY(slot.transform(), -1.0f, 0.5f).SetEase(Ease::InOutQuad).SetLoops(-1, tween::LoopType::Yoyo);
    auto& arrow = Sprite2D(w, &slot, left ? "LeftArrow" : "RightArrow", Art("arrow.svg"), {}, {0.9f, 1.3f}, kOrderArrow);
    arrow.object().SetActive(false);
  }
  arrowsParent.SetActive(false);
  auto& arrows = w.CreateObject("HandArrowIndicator").AddComponent<HandArrowIndicatorController>();
  // The arrows and their parent are already switched off at this point, so the search has to
  // include inactive objects. The names must match those given in the loop above.
  arrows.leftArrow.Reset(w.FindIncludingInactive("LeftArrow"));
  arrows.rightArrow.Reset(w.FindIncludingInactive("RightArrow"));
  arrows.tutorialArrowsParent.Reset(&arrowsParent);

  // The game's parts.
  Object& managerObj = w.CreateObject("TomatoGameManager");
  auto& manager = managerObj.AddComponent<TomatoGameManager>();
  manager.itemToEarnOnComplete = row.rewardSaveKey;
  manager.ui.Reset(&ui);

  auto& builder = w.CreateObject("BurgerBuilder").AddComponent<BurgerBuilder>();
  // Keeps the order of kIngredientFiles, so an index in this list matches the index there.
  for (const char* f : kIngredientFiles) builder.burgerIngredients.push_back(Assets::GetSprite(Art(f)));
  builder.topBurger = Assets::GetSprite(Art("bread_top.svg"));
  builder.bottomBurgerBun.Reset(&bun.object());
  builder.maskingParent.Reset(&burger);
  builder.maskingSprite = DefaultBites();
  builder.eatVFX = fx.eat;
  builder.eatFxPoint.Reset(&eatPoint);
  builder.ingredientHandOverlapSfx = fx.overlap;
  builder.ingredientPalmExitSfx = fx.palmExit;
  builder.ingredientGrabSfx = fx.grab;
  builder.eatSoundFX = fx.eatSound;
  builder.placementFx = fx.place;
  // Assigned after the tray loop and the flying sprite, which fill these references.
  builder.container = trays;
  builder.gameManager.Reset(&manager);
  builder.arrows.Reset(&arrows);
  // The same animator is also given to MonsterLook and MonsterController: all three work on one
  // mouth.
  builder.mouth.Reset(&mouth);

  auto& monster = monsterObj.AddComponent<MonsterController>();
  monster.bodyParent.Reset(&body);
  monster.idleFace.Reset(&idleFace.object());
  monster.heart.Reset(&heart.object());
  monster.mouth.Reset(&mouth);
  monster.eyes.Reset(&eyes);
  monster.animatedFaceExpressions.Reset(&expressions);
  monster.burgerBuilder.Reset(&builder);
  monster.packs = fx.monster;
  monster.fxPoint.Reset(&monsterFxPoint);
  // Needs the references set above. It leaves the idle face and open eyes showing, with the mouth,
  // expression and heart hidden, so the scene's first picture is already the resting one.
  monster.ResetMonsterAnimationsToIdleStateAndPosition();

  // Arms, the workout recorder and the range of motion the holds record.
  auto& controls = w.CreateObject("HandSelectionControls").AddComponent<HandSelectionControls>();
  // Shared values: BuildBurgerScene hands the two progress objects to the calibration, and
  // BurgerPlay reads them to see when both arms are down. Replacing one later would cut those
  // links.
  controls.leftProgress = std::make_shared<FloatRef>("LeftHandProgress");
  controls.rightProgress = std::make_shared<FloatRef>("RightHandProgress");
  controls.rangeOfMotionValue = std::make_shared<FloatRef>("RangeOfMotion");
  auto& recorder = w.CreateObject("WorkoutRecorder").AddComponent<WorkoutDataCollector>();
  recorder.type = WorkoutType::ShoulderFlexion;
  // The recorder holds the same object as the controls, so a value written by one is seen by the
  // other without a copy step.
  recorder.rangeOfMotionValue = controls.rangeOfMotionValue;

  // Scene bindings: which arm event does what.
  Ref<BurgerBuilder> b(&builder);
  Ref<HandArrowIndicatorController> ar(&arrows);
  Ref<MonsterController> mo(&monster);
  Ref<TomatoGameManager> gm(&manager);
  Ref<HandRaiseTransparencyController> hr(&hands);
  // Ties each subscription to the builder's lifetime, including those to events of the controls,
  // manager and monster.
  auto bind = [&](Event<>& e, std::function<void()> fn) { builder.WhileAlive(e.Subscribe(std::move(fn))); };
  bind(controls.leftArmFullRaised, [b, ar] {
    if (auto* a = ar.get()) a->AnyArmFullRaised();
    if (auto* x = b.get()) x->SelectingIngredientFromTopIngredientContainer("Left");
  });
  bind(controls.rightArmFullRaised, [b, ar] {
    if (auto* a = ar.get()) a->AnyArmFullRaised();
    if (auto* x = b.get()) x->SelectingIngredientFromTopIngredientContainer("Right");
  });
  bind(controls.leftArmCancelSelection, [b] {
    if (auto* x = b.get()) x->CancelSelectionOfIngredientInContainer("Left");
  });
  bind(controls.rightArmCancelSelection, [b] {
    if (auto* x = b.get()) x->CancelSelectionOfIngredientInContainer("Right");
  });
  // Lowering an arm completes the move that raising it began: what that hand grabbed goes onto the
  // burger.
  bind(controls.leftArmFullDown, [b] {
    if (auto* x = b.get()) x->AddIngredientFromLeftSliderGrabbedAndAnimateToBurger();
  });
  bind(controls.rightArmFullDown, [b] {
    if (auto* x = b.get()) x->AddIngredientFromRightSliderGrabbedAndAnimateToBurger();
  });
  // Trays are refilled first, then the builder is told that both arms are down, which its pick-up
  // step depends on.
  bind(controls.bothArmsFullDown, [b] {
    if (auto* x = b.get()) {
      x->RestockBothIngredientsInTheTopContainer();
      x->SetPickBurgerStateToTrueWhenBothArmsAreDown();
    }
  });
  bind(builder.OnBurgerDone, [ar] {
    if (auto* a = ar.get()) a->OnBurgerDone();
  });
  // The idle face has to go because it is drawn at the same order as the mouth, and the reset had
  // switched the mouth's object off.
  bind(builder.OnBurgerPicked, [mo] {  // the monster opens wide for the burger
    auto* m = mo.get();
    if (!m) return;
    if (Object* f = m->idleFace.get()) f->SetActive(false);
    if (auto* mouthAnim = m->mouth.get()) mouthAnim->object().SetActive(true);
  });
  // The reaction reads the builder's taste counts at this moment, so the burger must not be
  // emptied before it starts.
  bind(builder.OnBurgerReachedMouth, [ar, mo] {
    if (auto* a = ar.get()) a->HamburgerWasEaten();
    if (auto* m = mo.get()) m->StartPostBurgerEatingReactionProcess();
  });
  // Closes the round: score and state first, then the hands, the monster's resting look and an
  // empty burger. Emptying is possible here because the reaction took its own copy of the taste
  // counts when it began.
  bind(monster.OnmonsterDoneEating, [b, mo, gm, hr] {
    if (auto* g = gm.get()) {
      g->IncrementScore(kPointsPerBurger);
      g->SetGameState(TomatoGameManager::GameState::BuildingBurger);
    }
    if (auto* h = hr.get()) h->DisableLeftRightHandGrabbedAfterDelay();
    if (auto* m = mo.get()) m->ResetMonsterAnimationsToIdleStateAndPosition();
    if (auto* x = b.get()) x->ResetBurgerToAnEmptyStateWithNoIngredients();
  });
  // Fills the trays for the first round; later refills come from bothArmsFullDown. BurgerPlay
  // starts the manager once the calibration is done and both arms are low.
  bind(manager.OnGameStart, [b, ar] {
    if (auto* a = ar.get()) a->PlayIngredientTutorial();
    if (auto* x = b.get()) x->RestockBothIngredientsInTheTopContainer();
  });

  // Plain pointers for wiring up the rest of the scene; the objects belong to the world.
  parts.manager = &manager;
  parts.controls = &controls;
  parts.builder = &builder;
  parts.monster = &monster;
  return parts;
}

}  // namespace pp::games::burger
