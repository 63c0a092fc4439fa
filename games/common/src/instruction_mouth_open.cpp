/*
 * Shows a hint once the player has stayed in the high position long enough without opening the
 * mouth, and hides it when they go low or open it. Movement events set the flags, and OnUpdate
 * counts time by them and calls Show. A mouth opening in the high position sets completed_, which
 * stops the counting.
 */
#include "pp/games/common/instruction_mouth_open.h"

#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/games/common/user_movement_actions.h"
#include "pp/tween/tween.h"

namespace pp::games::common {

namespace {
constexpr float kHiddenScale = 0.00001f;
constexpr float kShowStartScale = 0.001f;
constexpr float kHideSeconds = 0.225f;
constexpr float kShowSeconds = 0.625f;
}  // namespace

void InstructionMouthOpen::OnSetUp() {
  // An unset preference reads as -1 and hides the waves just as 0 does.
  if (world().preferences().GetInt("VoiceInput", -1) <= 0)
    if (Object* w = voiceWavesImage.get()) w->SetActive(false);
}

void InstructionMouthOpen::OnEnable() {
  WhileEnabled(UserMovementActions::OnPlayerTopPosition.Subscribe([this] {
    isInHighPosition = true;
    postureRecoveryTimer_ = 0.0f;
  }));
  WhileEnabled(UserMovementActions::OnPlayerLowPosition.Subscribe([this] {
    // Coming down from the high position moves OnUpdate over to postureRecoveryTimer_, which
    // restarts at each top position, whereas timer_ keeps its sum.
    if (isInHighPosition) recoveredPosture_ = true;
    isInHighPosition = false;
    Hide();
  }));
  WhileEnabled(UserMovementActions::OnPlayerOpenedMouth.Subscribe([this] {
    if (!isInHighPosition) return;
    completed_ = true;
    Hide();
  }));
}

bool InstructionMouthOpen::showing() const {
  const Object* o = openMouthObject.get();
  return o && o->activeSelf();
}

void InstructionMouthOpen::Hide() {
  Object* o = openMouthObject.get();
  if (!o || !o->activeSelf()) return;
  // The callback holds a Ref because the object may be gone by the time the tween ends.
  Ref<Object> ref(o);
  tween::Kill(*o);
  tween::Scale(o->transform(), kHiddenScale, kHideSeconds).SetEase(Ease::InQuad).SetTarget(*o).OnComplete([ref] {
    if (Object* p = ref.get()) p->SetActive(false);
  });
}

void InstructionMouthOpen::Show() {
  Object* o = openMouthObject.get();
  if (!o || o->activeSelf()) return;
  tween::Kill(*o);
  o->transform().SetLocalScale({kShowStartScale, kShowStartScale, kShowStartScale});
  o->SetActive(true);
  tween::Scale(o->transform(), 1.0f, kShowSeconds).SetEase(Ease::OutBounce).SetTarget(*o);
}

void InstructionMouthOpen::OnUpdate() {
  if (completed_ || !isInHighPosition) return;
  const float dt = time().deltaTime();
  float& t = recoveredPosture_ ? postureRecoveryTimer_ : timer_;
  t += dt;
  // The object stays active during the 0.225 s hide tween, so a hint that falls due then is held
  // back; the timer keeps growing and a later frame shows it.
  if (t >= (recoveredPosture_ ? postureRecoverDelay : idleTimeToTriggerInstruction) && !showing()) Show();
}

}  // namespace pp::games::common
