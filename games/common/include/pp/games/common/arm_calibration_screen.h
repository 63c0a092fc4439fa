// The arm calibration the shoulder game opens before play, and the arm input that lives on
// after it: the mirrored camera view with the child's stick figure, the four guide bars, two
// arrows asking to raise the arms, the filling circle of the automatic calibration and an
// instruction banner; then two progress cards (the tracking panel's sliders) for the arms.
//
//   ArmCalibrationParts parts = BuildArmCalibrationScreen(world);   // scene builder
//   parts.screen->onFinished.Subscribe(...);   // calibrated: play
//   parts.leftHandProgress->value              // the on-screen left arm, 0..1, every frame
//
// Layout as the leg calibration screen (portrait, world units of a camera with orthographic
// size 5, canvas at 1080 x 1920).
#pragma once

#include <memory>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/ui/widgets.h"
#include "pp/workouts/float_ref.h"

namespace pp::vision {
class CameraView;
}
namespace pp::vision::blazepose {
class BlazePoseSample;
}
namespace pp::tracking {
class QVRTrackingHelper;
class QVRTechUI;
class QVRTomatoCalibration;
class QVR_StickmanRegionBoundChecker;
}  // namespace pp::tracking

namespace pp::games::common {

class ArmCalibrationHints;

/// Copies the tracking panel's smoothed arm progress into the two cells every frame.
class ArmProgressCells : public Behaviour {
 public:
  std::shared_ptr<FloatRef> leftHandProgress, rightHandProgress;
  void OnUpdate() override;
};

/// Runs the screen: the instruction for the current state (whole body; raise one arm, then the
/// other too; hold still); when the automatic calibration
/// completes, 1.5 s of "Well done!", then the calibration switches off, its parts hide and
/// `onFinished` is raised.
class ArmCalibrationScreen : public Behaviour {
 public:
  Ref<tracking::QVRTomatoCalibration> calibration;
  Ref<ui::Text> instruction;
  Ref<Object> worldRoot;   // bars, arrows
  Ref<Object> canvasRoot;  // banner, circle
  /// The arm progress cards; shown after the calibration when `showProgressAfter`.
  Ref<Object> progressCards;
  bool showProgressAfter = true;
  Event<> onFinished;

  bool finished() const { return finished_; }
  /// How many hands are above their hip now (0 without positions).
  int handsUp() const;
  const std::string& instructionTerm() const { return term_; }
  /// A new calibration (the screen shows again).
  void Restart();

  void OnEnable() override;
  void OnUpdate() override;

 private:
  void SetTerm(const std::string& term);
  bool done_ = false, finished_ = false;
  std::string term_;
};

struct ArmCalibrationOptions {
  /// The cells the arm progress is written into (created when not given).
  std::shared_ptr<FloatRef> leftHandProgress, rightHandProgress;
  /// Adds the BlazePose driver (webcam input, models) fed into the view.
  bool withPoseDriver = true;
  /// Landmark model file; empty: the program's --pose-model choice.
  std::string landmarkFile;
  /// Show the arms' progress cards after the calibration (a game may draw its own).
  bool showProgressAfter = true;
};

struct ArmCalibrationParts {
  ArmCalibrationScreen* screen = nullptr;
  tracking::QVRTrackingHelper* helper = nullptr;
  tracking::QVRTechUI* panel = nullptr;
  tracking::QVRTomatoCalibration* calibration = nullptr;
  tracking::QVR_StickmanRegionBoundChecker* bounds = nullptr;
  vision::CameraView* view = nullptr;
  vision::blazepose::BlazePoseSample* driver = nullptr;  // none without withPoseDriver
  ArmCalibrationHints* hints = nullptr;
  ui::Slider* leftSlider = nullptr;
  ui::Slider* rightSlider = nullptr;
  std::shared_ptr<FloatRef> leftHandProgress, rightHandProgress;
};

ArmCalibrationParts BuildArmCalibrationScreen(World& world, const ArmCalibrationOptions& options = {});

/// The shoulder game's scene until the game exists: the calibration, then both arms' progress.
void RegisterArmTryoutScene(World& world);

}  // namespace pp::games::common
