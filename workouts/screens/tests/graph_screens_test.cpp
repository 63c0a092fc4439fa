// The progress scene on a real store: the slider table, how series go onto the charts, page
// and metric switching, the pop-up fades, and the report files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../../tests/store_fixture.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/l10n/localization.h"
#include "pp/storage/files.h"
#include "pp/testsupport/shared_data.h"
#include "pp/workouts/screens/graph_screens.h"
#include "pp/workouts/screens/progress_report.h"

namespace pp::workouts::screens {
namespace {

// Run divides by this to turn seconds into frames, and the world is stepped by the same length, so
// fades advance in fixed, repeatable steps.
constexpr double kFrame = 1.0 / 60.0;

// Builds a series whose x is the position from 0, so Points({7.2f, 3, 1}) has x 0, 1, 2 and labels
// l0, l1, l2.
std::vector<QVRDataPoint> Points(std::initializer_list<float> ys) {
  std::vector<QVRDataPoint> out;
  float x = 0;
  for (float y : ys) {
    out.emplace_back(x, y, "l" + std::to_string(static_cast<int>(x)));
    x += 1.0f;
  }
  return out;
}

// Equal values at x 0 to n - 1, labelled w0 upwards, so a case can tell from a label which week a
// position holds.
std::vector<QVRDataPoint> Weekly(int n, float y) {
  std::vector<QVRDataPoint> out;
  for (int i = 0; i < n; ++i) out.emplace_back(static_cast<float>(i), y, "w" + std::to_string(i));
  return out;
}

TEST(SliderTable, RangesCaptionsAndLabels) {
  struct Row {
    int v;
    bool daily;
    int count, xMin, xMax;
    std::string unit;
  };
  // Weekly rows start at 4v + 1 and end at 52, so v = 12 starts at 49 and covers 4 weeks. Daily
  // rows start at v - 12 and end at 14, so v = 20 starts at 8 and covers 7 days. Value 0 is
  // captioned as one year, so its count is 1 although the range spans 52 weeks.
  const Row rows[] = {{0, false, 1, 1, 52, "Year"},   {1, false, 48, 5, 52, "Weeks"}, {12, false, 4, 49, 52, "Weeks"},
                      {13, true, 14, 1, 14, "Days"},  {20, true, 7, 8, 14, "Days"},   {26, true, 1, 14, 14, "Days"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.v);
    const SliderRange got = RangeForSlider(r.v);
    EXPECT_EQ(got.daily, r.daily);
    EXPECT_EQ(got.count, r.count);
    EXPECT_EQ(got.xMin, r.xMin);
    EXPECT_EQ(got.xMax, r.xMax);
    EXPECT_EQ(got.unitTerm, r.unit);
  }
  // Labelled points: every point at 11 and 12, even ones daily and at 9-10, every fifth at
  // 6-8, every eighth below.
  EXPECT_TRUE(IsLabelledPoint(12, 3));
  // Each false case uses an index that just misses its slider's step: 3 is odd at 20, and 4 is a
  // multiple of neither 5 at slider 7 nor 8 at slider 0.
  EXPECT_FALSE(IsLabelledPoint(20, 3));
  EXPECT_TRUE(IsLabelledPoint(9, 4));
  EXPECT_TRUE(IsLabelledPoint(7, 10));
  EXPECT_FALSE(IsLabelledPoint(7, 4));
  EXPECT_TRUE(IsLabelledPoint(0, 16));
  EXPECT_FALSE(IsLabelledPoint(0, 4));
  // An empty series still yields one label, a single space, so the axis is never given an empty
  // label list.
  EXPECT_EQ(AxisLabels(0, {}), std::vector<std::string>{" "});
}

TEST(ShowSeries, Cases) {
  // One run of ShowSeries on fresh charts; check then reads both charts. In look, the first flag
  // picks the simple panel's scaling and the second fixes the y maximum at the number that
  // follows.
  struct Case {
    const char* name;
    int v;
    std::vector<QVRDataPoint> points, average;
    SeriesLook look;
    std::function<void(const charts::BarChart&, const charts::LineChart&)> check;
  };
  const Case cases[] = {
      {"empty history: no bars, one blank label, y 0..1 with 2 labels", 20, {}, {}, {},
       [](const charts::BarChart& b, const charts::LineChart& l) {
         EXPECT_TRUE(b.dataSets[0].entries.empty());
         EXPECT_EQ(b.xAxis.valueLabels, std::vector<std::string>{" "});
         EXPECT_EQ(*b.yAxis.max, 1.0f);
         EXPECT_EQ(b.yAxis.labelCount, 2);
         EXPECT_EQ(*l.yAxis.max, 1.0f);
         EXPECT_EQ(l.dataSets[1].entries[0].y, 0.0f);
       }},
      {"empty range of motion keeps its fixed 100", 20, {}, {}, {false, true, 100},
       [](const charts::BarChart& b, const charts::LineChart&) { EXPECT_EQ(*b.yAxis.max, 100.0f); }},
      {"a maximum bar of 1 gives 2 labels and a maximum of 2", 26, Points({0, 1, 0}), {}, {},
       [](const charts::BarChart& b, const charts::LineChart& l) {
         EXPECT_EQ(*b.yAxis.max, 2.0f);
         EXPECT_EQ(b.yAxis.labelCount, 2);
         EXPECT_EQ(*b.xAxis.min, 14.0f);
         EXPECT_EQ(*b.xAxis.max, 14.0f);
         // The second line set has two points and ends at the window's right edge. Its height here
         // is the highest bar, 1, not the axis maximum of 2.
         ASSERT_EQ(l.dataSets[1].entries.size(), 2u);
         EXPECT_EQ(l.dataSets[1].entries[1].x, 14.0f);
         EXPECT_EQ(l.dataSets[1].entries[1].y, 1.0f);
       }},
      {"all metrics 0", 20, Points({0, 0, 0, 0}), Points({0, 0, 0, 0}), {},
       [](const charts::BarChart& b, const charts::LineChart& l) {
         EXPECT_EQ(*b.yAxis.max, 1.0f);
         // GetRollingAverage fills the positions before its first real average with 0. Plotting
         // those would draw a false line along the bottom, so of the x values 0 to 3 just 3
         // remains.
         EXPECT_TRUE(l.dataSets[0].entries.size() == 1u);  // only x >= 3 is an average
       }},
      {"7.2 rounds up to 8 with 5 labels; the line keeps the bars' x bounds", 20, Points({7.2f, 3, 1}), {}, {},
       [](const charts::BarChart& b, const charts::LineChart& l) {
         EXPECT_EQ(*b.yAxis.max, 8.0f);
         // Five labels over 0 to 8 give steps of 2: 0, 2, 4, 6, 8.
         EXPECT_EQ(b.yAxis.labelCount, 5);
         EXPECT_EQ(*l.xAxis.min, *b.xAxis.min);
         EXPECT_EQ(*l.xAxis.max, *b.xAxis.max);
         EXPECT_EQ(b.barSpacing, 4.0f);
       }},
      {"the simple panel truncates and uses the maximum as is", 20, Points({4.9f, 1}), {}, {true, false, 100},
       [](const charts::BarChart& b, const charts::LineChart&) {
         // 4.9 becomes 4 here, where the other scaling would round it up; three labels then mark
         // 0, 2 and 4.
         EXPECT_EQ(*b.yAxis.max, 4.0f);
         EXPECT_EQ(b.yAxis.labelCount, 3);
       }},
      {"53 weekly points: slider 12 shows 49..52", 12, Weekly(53, 2), {}, {},
       [](const charts::BarChart& b, const charts::LineChart& l) {
         EXPECT_EQ(*b.xAxis.min, 49.0f);
         EXPECT_EQ(*b.xAxis.max, 52.0f);
         EXPECT_EQ(l.dataSets[1].entries[1].x, 52.0f);
         // The window is set through the axis bounds alone. All 53 labels stay on the axis, so
         // label 50 still belongs to x = 50 while 49 to 52 is in view.
         EXPECT_EQ(b.xAxis.valueLabels.size(), 53u);
         EXPECT_EQ(b.xAxis.valueLabels[50], "w50");
       }},
      {"54 weekly points: the window ends at the current week", 0, Weekly(54, 2), {}, {},
       [](const charts::BarChart& b, const charts::LineChart& l) {
         // With 54 points the last x is 53, one past the slider's usual 52, so the range 1..52
         // moves by one to 2..53. Without the move the current week would fall outside the chart.
         EXPECT_EQ(*b.xAxis.min, 2.0f);
         EXPECT_EQ(*b.xAxis.max, 53.0f);
         EXPECT_EQ(l.dataSets[1].entries[1].x, 53.0f);
         const auto layout = b.Layout({0, 0, 1000, 400}, [](const std::string&, const charts::ChartStyle&) { return 5.0f; });
         EXPECT_EQ(layout.bars.size(), 52u);
         // The points at x 0 and 1 lie left of the window; together with the 52 bars drawn they
         // account for all 54.
         EXPECT_EQ(layout.clippedBelowMin, 2);
         EXPECT_EQ(layout.clippedAboveMax, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    charts::BarChart bars;
    charts::LineChart line;
    // The version is read before the call because a redraw shows up as a rise in it, not as a
    // particular number.
    const uint64_t before = bars.version();
    ShowSeries(bars, &line, c.v, c.points, c.average, c.look);
    EXPECT_GT(bars.version(), before);  // refreshed
    // Holds for every case: ShowSeries hands over the whole series and leaves hiding to the axis
    // range.
    EXPECT_EQ(bars.dataSets[0].entries.size(), c.points.size());
    c.check(bars, line);
  }
}

// Tests that need history add their workouts before calling Open, so the scene finds them when it
// loads. The expected dates and indexes rest on the fixture clock standing at 10:00 on 20 March
// 2024, a Wednesday.
class GraphScene : public test::StoreTest {
 protected:
  // Localization and the scene registration come before the load, which refers to the scene by
  // name. The second of frames that follows lets the objects start before the manager is looked
  // up.
  void Open() {
    world_ = std::make_unique<World>(WorldOptions{1, &prefs_, &clock_});
    world_->AddSystem<l10n::Localization>(storage::AssetsFolder() / "l10n");
    RegisterGraphScene(*world_);
    world_->LoadSceneNow("8_Graph_Exercise_Documentation");
    Run(1.0);
    manager_ = world_->FindAnyObject<AdvanceGraphUIManager>();
    ASSERT_NE(manager_, nullptr);
  }
  // Adding 0.5 rounds to the nearest frame. 0.1 s is 6 frames, but the division may land just
  // under 6, and plain truncation would then run 5.
  void Run(double s) { world_->Run(static_cast<int>(s / kFrame + 0.5), kFrame); }
  // Asked for anew at each use, because switching page or metric changes which graph is current; a
  // reference kept across a switch would show the old one.
  QVRExerciseGraph& Graph() {
    QVRExerciseGraph* g = manager_->currentGraph();
    EXPECT_NE(g, nullptr);
    return *g;
  }
  const charts::BarChart& Bars() { return Graph().barChart->chart; }

  // Declared before world_, which is given its address. Members are destroyed in reverse order, so
  // the world goes first and can still use the preferences while it shuts down.
  Preferences prefs_;
  std::unique_ptr<World> world_;
  // Points into world_, so it must not be used once world_ has been reset.
  AdvanceGraphUIManager* manager_ = nullptr;
};

TEST_F(GraphScene, PagesMetricsAndTheSlider) {
  {
    WorkoutDataProcessor p(clock_);
    // Just played (not yet in any file): shoulder flexion today, 10 s at 50 and 30 s at 70.
    Add(p, "Arm", "2024-03-20T09:00:00", 300, {QVRStaticHold(50, 10), QVRStaticHold(70, 30)});
    // Too old for the 15 daily points but inside the year, so it can show up in the weekly series
    // alone.
    Add(p, "Arm", "2024-02-01T09:00:00", 120, {QVRStaticHold(40, 5)});
    Add(p, "KneeExtension", "2024-03-19T09:00:00", 60);
  }
  Open();
  // Start: page 0, static hold, the daily series at the default slider value 20.
  EXPECT_EQ(manager_->currentExerciseNo, 0);
  EXPECT_EQ(manager_->currentType(), ExerciseDataType::StaticHoldDuration);
  EXPECT_EQ(manager_->graphTitle->text, "Shoulder Flexion");
  EXPECT_FALSE(manager_->graphTitleEn->object().activeSelf());
  ASSERT_TRUE(Graph().processed());
  // The daily series runs from 14 days ago (index 0) to today (index 14), hence 15 points. Slider
  // value 20 brings 8 to 14 into view, the last seven days.
  EXPECT_EQ(Bars().dataSets[0].entries.size(), 15u);
  // The hold lengths of one day are added: 10 + 30 = 40 seconds.
  EXPECT_EQ(Bars().dataSets[0].entries[14].y, 40.0f);  // today
  EXPECT_FALSE(Graph().emptyNotice->activeSelf());
  EXPECT_EQ(*Bars().xAxis.min, 8.0f);
  EXPECT_EQ(Graph().selectedNoWeeks->text, "7 - Days");
  EXPECT_EQ(Graph().weekLabel->text, "Days");

  // The slider: 12 is the last four weeks, 26 today only; the value is kept.
  Graph().weeksSlider->SetValue(12);
  EXPECT_EQ(Graph().selectedNoWeeks->text, "4 - Weeks");
  EXPECT_EQ(Graph().weekLabel->text, "Weeks");
  EXPECT_EQ(*Bars().xAxis.min, 49.0f);
  EXPECT_EQ(*Bars().xAxis.max, 52.0f);
  // The weekly series has one point for each Monday from 20 March 2023 to 18 March 2024, so index
  // 52 is the current week.
  EXPECT_EQ(Bars().dataSets[0].entries.size(), 53u);
  EXPECT_EQ(Bars().dataSets[0].entries[52].y, 40.0f);  // this week
  Graph().weeksSlider->SetValue(26);
  EXPECT_EQ(Graph().selectedNoWeeks->text, "1 - Days");
  EXPECT_EQ(prefs_.GetInt(kAdvancedWeekValKey), 26);

  // Range of motion: the rounded weighted mean of today, y fixed at 100; the info button shows.
  int unselected = 0;
  Connection c = GraphActions::OnRomUnselected.Subscribe([&] { ++unselected; });
  manager_->OpenRangeGraph();
  GraphActions::RomSelected();
  EXPECT_EQ(manager_->currentType(), ExerciseDataType::RangeOfMotion);
  // Heights are weighted by hold time: (50 * 10 + 70 * 30) / 40 = 2600 / 40 = 65. An unweighted
  // mean would give 60.
  EXPECT_EQ(Bars().dataSets[0].entries[14].y, 65.0f);
  EXPECT_EQ(*Bars().yAxis.max, 100.0f);
  EXPECT_TRUE(world_->FindIncludingInactive("RomInfoButton")->activeSelf());
  EXPECT_EQ(Graph().selectedNoWeeks->text, "1 - Days");  // the new graph takes the stored value

  // Page 1 offers no range graph: static hold instead, RomUnselected, the button disabled.
  manager_->NextExercise();
  EXPECT_EQ(manager_->currentExerciseNo, 1);
  EXPECT_EQ(manager_->currentType(), ExerciseDataType::StaticHoldDuration);
  EXPECT_EQ(unselected, 1);
  EXPECT_FALSE(manager_->romButton->interactable);
  EXPECT_FALSE(world_->FindIncludingInactive("RomInfoButton")->activeSelf());
  EXPECT_EQ(manager_->graphTitle->text, "Trunk Extension");
  // No workouts at all gives an empty series, not 15 zeros, and this is the case in which the
  // empty notice appears.
  EXPECT_TRUE(Bars().dataSets[0].entries.empty());  // no spine workouts
  EXPECT_EQ(*Bars().yAxis.max, 1.0f);
  EXPECT_TRUE(Graph().emptyNotice->activeSelf());

  // Wrap-around backwards: page 0 goes to the last page; only one graph is shown at a time.
  manager_->PrevExercise();
  manager_->PrevExercise();
  // Two steps back from page 1 pass through 0 and wrap to 4, the last of the five pages.
  EXPECT_EQ(manager_->currentExerciseNo, 4);
  EXPECT_TRUE(manager_->romButton->interactable);
  EXPECT_EQ(manager_->graphTitle->text, "Knee Extension");
  manager_->OpenWorkoutGraph();
  EXPECT_EQ(Bars().dataSets[0].entries[13].y, 1.0f);  // yesterday
  // Counts over every group and metric, so a graph left active by an earlier page or metric switch
  // would raise the sum above 1.
  int shown = 0;
  for (const auto& g : manager_->graphGroups)
    for (const auto& graph : g.graphs) shown += graph->object().activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, 1);
}

TEST_F(GraphScene, PopUpFadesIgnoreRequestsWhileRunning) {
  Open();
  auto* pop = world_->FindAnyObject<RangeOfMotionPopUpCanvas>();
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(pop->group->alpha, 0.0f);
  EXPECT_FALSE(pop->group->blocksRaycasts);
  manager_->RequestAppropriateRomInfoPopup();  // page 0: shoulder flexion
  EXPECT_TRUE(pop->shoulderFlexionPopup->activeSelf());
  // Checked before any frame runs: the request itself starts the fade, while alpha changes in the
  // frames that follow.
  EXPECT_TRUE(pop->animating());
  Run(0.5);
  EXPECT_FLOAT_EQ(pop->group->alpha, 1.0f);
  EXPECT_TRUE(pop->group->blocksRaycasts);
  GraphActions::RomPopupHideRequest();
  // Six frames leave the fade-out unfinished, which the next request needs in order to arrive in
  // the middle of it.
  Run(0.1);
  manager_->NextExercise();
  manager_->NextExercise();
  manager_->RequestAppropriateRomInfoPopup();  // neck extension, during the fade-out: no fade in
  Run(0.5);
  EXPECT_FLOAT_EQ(pop->group->alpha, 0.0f);
  EXPECT_FALSE(pop->group->blocksRaycasts);
  EXPECT_FALSE(pop->animating());
  // Page 1 has no pop-up.
  manager_->PrevExercise();
  manager_->RequestAppropriateRomInfoPopup();
  EXPECT_FALSE(pop->animating());
}

TEST_F(GraphScene, SimplePanelCountsAllExercisesAndForgetsTheSliderValue) {
  {
    WorkoutDataProcessor p(clock_);
    Add(p, "Arm", "2024-03-20T09:00:00", 60);
    Add(p, "Neck", "2024-03-20T10:00:00", 60);
    // The seven-day limit includes its own boundary, so this workout counts and the one a second
    // older does not. With the Arm and Neck workouts the total is 3.
    Add(p, "Spine", "2024-03-13T10:00:00", 60);  // exactly seven days before now
    Add(p, "Spine", "2024-03-13T09:59:59", 60);  // just before
  }
  prefs_.SetInt(kAdvancedWeekValKey, 26);
  Open();
  world_->FindIncludingInactive("AllExercisesPanel")->SetActive(true);
  Run(0.1);
  auto* simple = world_->FindAnyObject<QVRExerciseDataSimple>();
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->lastSevenDaysCount(), 3);
  EXPECT_EQ(simple->exercisesNoText->text, "3");
  // Arm and Neck both fall on today, and the simple panel adds them up across exercises.
  EXPECT_EQ(simple->barChart->chart.dataSets[0].entries[14].y, 2.0f);
  EXPECT_EQ(*simple->barChart->chart.yAxis.max, 2.0f);  // the maximum as is
  // Destroying the world must remove the stored slider value, so the key set above has to be gone
  // although prefs_ itself lives on.
  world_.reset();
  EXPECT_FALSE(prefs_.HasKey(kAdvancedWeekValKey));
}

TEST_F(GraphScene, ReportHasOnePagePerExerciseAndRefusesBadPeriods) {
  {
    WorkoutDataProcessor p(clock_);
    Add(p, "Arm", "2024-03-20T09:00:00", 300, {QVRStaticHold(60, 20)});
  }
  const auto today = *QVRDateTimeHelper::ParseIso("2024-03-20T10:00:00");
  ReportRequest r = DefaultPeriod(today);
  // The default period starts 364 days, or 52 whole weeks, before today, at midnight.
  EXPECT_EQ(QVRDateTimeHelper::ToIso(r.from), "2023-03-22T00:00:00");
  const auto pdf = folder_ / "report.pdf";
  std::string error;
  ASSERT_TRUE(WriteProgressReport(pdf, r, &error)) << error;
  // Needs the pdfinfo tool on the machine. Its error output is merged into the captured text so
  // that a failure message shows the cause.
  const auto info = testsupport::RunCommand("pdfinfo " + pdf.string() + " 2>&1");
  ASSERT_EQ(info.exitCode, 0) << info.out;
  // The exercises without history get a page too: Arm alone has a workout, yet there are five
  // pages.
  EXPECT_NE(info.out.find("Pages:           5"), std::string::npos) << info.out;

  r.format = ReportFormat::Png;
  const auto png = folder_ / "report.png";
  ASSERT_TRUE(WriteProgressReport(png, r, &error)) << error;
  const auto image = LoadImageFile(png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 1684);
  // The image format has no pages, so the five are placed below one another in one tall picture.
  EXPECT_GT(image->height(), 5 * 1190);

  // A period ending one day before its start must be refused with a message and leave no file
  // behind.
  r.to = r.from - std::chrono::days(1);
  EXPECT_FALSE(WriteProgressReport(folder_ / "bad.pdf", r, &error));
  EXPECT_EQ(error, "the period ends before it starts");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "bad.pdf"));
}

TEST(ReportDates, PatternsPerLanguage) {
  const auto d = *QVRDateTimeHelper::ParseIso("2024-03-05T09:30:00");
  EXPECT_EQ(FormatShortDate(d, ShortDatePatternFor("en")), "3/5/2024");
  EXPECT_EQ(FormatShortDate(d, ShortDatePatternFor("pt")), "05/03/2024");
  EXPECT_EQ(FormatShortDate(d, ShortDatePatternFor("sh")), "5.3.2024.");
  EXPECT_EQ(FormatShortDate(d, ShortDatePatternFor("zh-TW")), "2024/3/5");
  EXPECT_EQ(FormatShortDate(d, "yy-MM-dd"), "24-03-05");
  EXPECT_EQ(DefaultReportName(d, ReportFormat::Pdf), "pebble-pals-report-2024-03-05.pdf");
}

}  // namespace
}  // namespace pp::workouts::screens

namespace pp::workouts::screens {
namespace {

// More than a year of history: the weeks before the year still count in nothing, the weeks
// of the year all show.
TEST_F(GraphScene, HistoryLongerThanAYearShowsEveryWeekOfTheYear) {
  {
    WorkoutDataProcessor p(clock_);
    Add(p, "Neck", "2022-11-02T09:00:00", 60);  // far outside the year
    // WeeklySum matches weeks in order and waits at one that fits no Monday. If this older week
    // reached it first, the cursor would never move on and every bar would stay 0.
    Add(p, "Neck", "2023-03-01T09:00:00", 60);
    // d takes the values 0, 7, ... 357, which is 52 Mondays.
    for (int d = 0; d < 360; d += 7) {
      const auto t = QVRDateTimeHelper::UnixTimeStampToDateTime(Ts("2023-03-27T09:00:00") + d * 86400);
      Add(p, "Neck", QVRDateTimeHelper::ToIso(t).c_str(), 60);
    }
  }
  prefs_.SetInt(kAdvancedWeekValKey, 0);
  Open();
  manager_->NextExercise();
  manager_->NextExercise();  // page 2: neck extension
  manager_->OpenWorkoutGraph();
  const auto& entries = Bars().dataSets[0].entries;
  ASSERT_EQ(entries.size(), 53u);
  int weeksWithOne = 0;
  for (const auto& e : entries) weeksWithOne += e.y == 1.0f ? 1 : 0;
  EXPECT_EQ(weeksWithOne, 52);  // every Monday from 27 March 2023 to 18 March 2024
  // Index 0 is the week of 20 March 2023, one week before the first workout of the loop, so it
  // stays empty.
  EXPECT_EQ(entries[0].y, 0.0f);
}

}  // namespace
}  // namespace pp::workouts::screens
