// The calibration screen the leg games open before play: the mirrored camera view with the
// child's skeleton, the four guide bars of the body-in-frame check (green inside, red when a
// joint crosses one), the two hold-to-calibrate circles "Left" and "Right", an instruction
// banner in the current language, and the timed countdown calibration behind a button.
//
//   LegCalibrationParts parts = BuildLegCalibrationScreen(world, options);   // scene builder
//   parts.screen->onFinished.Subscribe(...);   // calibrated: hide the screen and play
//
// Layout: portrait like the game scenes, world units of a camera with orthographic size 5
// (5.625 x 10), the canvas at the 1080 x 1920 reference (192 canvas units per world unit). The
// camera view and the bars are world sprites (the joints live in the view's plane); the banner,
// circles and button are on a canvas above them.
#pragma once

#include <memory>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/vec.h"
#include "pp/ui/widgets.h"
#include "pp/workouts/float_ref.h"

namespace pp::vision {
class CameraView;
class MoveNetSinglePoseSample;
}  // namespace pp::vision
namespace pp::tracking {
class QVRStickmanRegionBoundCheckerMovenet;
}

namespace pp::games::common {

class BBunnyAutoCalibrationChecker;
class BBunnyHipFlexionCalibrationCalls;
class HipFlexionData;

/// Runs the screen: the instruction for the current state, the scene bindings between the
/// circles and the knee-range calibration, the countdown path, and `onFinished`.
class LegCalibrationScreen : public Behaviour {
 public:
  enum class Mode { Circles, Countdown, Finished };

  Ref<BBunnyAutoCalibrationChecker> checker;
  Ref<BBunnyHipFlexionCalibrationCalls> calls;
  Ref<ui::Text> instruction;
  /// The countdown path's card and its text (the banner is hidden meanwhile).
  Ref<Object> banner;
  Ref<Object> countdownCard;
  Ref<ui::Text> countdownText;
  Ref<Object> leftDone;
  Ref<Object> rightDone;
  Ref<Object> circles;          // both circle cards (hidden on the countdown path)
  Ref<Object> countdownButton;
  /// Everything the screen shows (world part and canvas part); hidden by Hide().
  Ref<Object> worldRoot;
  Ref<Object> canvasRoot;

  /// Calibration finished: 2 s after both circles are full, or at the countdown's end.
  Event<> onFinished;
  /// A circle filled (true: the left one).
  Event<bool> onCircleFilled;

  Mode mode() const { return mode_; }
  /// The term the banner shows now.
  const std::string& instructionTerm() const { return term_; }
  /// Switches to the 20 s countdown calibration.
  void UseCountdown();
  /// A new calibration with the circles.
  void Restart();
  void Show(bool visible);

  void OnEnable() override;
  void OnUpdate() override;

 private:
  void CircleFilled(bool left);
  void SetTerm(const std::string& term);
  void ShowText(const std::string& text);
  void CountdownRest();
  void CountdownLeftRaised();
  void CountdownRightRaised();
  void Finish();
  Mode mode_ = Mode::Circles;
  std::string term_;
  float restLeftFoot_ = 0.0f, restRightFoot_ = 0.0f;
};

struct LegCalibrationOptions {
  /// Knee angle mode (the knee game): the angle callables and angleRangeCalibration of the
  /// checker are bound by the scene afterwards; there is no countdown button.
  bool angleMode = false;
  float fillSeconds = 3.0f;
  /// The progress cells the leg input writes (created when not given).
  std::shared_ptr<FloatRef> leftLegVal;
  std::shared_ptr<FloatRef> rightLegVal;
  /// Adds the MoveNet driver (webcam input, model, body-part lookup) fed into the view.
  bool withPoseDriver = true;
  std::string modelFile = "movenet_single_pose_lightning_ptq.tflite";
};

struct LegCalibrationParts {
  LegCalibrationScreen* screen = nullptr;
  BBunnyAutoCalibrationChecker* checker = nullptr;
  BBunnyHipFlexionCalibrationCalls* calls = nullptr;
  HipFlexionData* data = nullptr;
  tracking::QVRStickmanRegionBoundCheckerMovenet* bounds = nullptr;
  vision::CameraView* view = nullptr;
  vision::MoveNetSinglePoseSample* driver = nullptr;  // none without withPoseDriver
  ui::Canvas* canvas = nullptr;
  std::shared_ptr<FloatRef> leftLegVal;
  std::shared_ptr<FloatRef> rightLegVal;
};

/// Builds the screen, the leg input that outlives it (knee-range calibration and progress,
/// HipFlexionData on the object "LegInput") and, optionally, the pose driver.
LegCalibrationParts BuildLegCalibrationScreen(World& world, const LegCalibrationOptions& options = {});

/// Screen layout, shared with scenes that place things beside the view.
struct LegCalibrationLayout {
  static constexpr Vec2 kReference{1080.0f, 1920.0f};  // canvas reference resolution
  static constexpr float kUnits = 192.0f;              // canvas units per world unit
  static constexpr Vec2 kViewCenter{0.0f, 0.85f};      // world units
  static constexpr float kViewSize = 5.0f;             // square, world units
  static constexpr float kBarInset = 0.32f;            // bars inside the view's edge
  static constexpr Vec2 kCardCenter{268.0f, -566.0f};  // canvas units from the centre (x mirrored)
  static constexpr Vec2 kCardSize{500.0f, 404.0f};
};

}  // namespace pp::games::common
