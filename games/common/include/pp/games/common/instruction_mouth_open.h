// The open-your-mouth hint of the head games (frog and sloth): it pops up when the child has
// been in the top position for a while without opening the mouth (3 s the first time, 0.625 s
// after each later return to the top) and goes away when the child drops or opens the mouth.
// Once the child has opened the mouth at the top the hint never shows again in this scene.
// The voice waves picture is shown only with voice input on (preference "VoiceInput" > 0).
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"

namespace pp::games::common {

class InstructionMouthOpen final : public Behaviour {
 public:
  bool isInHighPosition = false;
  float idleTimeToTriggerInstruction = 3.0f;  // seconds at the top before the first hint
  float postureRecoverDelay = 0.625f;          // seconds after a later return to the top
  Ref<Object> openMouthObject;                 // the hint (its scale is animated)
  Ref<Object> voiceWavesImage;

  void OnSetUp() override;
  void OnEnable() override;
  void OnUpdate() override;

  bool completed() const { return completed_; }
  bool showing() const;

 private:
  void Hide();
  void Show();
  bool completed_ = false;
  float timer_ = 0.0f;
  float postureRecoveryTimer_ = 0.0f;
  bool recoveredPosture_ = false;
};

}  // namespace pp::games::common
