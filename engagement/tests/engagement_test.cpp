/*
 * Runs the analytics components inside a real World and checks the events that the client has
 * queued. The fixture supplies a clock that stands still, preferences kept in memory and a workout
 * folder per test. Tests add a component, run frames so that it starts and updates, raise static
 * game or analytics signals, and then look up events by name. Calling MakeWorld again plays the
 * part of the next launch, since the preferences stay while the world and client are new. The last
 * test checks the date and number text by itself.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>

#include "pp/analytics/client.h"
#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/engagement/dashboard_analytics_manager.h"
#include "pp/engagement/invariant_text.h"
#include "pp/engagement/mixpanel_tracker.h"
#include "pp/engagement/qvr_mixpanel.h"
#include "pp/engagement/user_testing_analytics_data.h"
#include "pp/testsupport/shared_data.h"
#include "pp/workouts/analytics_actions.h"
#include "pp/workouts/game_flow_actions.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_data_processor.h"
#include "pp/workouts/workout_entities.h"

namespace pp {
namespace {
namespace fs = std::filesystem;
namespace chr = std::chrono;
using engagement::FormatInvariantDate;
using engagement::FormatN1;
using engagement::ParseInvariantDate;

// Time moves only when a test changes now, so day boundaries are exact and do not depend on when
// the tests run.
class FixedClock final : public WallClock {
 public:
  chr::system_clock::time_point now;
  chr::system_clock::time_point Now() const override { return now; }
};

/// A world with a fixed clock (local time = UTC), in-memory preferences and an analytics
/// client that only queues (no endpoint).
class Engagement : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Wednesday 12 June 2024, 15:30:00.
    clock_.now = chr::sys_days(chr::year(2024) / 6 / 12) + chr::hours(15) + chr::minutes(30);
    // The workout store of this test only: never the user's data folder.
    dir_ = testsupport::MakeTempFolder("engagement");
    // The data folder and the workout database are static, shared by all tests in the process, so
    // each test has to set the one and empty the other.
    QVRWorkoutSaveLoadManager::SetDataFolder(dir_);
    WorkoutDatabase::Reset();
    MakeWorld();
  }
  void TearDown() override {
    // The world and its client go before the folder is removed, so neither is left using files
    // that no longer exist.
    world_.reset();
    WorkoutDatabase::Reset();
    fs::remove_all(dir_);
  }
  void MakeWorld(fs::path dataFolder = {}) {
    // Destroys the old world before the new one is built; the assignment below alone would let
    // both exist for a moment. Component and client pointers from the old world are invalid
    // afterwards.
    world_.reset();
    world_ = std::make_unique<World>(WorldOptions{1, &prefs_, &clock_});
    analytics::ClientOptions o;
    o.dataFolder = std::move(dataFolder);
    client_ = &world_->AddSystem<analytics::Client>(o);
  }
  // Returns copies in queue order, so the result stays usable after the world is replaced.
  std::vector<analytics::QueuedEvent> Events(std::string_view name) const {
    std::vector<analytics::QueuedEvent> out;
    for (auto& e : client_->QueuedEvents())
      if (e.event == name) out.push_back(e);
    return out;
  }
  // An absent property and one of another type both give the marker text, so a number sent in
  // place of text fails the comparison as well.
  static std::string Text(const analytics::QueuedEvent& e, const std::string& key) {
    auto it = e.properties.find(key);
    return it != e.properties.end() && std::holds_alternative<std::string>(it->second)
               ? std::get<std::string>(it->second)
               : "<missing>";
  }
  // Here -999 stands for absent or not a number, a value that none of the expected results takes.
  static double Number(const analytics::QueuedEvent& e, const std::string& key) {
    auto it = e.properties.find(key);
    return it != e.properties.end() && std::holds_alternative<double>(it->second) ? std::get<double>(it->second) : -999;
  }
  /// Workout timestamp `daysAgo` days before today at 10:00, lasting `seconds`.
  QVRWorkout WorkoutDaysAgo(int daysAgo, int64_t seconds) const {
    // Rounded down to midnight first, so the workout starts at 10:00 whatever the clock's time of
    // day. One day ago means 11 June at 10:00.
    const auto today = chr::floor<chr::days>(QVRDateTimeHelper::Now(clock_));
    const int64_t start =
        QVRDateTimeHelper::DateTimeToUnixTimeStamp(LocalDateTime(today - chr::days(daysAgo) + chr::hours(10)));
    return QVRWorkout("Arm", start, start + seconds, 0, 100, {});
  }
  // Builds one workout per day, oldest first, the order UploadCheck relies on. With lastDaysAgo 1,
  // three durations fall on 9, 10 and 11 June.
  std::vector<QVRWorkout> Workouts(const std::vector<int64_t>& seconds, int lastDaysAgo = 1) const {
    std::vector<QVRWorkout> out;
    int daysAgo = lastDaysAgo + static_cast<int>(seconds.size()) - 1;
    for (int64_t s : seconds) out.push_back(WorkoutDaysAgo(daysAgo--, s));
    return out;
  }
  DashboardAnalyticsManager& AddDashboard() {
    auto& d = world_->CreateObject("Dashboard").AddComponent<DashboardAnalyticsManager>();
    return d;
  }

  // The world is given pointers to the clock and the preferences, so they are declared before it
  // and are destroyed after it.
  FixedClock clock_;
  fs::path dir_;
  Preferences prefs_;
  std::unique_ptr<World> world_;
  analytics::Client* client_ = nullptr;
};

// Covers the three static helpers together, as the performance is built from the other two. In the
// row with 50, 100, 0, 200, 300 and 400, the last three positive values average 300, so the
// performance is 400 / 300.
TEST_F(Engagement, PerformanceIsTheLatestDurationOverTheAverageOfTheLastThree) {
  using D = DashboardAnalyticsManager;
  struct Case {
    std::vector<int64_t> seconds;
    float average, performance;
    int64_t latest;
  };
  const Case cases[] = {
      {{60, 0, 120}, -1, -1, 120},        // only two positive durations
      {{100, 200, 300}, 200, 1.5f, 300},  //
      {{100, 200}, -1, -1, 200},          // two workouts or fewer
      {{}, -1, -1, 0},                    //
      {{50, 100, 0, 200, 300, 400}, 300, 400.0f / 300.0f, 400},
      {{100, 200, 300, 0}, 200, 1.5f, 300},  // a trailing zero is skipped by both
      {{0, 0, 0}, -1, -1, 0},
  };
  for (const auto& c : cases) {
    const auto w = Workouts(c.seconds);
    SCOPED_TRACE(testing::PrintToString(c.seconds));
    EXPECT_FLOAT_EQ(D::GetAverageOfLastThreeNonZeroExercises(w), c.average);
    EXPECT_EQ(D::GetLatestNonZeroData(w), c.latest);
    EXPECT_NEAR(D::CalculatePerformance(w), c.performance, 1e-5);
  }
}

TEST_F(Engagement, UploadCheckSendsOncePerDayAndOnlyForNewerWorkouts) {
  // No frame runs in this test, so the component's own start does not add events and only the
  // direct calls count.
  auto& dashboard = AddDashboard();
  const char* key = DashboardAnalyticsManager::_lastShoulderExerciseUploadKey;
  // No workouts, too few positive durations: nothing, and no date stored.
  dashboard.UploadCheck({}, key, "Shoulder Flexion");
  // These dates are recent enough, so it is the missing average that stops the upload, and a
  // stopped upload must not store a date.
  dashboard.UploadCheck(Workouts({60, 0, 120}), key, "Shoulder Flexion");
  EXPECT_TRUE(client_->QueuedEvents().empty());
  EXPECT_FALSE(prefs_.HasKey(key));

  // The newest workout, 11 June at 10:00, is later than the default of 12 May at 15:30, so it is
  // sent.
  dashboard.UploadCheck(Workouts({100, 200, 300}), key, "Shoulder Flexion");
  auto sent = Events("Exercise Performance Shoulder Flexion");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NEAR(Number(sent[0], "Performance Percent Compared to Average"), 1.5, 1e-6);
  EXPECT_EQ(prefs_.GetString(key), "06/12/2024 15:30:00");

  // Again the same day, even with a workout of today: nothing.
  clock_.now += chr::hours(2);
  // The clock now reads 17:30 on 12 June, and the newest workout is from 10:00 the same day.
  dashboard.UploadCheck(Workouts({100, 200, 300}, 0), key, "Shoulder Flexion");
  EXPECT_EQ(Events("Exercise Performance Shoulder Flexion").size(), 1u);

  // The next day the workout of yesterday is on the stored day: nothing; a newer one is sent.
  clock_.now += chr::hours(24);
  // It is now 13 June, and one day ago is 12 June, the day of the stored upload. Zero days ago is
  // 13 June, a new day.
  dashboard.UploadCheck(Workouts({100, 200, 300}, 1), key, "Shoulder Flexion");
  EXPECT_EQ(Events("Exercise Performance Shoulder Flexion").size(), 1u);
  dashboard.UploadCheck(Workouts({100, 200, 300}, 0), key, "Shoulder Flexion");
  EXPECT_EQ(Events("Exercise Performance Shoulder Flexion").size(), 2u);
}

// The default limit is 12 May. A workout 40 days back falls on 3 May and is too old, while one 20
// days back falls on 23 May and is sent.
TEST_F(Engagement, UploadCheckDefaultsToAMonthAgoForAMissingOrUnreadableDate) {
  auto& dashboard = AddDashboard();
  const char* key = DashboardAnalyticsManager::_lastNeckExerciseUploadKey;
  // Last workout 40 days ago: older than the default of one month ago.
  dashboard.UploadCheck(Workouts({100, 200, 300}, 40), key, "Neck Extension");
  EXPECT_TRUE(client_->QueuedEvents().empty());
  // Text that cannot be parsed must act like a missing date and not block the upload for good.
  prefs_.SetString(key, "not a date");
  dashboard.UploadCheck(Workouts({100, 200, 300}, 20), key, "Neck Extension");
  EXPECT_EQ(Events("Exercise Performance Neck Extension").size(), 1u);
}

TEST_F(Engagement, DashboardStartReportsTheFirstStartOnceAndEachExercise) {
  std::vector<WorkoutType> asked;
  auto setUp = [&] {
    auto& d = AddDashboard();
    // Set before the first frame, because the workouts are read when the component starts. It also
    // records the order of the requests, and only hip flexion has workouts to send.
    d.workoutReader = [&](WorkoutType t) {
      asked.push_back(t);
      return t == WorkoutType::HipFlexion ? Workouts({100, 200, 300}) : std::vector<QVRWorkout>{};
    };
  };
  LogCapture log;
  setUp();
  world_->Frame(1.0 / 60);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Tracked"));
  const auto first = Events("App Opened For The First Time");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(Text(first[0], "App Installed"), "1");
  EXPECT_EQ(prefs_.GetInt("App_Installed"), 1);
  EXPECT_EQ(Events("Exercise Performance Hip Flexion").size(), 1u);
  EXPECT_EQ(asked, (std::vector<WorkoutType>{WorkoutType::ShoulderFlexion, WorkoutType::NeckExtension,
                                             WorkoutType::SpineExtension, WorkoutType::HipFlexion,
                                             WorkoutType::KneeExtension}));

  // The next run (same stored preferences): no first start, no second performance today.
  MakeWorld();
  // The queue belongs to the new client and starts empty, so any event found below was sent by
  // this second run.
  setUp();
  world_->Frame(1.0 / 60);
  EXPECT_TRUE(client_->QueuedEvents().empty());
}

// Leaves workoutReader unset, so the workouts take the real path from the saved file through
// ReadWorkouts.
TEST_F(Engagement, DashboardStartReadsTheWorkoutStoreFile) {
  {
    WorkoutDataProcessor writer(clock_);
    // Written with the type Arm, which the dashboard is expected to read back as Shoulder Flexion.
    for (const auto& w : Workouts({100, 200, 300})) writer.AddWorkoutToDatabase(w);  // "Arm"
    QVRWorkout neck = WorkoutDaysAgo(1, 500);
    neck.type = "Neck";
    writer.AddWorkoutToDatabase(neck);
    ASSERT_TRUE(writer.SaveCurrentState());
  }
  // Without this the reader would find the workouts still in memory, and the file would not be
  // tested.
  WorkoutDatabase::Reset();  // a new run: the store is empty until a reader loads workouts.dat
  QVRWorkoutSaveLoadManager::SetDataFolder(dir_);
  AddDashboard();
  world_->Frame(1.0 / 60);
  const auto sent = Events("Exercise Performance Shoulder Flexion");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NEAR(Number(sent[0], "Performance Percent Compared to Average"), 1.5, 1e-6);
  EXPECT_TRUE(Events("Exercise Performance Neck Extension").empty());  // a single workout
}

// Uses different games for the two signals, so a mix-up of their texts would show: Toucan stands
// for knee extension and Kiwi for neck extension.
TEST_F(Engagement, GameSessionsAreReportedWithTheirExerciseAndDurationInHours) {
  AddDashboard();
  world_->Frame(1.0 / 60);
  AnalyticsActions::TriggerToucanStarted();
  AnalyticsActions::TriggerKiwiCompleted(90);
  const auto started = Events("Game Session Started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(Text(started[0], "Exercise Type"), "Knee Extension");
  const auto completed = Events("Game Session Completed");
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(Text(completed[0], "Exercise Type"), "Neck Extension");
  EXPECT_DOUBLE_EQ(Number(completed[0], "Duration"), 90.0 / 3600.0);
}

// Follows a session from the game flow signals through the tracker and the dashboard to the queued
// event. The limit is strict: 40 frames of 0.25 s make exactly 10 s and do not count. Halves go to
// the even second, so 10.5 gives 10, while 11.5 and 12.5 both give 12.
TEST_F(Engagement, ATrackedGameCompletesOnlyAfterMoreThanTenSecondsRoundedHalfToEven) {
  struct Case {
    double frameSeconds;
    int frames;
    int64_t expected;  // -1: no completion
  };
  const Case cases[] = {{0.25, 40, -1}, {0.1, 101, 10}, {0.25, 42, 10}, {0.25, 46, 12}, {0.25, 50, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameSeconds * c.frames);
    // A new world for each case removes the former tracker, which would otherwise answer the same
    // static signals too.
    MakeWorld();
    auto& tracker = world_->CreateObject("Tracker").AddComponent<MixpanelTracker>();
    tracker.type = WorkoutType::HipFlexion;
    AddDashboard();
    std::vector<int64_t> completions;
    int starts = 0;
    Connection a = AnalyticsActions::onBunnyStarted.Subscribe([&] { ++starts; });
    Connection b = AnalyticsActions::onBunnyCompleted.Subscribe([&](int64_t s) { completions.push_back(s); });
    // Lets the components start before the game does. This frame is not part of the measured time,
    // which is set to zero at the game's start.
    world_->Frame(1.0 / 60);
    GameFlowActions::TriggerGameStart();
    for (int i = 0; i < c.frames; ++i) world_->Frame(c.frameSeconds);
    GameFlowActions::TriggerGameFinish();
    EXPECT_EQ(starts, 1);
    if (c.expected < 0) {
      EXPECT_TRUE(completions.empty());
      EXPECT_TRUE(tracker.shouldTrackDuration());  // a short game keeps measuring
      EXPECT_TRUE(Events("Game Session Completed").empty());
    } else {
      ASSERT_EQ(completions.size(), 1u);
      EXPECT_EQ(completions[0], c.expected);
      EXPECT_FALSE(tracker.shouldTrackDuration());
      const auto sent = Events("Game Session Completed");
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(Text(sent[0], "Exercise Type"), "Hip Flexion");
      EXPECT_DOUBLE_EQ(Number(sent[0], "Duration"), static_cast<double>(c.expected) / 3600.0);
    }
  }
}

// The first part leaves the type unset, which counts as NONE and only warns. A value outside the
// catalog is logged as an error instead.
TEST_F(Engagement, ATrackerWithoutAWorkoutTypeWarns) {
  auto& tracker = world_->CreateObject("Tracker").AddComponent<MixpanelTracker>();
  world_->Frame(1.0 / 60);
  LogCapture log;
  GameFlowActions::TriggerGameStart();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Tried to send event for workout type NONE"));
  tracker.type = static_cast<WorkoutType>(9);
  tracker.StartTrackingDuration();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Workout type not defined!"));
}

TEST_F(Engagement, StartUpRegistersTheFixedLocationOnceAndOptingOutStopsEverything) {
  const fs::path dir = dir_ / "analytics";
  fs::create_directories(dir);
  // With a folder the client keeps files there, so the test can check the queue file and the
  // opt-out marker as well.
  MakeWorld(dir);
  world_->CreateObject("Mixpanel").AddComponent<QVRMixpanel>();
  world_->Frame(1.0 / 60);
  world_->RegisterScene("next", [](World& w) { w.CreateObject("Mixpanel").AddComponent<QVRMixpanel>(); });
  world_->LoadSceneNow("next");  // a second one in a later scene is a duplicate
  world_->Frame(1.0 / 60);
  const auto started = Events("AppStarted");
  // Still one event after the second scene, so the duplicate component did not run its set-up
  // again.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(Text(started[0], "$city"), "happy_city");
  EXPECT_EQ(Text(started[0], "$region"), "fantasy_land");

  ASSERT_TRUE(QVRMixpanel::instance());
  QVRMixpanel::instance()->StopTracking();
  EXPECT_TRUE(client_->optedOut());
  EXPECT_EQ(prefs_.GetInt("OptOutTracking"), 1);
  EXPECT_FALSE(fs::exists(dir / analytics::kQueueFileName));
  AnalyticsActions::TriggerBunnyStarted();
  // AppStarted was waiting in the queue before, so an empty queue also shows that opting out drops
  // what had not been sent.
  EXPECT_TRUE(client_->QueuedEvents().empty());

  // A later run: the stored choice keeps the client out even if its own marker is gone.
  fs::remove(dir / analytics::kOptOutFileName);
  MakeWorld(dir);
  world_->CreateObject("Mixpanel").AddComponent<QVRMixpanel>();
  world_->Frame(1.0 / 60);
  EXPECT_TRUE(client_->optedOut());
  EXPECT_TRUE(client_->QueuedEvents().empty());
  // Destroys the client before the last check, so that a queue file written on shutdown would be
  // noticed.
  world_.reset();
  EXPECT_FALSE(fs::exists(dir / analytics::kQueueFileName));
}

// Uses frames of 0.25 s, which floats hold exactly, so the timer sums have no rounding error and
// the expected texts are exact.
TEST_F(Engagement, FirstTimeTimersRunEveryFrameAndReportOnce) {
  auto& data = world_->CreateObject("UserTesting").AddComponent<QVRUserTestingAnalyticsData>();
  world_->CreateObject("Second").AddComponent<QVRUserTestingAnalyticsData>();
  world_->Frame(0.25);
  // The object added first stays the instance although a second one exists.
  EXPECT_EQ(QVRUserTestingAnalyticsData::instance(), &data);

  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) world_->Frame(0.25);
  };
  data.StartTomatoTotalCalibrationTimer();
  data.StartTomatoCalibrationStep1Timer();
  // Step 1 gets 4 frames, step 2 gets 2 and step 3 gets 3, that is 1.0, 0.5 and 0.75 s, and the
  // total gets all 9, or 2.25 s.
  frames(4);
  data.StartTomatoCalibrationStep2Timer();
  frames(2);
  data.StartTomatoCalibrationStep3Timer();
  frames(3);
  data.EndTomatoCalibrationTimer();
  auto tomato = Events("Tomato Calibration Completed First Time");
  ASSERT_EQ(tomato.size(), 1u);
  EXPECT_EQ(Text(tomato[0], "Tomato Total Calibration Time: "), "2.3");  // 2.25 rounds away from zero
  EXPECT_EQ(Text(tomato[0], "Tomato Step 1 Time: "), "1.0");
  EXPECT_EQ(Text(tomato[0], "Tomato Step 2 Time: "), "0.5");
  EXPECT_EQ(Text(tomato[0], "Tomato Step 3 Time: "), "0.8");
  EXPECT_EQ(data.tomatoCalibrationTotalTime, 0.0f);
  EXPECT_EQ(prefs_.GetInt("IsTomatoCalibrationDoneOnce"), 1);
  // A second calibration is measured but not sent, since its once key is already marked.
  data.StartTomatoTotalCalibrationTimer();
  frames(1);
  data.EndTomatoCalibrationTimer();
  EXPECT_EQ(Events("Tomato Calibration Completed First Time").size(), 1u);

  data.StartFirstScoreTimer();
  frames(6);
  data.EndFirstScoreTimer("Bunny");
  data.StartFirstScoreTimer();
  data.EndFirstScoreTimer("Bunny");
  // Kiwi has its own key and so is reported, but the timer was cleared by the calls for Bunny,
  // which gives 0.0.
  data.EndFirstScoreTimer("Kiwi");
  auto points = Events("First Point Received");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(Text(points[0], "Game: "), "Bunny");
  EXPECT_EQ(Text(points[0], "Duration: "), "1.5");
  EXPECT_EQ(Text(points[1], "Duration: "), "0.0");

  data.StartOnBoardingTimer();
  frames(1);
  data.EndOnBoardingTimer("Tomato", true, false);
  auto onboarding = Events("Onboarding Completed");
  ASSERT_EQ(onboarding.size(), 1u);
  EXPECT_EQ(Text(onboarding[0], "2nd Button Press: "), "True");
  EXPECT_EQ(Text(onboarding[0], "3rd Button Press: "), "False");

  data.VoiceInputUsed("Kiwi");
  data.VoiceInputUsed("Kiwi");
  EXPECT_EQ(Events("Voice Input Used").size(), 1u);
  data.CalibrationWasLostAndSendAnalytics("Grapes", "Face lost");
  data.CalibrationWasLostAndSendAnalytics("Grapes", "Face lost");
  EXPECT_EQ(Events("Calibration Lost").size(), 2u);

  data.StartGrapeCalibrationTimer();
  data.StartFirstMechanicTimer();
  frames(2);
  data.ResetAllTimers();
  // The frames after the reset show that the timers were stopped and not merely set to zero.
  frames(2);
  EXPECT_EQ(data.grapesCalibrationTotalTime, 0.0f);
  EXPECT_EQ(data.firstMechanicTimer, 0.0f);
}

// Checks that a formatted date parses back to the same time, and that shorter forms without
// leading zeros or without a time are accepted too.
TEST(InvariantText, DatesAndNumbers) {
  const auto t = QVRDateTimeHelper::Make(2024, 3, 5, 7, 8, 9);
  ASSERT_TRUE(t);
  EXPECT_EQ(FormatInvariantDate(*t), "03/05/2024 07:08:09");
  EXPECT_EQ(ParseInvariantDate("03/05/2024 07:08:09"), t);
  EXPECT_EQ(ParseInvariantDate("3/5/2024 7:08:09"), t);
  EXPECT_EQ(ParseInvariantDate("3/5/2024"), QVRDateTimeHelper::Make(2024, 3, 5));
  // These fail at different points: month 13 and 30 February have valid digits but are no dates,
  // the dashes are not the expected separator, PM is left over at the end, and a year needs four
  // digits.
  for (const char* bad : {"", "13/01/2024 00:00:00", "02/30/2024", "2024-03-05", "03/05/2024 07:08:09 PM", "1/1/24"})
    EXPECT_FALSE(ParseInvariantDate(bad)) << bad;
  // February has no 31st, so the day is cut to the 29th of the leap year while the time of day is
  // kept. The next case steps back across the year.
  EXPECT_EQ(FormatInvariantDate(engagement::AddMonths(*QVRDateTimeHelper::Make(2024, 3, 31, 12), -1)),
            "02/29/2024 12:00:00");
  EXPECT_EQ(FormatInvariantDate(engagement::AddMonths(*QVRDateTimeHelper::Make(2024, 1, 15), -1)),
            "12/15/2023 00:00:00");
  EXPECT_EQ(FormatN1(1234.56), "1,234.6");
  EXPECT_EQ(FormatN1(1234567.0), "1,234,567.0");
  // A quarter lies halfway between two tenths and goes away from zero, as does -2.25 on the
  // negative side.
  EXPECT_EQ(FormatN1(0.25), "0.3");
  EXPECT_EQ(FormatN1(0.0), "0.0");
  EXPECT_EQ(FormatN1(-2.25), "-2.3");
}

}  // namespace
}  // namespace pp
