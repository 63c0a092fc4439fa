// The caterpillar basket game, scene "11_Titanite_Toucan": the child sits sideways to the
// camera; two baskets, one per leg, rise with each knee's extension and tip their item towards
// the caterpillar's mouth once the knee passes 90 % of its calibrated extension. Fruits paint
// the caterpillar's segments; a fully painted caterpillar becomes a butterfly; shapes fill the
// butterfly's wing spots; a full butterfly flies away for a point and the caterpillar starts
// again. Frame-loop thread only; the hubs are static like every event hub of the game (their
// triggers are no-ops without listeners).
//
// Units: world units of the game camera (orthographic size 5, y up), seconds, degrees.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/core/routine.h"
#include "pp/core/world.h"
#include "pp/fx/fx.h"
#include "pp/games/common/high_score.h"
#include "pp/math/color.h"
#include "pp/math/easing.h"
#include "pp/math/vec.h"
#include "pp/render/sprite.h"
#include "pp/workouts/float_ref.h"

namespace pp {
class Camera;
class SpriteRenderer;
class UIManagerMiniGame;
}  // namespace pp
namespace pp::physics3d {
struct Contact3D;
}
namespace pp::games::common {
class GameOverPanel;
}

namespace pp::games::caterpillar {

class TToucan_ColoredItem;

struct TToucan_Actions {
  static inline Event<> onGameStarted;
  static inline Event<> onGameFinished;
  static inline Event<> onHideBaskets;
  static inline Event<> onShowBaskets;
  static void TriggerGameStarted() { onGameStarted.Trigger(); }
  static void TriggerGameFinished() { onGameFinished.Trigger(); }
  static void HideBaskets() { onHideBaskets.Trigger(); }
  static void ShowBaskets() { onShowBaskets.Trigger(); }
};

struct TToucan_CaterpillarActions {
  static inline Event<TToucan_ColoredItem*> onEatColoredItem;
  static inline Event<SpritePtr> onEatShapeItem;
  static inline Event<> onRequestButterfly;
  static inline Event<> onRequestResetCaterpillar;
  static void EatColoredItem(TToucan_ColoredItem* item) { onEatColoredItem.Trigger(item); }
  static void EatShapedItem(SpritePtr sprite) { onEatShapeItem.Trigger(std::move(sprite)); }
  static void RequestButterfly() { onRequestButterfly.Trigger(); }
  static void RequestResetCaterpillar() { onRequestResetCaterpillar.Trigger(); }
};

/// Destroys an object after a delay (scaled seconds), through the scene's ItemDestroyer.
struct ItemDestroyActions {
  static inline Event<Object*, double> OnRequestDestroyItemAfterDelay;
  static void RequestDestroyItemAfterDelay(Object& item, double delay) { OnRequestDestroyItemAfterDelay.Trigger(&item, delay); }
};

class ItemDestroyer final : public Behaviour {
 public:
  void OnEnable() override;
};

/// Items that fall below this height are gone.
inline constexpr float kMinItemHeight = -100.0f;
/// Item tags.
inline constexpr const char* kFruitTag = "Fruit";
inline constexpr const char* kShapeTag = "Shape";

/// The colour a fruit paints a segment with.
class TToucan_ColoredItem final : public Behaviour {
 public:
  Color changesBodyColorTo = Color::White();
};

/// What fruits and shapes share: a 3D body (kinematic in its basket, dynamic once dropped),
/// a sprite that grows in and shrinks away, and the destruction schedule.
class TToucan_Item : public Behaviour {
 public:
  Ease showEase = Ease::OutBack;
  float showDuration = 0.35f;
  Ease hideEase = Ease::InBack;
  float hideDuration = 0.25f;
  Ref<SpriteRenderer> sprite;

  /// Grows the sprite from 0.00001 to 1 over showDuration.
  void Show();
  /// Shrinks the sprite away over hideDuration, then schedules the destruction.
  void Hide();
  /// Marks, requests the destruction after hideDuration + 0.1 s and deactivates.
  void ScheduleDestroy();
  /// Out of the basket: a dynamic body with gravity and an impulse along x.
  void Release(float impulseX);
  bool isProcessed() const { return isProcessed_; }
  void MarkProcessed() { isProcessed_ = true; }
  bool scheduledForDestroy() const { return scheduledForDestroy_; }

  void OnUpdate() override;

 private:
  bool isProcessed_ = false;
  bool scheduledForDestroy_ = false;
};

class TToucan_Fruit final : public TToucan_Item {};

class TToucan_Shape final : public TToucan_Item {
 public:
  /// The sprite a wing spot shows once this shape is eaten.
  SpritePtr shapeSprite;
};

enum class BasketSide : int32_t { Left = 0, Right = 1 };
enum class SpawnType : int32_t { FRUITS = 0, SHAPES = 1 };

class TToucan_BasketSystem;

/// One leg's basket: rises with the knee's progress, tips its item over past 90 %.
class TToucan_Basket final : public Behaviour {
 public:
  BasketSide side = BasketSide::Left;
  std::shared_ptr<FloatRef> val;  // the knee's progress 0..1
  float top = 2.4f, bottom = 0.0f;  // basket heights (local y) at progress 1 and 0
  Ref<TToucan_BasketSystem> basketSystem;
  Ref<Object> itemPos;
  /// z rotation at the end of the tip (the left basket tips the other way: negative).
  float dropZRotation = 90.0f;
  float dropDuration = 0.6f;
  float dropTimer = 0.0f;
  Ref<TToucan_Item> currentItem;
  bool hasItem = false;
  bool droppedItem = false;
  float dir = 1.0f;  // +1 left basket, -1 right basket: towards the caterpillar
  bool isOnSh = false;
  std::shared_ptr<FloatRef> rangeOfMotionVal;
  FXPackPtr dropFruitFx, dropFruitFx2;
  Ref<Object> basketParent;
  float animDuration = 0.4f;
  Ease animEase = Ease::InOutQuad;
  float hiddenX = 4.5f;

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

  /// Puts a new item from `tpl` into the basket (grows in).
  void PlaceItem(const Template& tpl);
  /// Hides the basket's item without dropping it.
  void HideItem();
  void Drop();
  int drops() const { return drops_; }
  bool hidden() const { return hidden_; }

 private:
  float RangeOfMotion(float v) const;
  void SlideTo(float x);
  float visibleX_ = 0.0f;
  float zRotation_ = 0.0f;
  bool hidden_ = false;
  bool armed_ = true;  // the knee has been below the tip point since the basket came into sight  // degrees, as last set (a read-back Euler angle may wrap)
  int drops_ = 0;
};

/// Places a new pair of items once both knees are down again after a drop.
class TToucan_BasketSystem final : public Behaviour {
 public:
  SpawnType spawnType = SpawnType::FRUITS;
  Ref<TToucan_Basket> leftBasket, rightBasket;
  std::vector<std::shared_ptr<const Template>> fruits, shapes;
  /// The knee progress cells (both must be at or below 0.25 for a new pair).
  std::shared_ptr<FloatRef> leftVal, rightVal;

  void OnUpdate() override;
  void SetSpawnTypeToFruits();
  void SetSpawnTypeToShapes();
  void ListenForReset() { shouldListenForReset_ = true; }
  bool listeningForReset() const { return shouldListenForReset_; }
  /// The template indices of the last pair placed.
  int lastLeft() const { return lastLeft_; }
  int lastRight() const { return lastRight_; }

 private:
  void Spawn();
  void HideBoth();
  bool shouldListenForReset_ = true;
  int lastLeft_ = -1, lastRight_ = -1;
};

/// A caterpillar segment or a butterfly part: its pieces take one colour.
class TToucan_BodyPart final : public Behaviour {
 public:
  Color defaultColor = Color::White();
  std::vector<Ref<SpriteRenderer>> pieces;
  void ColorTo(Color c, float duration);
  void ResetColor();
  Color color() const;
};

class TToucanCaterpillarBodyAnimator;

/// Paints segments in the colours of the eaten fruits; the butterfly's manager copies the
/// caterpillar's colours when it becomes active.
class TToucan_CaterpillarBodyColorManager final : public Behaviour {
 public:
  std::vector<Ref<TToucan_BodyPart>> bodyParts;
  std::vector<Ref<TToucan_BodyPart>> unColoredBodyParts;
  Event<> onFullyColorFilled;
  Ref<TToucan_CaterpillarBodyColorManager> caterPillarBody;
  Ref<TToucanCaterpillarBodyAnimator> caterpillarBodyAnimator;
  /// Listens to the eat and reset events (the butterfly's body only copies colours).
  bool listensToEating = true;

  void OnEnable() override;
  void OnUpdate() override;
  void PlayerEatItem(Color color);
  void ResetColors();
  int coloredCount() const { return static_cast<int>(bodyParts.size() - unColoredBodyParts.size()); }

 private:
  Routine EatSequence(Color color);
};

/// The caterpillar's body wave while it swallows: each uncoloured segment bobs in turn.
class TToucanCaterpillarBodyAnimator final : public Behaviour {
 public:
  void PlayTween(TToucan_BodyPart& part);
};

/// Fills the butterfly's wing spots with the eaten shapes.
class TToucan_ButterflyShapeManager final : public Behaviour {
 public:
  std::vector<Ref<TToucan_BodyPart>> shapeParts;
  std::vector<Ref<TToucan_BodyPart>> unFilledShape;
  Event<> onFullyFilledShapes;
  Ref<Object> butterFlyShadow;
  Color defaultShapeColor = Color::White();

  void OnEnable() override;
  void FillNext(const SpritePtr& sprite);
  void ResetShapes();
  int filledCount() const { return static_cast<int>(shapeParts.size() - unFilledShape.size()); }
};

/// The mouth: a 3D trigger that eats fruits and shapes.
class TToucan_CaterpillarEatTrigger final : public Behaviour {
 public:
  Ref<Object> eatFxTransform;
  FXPackPtr eatFx;
  SpritePtr defaultFaceSprite, openMouthSprite;
  Ref<SpriteRenderer> face;

  void OnTriggerEnter3D(const physics3d::Contact3D& contact) override;
  void Eat(Object& item);
  int eaten() const { return eaten_; }

 private:
  Routine EatSequence(Ref<Object> item);
  int eaten_ = 0;
};

/// The celebrations: the camera's push-in with confetti, and the butterfly's sparkles.
class TToucanCelebrationEffect final : public Behaviour {
 public:
  float longFxDelay = 0.6f;
  Ref<Camera> camera;
  Ref<Object> celebrationTransform, celebrationButterflyTransform;
  float delay = 0.3f;
  FXPackPtr celebrationFx, celebrationButterflyFx, celebrationButterflyLongFx, celebrationSfxOnly,
      butterFlyCelebrationSfxOnly;
  float playSFXDelay = 0.0f;
  int i = 0;
  float cameraSize = 5.0f;

  void PlayFinalCelebrationEffect();
  void PlayCelebrationSfx();
  /// Camera back to its size, ready for the next celebration.
  void RebuildTweens();
};

/// Phases: the switch from caterpillar to butterfly, and the fly-away that scores a point.
class TToucan_GameManager final : public Behaviour {
 public:
  Ref<Object> basketsParent;
  Ref<Object> gameTransformRoot;
  Ref<Camera> gameCamera;
  Ref<TToucan_CaterpillarBodyColorManager> caterpillarBodyColorManager, butterFlyBodyColorManager;
  Ref<TToucanCelebrationEffect> celebrationEffect;
  Ref<Object> caterpillarRoot;
  Ref<Object> butterflyRootTransform;
  Ref<Object> switchSmokeTransform;
  FXPackPtr switchingSmokeFX;
  std::function<void()> toggleFade;
  Event<> goBackToCalib;
  Event<> goBackToSinglePersonCalibScreen;

  void OnStart() override;
  void ActivateNextWithDelay();
  void GoBackToCalibration();
  /// The butterfly's idle hover (tween id "Hovering").
  void PlayHovering();
  bool flyingAway() const { return flyingAway_; }
  int butterfliesFlown() const { return flown_; }

 private:
  Routine SwitchToButterfly();
  Routine FlyAway();
  bool flyingAway_ = false;
  int flown_ = 0;
};

/// Score, high score, the finish button and the game-over panel.
class TToucan_ScoreManager final : public Behaviour {
 public:
  TToucan_ScoreManager();
  Ref<UIManagerMiniGame> ui;
  Ref<common::GameOverPanel> gameOverPanel;
  std::vector<Ref<Object>> disableOnFinish;
  /// The reward's earned-today key (the game catalog's row).
  std::string rewardSaveKey;

  void OnStart() override;
  void OnEnable() override;
  void IncreaseScore();
  void FinishGame();
  int score() const { return score_; }
  int highScore() const { return highScore_.best(); }
  bool finished() const { return finished_; }

 private:
  int score_ = 0;
  common::HighScoreStore highScore_;  // "ToucanHighScore"
  bool loadingScene_ = false, finished_ = false;
};

/// Scales its sprite to fill the camera's view.
class TToucan_ScaleSpriteToFitScreen final : public Behaviour {
 public:
  Ref<Camera> camera;
  void OnLateUpdate() override;
};

/// Builds the scene: the knee calibration first, then the caterpillar and its baskets.
void BuildCaterpillarScene(World& world);
void RegisterCaterpillarScene(World& world);

}  // namespace pp::games::caterpillar
