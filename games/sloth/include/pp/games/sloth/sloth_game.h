// The sloth ball game, scene "6_Grapes_Scene": while the child keeps the upper body extended
// (the tracked face high in the camera's view) the game runs; while the mouth is also open (or
// the voice is used) the sloth shoots nuts that bounce through a level of toys and props. A nut
// touching a toy collects it for a point; a cleared level closes a curtain and opens on the next.
// Frame-loop thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/core/singleton.h"
#include "pp/core/world.h"
#include "pp/fx/fx.h"
#include "pp/physics3d/contact3d.h"

namespace pp {
class FloatRef;
class UIManagerMiniGame;
}  // namespace pp

namespace pp::games::sloth {

/// Preference key of the high score (integer, default 0).
inline constexpr const char* kGrapesHighScoreKey = "GrapesHighScore";
/// The level store's key: its preference keys begin with "Grapes_".
inline constexpr const char* kGrapesLevelKey = "Grapes";
/// Face heights above this count as the upper body extended (at or below: down).
inline constexpr float kFaceUpHeight = 0.6f;
/// Nuts below this height are out of the board.
inline constexpr float kNutFloor = -5.0f;

class GrapesLevelManager;
class LevelSaveManager;

/// A nut: a 3D ball that plays its bounce sound on every collision and, once it touches the
/// board's front glass (an object whose name contains "front"), stays in the board's plane.
class BallPhysics final : public Behaviour {
 public:
  FXPackPtr ballBounceSFX;
  bool hasHit = false;
  void OnContactEnter3D(const Contact3D& c) override;
  void OnUpdate() override;
  bool lockedInPlane() const { return locked_; }

 private:
  bool locked_ = false;
};

/// One collectable toy of a level: a trigger volume that a nut collects.
class GrapesToyTrigger final : public Behaviour {
 public:
  Ref<GrapesLevelManager> level;
  void OnTriggerEnter3D(const Contact3D& c) override;
};

/// One level: its toys (the GrapesToyTrigger children, inactive ones included), activated when
/// the level becomes active.
class GrapesLevelManager final : public Behaviour {
 public:
  std::vector<Ref<GrapesToyTrigger>> collectableToy;
  void OnEnable() override;
  /// A toy was collected: removes it; true when it was the last one.
  bool Collected(GrapesToyTrigger& toy);
  int remaining() const;
};

/// The game's sounds (the first one registers as the instance). With the voice as input the
/// game is silent: sounds would be heard by the microphone.
class GrapesAudioManager final : public Behaviour {
 public:
  static inline Ref<GrapesAudioManager> Instance;
  FXPackPtr shootNutSFX;
  FXPackPtr toyCollectFX;
  void OnSetUp() override;
  void OnTearDown() override;
};

/// The game: posture, score, levels, holds and the end of the game.
class GrapesGameManager final : public NonPersistentSingleton<GrapesGameManager> {
 public:
  std::vector<Template> allGrapesLevels;
  std::vector<Template> levelsToRepeatAfterCompletion;
  bool testMode = false;
  int levelToTest = 0;
  int currentLevelIndex = 0;
  Ref<Object> currentActiveGrapesLevel;
  Ref<Object> levelsParentGO;
  bool isNewLevelActivating = false;
  int currentScore = 0;
  int lastHighScore = 0;
  bool isLookingUp = false;
  bool isGameStarted = false;
  bool isGameFinished = false;
  float secondInPose = 0.0f;
  float secondInLostPose = 0.0f;
  int _countdownValue = 3;
  int _prevCDValue = 10;
  FXPackPtr countDown3, countDown2, countDown1, curtainSwoosh;
  /// Closes (forward) and opens (backwards) the curtain; the scene supplies the tween.
  std::function<void(bool close)> curtainAnimator;
  FXPackPtr toyCollectParticle;
  Ref<UIManagerMiniGame> ui;
  bool _loadingScene = false;
  std::shared_ptr<FloatRef> rangeOfMotionValue;
  bool _shActive = false;
  float _minFaceVal = 0.35f;
  float _maxFaceVal = 2.0f;
  /// The reward's earned-today key.
  std::string itemToEarnOnComplete;
  /// The face-mesh object whose world height is the posture input.
  Ref<Object> customFaceMesh;
  /// The scene's level store (found or made at set-up).
  Ref<LevelSaveManager> levelSave;
  Event<> OnGameStart;
  Event<> OnGameCompleted;

  void StartGame();
  void TappingBackButtonInMiniGame();
  void SetTimeScaleIfTrackingLost(float value);
  void IncrementScore(int points);
  /// A toy of the current level was collected at `where`.
  void ToyCollected(GrapesLevelManager& level, GrapesToyTrigger& toy, Vec3 where);
  void CompleteGame();

  // Test operations.
  void SetTestMode(bool on) { testMode = on; }
  void LoadNextLevel();
  void LoadPreviousLevel();

  float faceHeight() const;
  bool playing() const { return isGameStarted && !isGameFinished; }
  bool lostPostureBubbleShowing() const { return bubbleShowing_; }

  void OnUpdate() override;
  void OnEnable() override;

 protected:
  void OnSingletonSetUp() override;

 private:
  int ChooseLevelIndex() const;
  void LoadLevel(int index);
  Routine LevelChange();
  void UpdatePosture();
  void UpdatePlay();
  void PlayCountdown(int value);
  bool bubbleShowing_ = false;
};

/// Shoots nuts from the sloth's mouth along the spawn point's forward direction every
/// `_ballShootFrequency` seconds while the child wants to shoot and no level change runs.
class SlothMouthBallSpawner final : public Behaviour {
 public:
  Ref<Object> spawnPoint;
  Template nutTemplate;
  float ballForce = 2.0f;
  float _ballShootFrequency = 0.5f;
  bool _userWantsToShoot = false;
  double _nextTimeForShot = 0.0;
  std::vector<Ref<Object>> _spawnedNuts;

  void UserWantsToShoot();
  void UserWantsToStopShooting();
  void OnEnable() override;
  void OnUpdate() override;
  int liveNuts() const;

 private:
  void Shoot();
  void DestroyAll();
};

/// Grants the balloon (or drink) of today when created, without play.
class AutoEarnBalloon final : public Behaviour {
 public:
  void OnSetUp() override;
};
class AutoEarnDrink final : public Behaviour {
 public:
  void OnSetUp() override;
};

/// A test aid: the level managers under "Board_Level_Design", one or all of them active.
class GrapesLevelHelper final : public Behaviour {
 public:
  std::vector<Ref<GrapesLevelManager>> levels;
  void OnSetUp() override;
  /// Only the n-th (from 1) active; ignored when out of range.
  void ActivateLevel(int n);
  void ActivateAll();
};

}  // namespace pp::games::sloth
