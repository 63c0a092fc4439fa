/*
 * Checks how stored workouts become weeks, daily and weekly graph series, rolling averages and
 * date labels. The tests add workouts through a processor, load one exercise, then compare the
 * weeks or series it builds. Daily series are built from the workouts of the last two weeks,
 * weekly ones from WorkoutWeeks, so ProcessCurrentData has to run after a load and before a weekly
 * series is asked for. Both ranges end at the fixture's clock, which some tests move.
 */
#include <gtest/gtest.h>

#include "pp/workouts/graph_providers.h"
#include "store_fixture.h"

namespace pp {
namespace {

class AggregationTest : public test::StoreTest {
 protected:
  // The pattern is fixed before a test body creates its processor, because providers read it only
  // once; otherwise labels would depend on the machine's locale.
  void SetUp() override {
    StoreTest::SetUp();
    CultureInfo::SetShortDatePattern("dd.MM.yyyy");
  }
  void TearDown() override {
    // The override is static, so it is taken back here and cannot reach later tests.
    CultureInfo::SetShortDatePattern(std::nullopt);
    StoreTest::TearDown();
  }
  // The fields of a week that the tests compare in one go. The defaulted equality compares floats
  // exactly, so the test data is chosen to give exact results.
  struct WeekView {
    std::string id;
    int endDay, count, holdLength;
    float duration, rom;
    bool operator==(const WeekView&) const = default;
  };
  static std::vector<WeekView> View(const std::vector<QVRWorkoutWeek>& weeks) {
    std::vector<WeekView> out;
    for (const auto& w : weeks) {
      // Filled by position: the order must match the fields of WeekView, and swapping two of the
      // ints would still compile.
      out.push_back({w.WeekId(), w.EndDay(), w.TotalWorkoutCount(), w.TotalStaticHoldLength(), w.TotalWorkoutDuration(),
                     w.AverageRangeOfMotion()});
    }
    return out;
  }
  static std::vector<float> Ys(const std::vector<QVRDataPoint>& points) {
    std::vector<float> out;
    for (const auto& p : points) out.push_back(p.valueY);
    return out;
  }
};

TEST_F(AggregationTest, WeekGrouping) {
  WorkoutDataProcessor p(clock_);
  EXPECT_TRUE(p.CreateWorkoutWeeks({}).empty());

  // First week starts at the first workout itself; Monday 00:00:00 and Sunday 23:59:59 of a
  // later week share it.
  Add(p, "Arm", "2024-02-28T10:00:00", 60, {QVRStaticHold(50.0f, 10.0f)});
  Add(p, "Arm", "2024-03-04T00:00:00", 120, {QVRStaticHold(20.0f, 2.5f)});
  Add(p, "Arm", "2024-03-10T23:59:59", 30, {QVRStaticHold(80.0f, 3.5f)});
  p.LoadArmWorkoutsFromDB();
  auto weeks = p.CreateWorkoutWeeks(p.Workouts);
  // Ranges are weighted by hold time: (2.5 s x 20 + 3.5 s x 80) / 6 s = 55, where a plain mean
  // would give 50. The hold length is the sum, 2.5 + 3.5 = 6.
  EXPECT_EQ(View(weeks), (std::vector<WeekView>{{"28/2", 3, 1, 10, 60.0f, 50.0f}, {"4/3", 10, 2, 6, 150.0f, 55.0f}}));
  EXPECT_EQ(weeks[0].StartEpochDate(), Ts("2024-02-28T10:00:00"));
  EXPECT_EQ(weeks[1].StartEpochDate(), Ts("2024-03-04T00:00:00"));
  EXPECT_EQ(weeks[1].Year(), 2024);
  EXPECT_EQ(weeks[1].Month(), 3);
  EXPECT_EQ(weeks[1].StartDay(), 4);

  // A first workout on a Sunday and one on the Wednesday after: one week.
  WorkoutDatabase::Reset();
  // The processor is used again after the Reset, so it is initialized before anything is added.
  p.Initialize();
  Add(p, "Neck", "2024-03-10T12:00:00", 60);
  Add(p, "Neck", "2024-03-13T12:00:00", 60);
  p.LoadNeckWorkoutsFromDB();
  // The week that opens on Sunday the 10th ends on Sunday the 17th, not on its own day, so
  // Wednesday the 13th falls into it. Without holds, the range and hold length are 0.
  EXPECT_EQ(View(p.CreateWorkoutWeeks(p.Workouts)), (std::vector<WeekView>{{"10/3", 17, 2, 0, 120.0f, 0.0f}}));

  // Three weeks apart after the first week: two empty weeks in between.
  WorkoutDatabase::Reset();
  p.Initialize();
  Add(p, "Spine", "2024-01-03T12:00:00", 60);
  Add(p, "Spine", "2024-01-08T08:00:00", 60);
  Add(p, "Spine", "2024-01-29T08:00:00", 60);
  p.LoadSpineWorkoutsFromDB();
  p.ProcessCurrentData();
  // Empty weeks keep their place with zeros. The end day is a day of the month only: the week of
  // 29 January ends on 4 February, hence 4.
  EXPECT_EQ(View(p.WorkoutWeeks), (std::vector<WeekView>{{"3/1", 7, 1, 0, 60.0f, 0.0f},
                                                         {"8/1", 14, 1, 0, 60.0f, 0.0f},
                                                         {"15/1", 21, 0, 0, 0.0f, 0.0f},
                                                         {"22/1", 28, 0, 0, 0.0f, 0.0f},
                                                         {"29/1", 4, 1, 0, 60.0f, 0.0f}}));
  // The week that starts exactly at the given time is included, so 22/1 and 29/1 remain.
  EXPECT_EQ(p.GetWorkoutWeeksSince(Ts("2024-01-22T00:00:00")).size(), 2u);
}

TEST_F(AggregationTest, DailySeriesOverTheLastTwoWeeks) {
  WorkoutDataProcessor p(clock_);  // now Wednesday 2024-03-20 10:00; window 6 March .. 20 March
  Add(p, "Arm", "2024-03-05T12:00:00", 60, {QVRStaticHold(99.0f, 5.0f)});  // before the window
  Add(p, "Arm", "2024-03-17T12:00:00", 100, {QVRStaticHold(25.0f, 4.0f)});
  Add(p, "Arm", "2024-03-18T09:00:00", 200, {QVRStaticHold(50.0f, 10.0f)});
  Add(p, "Arm", "2024-03-18T18:00:00", 300, {QVRStaticHold(70.0f, 30.0f)});
  Add(p, "Arm", "2024-03-19T18:00:00", 400);
  p.LoadArmWorkoutsFromDB();
  // The workout of 5 March is one day too old and is left out on loading.
  ASSERT_EQ(p.lastTwoWeeksWorkouts.size(), 4u);

  const auto rom = p.GetDataForRangeOfMotionGraphUsingDailyData();
  // One point per day with both ends included: index 0 is 6 March, 11 is the 17th and 14 is today.
  ASSERT_EQ(rom.size(), 15u);
  EXPECT_EQ(rom[0].label, "6.3");
  EXPECT_FALSE(rom[0].hasLabel);
  EXPECT_EQ(rom[14].label, "20.3");
  EXPECT_EQ(rom[14].valueX, 14.0f);
  std::vector<float> expected(15, 0.0f);
  expected[11] = 25.0f;
  expected[12] = 65.0f;  // (10 s x 50 + 30 s x 70) / 40 s
  EXPECT_EQ(Ys(rom), expected);
  // The processor also keeps the last series it built in DataPoints.
  EXPECT_EQ(p.DataPoints.size(), 15u);

  std::vector<float> holds(15, 0.0f), durations(15, 0.0f), counts(15, 0.0f);
  holds[11] = 4, holds[12] = 40;
  // The workout of the 19th has no holds: it adds to duration and count, but leaves range and hold
  // length at 0.
  durations[11] = 100, durations[12] = 500, durations[13] = 400;
  counts[11] = 1, counts[12] = 2, counts[13] = 1;
  EXPECT_EQ(Ys(p.GetDataForStaticHoldGraphUsingDailyData()), holds);
  EXPECT_EQ(Ys(p.GetDataForWorkoutDurationGraphUsingDailyData()), durations);
  EXPECT_EQ(Ys(p.GetDataForWorkoutCountGraphUsingDailyData()), counts);
  const auto avg = p.GetAverageDataForWorkoutCountGraphUsingDailyData();
  ASSERT_EQ(avg.size(), 15u);
  // Each average covers its own day and the two before it: (1 + 2 + 1) / 3 for the 19th.
  EXPECT_FLOAT_EQ(avg[13].valueY, 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(avg[14].valueY, 1.0f);  // (2 + 1 + 0) / 3

  // In the first second after midnight the window has one day less.
  SetNow("2024-03-21T00:00:00");
  EXPECT_EQ(p.GetDataForWorkoutCountGraphUsingDailyData().size(), 14u);
  SetNow("2024-03-21T00:00:02");
  EXPECT_EQ(p.GetDataForWorkoutCountGraphUsingDailyData().size(), 15u);

  // With no recent workouts the series is empty, not 15 zeros.
  p.lastTwoWeeksWorkouts.clear();
  EXPECT_TRUE(p.GetDataForWorkoutCountGraphUsingDailyData().empty());
}

TEST_F(AggregationTest, WeeklySeriesOverTheLastYear) {
  WorkoutDataProcessor p(clock_);
  Add(p, "Neck", "2024-03-06T12:00:00", 100, {QVRStaticHold(40.0f, 2.0f)});
  Add(p, "Neck", "2024-03-07T12:00:00", 100, {QVRStaticHold(60.0f, 2.0f)});
  Add(p, "Neck", "2024-03-18T12:00:00", 50, {QVRStaticHold(10.0f, 6.0f)});
  p.LoadNeckWorkoutsFromDB();
  p.ProcessCurrentData();

  // Index 50 is the Monday of 4 March, 51 that of 11 March and 52 that of 18 March. Index 51 has
  // no workouts and stays 0 in each series below.
  const auto counts = p.GetDataForWorkoutCountGraph();
  ASSERT_EQ(counts.size(), 53u);  // Mondays 20 March 2023 .. 18 March 2024
  EXPECT_EQ(counts.front().label, "20.3");
  EXPECT_TRUE(counts.front().hasLabel);
  EXPECT_EQ(counts.back().label, "18.3");
  std::vector<float> expected(53, 0.0f);
  expected[50] = 2.0f;  // the first week starts on Wednesday 6 March: its Monday is the 4th
  expected[52] = 1.0f;
  EXPECT_EQ(Ys(counts), expected);
  // (2 s x 40 + 2 s x 60) / 4 s = 50 for the first week; the single hold of the last week gives
  // 10.
  expected[50] = 50.0f, expected[52] = 10.0f;
  EXPECT_EQ(Ys(p.GetDataForRangeOfMotionGraph()), expected);
  expected[50] = 4.0f, expected[52] = 6.0f;
  EXPECT_EQ(Ys(p.GetDataForStaticHoldGraph()), expected);
  expected[50] = 200.0f, expected[52] = 50.0f;
  EXPECT_EQ(Ys(p.GetDataForWorkoutDurationGraph()), expected);
  // Averaging fills AvgDataPoints and leaves the plain series in DataPoints, so both can be drawn
  // together.
  const auto avg = p.GetAverageDataForWorkoutDurationGraph();
  EXPECT_EQ(p.AvgDataPoints.size(), 53u);
  EXPECT_EQ(p.DataPoints.size(), 53u);
  // The empty week counts in the average: (200 + 0 + 50) / 3.
  EXPECT_FLOAT_EQ(avg[52].valueY, 250.0f / 3.0f);

  // Near the end of a week the range reaches 54 Mondays.
  SetNow("2024-03-24T10:00:00");  // Sunday: a year back is Friday 24 March 2023
  EXPECT_EQ(p.GetDataForWorkoutCountGraph().size(), 53u);
  SetNow("2024-03-25T10:00:00");  // Monday: the range reaches from 20 March 2023 to 25 March 2024
  const auto longer = p.GetDataForWorkoutCountGraph();
  ASSERT_EQ(longer.size(), 54u);
  EXPECT_EQ(longer.back().label, "25.3");
  // Back to Wednesday the 20th, so that the range below has 53 Mondays again.
  SetNow("2024-03-20T10:00:00");

  // A week before the range stops the cursor: nothing after it is matched.
  Add(p, "Neck", "2022-01-05T12:00:00", 100);
  p.LoadNeckWorkoutsFromDB();
  p.ProcessCurrentData();
  EXPECT_EQ(Ys(p.GetDataForWorkoutCountGraph()), std::vector<float>(53, 0.0f));
  // As with the daily series, no weeks means no points at all.
  p.WorkoutWeeks.clear();
  EXPECT_TRUE(p.GetDataForWorkoutCountGraph().empty());
}

TEST_F(AggregationTest, DateLabelsFollowTheCulturesShortDatePattern) {
  // The pattern decides the order of day and month and the separator; leading zeros are never
  // printed. An empty pattern gives month first with "/", and one without a separator keeps its
  // order but also uses "/". From "yyyy. M. d." only the dot is taken, not the space.
  const std::pair<const char*, const char*> cases[] = {
      {"dd.MM.yyyy", "5.3"}, {"M/d/yyyy", "3/5"}, {"yyyy-MM-dd", "3-5"}, {"d/M/yy", "5/3"},
      {"", "3/5"},           {"ddMMyyyy", "5/3"}, {"yyyy. M. d.", "3.5"}};
  for (const auto& [pattern, label] : cases) {
    CultureInfo::SetShortDatePattern(pattern);
    // Created inside the loop, because a provider made earlier would keep the pattern of its own
    // creation.
    QVRGraphProviderBase provider(clock_);
    EXPECT_EQ(provider.GetWeekId(5, 3), label) << pattern;
  }
  // A provider reads the pattern once.
  CultureInfo::SetShortDatePattern("dd.MM.yyyy");
  QVRGraphProviderBase provider(clock_);
  EXPECT_EQ(provider.GetWeekId(25, 12), "25.12");
  CultureInfo::SetShortDatePattern("M/d/yyyy");
  EXPECT_EQ(provider.GetWeekId(25, 12), "25.12");
  EXPECT_EQ(QVRGraphProviderBase(clock_).GetWeekId(25, 12), "12/25");
  // The C locale's date format (%m/%d/%y) reads as month first with "/".
  {
    const char* old = std::getenv("LC_ALL");
    // setenv may invalidate the pointer from getenv, so the value is copied first. Afterwards
    // `old` only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(CultureInfo::SystemShortDatePattern(), "MM/dd/yy");
    if (old) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
  }
  // Base providers give empty series.
  EXPECT_TRUE(provider.GetGraphData(std::vector<QVRWorkoutWeek>{}).empty());
}

TEST_F(AggregationTest, RollingAverage) {
  std::vector<QVRDataPoint> points;
  // Point i has the value i + 1, so the expected means are easy to work out by hand.
  for (int i = 0; i < 15; ++i) points.emplace_back(static_cast<float>(i), static_cast<float>(i + 1));
  const auto avg = QVRGraphProviderBase::GetRollingAverage(points, 3);
  ASSERT_EQ(avg.size(), 15u);
  EXPECT_EQ(avg[0].valueY, 0.0f);
  EXPECT_EQ(avg[1].valueY, 0.0f);
  // The first average stands at index n, not n - 1: index 2 stays 0 although three points are
  // there by then.
  EXPECT_EQ(avg[2].valueY, 0.0f);
  EXPECT_FLOAT_EQ(avg[3].valueY, (2.0f + 3.0f + 4.0f) / 3.0f);
  EXPECT_FLOAT_EQ(avg[14].valueY, 14.0f);
  EXPECT_EQ(avg[7].valueX, 7.0f);
  EXPECT_FALSE(avg[7].hasLabel);
  // n = max(interval, 3).
  EXPECT_FLOAT_EQ(QVRGraphProviderBase::GetRollingAverage(points, 2)[3].valueY, 3.0f);
  const auto five = QVRGraphProviderBase::GetRollingAverage(points, 5);
  EXPECT_EQ(five[4].valueY, 0.0f);
  // Points 1 to 5 hold the values 2 to 6, whose mean is 4.
  EXPECT_FLOAT_EQ(five[5].valueY, 4.0f);
  // Too few points.
  EXPECT_TRUE(QVRGraphProviderBase::GetRollingAverage({points[0]}, 1).empty());
  EXPECT_TRUE(QVRGraphProviderBase::GetRollingAverage(points, 16).empty());
  // The number of points is compared with the interval as passed, not with the raised n: two
  // points are enough for interval 2, although n is 3.
  EXPECT_EQ(QVRGraphProviderBase::GetRollingAverage({points[0], points[1]}, 2).size(), 2u);
}

}  // namespace
}  // namespace pp
