/*
 * Calibrates both knees by a timed script of spoken-style prompts and turns the knee heights into
 * progress from 0 to 1. The script stores each knee's resting and lifted height as the ends of its
 * range; the update maps the current heights onto those ranges and passes the result to sliders
 * and shared cells. The manual calls set the same limits one at a time.
 */
#include "pp/games/common/bbunny_hip_flexion_calibration_calls.h"

#include <cmath>
#include <string>

#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/playground_scene_manager.h"
#include "pp/tracking/body_positions.h"

namespace pp::games::common {

using tracking::BodyPositions;
using tracking::QVRBodyPart;

namespace {
// The texts are also the translation keys. Show puts the seconds left in place of {0}.
constexpr const char* kStand = "STAND SO FULL\nBODY IS VISIBLE\n{0}";
constexpr const char* kLiftLeft = "LIFT LEFT LEG\n{0}";
constexpr const char* kLowerLeft = "LOWER LEFT LEG\nTO THE GROUND";
constexpr const char* kLiftRight = "LIFT RIGHT LEG\n{0}";
constexpr const char* kLowerRight = "LOWER RIGHT LEG\nTO THE GROUND";
constexpr const char* kGameWillStart = "GAME WILL START";
constexpr const char* kCountdown = "countdown";

float KneeY(QVRBodyPart part) { return BodyPositions::Get(part).y; }

float SetSlider(ui::Slider* slider, float v) {
  if (slider) slider->SetValue(v);
  return v;
}
}  // namespace

// Works with a reversed range, which is the usual case as y shrinks when the knee rises: min 0.8,
// max 0.5 and y 0.65 give -0.15 / -0.3 = 0.5. An empty range or non-finite input gives 0.
float BBunnyHipFlexionCalibrationCalls::Progress(float y, float min, float max) {
  if (min == max || !std::isfinite(y) || !std::isfinite(min) || !std::isfinite(max)) return 0.0f;
  const float t = (y - min) / (max - min);
  // Finite inputs can still overflow in the subtraction, which this catches.
  if (!std::isfinite(t)) return 0.0f;
  return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

void BBunnyHipFlexionCalibrationCalls::OnUpdate() {
  // Before any driver published joints the knees read (0, 0), which the start range
  // (min 1, max 0) would turn into a fully raised left leg; keep the last values instead.
  if (!BodyPositions::Exist()) return;
  leftValue_ = SetSlider(leftProgress.get(), Progress(KneeY(QVRBodyPart::LeftKnee), currentMinL, currentMaxL));
  rightValue_ = SetSlider(rightProgress.get(), Progress(KneeY(QVRBodyPart::RightKnee), currentMinR, currentMaxR));
  if (leftLegVal) leftLegVal->SetVal(leftValue_);
  if (rightLegVal) rightLegVal->SetVal(rightValue_);
}

// Stops a running countdown first, so two scripts never write the same limits and prompts.
void BBunnyHipFlexionCalibrationCalls::StartCalibration() {
  StopRoutine(kCountdown);
  StartRoutine(kCountdown, StartCalibrationTimer());
}

// A negative count shows the text without filling in a number.
void BBunnyHipFlexionCalibrationCalls::Show(const char* term, int count) {
  auto* l10n = world().GetSystem<l10n::Localization>();
  std::string text = l10n ? l10n->Translate(term) : std::string(term);
  if (count >= 0) text = l10n::Fill(text, {std::to_string(count)});
  debugAngle.Set(std::move(text));
}

// Takes 20 seconds in all. Heights are read at the end of a countdown, when the user has had time
// to take the pose.
Routine BBunnyHipFlexionCalibrationCalls::StartCalibrationTimer() {
  for (int i = 5; i >= 1; --i) {
    Show(kStand, i);
    co_await Seconds(1.0);
  }
  currentMinL = KneeY(QVRBodyPart::LeftKnee);
  currentMinR = KneeY(QVRBodyPart::RightKnee);
  for (int i = 4; i >= 1; --i) {
    Show(kLiftLeft, i);
    co_await Seconds(1.0);
  }
  currentMaxL = KneeY(QVRBodyPart::LeftKnee);
  Show(kLowerLeft);
  co_await Seconds(2.0);
  for (int i = 4; i >= 1; --i) {
    Show(kLiftRight, i);
    co_await Seconds(1.0);
  }
  currentMaxR = KneeY(QVRBodyPart::RightKnee);
  Show(kLowerRight);
  co_await Seconds(2.0);
  Show(kGameWillStart);
  co_await Seconds(3.0);
  onCalibrationEnd.Trigger();
}

void BBunnyHipFlexionCalibrationCalls::ManualCalibHighLeft() { currentMaxL = KneeY(QVRBodyPart::LeftKnee); }
void BBunnyHipFlexionCalibrationCalls::ManualCalibLowLeft() { currentMinL = KneeY(QVRBodyPart::LeftKnee); }
void BBunnyHipFlexionCalibrationCalls::ManualCalibHighRight() { currentMaxR = KneeY(QVRBodyPart::RightKnee); }
void BBunnyHipFlexionCalibrationCalls::ManualCalibLowRight() { currentMinR = KneeY(QVRBodyPart::RightKnee); }

// Spans y from 1 to 0 until real limits are known, so a knee at 0.6 reads as 0.4.
void BBunnyHipFlexionCalibrationCalls::ResetToPreCalibrationState() {
  currentMaxL = 0.0f;
  currentMaxR = 0.0f;
  currentMinL = 1.0f;
  currentMinR = 1.0f;
}

// Loads the main menu and does not reload the current scene.
void BBunnyHipFlexionCalibrationCalls::RestartScene() { PlaygroundSceneManager::LoadMainMenu(world()); }

}  // namespace pp::games::common
