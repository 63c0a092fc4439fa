/*
 * Shows the tracking state on screen and smooths the hand progress on the way. Each frame
 * QVRTechUI has QVRTrackingHelper advance its clocks, derives the accuracy from them, refreshes
 * the labels and eases the sliders towards the helper's progress. Data also flows back: the
 * threshold slider sets the shared ScoreThreshold. QVRFrameRateCalculator works on its own.
 */
#include "pp/tracking/qvr_tech_ui.h"

#include <cmath>
#include <cstdio>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/math/mathf.h"
#include "pp/tracking/qvr_tracking_helper.h"

namespace pp::tracking {
namespace {

std::string N2(float v) {
  // The largest float needs 43 characters in this format with its sign, so 48 bytes hold any
  // finite value.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

}  // namespace

using vision::blazepose::BlazePoseSample;

void QVRTechUI::OnSetUp() {
  // A second instance destroys its own object and never registers, so its teardown leaves the
  // first one in place.
  if (instance_ && instance_ != this) {
    world().Destroy(object());
    return;
  }
  instance_ = this;
}

void QVRTechUI::OnTearDown() {
  if (instance_ == this) instance_ = nullptr;
}

// The slider, if there is one, holds the current value, so smoothing continues from wherever it
// stands; left_ serves only without it.
float QVRTechUI::LeftHandProgress() const {
  if (const ui::Slider* s = leftHandProgressSlider.get()) return s->value();
  return left_;
}

float QVRTechUI::RightHandProgress() const {
  if (const ui::Slider* s = rightHandProgressSlider.get()) return s->value();
  return right_;
}

void QVRTechUI::SetCalibratingText(const std::string& text) {
  calibrating_ = text;
  if (ui::Text* t = calibratingText.get()) t->text = text;
}

// With 40 s tracked and 10 s of them lost, the accuracy is 100 - 25 = 75 percent.
void QVRTechUI::GetTrackingAccuracy() {
  QVRTrackingHelper* h = QVRTrackingHelper::Instance();
  if (!h) return;
  // No tracked time yet: nothing was lost.
  h->accuracy = h->trackingTime > 0 ? 100.0f - h->trackingLostTime / h->trackingTime * 100.0f : 100.0f;
}

void QVRTechUI::OnUpdate() {
  QVRTrackingHelper* h = QVRTrackingHelper::Instance();
  if (!h) return;
  h->CalculateTrackingTime();
  GetTrackingAccuracy();
  if (h->trackingType == TrackingType::UpperBodyTracking && QVRTrackingHelper::LatestPositions) {
    if (ui::Text* t = jointsPositionData.get())
      t->text = "Left-Hand Height: " + N2(QVRTrackingHelper::LeftHandYPosition()) +
                " / Right-Hand Height: " + N2(QVRTrackingHelper::RightHandYPosition());
  }
  if (ui::Text* t = progressText.get())
    t->text = "Left-Hand Progress: " + N2(h->leftHandProgress * 100.0f) + "% - Right-Hand: " +
              N2(h->rightHandProgress * 100.0f) + "%";
  const float dt = world().time().deltaTime();
  // While time stands still, the sliders and damping velocities stay untouched.
  if (dt > 0) {
    left_ = mathf::SmoothDamp(LeftHandProgress(), h->leftHandProgress, h->dampVelocityLeft, smoothTime, dt);
    right_ = mathf::SmoothDamp(RightHandProgress(), h->rightHandProgress, h->dampVelocityRight, smoothTime, dt);
    if (ui::Slider* s = leftHandProgressSlider.get()) s->SetValue(left_);
    if (ui::Slider* s = rightHandProgressSlider.get()) s->SetValue(right_);
  }
  if (const ui::Slider* s = sliderScoreThreshold.get()) QVRTrackingHelper::ScoreThreshold = s->value();
  if (ui::Text* t = scoreThresholdText.get()) t->text = N2(QVRTrackingHelper::ScoreThreshold);
  if (ui::Text* t = trackingAccuracyText.get())
    t->text = N2(BlazePoseSample::trackingResultScore) + "\n" + N2(BlazePoseSample::landmarkScore);
}

void QVRFrameRateCalculator::OnUpdate() {
  // Unscaled time keeps the rate right when the game is slowed or paused.
  const float dt = world().time().unscaledDeltaTime();
  elapsed_ += dt;
  if (elapsed_ < refreshInterval) return;
  elapsed_ = 0.0f;
  // Taken from the latest frame alone, not averaged over the interval, and cut to a whole number:
  // 0.03 s gives 33.
  lastFps = dt > 0 ? static_cast<int>(1.0f / dt) : 0;
  if (ui::Text* t = fpsText.get()) t->text = "FPS: " + std::to_string(lastFps);
}

}  // namespace pp::tracking
