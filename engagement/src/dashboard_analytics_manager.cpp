/*
 * Sends analytics about the exercises in the catalog. While enabled, it forwards each game's
 * started and completed signals as session events. On start it reports the first launch, then
 * reads the stored workouts of each exercise and passes them to UploadCheck, which compares the
 * latest duration with a recent average and sends the ratio. Preferences carry the first-launch
 * flag and one last-upload date per exercise from run to run, which is what limits repeats.
 */
#include "pp/engagement/dashboard_analytics_manager.h"

#include "pp/analytics/client.h"
#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/engagement/invariant_text.h"
#include "pp/workouts/analytics_actions.h"
#include "pp/workouts/date_time_helper.h"
#include "pp/workouts/workout_data_processor.h"

namespace pp {

using engagement::AddMonths;
using engagement::FormatInvariantDate;
using engagement::ParseInvariantDate;

namespace {
// Gives null when the world has no analytics client, so callers test the result before sending.
analytics::Client* ClientOf(World& world) { return world.GetSystem<analytics::Client>(); }
}  // namespace

void DashboardAnalyticsManager::OnEnable() {
  for (const catalog::GameInfo& game : catalog::kGames) {
    // The lambdas copy this pointer to the catalog's text, not a reference to the loop variable,
    // which is gone when a signal arrives.
    const char* text = game.exerciseText;
    WhileEnabled(AnalyticsActions::Started(game.type).Subscribe([this, text] { SendSessionStarted(text); }));
    WhileEnabled(
        AnalyticsActions::Completed(game.type).Subscribe([this, text](int64_t s) { SendSessionCompleted(text, s); }));
  }
}

void DashboardAnalyticsManager::OnStart() {
  ReportFirstStart();
  // Catalog order: shoulder, neck, spine, hip flexion, knee extension.
  for (const catalog::GameInfo& game : catalog::kGames)
    UploadCheck(ReadWorkouts(game.type), game.uploadKey, game.exerciseText);
}

// A workoutReader, when set, replaces the store altogether. A type that the catalog does not know
// gives an empty list, which UploadCheck ignores.
std::vector<QVRWorkout> DashboardAnalyticsManager::ReadWorkouts(WorkoutType type) {
  if (workoutReader) return workoutReader(type);
  if (!catalog::Find(type)) return {};
  // A reader of the store for this kind (it loads workouts.dat when the store is still empty).
  WorkoutDataProcessor reader(world().wallClock());
  reader.LoadWorkoutsFromDB(type);
  std::vector<QVRWorkout> out;
  out.reserve(reader.Workouts.size());
  // Only type, start and end are taken from the store; the upload needs just the start date and
  // the duration.
  for (const auto& w : reader.Workouts)
    out.emplace_back(w.type(), w.startEpochDate(), w.endEpochDate(), 0, 100, std::vector<QVRStaticHold>{});
  return out;
}

void DashboardAnalyticsManager::ReportFirstStart() {
  Preferences& prefs = world().preferences();
  if (prefs.GetInt(kAppInstalledKey, 0) != 0) return;
  if (auto* client = ClientOf(world())) client->Track("App Opened For The First Time", {{"App Installed", "1"}});
  prefs.SetInt(kAppInstalledKey, 1);
  prefs.Save();
  log::Info("Tracked");
}

// Expects workouts oldest first, since the last element is taken as the newest.
void DashboardAnalyticsManager::UploadCheck(const std::vector<QVRWorkout>& workouts, std::string_view key,
                                            std::string_view text) {
  Preferences& prefs = world().preferences();
  const LocalDateTime now = QVRDateTimeHelper::Now(world().wallClock());
  // With no stored date, or one that cannot be parsed, workouts from the past month still qualify.
  LocalDateTime last = AddMonths(now, -1);
  if (prefs.HasKey(key)) {
    if (auto parsed = ParseInvariantDate(prefs.GetString(key))) last = *parsed;
  }
  if (workouts.empty()) return;
  const LocalDateTime w = QVRDateTimeHelper::UnixTimeStampToDateTime(workouts.back().startEpochDate);
  // Must be later and on another calendar day. After an upload on 12 June at 15:30, a workout that
  // day at 17:00 is skipped and one on 13 June passes.
  if (!(w > last) || QVRDateTimeHelper::IsSameDay(w, last)) return;
  const float performance = CalculatePerformance(workouts);
  if (!(performance > 0.0f)) return;
  if (auto* client = ClientOf(world()))
    client->Track("Exercise Performance " + std::string(text),
                  {{"Performance Percent Compared to Average", static_cast<double>(performance)}});
  // Stores the time of the upload, not of the workout. The early returns above leave the old date
  // in place, so a later start can try again.
  prefs.SetString(key, FormatInvariantDate(now));
  prefs.Save();
}

// Walks back from the newest and skips zero durations: 50, 100, 0, 200, 300, 400 averages 400, 300
// and 200 to 300. Fewer than three positive durations give -1.
float DashboardAnalyticsManager::GetAverageOfLastThreeNonZeroExercises(const std::vector<QVRWorkout>& workouts) {
  if (workouts.size() <= 2) return -1.0f;
  int64_t sum = 0;
  int found = 0;
  for (auto it = workouts.rbegin(); it != workouts.rend() && found < 3; ++it) {
    const int64_t d = it->GetWorkoutDuration();
    if (d > 0) {
      sum += d;
      ++found;
    }
  }
  if (found < 3) return -1.0f;
  return static_cast<float>(sum) / 3.0f;
}

int64_t DashboardAnalyticsManager::GetLatestNonZeroData(const std::vector<QVRWorkout>& workouts) {
  for (auto it = workouts.rbegin(); it != workouts.rend(); ++it)
    if (it->GetWorkoutDuration() > 0) return it->GetWorkoutDuration();
  return 0;
}

// The latest duration is itself one of the three averaged, so the ratio cannot exceed 3. A missing
// average gives -1, which UploadCheck rejects.
float DashboardAnalyticsManager::CalculatePerformance(const std::vector<QVRWorkout>& workouts) {
  const float average = GetAverageOfLastThreeNonZeroExercises(workouts);
  if (!(average > 0.0f)) return -1.0f;
  const auto latest = static_cast<float>(GetLatestNonZeroData(workouts));
  // 1 / (Remap(average, 0, latest, 0, 100) / 100) is latest / average; dividing directly
  // avoids the float error of the round trip through percent (300 over 200 gives 1.5, not
  // 1.4999999).
  return latest / average;
}

void DashboardAnalyticsManager::SendSessionStarted(const char* exerciseText) {
  if (auto* client = ClientOf(world()))
    client->Track("Game Session Started", {{"Exercise Type", std::string(exerciseText)}});
}

// The duration goes out in hours, so 90 seconds become 0.025.
void DashboardAnalyticsManager::SendSessionCompleted(const char* exerciseText, int64_t seconds) {
  if (auto* client = ClientOf(world()))
    client->Track("Game Session Completed",
                  {{"Exercise Type", std::string(exerciseText)}, {"Duration", static_cast<double>(seconds) / 3600.0}});
}

}  // namespace pp
