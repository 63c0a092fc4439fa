// The tracking panel: the smoothed progress of both arms (what the shoulder game reads), the
// score threshold, the tracking accuracy and a few texts. Scene singleton.
//
// The arm progress a game reads: QVRTechUI::Instance()->leftHandProgressSlider (and right), or,
// without slider widgets (headless tests), LeftHandProgress() / RightHandProgress(). Both move
// towards QVRTrackingHelper's progress by critically damped smoothing (0.05 s).
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/ui/widgets.h"

namespace pp::vision {
class CameraView;
}

namespace pp::tracking {

class QVRTechUI : public Behaviour {
 public:
  static QVRTechUI* Instance() { return instance_; }

  Ref<ui::Text> jointsPositionData, progressText, scoreThresholdText, trackingAccuracyText, calibratingText, fpsText,
      logText, warning;
  Ref<ui::Slider> leftHandProgressSlider, rightHandProgressSlider, sliderScoreThreshold;
  Ref<vision::CameraView> cameraRenderView;
  Ref<Object> logPanel;
  Ref<ui::Toggle> multithreadingToggle;
  /// Smoothing time of the progress sliders, seconds.
  float smoothTime = 0.05f;

  /// The smoothed progress (the sliders' values when they exist), 0..1.
  float LeftHandProgress() const;
  float RightHandProgress() const;
  /// Writes the calibrating text (when the panel has one).
  void SetCalibratingText(const std::string& text);
  const std::string& calibratingTextValue() const { return calibrating_; }
  /// accuracy = 100 - lost time / tracked time x 100; the driver's tracking score ("N2").
  void GetTrackingAccuracy();

  void OnSetUp() override;
  void OnUpdate() override;
  void OnTearDown() override;

 private:
  static inline QVRTechUI* instance_ = nullptr;
  float left_ = 0.0f, right_ = 0.0f;
  std::string calibrating_;
};

/// Writes "FPS: " and the whole frames per second of the current frame into `fpsText` once
/// per `refreshInterval` seconds of real time.
class QVRFrameRateCalculator : public Behaviour {
 public:
  Ref<ui::Text> fpsText;
  float refreshInterval = 1.0f;
  int lastFps = 0;
  void OnUpdate() override;

 private:
  float elapsed_ = 0.0f;
};

}  // namespace pp::tracking
