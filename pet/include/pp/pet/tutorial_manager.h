// First-time tutorials of the room: the welcome on the very first visit and an animated hand
// for each gesture (drag an item to the pet, scrub with the soap, tap-hold-drag the balloon,
// tap the poop). Each runs once; completion is stored in the tutorial flags (meta_tutorial.h).
// The hand hides while the pet plays or drinks and comes back afterwards.
#pragma once

#include <array>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/render/sprite.h"

namespace pp {

enum class TutorialType : int32_t { Tap = 0, DragDrop = 1, Scrub = 2, TapHold = 3 };

/// The animated hand of one tutorial. Its loop (real time) depends on the type: DragDrop moves
/// from `startTarget` to `endTarget`; Scrub moves to `endTarget` and rubs left and right three
/// and a half times; TapHold presses at `startTarget`, holds, then drags towards `endTarget`;
/// Tap pulses at `startTarget`.
class TutorialItem final : public Behaviour {
 public:
  TutorialType type = TutorialType::DragDrop;
  Vec3 startTarget{};
  Vec3 endTarget{};
  Vec3 offset{0.25f, -0.35f, 0};  // the fingertip sits at the sprite's top left
  float delayBetweenLoops = 0.6f;  // seconds
  float scrubHalfWidth = 0.45f;    // world units

  void Show();
  void Completed();
  void MakeInvisible();
  void MakeVisible();

  bool isCompleted() const { return isCompleted_; }
  bool visible() const;
  int loops() const { return loops_; }

  void OnSetUp() override;

 private:
  Routine Loop();
  void SetAlpha(float a);
  bool isCompleted_ = false;
  bool invisible_ = false;
  int loops_ = 0;
};

class TutorialManager final : public Behaviour {
 public:
  double welcomeDelay = 1.0;       // seconds before the welcome event
  double foodTutorialDelay = 1.0;  // seconds (also the scrub and tap-hold tutorials)
  double poopTapTutorialDelay = 1.0;
  Ref<TutorialItem> foodDragTutorial, tapHoldDragTutorial, poopTapTutorial, soapScrubTutorial;
  /// Where the hand of each gesture ends: the pet and its head (for scrubbing).
  Vec3 petTarget{-1.0f, -1.2f, 0};
  Vec3 petHeadTarget{-1.0f, 0.2f, 0};

  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;

  void StartDragDropTutorial(Vec3 pos);
  void StartSoapScrubTutorial(Vec3 pos);
  void StartTapHoldDragTutorial(Vec3 pos);
  void FoodDragDropCompleted();
  void ScrubSoapCompleted();
  void TapHoldDragCompleted();
  void PoopTapCompleted();
  void PauseTutorial();
  void ResumeTutorial();

  TutorialItem* playingTutorial() const { return playing_.get(); }
  bool canDisplayTutorial() const { return _canDisplayTutorial; }
  bool hasWaitingTutorial() const { return _hasWaitingTutorial; }

 private:
  Routine Welcome();
  Routine RewardTutorial(Ref<TutorialItem> item, const char* flag);
  Routine PoopTutorial();
  void CheckPoopTutorial();

  Ref<TutorialItem> playing_;
  bool _canDisplayTutorial = true;
  bool _hasWaitingTutorial = false;
};

/// The four hands and the manager, under "Tutorials" (hands deactivated until needed).
TutorialManager& BuildRoomTutorials(World& w, Vec3 petTarget, Vec3 petHeadTarget);

}  // namespace pp
