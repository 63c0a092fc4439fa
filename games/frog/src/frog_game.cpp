/*
 * Runs the frog game from head tilt to score. FrogController smooths the tilt text into a value,
 * sets the frog's height from it, and judges by that height whether the child looks up and may
 * shoot; a shot is a routine that sends the tongue out and back, then swallows what TongueCollider
 * hung on it. Soap adds a point through KiwiGameManager, which starts and ends the play, reports
 * workout holds and pauses when the face is lost. The two talk through isLookingUp, written by the
 * frog, and isLostPostureBubbleActive, which makes the manager count down to the end of the game.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "pp/audio/audio_system.h"
#include "pp/catalog/game_catalog.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/common/user_movement_actions.h"
#include "pp/games/frog/frog_game.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/render/renderer.h"
#include "pp/ui/widgets.h"
#include "pp/workouts/analytics_actions.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/notification_actions.h"
#include "pp/workouts/workout_actions.h"

namespace pp::games::frog {

using common::UserMovementActions;

// --- helpers ---------------------------------------------------------------------------------

float ParseTilt(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // Text that is not one whole finite number counts as 0, head upright. So "0,5" gives 0.5, while
  // "0.5 deg", "+0.5" and "1,234.5" all give 0.
  if (text.empty() || text.size() > 32) return 0.0f;
  std::string s(text);
  std::replace(s.begin(), s.end(), ',', '.');  // a decimal comma (the label follows the language)
  float v = 0.0f;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return 0.0f;
  return v;
}

std::string FormatN0(int value) {
  // Widened before the sign is dropped, because the lowest int has no positive counterpart in an
  // int.
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one before the 2
    // and one before the 5. The i > 0 test keeps 123 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

// Strips folder and extension, so "items/Soap.png" gives "Soap". The game tells items apart by
// searching this name for "Soap" or "bad", upper and lower case as written; a null sprite gives an
// empty name.
std::string ItemName(const Sprite* sprite) {
  if (!sprite) return {};
  return std::filesystem::path(sprite->name()).stem().string();
}

// --- game manager ----------------------------------------------------------------------------

void KiwiGameManager::OnSetUp() {
  // A second manager destroys itself before it touches the high score or the shared instance.
  if (instance_ && instance_.get() != this) {
    duplicate_ = true;
    object().Destroy();
    return;
  }
  instance_.Reset(this);
  highscore_ = common::HighScoreStore(catalog::Get(catalog::WorkoutType::NeckExtension).highScoreKey);
  highscore_.Load(world().preferences());
  countdown.delay = delayBeforeCountdown;
  countdown.rate = 1.0f;
  countdown.Reset();
}

void KiwiGameManager::OnTearDown() {
  if (duplicate_) return;
  if (instance_.get() == this) instance_.Reset();
}

// Works once per manager, since a finished game cannot be started again. Listeners of onGameStart
// run while isGameStarted is still false.
void KiwiGameManager::StartGameUsingPlayButtonIcon() {
  if (isGameStarted || isGameFinished) return;
  AnalyticsActions::TriggerKiwiStarted();
  onGameStart.Trigger();
  NotificationActions::TriggerGameStarted();
  isGameStarted = true;
  WorkoutActions::StartGame();
}

// The score is raised before the event, so listeners read the new value. The high score is offered
// at each point and does not depend on the game being finished.
void KiwiGameManager::IncrementScore(int points) {
  currentScore += points;
  GameFlowActions::TriggerScoreUpdated();
  highscore_.Offer(world().preferences(), currentScore);
}

// The one way a play ends, reached from the countdown or the back button; the guard keeps the
// reward and the completion event from coming twice. Pauses are lifted first, and an open static
// hold is closed before the workout ends.
void KiwiGameManager::GameplayEndAndInvokeGameCompleteEvents() {
  if (isGameFinished) return;
  if (currentScore > 0 && !itemToEarnOnComplete.empty()) RewardSaveManager::EarnedReward(world(), itemToEarnOnComplete);
  ResumeFromTrackingPause();
  if (auto* pause = common::GamePause::instance()) pause->ReleaseAll();
  isGameFinished = true;
  isGameStarted = false;
  isLookingUp = false;
  if (shActive) {
    shActive = false;
    WorkoutActions::EndStaticHold();
  }
  // The workout ends with the play, not when the game-over panel is closed.
  WorkoutActions::EndGame();
  onGameCompleted.Trigger();
}

void KiwiGameManager::FinishKiwiGameUsingBackButton() {
  ResumeFromTrackingPause();
  if (auto* pause = common::GamePause::instance()) pause->ReleaseAll();
  WorkoutActions::EndGame();
  // With points on the board the first press only ends the play. The next press, or the first one
  // without points, leaves the scene.
  if (currentScore > 0 && !isGameFinished) {
    GameplayEndAndInvokeGameCompleteEvents();
    return;
  }
  // Undoes the muting that KiwiAudioManager does for voice input.
  audio::Audio(world()).SetGlobalVolume(1.0f);
  // Further presses while the scene is loading do nothing.
  if (loadingScene_) return;
  loadingScene_ = true;
  if (auto* u = ui.get()) u->LoadMetaScene();
  else log::Warning("KiwiGameManager: no in-game UI to leave the scene with");
}

// Only 0 during a running play with the tilt above 0.3 leads to a pause; any other call lifts it.
// Must be called before the frog is told of the lost face, since the frog then sets its tilt to 0.
void KiwiGameManager::SetTimeScaleIfTrackingLost(float value) {
  const FrogController* f = frog.get();
  if (value == 0.0f && isGameStarted && !isGameFinished && f && f->faceRotationValue > 0.3f) {
    // The manager is passed as an argument and not captured: the lambda is gone once this
    // statement ends, while the routine lives on.
    StartRoutine("TrackingPause", [](KiwiGameManager* self) -> Routine {
      co_await RealSeconds(1.0);
      common::EnsureGamePause(self->world()).Hold(common::GamePause::kTrackingLost);
    }(this));
    return;
  }
  ResumeFromTrackingPause();
}

void KiwiGameManager::ResumeFromTrackingPause() {
  // The waiting routine is stopped first, so a face that returns within the second never causes a
  // pause. Only the tracking hold is released; other reasons to pause stay.
  StopRoutine("TrackingPause");
  if (auto* pause = common::GamePause::instance()) pause->Release(common::GamePause::kTrackingLost);
}

void KiwiGameManager::WriteRangeOfMotion() {
  const FrogController* f = frog.get();
  const float v = f ? f->faceRotationValue : 0.0f;
  // Shown as a percentage that jumps to full near the top: 0.5 gives 50, 0.87 gives 87, and 0.875
  // or more gives 100.
  if (rangeOfMotionValue) rangeOfMotionValue->SetVal(v >= 0.875f ? 100.0f : v * 100.0f);
}

void KiwiGameManager::OnUpdate() {
  const float dt = time().deltaTime();
  const FrogController* f = frog.get();
  if (shActive) WriteRangeOfMotion();
  UIManagerMiniGame* u = ui.get();
  if (f && f->isLostPostureBubbleActive) {
    if (!isGameStarted || isLookingUp) return;
    if (currentScore > 0) {
      const bool over = countdown.Advance(dt);
      if (countdown.counting() && u && !testMode) u->inGameLostPostureTimerText.Set(std::to_string(countdown.value()));
      // The hold ends in the first frame of lost posture; looking up again starts a new one below.
      if (shActive) {
        shActive = false;
        WorkoutActions::EndStaticHold();
      }
      if (over) GameplayEndAndInvokeGameCompleteEvents();
    }
    return;
  }
  if (!isGameStarted) return;
  secondInPose += dt;
  // Reset in every frame without the posture warning, so each loss of posture gets the full
  // countdown.
  countdown.Reset();
  if (!testMode && u) {
    const std::string score = FormatN0(currentScore);
    // Texts are set only when they differ, not every frame. The inGameTimerText shows the score as
    // well.
    if (u->scoreText.text != score) u->scoreText.Set(score);
    if (u->inGameTimerText.text != score) u->inGameTimerText.Set(score);
    if (!u->inGameLostPostureTimerText.text.empty()) u->inGameLostPostureTimerText.Set("");
  }
  if (isLookingUp && !shActive) {
    WriteRangeOfMotion();
    shActive = true;
    WorkoutActions::StartStaticHold();
  }
}

// --- frog ------------------------------------------------------------------------------------

float FrogController::frogY() const {
  // Without a frog object the height reads as low, so shooting is never unlocked.
  const Object* o = frog.get();
  return o ? o->transform().localPosition().y : kFrogLowY;
}

bool FrogController::GameRuns() const {
  const KiwiGameManager* g = game.get();
  return g && g->isGameStarted && !g->isGameFinished;
}

void FrogController::Play(const FXPackPtr& pack) const {
  if (!pack) return;
  const Object* o = frog.get();
  QVR_FXActions::TriggerFXPackAtPosition(pack, o ? o->transform().position() : Vec3{});
}

// The cooldown keeps a head hovering at the threshold from repeating the sound, and covers the
// case where the face returning and the frog rising both ask for it.
void FrogController::PlayEmerge() {
  if (!GameRuns() || emergeTimer_ < emergeSfxCooldown) return;
  emergeTimer_ = 0.0f;
  Play(emergeFromWater);
}

void FrogController::PlaySubmerge() {
  if (!GameRuns() || submergeTimer_ < submergeSfxCooldown) return;
  submergeTimer_ = 0.0f;
  Play(submergeInWater);
}

void FrogController::SetShown(Ref<Object>& o, bool on) {
  if (Object* p = o.get()) p->SetActive(on);
}

void FrogController::FrogShowUpFromWaterAsFaceIsVisible() {
  isFaceVisible_ = true;
  PlayEmerge();
}

// Does not move the frog itself: the next OnUpdate sees the flag, sets the tilt to 0 and lowers
// it.
void FrogController::FrogGoDownInWaterAsFaceIsNotVisible() {
  if (!isFaceVisible_) return;
  isFaceVisible_ = false;
  SetShown(openedMouthImage, false);
  PlaySubmerge();
}

void FrogController::OnUpdate() {
  const float dt = time().deltaTime();
  KiwiGameManager* g = game.get();
  if (isFaceVisible_) {
    if (const ui::Text* t = faceRotationX.get()) {
      const float parsed = ParseTilt(t->text);
      // Closes part of the gap each frame to calm a jittery tracker: at 60 frames a second a sixth
      // of it, so from 0 towards 0.6 the first step gives 0.1. The cap at 1 prevents overshoot
      // after a long frame.
      faceRotationValue += (parsed - faceRotationValue) * std::min(dt * 10.0f, 1.0f);
    }
  } else {
    faceRotationValue = 0.0f;
    if (g) g->isLookingUp = false;
  }
  // The height set in the previous update, as the new one is written at the end.
  const float y = frogY();
  // canShoot remembers the side of the line the frog was on, so each crossing is reported once.
  if (y >= kFrogUpY && !canShoot && isFaceVisible_) {
    if (auto* u = ui.get()) u->CloseLostPostureSpeechBubble();
    UserMovementActions::TriggerPlayerTopPosition();
    PlayEmerge();
    if (g) g->isLookingUp = true;
    isLostPostureBubbleActive = false;
    canShoot = true;
  } else if (y < kFrogUpY && canShoot) {
    UserMovementActions::TriggerPlayerLowPosition();
    // Before the first point, lowering the head only stops the shooting; no warning or countdown
    // follows.
    if (g && g->currentScore > 0) {
      if (auto* u = ui.get()) u->OpenLostPostureSpeechBubble();
      PlaySubmerge();
      isLostPostureBubbleActive = true;
    }
    if (g) g->isLookingUp = false;
    canShoot = false;
  }
  submergeTimer_ += dt;
  emergeTimer_ += dt;
  if (Object* o = frog.get()) {
    Vec3 p = o->transform().localPosition();
    // Tilt 0 is the low position and 1 the full rise; values outside that range go no further.
    p.y = kFrogLowY + kFrogRiseY * std::clamp(faceRotationValue, 0.0f, 1.0f);
    o->transform().SetLocalPosition(p);
  }
}

void FrogController::StartShootFrogTongueWithAnimationAndSound() {
  const auto showing = [](const Ref<Object>& o) { return o && o->activeSelf(); };
  if (!canShoot || isShooting || !GameRuns() || showing(eatExpression) || showing(eatBadExpression)) return;
  StartRoutine("Tongue", Shoot());
}

// Catching happens during the two waits, through TongueCollider; afterwards an active item on the
// tongue means a catch.
Routine FrogController::Shoot() {
  auto* t = tongue.get();
  Object* start = tongueStartPos.get();
  if (t && start) {
    Vec2 target{0, 0};
    if (const Object* r = tongueReachTarget.get()) {
      // The world point in the tongue start's local units (it moves with the frog).
      const Vec3 w = r->transform().position();
      const Vec3 s = start->transform().position();
      const Vec3 scale = start->transform().lossyScale();
      // Divided by the scale because the tongue moves in local units: 2 world units at scale 0.01
      // are 200 local ones.
      target = {(w.x - s.x) / scale.x, (w.y - s.y) / scale.y};
    }
    t->SetStartAndEnd({0, -120}, target);
    t->ForceState(tween::TwoStateAnimation::State::Start);
  }
  isShooting = true;
  SetShown(openedMouthImage, true);
  Play(frogTongueShoot);
  UserMovementActions::TriggerPlayerOpenedMouth();
  // Empties the tongue, since TongueCollider refuses a catch while an item is showing.
  if (SpriteRenderer* item = currentItemOnTongue.get()) item->object().SetActive(false);

  if (t) {
    t->SetDuration(tongueShootSpeed);
    t->PlayForward();
  }
  co_await Seconds(tongueShootSpeed);
  // Looked up again because the tongue may have been destroyed during the wait.
  if ((t = tongue.get())) {
    t->SetDuration(tongueGoBackSpeed);
    t->PlayBackward();
  }
  co_await Seconds(tongueGoBackSpeed);

  SpriteRenderer* item = currentItemOnTongue.get();
  if (!item || !item->object().activeSelf()) {
    isShooting = false;
    SetShown(openedMouthImage, false);
    co_return;
  }
  // Read now, so the rest of the routine does not depend on the sprite staying the same through
  // its waits.
  const std::string name = ItemName(item->sprite.get());
  item->object().SetActive(false);  // swallowed
  Play(frogEatSFX);
  SetShown(openedMouthImage, false);
  SetShown(eatExpression, true);
  co_await Seconds(0.5);
  SetShown(eatExpression, false);
  if (name.find("bad") != std::string::npos) {
    eatGood = false;
    ++badEaten_;
    Play(frogEatBadSFX);
    SetShown(eatBadExpression, true);
    co_await Seconds(0.5);
    SetShown(eatBadExpression, false);
  } else {
    eatGood = true;
  }
  // Only soap scores; other items, good or bad, just get their reaction.
  if (name.find("Soap") != std::string::npos) {
    Play(soapReceived);
    ++soapEaten_;
    if (KiwiGameManager* g = game.get()) g->IncrementScore(1);
  }
  isShooting = false;
  SetShown(openedMouthImage, false);
}

void FrogController::PlayBadReactionSFXAndAnimation() { StartRoutine("BadReaction", BadReaction()); }

Routine FrogController::BadReaction() {
  canShoot = false;
  Play(frogEatBadSFX);
  SetShown(eatBadExpression, true);
  co_await Seconds(0.5);
  SetShown(eatBadExpression, false);
  canShoot = true;
}

// --- difficulty info and audio ---------------------------------------------------------------

void KiwiAudioManager::OnStart() {
  // A preference that was never set counts as 0 and leaves the sound on.
  if (world().preferences().GetInt("VoiceInput", 0) == 1) audio::Audio(world()).SetGlobalVolume(0.0f);
}

}  // namespace pp::games::frog
