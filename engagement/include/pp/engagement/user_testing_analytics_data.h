// First-time usage: how long the first calibrations, the first point, the first use of a
// game's mechanic and the first onboarding took, each reported once ever (per game where a
// game name is given), plus every calibration loss.
//
// Scene bindings call the start and end operations; the behaviour itself runs every timer's
// checker each frame (scaled time), so the timers advance wherever the component exists. The
// first live instance is `instance()`.
#pragma once

#include <string>
#include <string_view>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"

namespace pp {

class QVRUserTestingAnalyticsData : public Behaviour {
 public:
  static QVRUserTestingAnalyticsData* instance() { return instance_.get(); }

  // Timers, seconds.
  float tomatoCalibrationTotalTime = 0, tomatoCalibrationStep1Time = 0, tomatoCalibrationStep2Time = 0,
        tomatoCalibrationStep3Time = 0, grapesCalibrationTotalTime = 0, firstScoreTimer = 0, firstMechanicTimer = 0,
        firstOnboardingTimer = 0;
  bool tomatoTotalRunning = false, tomatoStep1Running = false, tomatoStep2Running = false, tomatoStep3Running = false,
       grapesRunning = false, firstScoreRunning = false, firstMechanicRunning = false, onboardingRunning = false;

  void OnSetUp() override;
  void OnTearDown() override;
  void OnUpdate() override;

  void StartTomatoTotalCalibrationTimer();
  void StartTomatoCalibrationStep1Timer();
  /// Only while step 2 has not run yet; stops step 1.
  void StartTomatoCalibrationStep2Timer();
  /// Stops step 2.
  void StartTomatoCalibrationStep3Timer();
  void StartGrapeCalibrationTimer();
  void StartFirstScoreTimer();
  void StartFirstMechanicTimer();
  void StartOnBoardingTimer();

  /// Checkers: add the frame time to each running timer (OnUpdate calls them all).
  void CheckTomatoCalibrationTimers();
  void CheckGrapeCalibrationTimer();
  void CheckFirstScoreTimer();
  void CheckFirstMechanicTimer();
  void CheckOnBoardingTimer();

  /// End of a shoulder calibration: "Tomato Calibration Completed First Time" the first time
  /// ever; all four tomato timers stop and return to 0.
  void EndTomatoCalibrationTimer();
  /// End of a sloth-game calibration: "Grape Calibration Completed First Time" the first time.
  void EndGrapeCalibrationTimer();
  /// "First Point Received", once per game name.
  void EndFirstScoreTimer(std::string_view game);
  /// "First Mechanic Executed", once per game name.
  void EndFirstMechanicTimer(std::string_view game);
  /// "Onboarding Completed", once per game name.
  void EndOnBoardingTimer(std::string_view game, bool secondButtonPressed, bool thirdButtonPressed);
  /// "Voice Input Used", once per game name.
  void VoiceInputUsed(std::string_view game);
  /// "Calibration Lost", every time. `reason` must be one of the games' fixed reason texts.
  void CalibrationWasLostAndSendAnalytics(std::string_view game, std::string_view reason);
  void ResetAllTimers();

  static constexpr const char* kTomatoOnceKey = "IsTomatoCalibrationDoneOnce";
  static constexpr const char* kGrapeOnceKey = "IsGrapeCalibrationDoneOnce";
  static constexpr const char* kFirstPointOncePrefix = "FirstPointOnce";
  static constexpr const char* kFirstMechanicOncePrefix = "FirstMechanicOnce";
  static constexpr const char* kOnBoardingOncePrefix = "OnBoardingOnce";
  static constexpr const char* kVoiceInputOncePrefix = "VoiceInputUsedOnce";

 private:
  /// True (and the key set to 1) when the key was still 0.
  bool FirstTime(const std::string& onceKey);
  static inline Ref<QVRUserTestingAnalyticsData> instance_;
};

}  // namespace pp
