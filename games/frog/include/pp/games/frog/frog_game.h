// Frog and bubbles, scene "7_Kiwi_Scene": the neck-extension game. A frog sits in a pond under
// a field of floating bubbles. The more the child tilts the head back, the higher the frog
// rises out of the water; once it is up (y >= 285) an open mouth (or the voice) shoots its
// tongue, which catches the item in a bubble: soap scores a point, a "bad" item makes the frog
// pull a face. When the head comes down after the first point a lost-posture speech bubble and
// a 3-2-1 countdown appear; if the head stays down the game ends. Holding the head up is a
// static hold with its range of motion.
//
// Board units: the game is laid out on a board of 1080 x 1920 units (the portrait reference
// canvas), drawn by a camera of orthographic size 5, so one board unit is kBoardUnit world
// units. The frog's height is its local y above the bottom of the board; bubble positions are
// local to the bubble field. Physics (bubble speed 1, the 0.4 bounce margin, the region bounds)
// is in world units. Frame-loop thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"
#include "pp/games/common/high_score.h"
#include "pp/games/common/lost_posture_countdown.h"
#include "pp/math/vec.h"
#include "pp/render/sprite.h"
#include "pp/tween/two_state.h"
#include "pp/workouts/float_ref.h"

namespace pp {
class Object;
class SpriteRenderer;
class World;
class UIManagerMiniGame;
namespace ui {
class Text;
class Image;
}  // namespace ui
namespace video {
class VideoPlayer;
}
namespace physics2d {
class Rigidbody2D;
class CircleCollider2D;
}  // namespace physics2d
}  // namespace pp

namespace pp::games::frog {

inline constexpr float kBoardWidth = 1080.0f, kBoardHeight = 1920.0f;
/// World units per board unit.
inline constexpr float kBoardUnit = 10.0f / kBoardHeight;
/// The frog's height (board units above the bottom of the board): 225 in the water, 390
/// fully up; it can shoot from 285.
inline constexpr float kFrogLowY = 225.0f, kFrogRiseY = 165.0f, kFrogUpY = 285.0f;

/// The head tilt text as a number: "0.4", "1,5" (decimal comma) or " 2 "; 0 when it is not a
/// number.
float ParseTilt(std::string_view text);
/// Whole number with thousands separators (",").
std::string FormatN0(int value);
/// The item kind of a sprite: its file name without folder and extension ("Soap_Bar",
/// "bad_Boot"), so the folder a game is installed in never counts.
std::string ItemName(const Sprite* sprite);

class FrogController;
class BubblesManager;

/// Play, score, the lost-posture countdown and the static holds.
class KiwiGameManager final : public Behaviour {
 public:
  static KiwiGameManager* instance() { return instance_.get(); }

  int currentScore = 0;
  bool isGameStarted = false;
  bool isGameFinished = false;
  bool isLookingUp = false;
  /// No score or timer texts are written (the difficulty videos are filmed in test mode).
  bool testMode = false;
  float secondInPose = 0.0f;
  float delayBeforeCountdown = 0.625f;
  /// The countdown's sounds (its delay is delayBeforeCountdown).
  common::LostPostureCountdown countdown;
  bool shActive = false;
  std::shared_ptr<FloatRef> rangeOfMotionValue;
  /// The reward's earned-today key (the game catalog's row).
  std::string itemToEarnOnComplete;
  Event<> onGameStart;
  Event<> onGameCompleted;
  bool kiwiSecondOnBoardingButtonPressed = false;
  bool kiwiThirdOnBoardingButtonPressed = false;

  Ref<FrogController> frog;
  Ref<UIManagerMiniGame> ui;

  void StartGameUsingPlayButtonIcon();
  void IncrementScore(int points);
  void GameplayEndAndInvokeGameCompleteEvents();
  void FinishKiwiGameUsingBackButton();
  /// 0: tracking lost (freezes the game 1 s later, real time, when the frog was up); else
  /// resumes. The freeze is a GamePause reason, so it never undoes the child's own pause.
  void SetTimeScaleIfTrackingLost(float value);
  void KiwiSecondOnBoardingButtonWasPressed() { kiwiSecondOnBoardingButtonPressed = true; }
  void KiwiThirdOnBoardingButtonWasPressed() { kiwiThirdOnBoardingButtonPressed = true; }

  int highscore() const { return highscore_.best(); }
  bool newHighscore() const { return highscore_.beaten(); }
  float secondInLostPose() const { return countdown.secondInLostPose(); }

  void OnSetUp() override;
  void OnUpdate() override;
  void OnTearDown() override;

 private:
  void WriteRangeOfMotion();
  void ResumeFromTrackingPause();
  static inline Ref<KiwiGameManager> instance_;
  common::HighScoreStore highscore_{"KiwiHighScore"};
  bool loadingScene_ = false;
  bool duplicate_ = false;
};

/// The frog: rises with the head tilt, shoots its tongue, eats what it caught.
class FrogController final : public Behaviour {
 public:
  Ref<Object> frog;  // its local y is the height (board units)
  /// The tongue tip's local position within `tongueStartPos`: start (0, -120) inside the
  /// mouth, end the reach target. Scaled time.
  Ref<tween::TwoStateTween<Vec2>> tongue;
  Ref<Object> tongueStartPos;
  Ref<Object> tongueReachTarget;  // a fixed point above the frog in the bubble field
  Ref<Object> openedMouthImage, eatExpression, eatBadExpression;
  Ref<SpriteRenderer> currentItemOnTongue;
  /// The head tilt text (filled by the head-tilt display).
  Ref<ui::Text> faceRotationX;
  float faceRotationValue = 0.0f;
  bool canShoot = false;
  bool isShooting = false;
  bool eatGood = false;
  bool isLostPostureBubbleActive = false;
  float tongueShootSpeed = 0.3f;
  float tongueGoBackSpeed = 0.55f;
  float submergeSfxCooldown = 1.0f;
  float emergeSfxCooldown = 1.0f;
  FXPackPtr submergeInWater, emergeFromWater, soapReceived, frogTongueShoot, frogEatSFX, frogEatBadSFX;
  Ref<KiwiGameManager> game;
  Ref<UIManagerMiniGame> ui;

  void FrogShowUpFromWaterAsFaceIsVisible();
  void FrogGoDownInWaterAsFaceIsNotVisible();
  void StartShootFrogTongueWithAnimationAndSound();
  void PlayBadReactionSFXAndAnimation();

  float frogY() const;
  bool isFaceVisible() const { return isFaceVisible_; }
  /// Points scored by the tongue so far (soap eaten), and bad items eaten.
  int soapEaten() const { return soapEaten_; }
  int badEaten() const { return badEaten_; }

  void OnUpdate() override;

 private:
  Routine Shoot();
  Routine BadReaction();
  bool GameRuns() const;
  void PlayEmerge();
  void PlaySubmerge();
  void Play(const FXPackPtr& pack) const;
  static void SetShown(Ref<Object>& o, bool on);
  // A face that is already there when the scene starts raises no "found" event: the frog
  // starts out seeing it and waits for a "lost" event.
  bool isFaceVisible_ = true;
  float submergeTimer_ = 1.0f;
  float emergeTimer_ = 1.0f;
  int soapEaten_ = 0, badEaten_ = 0;
};

/// The bubble field's walls: their x and y (world units) refreshed every frame.
class BubbleRegionBounds final : public Behaviour {
 public:
  static inline float leftBound = 0, rightBound = 0, topBound = 0, botomBound = 0;
  Ref<Object> left, right, top, bottom;
  void OnSetUp() override { Refresh(); }
  void OnUpdate() override { Refresh(); }
  void Refresh();
};

/// One floating bubble with an item inside (tag "Bubble").
class Bubble final : public Behaviour {
 public:
  bool isBubbleSoap = false;
  Ref<SpriteRenderer> childItem;
  Ref<SpriteRenderer> fullBubbleImage;
  Ref<physics2d::Rigidbody2D> body;
  Ref<physics2d::CircleCollider2D> collider;
  Ref<BubblesManager> manager;
  FXPackPtr pop;
  bool isGoingLeft = false;
  bool isGoingUp = false;
  std::vector<Ref<Object>> bubblesInTrigger;

  void OnStart() override;
  void OnUpdate() override;
  void OnFixedStep() override;
  void OnTriggerEnter2D(const physics2d::Contact2D& c) override;
  void OnTriggerExit2D(const physics2d::Contact2D& c) override;

  void StartMoving();
  void RemoveItemFromBubble();
  void SpawnNewItemInBubbleAndSlideIn();

  bool itemVisible() const;
  bool spawning() const { return spawning_; }
  bool popped() const { return popped_; }
  Vec2 respawnLocation() const { return respawnLocation_; }

 private:
  void RandomVelocity();
  void Refill();
  bool spawning_ = false;
  bool popped_ = false;
  bool moving_ = false;
  float solidCheck_ = 0.0f;  // seconds the collider has been a trigger with nothing inside
  Vec2 respawnLocation_{};
};

class BubblesManager final : public Behaviour {
 public:
  static BubblesManager* instance() { return instance_.get(); }
  std::vector<SpritePtr> allItems;
  std::vector<Ref<Bubble>> allBubbles;
  Event<> onNewBubblesSpawn;

  SpritePtr RandomItem();
  /// A soap bubble has gone (0.3 s after its pop): every second one brings the soap back.
  void SoapBubblePopped();
  /// Every fourth pop brings all bubbles back.
  void IncreaseBubblesPoppedCountAndCheckIfAllBubblesArePopped();
  int bubblesPoppedCount() const { return bubblesPoppedCount_; }

  void OnSetUp() override;
  void OnTearDown() override;

 private:
  static inline Ref<BubblesManager> instance_;
  int bubblesPoppedCount_ = 0;
  int soapBubbleCount_ = 0;
  int badItemBubbleCount_ = 0;
  bool duplicate_ = false;
};

/// On the tongue tip: takes the item of a bubble it touches.
class TongueCollider final : public Behaviour {
 public:
  Ref<SpriteRenderer> tongueItemImage;
  FXPackPtr frogTongueGrabSFX;
  void OnTriggerEnter2D(const physics2d::Contact2D& c) override;
};

/// The difficulty info: a video per difficulty and its three buttons.
class KiwiInfoManager final : public Behaviour {
 public:
  struct DifficultyInfo {
    std::string videoClip;  // path of the video file
  };
  Ref<video::VideoPlayer> videoPlayer;
  DifficultyInfo infos[3];
  Ref<ui::Image> buttons[3];
  SpritePtr selectedButtonSprite, unselectedButtonSprite;

  void SetEasyDifficultyImages() { Select(0); }
  void SetMediumDifficultyImages() { Select(1); }
  void SetHardDifficultyImages() { Select(2); }
  int selected() const { return selected_; }

 private:
  void Select(int index);
  int selected_ = -1;
};

/// With voice input on the game's own sounds are muted (the microphone must hear the child).
class KiwiAudioManager final : public Behaviour {
 public:
  void OnStart() override;
};

/// Builds the scene: face calibration, the play panel with the difficulty videos, the pond.
void BuildKiwiScene(World& world);
void RegisterKiwiScene(World& world);

}  // namespace pp::games::frog
