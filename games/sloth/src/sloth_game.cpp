/*
 * Runs the game from face height to score, levels and game over. Each frame the manager turns the
 * face height into a posture, then keeps a hold going while the child is up or counts down towards
 * the end while down. Separately, the spawner shoots nuts. A nut entering a toy reports through
 * the toy to the manager, which adds the point and, after the last toy, starts the level change.
 * That routine stops the shooting through isNewLevelActivating, announces the change so that old
 * nuts are removed, saves the progress and loads the next level.
 */
#include "pp/games/sloth/sloth_game.h"

#include <algorithm>
#include <cmath>

#include "pp/audio/audio_system.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/routine.h"
#include "pp/games/common/user_movement_actions.h"
#include "pp/games/sloth/level_save_manager.h"
#include "pp/games/sloth/physics_props.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/physics3d/physics3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/workouts/analytics_actions.h"
#include "pp/workouts/float_ref.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/notification_actions.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::sloth {

using common::UserMovementActions;
using physics3d::Constraints3D;
using physics3d::ForceMode3D;
using physics3d::Rigidbody3D;

namespace {
// An unset pack is skipped, so callers can leave any effect out.
void PlayPack(const FXPackPtr& pack, Vec3 at) {
  if (pack) QVR_FXActions::TriggerFXPackAtPosition(pack, at);
}
}  // namespace

// --- nut ------------------------------------------------------------------------------

void BallPhysics::OnContactEnter3D(const Contact3D& c) {
  PlayPack(ballBounceSFX, transform().position());
  // The name test is case-sensitive: "board_front" locks the nut, "Front" does not.
  if (locked_ || !c.otherObject || c.other().name().find("front") == std::string::npos) return;
  if (auto* body = GetComponent<Rigidbody3D>()) {
    // Starts from the body's present constraints so that any set earlier are kept. Movement in X
    // and Y and spin about Z are not touched here, which lets the nut go on bouncing within the
    // plane.
    Constraints3D k = body->constraints();
    k.freezePositionZ = true;
    k.freezeRotationX = k.freezeRotationY = true;
    body->SetConstraints(k);
    locked_ = true;
  }
}

void BallPhysics::OnUpdate() {
  // A fallen nut is switched off, not destroyed. The spawner still holds it and destroys it at the
  // next level change.
  if (transform().position().y < kNutFloor) object().SetActive(false);
}

// --- toys and levels ------------------------------------------------------------------

void GrapesToyTrigger::OnTriggerEnter3D(const Contact3D& c) {
  // The last test matters when two nuts reach a toy together: the first switches it off, and the
  // second then finds it inactive and scores nothing.
  if (!c.otherObject || !c.other().CompareTag(kNutTag) || !object().activeInHierarchy()) return;
  GrapesLevelManager* lvl = level.get();
  if (!lvl) lvl = object().GetComponentInParent<GrapesLevelManager>();
  if (auto* nut = c.other().GetComponent<BallPhysics>()) {
    nut->hasHit = true;
    // The nut may be destroyed within the two seconds, for example by a level change, so the
    // callback holds a Ref and checks it instead of keeping the raw pointer.
    Ref<BallPhysics> ref(nut);
    nut->Invoke("clear-hit", 2.0, [ref] {
      if (auto* n = ref.get()) n->hasHit = false;
    });
  }
  const Vec3 where = transform().position();
  object().SetActive(false);
  if (lvl && GrapesGameManager::instance()) GrapesGameManager::instance()->ToyCollected(*lvl, *this, where);
}

void GrapesLevelManager::OnEnable() {
  // The list is rebuilt on each enable and collected toys are switched on again, so a level that
  // is turned off and on starts full.
  collectableToy.clear();
  std::vector<GrapesToyTrigger*> toys;
  object().GetComponentsInChildren(toys, true);
  for (GrapesToyTrigger* t : toys) {
    t->level.Reset(this);
    t->object().SetActive(true);
    collectableToy.emplace_back(t);
  }
}

bool GrapesLevelManager::Collected(GrapesToyTrigger& toy) {
  auto it = std::find_if(collectableToy.begin(), collectableToy.end(), [&](const Ref<GrapesToyTrigger>& r) { return r.get() == &toy; });
  // A toy that is not in the list, such as one already collected, gives false. The level can thus
  // report its last toy once per filling.
  if (it == collectableToy.end()) return false;
  collectableToy.erase(it);
  return collectableToy.empty();
}

int GrapesLevelManager::remaining() const { return static_cast<int>(collectableToy.size()); }

void GrapesAudioManager::OnSetUp() {
  if (Instance && Instance.get() != this) return;
  Instance.Reset(this);
  if (world().preferences().GetInt("VoiceInput", 0) == 1) audio::Audio(world()).SetGlobalVolume(0.0f);
}

void GrapesAudioManager::OnTearDown() {
  if (Instance.get() == this) Instance.Reset();
}

// --- the game -------------------------------------------------------------------------

void GrapesGameManager::OnSingletonSetUp() {
  auto* store = LevelSaveManager::instance();
  if (!store) store = &world().CreateObject("LevelSaveManager").AddComponent<LevelSaveManager>();
  levelSave.Reset(store);
  // Setup has to come before ChooseLevelIndex, which reads the completed count that Setup loads
  // from the preferences.
  store->Setup(kGrapesLevelKey, static_cast<int>(allGrapesLevels.size()), static_cast<int>(levelsToRepeatAfterCompletion.size()));
  currentLevelIndex = ChooseLevelIndex();
  LoadLevel(currentLevelIndex);
  lastHighScore = world().preferences().GetInt(kGrapesHighScoreKey, 0);
  physics3d::Physics3D::Of(world()).SetGravity({0.0f, -7.0f, 0.0f});
}

void GrapesGameManager::OnEnable() {
  WhileEnabled(GameFlowActions::OnLevelCreated.Subscribe([this] {
    if (auto* s = levelSave.get()) s->store().OnLevelCreated();
  }));
}

int GrapesGameManager::ChooseLevelIndex() const {
  if (testMode) return levelToTest;
  auto* s = levelSave.get();
  if (!s) return 0;
  auto& store = s->store();
  // In the first pass the completed count is itself the index: 3 levels done means index 3 is
  // next. Once the whole list is done, the store's own choice applies.
  if (store.completedLevelCount < static_cast<int>(allGrapesLevels.size())) return store.completedLevelCount;
  return store.currentLevelIndexToPlay;
}

void GrapesGameManager::LoadLevel(int index) {
  if (Object* old = currentActiveGrapesLevel.get()) old->Destroy();
  currentActiveGrapesLevel.Reset();
  auto* s = levelSave.get();
  const bool allCompleted = s && s->store().completedLevelCount >= static_cast<int>(allGrapesLevels.size());
  // The same index means different levels depending on the list. Test mode stays with the full
  // list, whatever has been completed.
  const bool fromRepeats = !testMode && allCompleted && !levelsToRepeatAfterCompletion.empty();
  const std::vector<Template>& list = fromRepeats ? levelsToRepeatAfterCompletion : allGrapesLevels;
  if (list.empty()) return;
  if (index < 0 || index >= static_cast<int>(list.size())) {
    log::Warning("sloth level ", index, " is not in the list of ", list.size(), "; playing the first");
    index = 0;
  }
  Object& level = world().Instantiate(list[static_cast<size_t>(index)], levelsParentGO.get());
  level.SetActive(true);
  currentActiveGrapesLevel.Reset(&level);
  GameFlowActions::TriggerLevelCreatedEvent();
}

float GrapesGameManager::faceHeight() const {
  const Object* face = customFaceMesh.get();
  // With no face object the height is 0, which counts as posture down.
  return face ? face->transform().position().y : 0.0f;
}

void GrapesGameManager::StartGame() {
  if (isGameStarted) return;
  WorkoutActions::StartGame();
  NotificationActions::TriggerGameStarted();
  AnalyticsActions::TriggerGrapesStarted();
  // UpdatePosture announces a rise when it happens during play. A child who is already up when the
  // game starts would get no such event, so it is sent here.
  if (faceHeight() > kFaceUpHeight) UserMovementActions::TriggerPlayerTopPosition();
  OnGameStart.Trigger();
  isGameStarted = true;
}

void GrapesGameManager::TappingBackButtonInMiniGame() {
  world().time().SetTimeScale(1.0f);
  // With points on the board, going back ends the game and stays in the scene, so the reward and
  // the completion event are not lost. Without points it leaves at once, and _loadingScene lets a
  // second tap do nothing.
  if (currentScore > 0) {
    if (!isGameFinished) CompleteGame();
    return;
  }
  if (_loadingScene) return;
  _loadingScene = true;
  if (auto* u = ui.get()) u->GoBackToMetaScene();
}

void GrapesGameManager::SetTimeScaleIfTrackingLost(float value) {
  if (isGameFinished) return;
  if (value != 1.0f) {
    if (IsRoutineRunning("tracking-pause")) return;
    // The wait is in real time and gives tracking one second to return before the game freezes.
    // The world is passed as a parameter because a coroutine keeps its parameters in its own
    // frame, while captures would die with the temporary lambda.
    StartRoutine("tracking-pause", [](World& w) -> Routine {
      co_await RealSeconds(1.0);
      w.time().SetTimeScale(0.0f);
    }(world()));
    return;
  }
  // A pause that is still waiting must be cancelled, or it would freeze the game after tracking
  // has come back.
  StopRoutine("tracking-pause");
  world().time().SetTimeScale(1.0f);
}

void GrapesGameManager::IncrementScore(int points) {
  currentScore += points;
  Preferences& prefs = world().preferences();
  // With a best of 5, the first five points write nothing. The sixth stores 6, and each point
  // after it stores a new best.
  if (currentScore > lastHighScore) {
    lastHighScore = currentScore;
    prefs.SetInt(kGrapesHighScoreKey, currentScore);
    GameFlowActions::TriggerHighscoreUpdated();
  }
  GameFlowActions::TriggerScoreUpdated();
  lastHighScore = prefs.GetInt(kGrapesHighScoreKey, 0);
}

void GrapesGameManager::ToyCollected(GrapesLevelManager& level, GrapesToyTrigger& toy, Vec3 where) {
  PlayPack(toyCollectParticle, where);
  // Two nuts can clear the level's end in quick succession, so the change starts just for the last
  // toy and when none is running.
  const bool last = level.Collected(toy);
  IncrementScore(1);
  if (last && !isNewLevelActivating) StartRoutine("level-change", LevelChange());
  if (auto* audio = GrapesAudioManager::Instance.get()) PlayPack(audio->toyCollectFX, where);
}

Routine GrapesGameManager::LevelChange() {
  isNewLevelActivating = true;
  co_await Seconds(1.0);
  if (curtainAnimator) curtainAnimator(true);
  PlayPack(curtainSwoosh, transform().position());
  co_await Seconds(1.0);
  if (curtainAnimator) curtainAnimator(false);
  PlayPack(curtainSwoosh, transform().position());
  // Sent before the new level exists. The spawner destroys its nuts on this event, so leftovers
  // cannot collect toys of the next level.
  GameFlowActions::TriggerStartLoadingNextLevelEvent();
  if (testMode) {
    const int n = static_cast<int>(allGrapesLevels.size());
    levelToTest = n > 0 ? (levelToTest + 1) % n : 0;
    currentLevelIndex = levelToTest;
  } else if (auto* s = levelSave.get()) {
    // Advancing comes first because the index is chosen from the updated completed count.
    s->AdvanceLevel();
    currentLevelIndex = ChooseLevelIndex();
  }
  LoadLevel(currentLevelIndex);
  isNewLevelActivating = false;
}

void GrapesGameManager::LoadNextLevel() {
  const int n = static_cast<int>(allGrapesLevels.size());
  if (n == 0) return;
  levelToTest = (levelToTest + 1) % n;
  currentLevelIndex = levelToTest;
  GameFlowActions::TriggerStartLoadingNextLevelEvent();
  LoadLevel(currentLevelIndex);
}

void GrapesGameManager::LoadPreviousLevel() {
  const int n = static_cast<int>(allGrapesLevels.size());
  if (n == 0) return;
  // Adding n before subtracting avoids a negative remainder: from level 0 of 5 this gives 4.
  levelToTest = (levelToTest + n - 1) % n;
  currentLevelIndex = levelToTest;
  GameFlowActions::TriggerStartLoadingNextLevelEvent();
  LoadLevel(currentLevelIndex);
}

void GrapesGameManager::CompleteGame() {
  world().time().SetTimeScale(1.0f);
  isGameStarted = false;
  isLookingUp = false;
  isGameFinished = true;
  // A pause still waiting here would otherwise stop time while the game-over panel is up.
  StopRoutine("tracking-pause");
  if (bubbleShowing_) {
    if (auto* u = ui.get()) u->CloseLostPostureSpeechBubble();
    bubbleShowing_ = false;
  }
  WorkoutActions::EndGame();
  if (currentScore > 0 && !itemToEarnOnComplete.empty()) RewardSaveManager::EarnedReward(world(), itemToEarnOnComplete);
  OnGameCompleted.Trigger();
}

void GrapesGameManager::UpdatePosture() {
  const float y = faceHeight();
  // Acts on crossings of the height, not on each frame, so each event is sent once per change. A
  // height of exactly 0.6 counts as down. The flag is kept up to date outside play as well.
  if (y <= kFaceUpHeight && isLookingUp) {
    isLookingUp = false;
    if (playing()) {
      UserMovementActions::TriggerPlayerLowPosition();
      // The bubble goes with the countdown, which also needs at least one point. A child who has
      // not scored yet can stay down without ending the game.
      if (currentScore > 0) {
        if (auto* u = ui.get()) u->OpenLostPostureSpeechBubble();
        bubbleShowing_ = true;
      }
    }
  } else if (y > kFaceUpHeight && !isLookingUp) {
    isLookingUp = true;
    if (playing()) UserMovementActions::TriggerPlayerTopPosition();
    if (bubbleShowing_) {
      if (auto* u = ui.get()) u->CloseLostPostureSpeechBubble();
      bubbleShowing_ = false;
    }
  }
}

void GrapesGameManager::PlayCountdown(int value) {
  // This is called each frame, but a number sounds once. The start value of 10 matches no number,
  // so the 3 is heard first.
  if (value == _prevCDValue) return;
  _prevCDValue = value;
  const Vec3 at = transform().position();
  if (value == 3) PlayPack(countDown3, at);
  else if (value == 2) PlayPack(countDown2, at);
  else if (value == 1) PlayPack(countDown1, at);
}

void GrapesGameManager::UpdatePlay() {
  if (!playing()) return;
  const float y = faceHeight();
  // Maps the height to 0 at 0.35 and 1 at 2.0 without clamping. The threshold height of 0.6 gives
  // about 0.15, and a lower face can give a negative value.
  const float rom = (y - _minFaceVal) / (_maxFaceVal - _minFaceVal);
  if (_shActive && rangeOfMotionValue) rangeOfMotionValue->SetVal(rom);
  UIManagerMiniGame* u = ui.get();
  if (!isLookingUp) {
    if (currentScore > 0) {
      // Time in the lost pose runs at three quarters speed, so the 3 counts last 4 seconds. After
      // 1.4 s the value is 1.05 and the display shows 2.
      secondInLostPose += time().deltaTime() * 0.75f;
      const int whole = static_cast<int>(std::floor(secondInLostPose));
      _countdownValue = 3 - whole;
      if (u) u->inGameLostPostureTimerText.Set(std::to_string(std::max(_countdownValue, 0)));
      PlayCountdown(_countdownValue);
      if (secondInLostPose > 3.0f) {
        // The hold is closed before CompleteGame, which ends the workout that the hold belongs to.
        if (_shActive) {
          WorkoutActions::EndStaticHold();
          _shActive = false;
        }
        CompleteGame();
        return;
      }
    }
    if (_shActive) {
      WorkoutActions::EndStaticHold();
      _shActive = false;
    }
    return;
  }
  secondInPose += time().deltaTime();
  // Coming back up clears the whole countdown, so the next loss starts from 3 again. Resetting
  // _prevCDValue below lets its first beep sound once more.
  secondInLostPose = 0.0f;
  if (!testMode && u) {
    u->scoreText.Set(std::to_string(currentScore));
    u->inGameTimerText.Set(std::to_string(currentScore));
    u->inGameLostPostureTimerText.Set("");
  }
  _prevCDValue = 10;
  if (!_shActive) {
    // The range value is written before the hold starts, so whoever reads it at that moment sees
    // the current height and not that of an earlier hold.
    if (rangeOfMotionValue) rangeOfMotionValue->SetVal(rom);
    _shActive = true;
    WorkoutActions::StartStaticHold();
  }
}

void GrapesGameManager::OnUpdate() {
  // Posture comes first so that UpdatePlay works with this frame's isLookingUp.
  UpdatePosture();
  UpdatePlay();
}

// --- the spawner ----------------------------------------------------------------------

void SlothMouthBallSpawner::UserWantsToShoot() {
  // Both calls can be repeated each frame, since the mouth events are sent on a change alone.
  if (!_userWantsToShoot) UserMovementActions::TriggerPlayerOpenedMouth();
  _userWantsToShoot = true;
}

void SlothMouthBallSpawner::UserWantsToStopShooting() {
  if (_userWantsToShoot) UserMovementActions::TriggerPlayerClosedMouth();
  _userWantsToShoot = false;
}

void SlothMouthBallSpawner::OnEnable() {
  WhileEnabled(GameFlowActions::OnStartLoadingNextLevel.Subscribe([this] { DestroyAll(); }));
}

void SlothMouthBallSpawner::OnUpdate() {
  const auto* game = GrapesGameManager::instance();
  if (game && game->isNewLevelActivating) return;
  if (!_userWantsToShoot || time().time() < _nextTimeForShot) return;
  Shoot();
  // The next shot is timed from this frame, not from when the shot was due. A long frame therefore
  // yields one nut, not a burst to catch up.
  _nextTimeForShot = time().time() + _ballShootFrequency;
}

void SlothMouthBallSpawner::Shoot() {
  Object* at = spawnPoint.get();
  if (!at || !nutTemplate.build) return;
  Object& nut = world().Instantiate(nutTemplate, at->transform().position());
  nut.SetActive(true);
  _spawnedNuts.emplace_back(&nut);
  if (auto* body = nut.GetComponent<Rigidbody3D>()) body->AddForce(at->transform().forward() * ballForce, ForceMode3D::Impulse);
  if (auto* audio = GrapesAudioManager::Instance.get()) PlayPack(audio->shootNutSFX, at->transform().position());
}

void SlothMouthBallSpawner::DestroyAll() {
  for (auto& n : _spawnedNuts)
    if (Object* o = n.get()) o->Destroy();
  _spawnedNuts.clear();
}

int SlothMouthBallSpawner::liveNuts() const {
  int n = 0;
  // Counts nuts still in play. Those that fell below the floor are inactive, and those being
  // destroyed are left out even before they are gone.
  for (const auto& r : _spawnedNuts)
    if (const Object* o = r.get(); o && o->activeInHierarchy() && !o->pendingDestroy()) ++n;
  return n;
}

// --- rewards without play and the level helper ----------------------------------------

void AutoEarnBalloon::OnSetUp() { RewardSaveManager::EarnedReward(world(), "BalloonEarnedStatus"); }
void AutoEarnDrink::OnSetUp() { RewardSaveManager::EarnedReward(world(), "DrinkEarnedStatus"); }

void GrapesLevelHelper::OnSetUp() {
  levels.clear();
  // Without the board object the list stays empty, and both activation methods then do nothing.
  Object* board = world().FindIncludingInactive("Board_Level_Design");
  if (!board) return;
  std::vector<GrapesLevelManager*> found;
  board->GetComponentsInChildren(found, true);
  for (auto* l : found) levels.emplace_back(l);
}

void GrapesLevelHelper::ActivateLevel(int n) {
  if (n < 1 || n > static_cast<int>(levels.size())) return;
  // Levels count from 1, so 2 switches on the entry at index 1 and switches off the rest.
  for (size_t i = 0; i < levels.size(); ++i)
    if (auto* l = levels[i].get()) l->object().SetActive(static_cast<int>(i) == n - 1);
}

void GrapesLevelHelper::ActivateAll() {
  for (auto& r : levels)
    if (auto* l = r.get()) l->object().SetActive(true);
}

}  // namespace pp::games::sloth
