// The burger builder, scene "5_Tomato_Scene": the shoulder-flexion game. Raising one arm fully
// takes the ingredient from the tray on that side, lowering it drops the ingredient onto the
// burger; a full burger gets its top bun, both arms down pick it up and both arms up lift it
// to the monster, who eats it bite by bite and reacts to the mix of tastes.
//
// The arm input is two progress cells (0 arm down .. 1 arm at the calibrated top) that the
// upper-body tracking writes every frame. World units: the scene's camera shows 10.8 x 19.2
// units (portrait), so one unit is 100 units of the 1080 x 1920 reference canvas.
// Frame-loop thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/core/routine.h"
#include "pp/fx/fx.h"
#include "pp/games/common/high_score.h"
#include "pp/math/vec.h"
#include "pp/render/sprite.h"
#include "pp/workouts/float_ref.h"

namespace pp {
class SpriteRenderer;
class UIManagerMiniGame;
namespace anim {
class Animator;
}
}  // namespace pp

namespace pp::games::burger {

/// Preference keys of the game.
inline constexpr const char* kHighScoreKey = "TomatoHighScore";
inline constexpr const char* kIngredientTutorialKey = "IngredientTutorialKey";
inline constexpr const char* kBurgerTutorialKey = "BurgerTutorialKey";

enum class Side { Left, Right };

// --- tastes and the monster's reaction -----------------------------------------------------

enum class Taste { None, Spicy, Cold, Disgusting, Delicious };

/// The taste of an ingredient from its name (the sprite file's name without its folders, so
/// a folder name never changes a taste): "Hot" spicy, else "Cold", else "Disgusting", else
/// "Sweet" delicious; other names have none.
Taste TasteOf(std::string_view spriteName);

struct TasteCounts {
  int spicy = 0, cold = 0, disgusting = 0, delicious = 0;
  void Add(Taste t);
};

/// The monster's effect packs.
enum class MonsterFx { None, LickLips, Disgusted, FlameBreath, ColdBreath, Burp, LongBurp };

/// One step of a reaction: after `delay` seconds (from the reaction's start) show the face
/// expression (an animator boolean), play the pack and, when `moveExpressions`, move the
/// expressions to `expressionsY` (local units of the canvas: 180 high for a burp, 45 at rest).
struct ReactionStep {
  double delay = 0.0;
  const char* expression = "";
  MonsterFx fx = MonsterFx::None;
  bool moveExpressions = false;
  float expressionsY = 45.0f;
};

/// The reaction to a burger's taste counts (first matching rule of the game's table).
std::vector<ReactionStep> TasteReaction(const TasteCounts& c);

// --- game manager --------------------------------------------------------------------------

class TomatoGameManager final : public Behaviour {
 public:
  enum class GameState : int32_t { Tutorial = 0, BuildingBurger = 1, CompletedBurger = 2, GameEnded = 3 };

  static inline bool hasGameStarted = false;
  GameState gameState = GameState::BuildingBurger;
  int currentScore = 0;
  bool testMode = false;
  /// The reward's earned-today key (the game catalog's row).
  std::string itemToEarnOnComplete;
  Ref<UIManagerMiniGame> ui;
  Event<> OnGameStart;
  Event<> OnGameEnd;

  void OnSetUp() override;
  void OnTearDown() override;
  void StartTheGameAndInvokeStartEvents();
  void IncrementScore(int points);
  void FinishTheTomatoGameUsingBackButtonAndInvokeGameEndEvents();
  void SetGameState(GameState state) { gameState = state; }
  void SetTestMode(bool on) { testMode = on; }
  int highscore() const { return best_.best(); }
  bool newHighscore() const { return best_.beaten(); }

 private:
  common::HighScoreStore best_{kHighScoreKey};
};

// --- arms ----------------------------------------------------------------------------------

/// One arm's calibrated heights (world y of the wrist at the top and at rest, and of the
/// shoulder), from the upper-body calibration.
struct ArmRange {
  float handHigh = 0.0f, handLow = 0.0f, shoulder = 0.0f;
};

/// Range of motion of one arm in percent at progress p: the wrist's height above its rest
/// height against 90 % of the shoulder's, 0..100; 0 for a range without height.
float ArmRangeOfMotion(const ArmRange& r, float progress);

/// The arm state machine: raised, lowered and both-arm events from the two progress values,
/// the static holds of the workout and the range of motion they record.
class HandSelectionControls final : public Behaviour {
 public:
  static inline float leftHandProgress = 0.0f;
  static inline float rightHandProgress = 0.0f;
  static float LeftHandProgress() { return leftHandProgress; }
  static float RightHandProgress() { return rightHandProgress; }

  /// The two progress cells (0..1) written by the upper-body tracking.
  std::shared_ptr<FloatRef> leftProgress, rightProgress;
  ArmRange leftRange, rightRange;
  float sliderRangeValueForItemSelection = 0.75f;
  bool isLeftFullRaised = false, isRightFullRaised = false, isBothFullRaised = false;
  bool isBothFullDown = true, isLeftFullDown = false, isRightFullDown = false;
  bool _staticHoldBoth = false, _staticHoldLeft = false, _staticHoldRight = false;
  std::shared_ptr<FloatRef> rangeOfMotionValue;

  Event<> leftArmFullRaised, rightArmFullRaised, leftArmCancelSelection, rightArmCancelSelection;
  Event<> bothArmsFullDown, leftArmFullDown, rightArmFullDown;
  Event<> leftArmHalfRaised, rightArmHalfRaised, bothArmsHalfDown;

  void OnSetUp() override;
  void OnUpdate() override;
  void TriggerLeft() { leftArmFullRaised.Trigger(); }
  void TriggerRight() { rightArmFullRaised.Trigger(); }

 private:
  void ArmState(float left, float right);
  void StaticHolds(float left, float right);
  void WriteRangeOfMotion(float percent);
};

// --- hands, arrows, trays ------------------------------------------------------------------

/// The two hands on the screen: each follows its arm's progress up its side towards the
/// tray, shows an open palm or a closed fist, and holds a grabbed ingredient.
class HandRaiseTransparencyController final : public Behaviour {
 public:
  static inline Ref<HandRaiseTransparencyController> instance;
  Ref<SpriteRenderer> leftHand, rightHand;
  Ref<SpriteRenderer> leftGrabbedIngredient, rightGrabbedIngredient;
  SpritePtr openFist, closedFist;
  float lowY = -5.2f, highY = 6.0f;  // world y of a hand at progress 0 and 1

  void OnSetUp() override;
  void OnTearDown() override;
  void OnUpdate() override;
  void Close(Side s);
  void Open(Side s);
  bool ShowsGrabbed(Side s) const;
  SpriteRenderer* hand(Side s) const { return s == Side::Left ? leftHand.get() : rightHand.get(); }
  SpriteRenderer* grabbed(Side s) const { return s == Side::Left ? leftGrabbedIngredient.get() : rightGrabbedIngredient.get(); }
  void DisableLeftRightHandGrabbedAfterDelay();
};

/// The guide arrows beside the hands: raise an arm (the ingredient tutorial), raise both
/// (the burger tutorial) and lower the arm (after taking an ingredient).
class HandArrowIndicatorController final : public Behaviour {
 public:
  Ref<Object> leftArrow, rightArrow, tutorialArrowsParent;
  float rightArrowMovementDelay = 1.0f;
  bool ingredientTutorialIsPlaying = false, hamburgerTutorialIsPlaying = false, armsDownIsPlaying = false;

  void PlayIngredientTutorial();
  void AnyArmFullRaised();
  void OnBurgerDone();
  void HamburgerWasEaten();
  void PlayArmsDownTutorial();
  void StopArmsDownTutorial();
  void ResetTutorial();
  static bool Completed(const Preferences& p, const char* key);

 private:
  void Show(bool left, bool right, bool down);
};

/// The two trays at the top and the ingredient that flies from a palm to the burger.
struct TomatoItemContainerUI {
  Ref<SpriteRenderer> leftContainer, rightContainer;  // the ingredient on each tray
  Ref<Object> leftTray, rightTray;                      // what slides (tray and ingredient)
  Ref<SpriteRenderer> dummyTweener;
  bool isLeftItemSelecting = false, isRightItemSelecting = false;
};

/// Tray item positions (local y under the tray anchor at the top of the screen).
inline constexpr float kTrayUpY = 1.75f, kTrayInPlaceY = -2.4f;

// --- the burger ----------------------------------------------------------------------------

/// One bite: discs (x, y centre, z radius) in the burger picture's local units, taken away
/// from everything stacked; each bite picture holds every disc bitten so far.
struct BitePicture {
  std::vector<Vec3> discs;
};
/// The default bites: four, from the top right round to the top left, the last down to the
/// bottom bun.
std::vector<BitePicture> DefaultBites();

/// One stacked ingredient: its picture shows `delay` seconds after it is made and its
/// placement effect plays 0.4 s after it starts.
class BurgerIngredient final : public Behaviour {
 public:
  float delay = 0.3f;
  FXPackPtr placementFx;
  void OnStart() override;
};

class BurgerBuilder final : public Behaviour {
 public:
  int maxIngredients = 6;
  int currentIngredientsNumber = 0;
  std::vector<SpritePtr> burgerIngredients;
  SpritePtr topBurger;
  Vec2 ingredientSize{3.2f, 1.0f};  // world units of a stacked ingredient
  float stackStep = 0.5f;           // rise of each entry over the last
  float placementDelay = 0.3f;      // the ingredient object's `delay`
  Ref<Object> bottomBurgerBun;      // anchor and first entry of the stack
  std::vector<Ref<Object>> currentBurgerIngredients;
  int disgustingNo = 0, spicyNo = 0, coldNo = 0, deliciousNo = 0;
  SpritePtr nextIngredientLeft, nextIngredientRight;
  int nextIngredientLeftIndex = -1, nextIngredientRightIndex = -1;
  Ref<Object> maskingParent;  // the burger picture that rises to the mouth
  Vec3 maskingOrigin{};
  float liftHeight = 5.0f;  // world units at both arms raised fully
  std::vector<BitePicture> maskingSprite;
  int currentMaskNo = -1;
  std::vector<FXPackPtr> eatVFX;  // one per bite and one for the last (at least five)
  Ref<Object> eatFxPoint;
  bool isIngredientAdded = false, isBurgerDone = false, isBurgerPicked = false, isBurgerEating = false,
       isBurgerEaten = false, isSelectingIngredient = false, isIngredientSelected = false;
  FXPackPtr ingredientHandOverlapSfx, ingredientPalmExitSfx, ingredientGrabSfx, eatSoundFX, placementFx;
  Event<> OnBurgerDone, OnBurgerPicked, OnBurgerReachedMouth;
  TomatoItemContainerUI container;
  Ref<TomatoGameManager> gameManager;
  Ref<HandArrowIndicatorController> arrows;
  Ref<anim::Animator> mouth;  // the monster's mouth ("Chew")

  void OnSetUp() override;
  void OnUpdate() override;

  void SelectingIngredientFromTopIngredientContainer(std::string_view side);
  void CancelSelectionOfIngredientInContainer(std::string_view side);
  void AddIngredientFromLeftSliderGrabbedAndAnimateToBurger() { AddIngredient(Side::Left); }
  void AddIngredientFromRightSliderGrabbedAndAnimateToBurger() { AddIngredient(Side::Right); }
  void RestockBothIngredientsInTheTopContainer();
  void SetPickBurgerStateToTrueWhenBothArmsAreDown();
  void ResetBurgerToAnEmptyStateWithNoIngredients();
  Object& CreateAndSpawnDummyIngredientObjectOnBurger(const SpritePtr& sprite);

  TasteCounts tastes() const { return {spicyNo, coldNo, disgustingNo, deliciousNo}; }
  /// Burger height in progress units (average of both arms while picked).
  float lift() const { return lift_; }
  int burgersEaten() const { return burgersEaten_; }

 private:
  bool started() const;
  Routine SelectionTimer(Side s);
  void Grab(Side s);
  void AddIngredient(Side s);
  void Restock(Side s);
  void ShowBite(int index);
  Routine TopBun();
  Routine ChompLoop();
  SpriteRenderer* tray(Side s) const;
  Object* trayObject(Side s) const;
  void Slide(Side s, float y);
  float lift_ = 0.0f;
  int burgersEaten_ = 0;
};

// --- the monster ---------------------------------------------------------------------------

struct MonsterFxPacks {
  FXPackPtr lickLips, disgusted, flameBreath, coldBreath, burp, longBurp;
  FXPackPtr Get(MonsterFx f) const;
};

class MonsterController final : public Behaviour {
 public:
  static inline Ref<MonsterController> instance;
  Ref<Object> bodyParent, idleFace, heart;
  Ref<anim::Animator> mouth;                   // "Chew"
  Ref<Object> eyes;                            // three children: open, happy, squint
  Ref<anim::Animator> animatedFaceExpressions;  // the seven expression booleans
  Ref<BurgerBuilder> burgerBuilder;
  MonsterFxPacks packs;
  Ref<Object> fxPoint;
  Event<> OnmonsterDoneEating;

  void OnSetUp() override;
  void OnStart() override;
  void OnTearDown() override;
  void StartPostBurgerEatingReactionProcess();
  void ResetMonsterAnimationsToIdleStateAndPosition();
  /// Test operations: the reaction to a burger of one taste (or the burp mixes).
  void PlayDisgustingFX() { PlayFor({0, 0, 100, 0}); }
  void PlaySpicyFX() { PlayFor({100, 0, 0, 0}); }
  void PlayDeliciousFX() { PlayFor({0, 0, 0, 100}); }
  void PlayColdFX() { PlayFor({0, 100, 0, 0}); }
  void PlayBigBurpFX() { PlayFor({100, 100, 0, 1}); }
  void PlayBurpDeliciousFX() { PlayFor({1, 0, 0, 1}); }
  bool reacting() const { return IsRoutineRunning("reaction"); }
  /// The expression shown last ("" while idle).
  const std::string& expression() const { return expression_; }

 private:
  void PlayFor(TasteCounts c);
  Routine Reaction(TasteCounts c);
  void ShowExpression(const char* name);
  void MoveExpressions(float y);
  std::string expression_;
};

/// The names of the expression animator's seven booleans.
inline constexpr std::array<const char*, 7> kExpressionBools{"Happy", "BigBurp", "SmallBurp", "Disgusting",
                                                             "Delicious", "Spicy", "Cold"};

// --- the scene -----------------------------------------------------------------------------

/// Points for every eaten burger.
inline constexpr int kPointsPerBurger = 10;

void BuildBurgerScene(World& world);
void RegisterBurgerScene(World& world);

}  // namespace pp::games::burger
