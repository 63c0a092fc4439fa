/*
 * Times the first steps of a player, such as calibration, first point and onboarding, and reports
 * each to analytics once. A Start method sets a running flag, OnUpdate adds the frame time to each
 * running timer, and the matching End method stops it, sends the event if its preference key was
 * not yet marked, and sets the time back to zero. The once keys live in preferences, so they
 * outlast this object, while flags and times are plain members.
 */
#include "pp/engagement/user_testing_analytics_data.h"

#include "pp/analytics/client.h"
#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/engagement/invariant_text.h"

namespace pp {

using engagement::BoolText;
using engagement::FormatN1;

// The first object set up becomes the shared instance; a later one leaves it in place.
void QVRUserTestingAnalyticsData::OnSetUp() {
  if (!instance_) instance_.Reset(this);
}

void QVRUserTestingAnalyticsData::OnTearDown() {
  // Only the registered object clears the pointer, so tearing down a second one does not take the
  // instance away from the first.
  if (instance_.get() == this) instance_.Reset();
}

void QVRUserTestingAnalyticsData::OnUpdate() {
  CheckTomatoCalibrationTimers();
  CheckGrapeCalibrationTimer();
  CheckFirstScoreTimer();
  CheckFirstMechanicTimer();
  CheckOnBoardingTimer();
}

// Starting only sets the flag and does not clear the time. The timer begins at zero because the
// End method or ResetAllTimers left it there.
void QVRUserTestingAnalyticsData::StartTomatoTotalCalibrationTimer() { tomatoTotalRunning = true; }
void QVRUserTestingAnalyticsData::StartTomatoCalibrationStep1Timer() { tomatoStep1Running = true; }
void QVRUserTestingAnalyticsData::StartTomatoCalibrationStep2Timer() {
  // Once step 2 has measured some time, further calls do nothing, so a repeated call during step 3
  // cannot set step 2 running again. The guard opens when the times are cleared.
  if (tomatoCalibrationStep2Time != 0.0f) return;
  tomatoStep2Running = true;
  tomatoStep1Running = false;
}
// Takes over from step 2 while the total runs on, so with total and step 1 started together the
// total equals the sum of the three steps.
void QVRUserTestingAnalyticsData::StartTomatoCalibrationStep3Timer() {
  tomatoStep3Running = true;
  tomatoStep2Running = false;
}
void QVRUserTestingAnalyticsData::StartGrapeCalibrationTimer() { grapesRunning = true; }
void QVRUserTestingAnalyticsData::StartFirstScoreTimer() { firstScoreRunning = true; }
void QVRUserTestingAnalyticsData::StartFirstMechanicTimer() { firstMechanicRunning = true; }
void QVRUserTestingAnalyticsData::StartOnBoardingTimer() { onboardingRunning = true; }

void QVRUserTestingAnalyticsData::CheckTomatoCalibrationTimers() {
  const float dt = time().deltaTime();
  // Separate tests rather than a chain, because the total runs alongside whichever step is active.
  if (tomatoTotalRunning) tomatoCalibrationTotalTime += dt;
  if (tomatoStep1Running) tomatoCalibrationStep1Time += dt;
  if (tomatoStep2Running) tomatoCalibrationStep2Time += dt;
  if (tomatoStep3Running) tomatoCalibrationStep3Time += dt;
}
void QVRUserTestingAnalyticsData::CheckGrapeCalibrationTimer() {
  if (grapesRunning) grapesCalibrationTotalTime += time().deltaTime();
}
void QVRUserTestingAnalyticsData::CheckFirstScoreTimer() {
  if (firstScoreRunning) firstScoreTimer += time().deltaTime();
}
void QVRUserTestingAnalyticsData::CheckFirstMechanicTimer() {
  if (firstMechanicRunning) firstMechanicTimer += time().deltaTime();
}
void QVRUserTestingAnalyticsData::CheckOnBoardingTimer() {
  if (onboardingRunning) firstOnboardingTimer += time().deltaTime();
}

// Answers true once per key and marks it in the same call. Asking uses up the first time, so a
// caller asks once and acts on the answer.
bool QVRUserTestingAnalyticsData::FirstTime(const std::string& onceKey) {
  Preferences& prefs = world().preferences();
  if (prefs.GetInt(onceKey, 0) != 0) return false;
  prefs.SetInt(onceKey, 1);
  return true;
}

void QVRUserTestingAnalyticsData::EndTomatoCalibrationTimer() {
  // All four stop together, whichever step was reached; steps that never ran are reported as 0.0.
  tomatoTotalRunning = tomatoStep1Running = tomatoStep2Running = tomatoStep3Running = false;
  if (FirstTime(kTomatoOnceKey)) {
    if (auto* client = world().GetSystem<analytics::Client>())
      client->Track("Tomato Calibration Completed First Time",
                    {{"Tomato Total Calibration Time: ", FormatN1(tomatoCalibrationTotalTime)},
                     {"Tomato Step 1 Time: ", FormatN1(tomatoCalibrationStep1Time)},
                     {"Tomato Step 2 Time: ", FormatN1(tomatoCalibrationStep2Time)},
                     {"Tomato Step 3 Time: ", FormatN1(tomatoCalibrationStep3Time)}});
  }
  // Cleared whether or not an event went out, so a repeated calibration starts from zero and the
  // guard of step 2 is open again.
  tomatoCalibrationTotalTime = tomatoCalibrationStep1Time = tomatoCalibrationStep2Time = tomatoCalibrationStep3Time = 0;
}

void QVRUserTestingAnalyticsData::EndGrapeCalibrationTimer() {
  grapesRunning = false;
  if (FirstTime(kGrapeOnceKey)) {
    if (auto* client = world().GetSystem<analytics::Client>())
      client->Track("Grape Calibration Completed First Time",
                    {{"Total Grape Calibration Time: ", FormatN1(grapesCalibrationTotalTime)}});
  }
  // Outside the condition, so that the time of an unreported run does not leak into the next one.
  grapesCalibrationTotalTime = 0;
}

void QVRUserTestingAnalyticsData::EndFirstScoreTimer(std::string_view game) {
  firstScoreRunning = false;
  // The game's name is part of the key, so each game reports its own first point, although all
  // games share one timer.
  if (FirstTime(kFirstPointOncePrefix + std::string(game))) {
    if (auto* client = world().GetSystem<analytics::Client>())
      client->Track("First Point Received", {{"Game: ", std::string(game)}, {"Duration: ", FormatN1(firstScoreTimer)}});
  }
  firstScoreTimer = 0;
}

// Same pattern as the first point, with its own key prefix and timer, so both can run at once for
// a game.
void QVRUserTestingAnalyticsData::EndFirstMechanicTimer(std::string_view game) {
  firstMechanicRunning = false;
  if (FirstTime(kFirstMechanicOncePrefix + std::string(game))) {
    if (auto* client = world().GetSystem<analytics::Client>())
      client->Track("First Mechanic Executed",
                    {{"Game: ", std::string(game)}, {"Duration: ", FormatN1(firstMechanicTimer)}});
  }
  firstMechanicTimer = 0;
}

// The button flags do not affect whether the event is sent; they travel with it as text.
void QVRUserTestingAnalyticsData::EndOnBoardingTimer(std::string_view game, bool secondButtonPressed,
                                                     bool thirdButtonPressed) {
  onboardingRunning = false;
  if (FirstTime(kOnBoardingOncePrefix + std::string(game))) {
    if (auto* client = world().GetSystem<analytics::Client>())
      client->Track("Onboarding Completed", {{"Game: ", std::string(game)},
                                             {"Duration: ", FormatN1(firstOnboardingTimer)},
                                             {"2nd Button Press: ", BoolText(secondButtonPressed)},
                                             {"3rd Button Press: ", BoolText(thirdButtonPressed)}});
  }
  firstOnboardingTimer = 0;
}

void QVRUserTestingAnalyticsData::VoiceInputUsed(std::string_view game) {
  // No timer is involved here: only the first use per game is sent.
  if (!FirstTime(kVoiceInputOncePrefix + std::string(game))) return;
  if (auto* client = world().GetSystem<analytics::Client>())
    client->Track("Voice Input Used", {{"Game: ", std::string(game)}});
}

// Has no once key, so each loss is sent, even with the same game and reason.
void QVRUserTestingAnalyticsData::CalibrationWasLostAndSendAnalytics(std::string_view game, std::string_view reason) {
  if (auto* client = world().GetSystem<analytics::Client>())
    client->Track("Calibration Lost", {{"Game: ", std::string(game)}, {"Reason: ", std::string(reason)}});
}

// Drops the running measurements without sending anything. The once keys stay as they are, so what
// was already reported is not reported again.
void QVRUserTestingAnalyticsData::ResetAllTimers() {
  tomatoTotalRunning = tomatoStep1Running = tomatoStep2Running = tomatoStep3Running = grapesRunning =
      firstScoreRunning = firstMechanicRunning = onboardingRunning = false;
  tomatoCalibrationTotalTime = tomatoCalibrationStep1Time = tomatoCalibrationStep2Time = tomatoCalibrationStep3Time =
      grapesCalibrationTotalTime = firstScoreTimer = firstMechanicTimer = firstOnboardingTimer = 0;
}

}  // namespace pp
