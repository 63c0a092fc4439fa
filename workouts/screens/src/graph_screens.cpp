/*
 * Turns stored workouts into the charts of the progress scene and decides which chart, title and
 * pop-up is shown. Each graph loads its exercise once, keeps weekly and daily series with their
 * averages, and redraws through ShowSeries when its slider moves; RangeForSlider decides which
 * series and which stretch of it appears. The manager picks page and metric, loads the first graph
 * at the start and the others one per frame. The graphs share their slider position through a
 * preference, which the all-exercises panel deletes when torn down. Static events connect the
 * range-of-motion button to its pop-ups.
 */
#include "pp/workouts/screens/graph_screens.h"

#include <algorithm>
#include <cmath>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/math/mathf.h"
#include "pp/workouts/date_time_helper.h"

namespace pp::workouts::screens {

// These events are static and outlive any one scene, so listeners here subscribe through
// WhileEnabled; a subscription left behind would call into a destroyed component.
Event<> GraphActions::OnRomSelected;
Event<> GraphActions::OnRomUnselected;
Event<> GraphActions::OnRomPopupShoulderFlexionRequest;
Event<> GraphActions::OnRomPopupHipFlexionRequest;
Event<> GraphActions::OnRomPopupNeckExtensionRequest;
Event<> GraphActions::OnRomPopupKneeExtensionRequest;
Event<> GraphActions::OnRomPopupHideRequest;

namespace {

std::string Tr(const World& w, const char* term) {
  const auto* l10n = w.GetSystem<l10n::Localization>();
  // Without a Localization system the term itself is shown, which reads as English for most
  // labels.
  return l10n ? l10n->Translate(term) : term;
}

/// The weekly series walks the weeks from the oldest and stops at the first one that starts
/// before its year-long range, so a history longer than a year would show no week at all.
/// The graphs therefore group all workouts (weeks keep their true totals) and then keep only
/// the weeks from the range's first Monday on.
void KeepWeeksOfTheLastYear(WorkoutDataProcessor& p, const WallClock& clock) {
  using H = QVRDateTimeHelper;
  namespace chr = std::chrono;
  // The series' first Monday: the week of the same day a calendar year back.
  const LocalDateTime now = H::Now(clock);
  const auto today = chr::floor<chr::days>(now);
  chr::year_month_day ymd{today};
  ymd = ymd - chr::years(1);
  // Going back a year from 29 February gives a date that does not exist, so 2024-02-29 becomes
  // 2023-02-28, the last day of that month.
  if (!ymd.ok()) ymd = ymd.year() / ymd.month() / chr::last;
  const LocalDateTime firstMonday =
      H::GetClosestWeekStart(LocalDateTime(chr::local_days(ymd)) + (now - LocalDateTime(today)));
  // This replaces the processor's own weeks, so it has to run after ProcessCurrentData and before
  // the weekly series are read.
  p.WorkoutWeeks = p.GetWorkoutWeeksSince(H::DateTimeToUnixTimeStamp(firstMonday));
}

// The tolerance is relative above 1 and absolute below it. Near 21 it is about 0.0002, far less
// than one slider step, so a real step is never mistaken for no change.
bool Approximately(float a, float b) { return std::fabs(a - b) < 1e-5f * std::max({1.0f, std::fabs(a), std::fabs(b)}); }

int SliderInt(const ui::Slider* s) { return s ? static_cast<int>(std::lround(s->value())) : kDefaultWeekSliderValue; }

std::string Caption(const World& w, const SliderRange& r) {
  // Gives for example "48 - Weeks" at slider value 1; only the unit is translated.
  return std::to_string(r.count) + " - " + Tr(w, r.unitTerm);
}

}  // namespace

// Maps a slider value to the series, the caption and the visible x range. Value 1 shows 48 weeks,
// 5 to 52; value 12 shows 4 weeks, 49 to 52; value 13 changes to the daily series with 14 days, 1
// to 14; value 26 leaves only day 14. The right end stays fixed, so moving the slider drops the
// oldest points first.
SliderRange RangeForSlider(int v) {
  v = std::clamp(v, 0, 26);
  if (v == 0) return {false, 1, "Year", 1, 52, "Weeks"};
  if (v <= 12) return {false, 52 - 4 * v, "Weeks", 4 * v + 1, 52, "Weeks"};
  return {true, 27 - v, "Days", v - 12, 14, "Days"};
}

// Thins the labels as more points share the axis: every eighth for long ranges, every fifth at 6
// to 8, every second at 9 and 10, all at 11 and 12. The index counts from the start of the series
// and not from the window's edge, so a labelled date keeps its label while the slider moves within
// one band.
bool IsLabelledPoint(int v, int i) {
  if (v >= 13) return i % 2 == 0;
  if (v >= 11) return true;
  if (v >= 9) return i % 2 == 0;
  if (v >= 6) return i % 5 == 0;
  return i % 8 == 0;
}

std::vector<std::string> AxisLabels(int v, const std::vector<QVRDataPoint>& points) {
  std::vector<std::string> labels;
  labels.reserve(std::max<size_t>(1, points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    const bool on = IsLabelledPoint(v, static_cast<int>(i)) && !points[i].label.empty();
    // Points without a label get a space rather than being left out, so that label i still belongs
    // to point i. The list is never returned empty.
    labels.push_back(on ? points[i].label : " ");
  }
  if (labels.empty()) labels.push_back(" ");
  return labels;
}

void ShowSeries(charts::BarChart& bars, charts::LineChart* line, int v, const std::vector<QVRDataPoint>& points,
                const std::vector<QVRDataPoint>& average, const SeriesLook& look) {
  const SliderRange r = RangeForSlider(v);
  // The weekly series has 53 or 54 points (the Mondays from a year ago to this week) while the
  // axis is 52 weeks long. The window is anchored at the last point, the current week, so that
  // a week just played is always on screen: with 53 points this is exactly 1..52 (4v+1..52);
  // with 54 the window moves one week on. Older points stay outside and the chart shows a
  // chevron on that side.
  int shift = 0;
  // If the last point lies at 53, shift is 1 and the four-week window 49 to 52 becomes 50 to 53.
  // Daily series are never shifted.
  if (!r.daily && !points.empty()) shift = std::max(0, static_cast<int>(points.back().valueX) - 52);
  const int xMin = r.xMin + shift, xMax = r.xMax + shift;

  auto& set = bars.data(0);
  set.entries.clear();
  bars.xAxis.valueLabels = AxisLabels(v, points);
  // The maximum covers the whole series, including points outside the window, so the y axis and
  // the best line hold still while the slider moves within the weekly or the daily range.
  float m = 0.0f;
  for (const auto& p : points) {
    const float y = look.simple ? std::trunc(p.valueY) : p.valueY;
    set.entries.push_back({static_cast<int>(p.valueX), p.valueY});
    // A value that is not finite still goes to the chart as an entry but must not set the scale,
    // since an infinite maximum would make the axis useless.
    if (std::isfinite(y)) m = std::max(m, y);
  }
  bars.xAxis.min = static_cast<float>(xMin);
  bars.xAxis.max = static_cast<float>(xMax);
  // A detailed chart rounds the top up to a whole number: a tallest bar of 7.2 gives an axis to 8
  // with five labels. A fixed maximum overrides this, as range of motion does.
  float yMax = look.fixedMax ? static_cast<float>(look.fixedMaxValue) : (look.simple ? m : std::ceil(m));
  int labels = m < 5.0f ? 3 : 5;
  // Very low charts get one unit of headroom and just two labels: a tallest bar of 1 gives an axis
  // to 2, and an empty series an axis to 1.
  if (!look.simple && m <= 1.5f) {
    labels = 2;
    yMax = look.fixedMax ? static_cast<float>(look.fixedMaxValue) : std::ceil(m) + 1.0f;
  }
  bars.yAxis.max = yMax;
  bars.yAxis.labelCount = labels;
  bars.barSpacing = 4.0f;
  bars.Refresh();
  if (!line) return;
  line->data(0).entries.clear();
  // The rolling average holds 0 where its 3-point window is not full yet; those are no
  // averages, so the line starts at the first full window instead of dropping to 0.
  for (const auto& p : average)
    if (p.valueX >= 3.0f) line->data(0).entries.push_back({p.valueX, p.valueY});
  // The second set is the line at the tallest bar, across the whole axis.
  auto& ref = line->data(1);
  ref.kind = charts::LineKind::Reference;
  ref.entries.resize(2);
  // The line starts left of the window, at 0 or at the shift, while xMin is at least one higher,
  // so it crosses the plot from edge to edge at every slider value.
  ref.entries[0] = {static_cast<float>(r.daily ? 0 : shift), m};
  ref.entries[1] = {static_cast<float>(xMax), m};
  line->xAxis.min = static_cast<float>(xMin);
  line->xAxis.max = static_cast<float>(xMax);  // keeps the line over the bars
  // The overlay needs the same top value as the bars, or the average and best lines would appear
  // at the wrong height.
  line->yAxis.max = yMax;
  line->yAxis.labelCount = labels;
  line->Refresh();
}

// Decides whether the "No workouts yet" notice appears. Both ends of the window count, and a bound
// that is not set does not limit. With a window of 49 to 52, a workout only in week 40 still
// counts as nothing to show, and so does a bar of height 0.
bool HasVisibleValue(const charts::BarChart& bars) {
  const float lo = bars.xAxis.min.value_or(-INFINITY), hi = bars.xAxis.max.value_or(INFINITY);
  for (const auto& set : bars.dataSets)
    for (const auto& e : set.entries)
      if (static_cast<float>(e.x) >= lo && static_cast<float>(e.x) <= hi && e.y > 0.0f) return true;
  return false;
}

// --- QVRExerciseGraph ------------------------------------------------------------------------

void QVRExerciseGraph::OnSetUp() {
  // Subscribed once for the component's life, while OnEnable runs each time the graph is shown and
  // would add another subscription each time.
  if (ui::Slider* s = weeksSlider.get()) WhileAlive(s->onValueChanged.Subscribe([this](float) { OnBarUpdate(); }));
}

// Picks up the slider position last stored by any of the graphs, so the chosen period carries over
// when the page or metric changes. It is set without notifying because OnBarUpdate is called
// directly below.
void QVRExerciseGraph::OnEnable() {
  if (ui::Slider* s = weeksSlider.get())
    s->SetValueWithoutNotify(static_cast<float>(world().preferences().GetInt(kAdvancedWeekValKey, kDefaultWeekSliderValue)));
  // No slider value: the next step always refreshes (a value such as 21 would not refresh when
  // the stored value is 21 itself).
  prevSliderVal_ = -1.0f;
  OnBarUpdate();
}

void QVRExerciseGraph::SetExerciseType(ExerciseType type) {
  lastType_ = type;
  if (processed_) return;  // a graph keeps the data of the first page it was bound to
  if (!initialized_) {
    // The processor is created on first use, so a graph that is never shown or warmed up costs
    // nothing.
    workoutDataProcessor_ = std::make_unique<WorkoutDataProcessor>(world().wallClock());
    initialized_ = true;
  }
  WorkoutDataProcessor& p = *workoutDataProcessor_;
  p.LoadWorkoutsFromDB(type);
  p.ProcessCurrentData();
  KeepWeeksOfTheLastYear(p, world().wallClock());
  // The cast goes through the number, so ExerciseDataType and GraphDataType must list the metrics
  // in the same order.
  const auto metric = static_cast<GraphDataType>(static_cast<int>(dataType));
  dataPts_ = p.GetWeeklySeries(metric);
  avgDataPts_ = p.GetWeeklyAverageSeries(metric);
  lastTwoWeeksDataPts_ = p.GetDailySeries(metric);
  lastTwoWeeksAvgDataPts_ = p.GetDailyAverageSeries(metric);
  // Range of motion keeps a fixed top value, so its charts can be compared by height; the other
  // metrics scale to their tallest bar.
  shouldOverrideMax_ = dataType == ExerciseDataType::RangeOfMotion;
  // Must be set before the draw below, because ShowForSlider draws empty series for a graph that
  // is not yet processed.
  processed_ = true;
  ShowForSlider(SliderInt(weeksSlider.get()));
}

// Redraws captions, charts and the empty notice for one slider value. It can run before the data
// is loaded, as when OnEnable comes before SetExerciseType; the chart is then empty and is drawn
// again after loading.
void QVRExerciseGraph::ShowForSlider(int v) {
  const SliderRange r = RangeForSlider(v);
  if (ui::Text* t = weekLabel.get()) t->text = Tr(world(), r.axisUnitTerm);
  if (yLabelChangesDailyToWeekly)
    if (ui::Text* t = yLabel.get()) t->text = Tr(world(), "Total Duration");
  if (ui::Text* t = selectedNoWeeks.get()) t->text = Caption(world(), r);
  charts::BarChartView* bars = barChart.get();
  if (!bars) {
    log::Warning("QVRExerciseGraph: no bar chart");
    return;
  }
  charts::LineChartView* line = avgLineChart.get();
  const SeriesLook look{false, shouldOverrideMax_, maxVal_};
  if (processed_) {
    ShowSeries(bars->chart, line ? &line->chart : nullptr, v, r.daily ? lastTwoWeeksDataPts_ : dataPts_,
               r.daily ? lastTwoWeeksAvgDataPts_ : avgDataPts_, look);
  } else {
    ShowSeries(bars->chart, line ? &line->chart : nullptr, v, {}, {}, look);
  }
  if (Object* o = emptyNotice.get()) o->SetActive(!HasVisibleValue(bars->chart));
}

void QVRExerciseGraph::OnBarUpdate() {
  const ui::Slider* s = weeksSlider.get();
  const float value = s ? s->value() : static_cast<float>(kDefaultWeekSliderValue);
  // Skips repeated calls with the same value. OnEnable sets the previous value to -1, which no
  // slider position equals, to force the first draw.
  if (Approximately(value, prevSliderVal_)) return;
  ShowForSlider(static_cast<int>(std::lround(value)));
  prevSliderVal_ = value;
  world().preferences().SetInt(kAdvancedWeekValKey, static_cast<int>(std::lround(value)));
}

// --- AdvanceGraphUIManager -----------------------------------------------------------------

namespace {
// The term is what gets translated, and the plain English name goes under the title. They are kept
// apart because a term such as "AP_Hip_Flexion" is a key and not fit to show.
struct PageInfo {
  const char* term;
  const char* english;
};
constexpr PageInfo kPages[] = {{"Shoulder Flexion", "Shoulder Flexion"},
                               {"Trunk Extension", "Trunk Extension"},
                               {"Neck Extension", "Neck Extension"},
                               {"AP_Hip_Flexion", "Hip Flexion"},
                               {"AP_Knee_Extension", "Knee Extension"}};
}  // namespace

QVRExerciseGraph* AdvanceGraphUIManager::currentGraph() const {
  if (currentExerciseNo < 0 || currentExerciseNo >= static_cast<int>(graphGroups.size())) return nullptr;
  return graphGroups[currentExerciseNo].graphs[static_cast<int>(currentType_)].get();
}

void AdvanceGraphUIManager::OnStart() {
  // UpdateRangeButton works on this cached button, so it is looked up before any page can change.
  if (Object* r = rangeButton.get()) romButton.Reset(r->GetComponent<ui::Button>());
  for (auto& g : graphGroups)
    for (auto& graph : g.graphs)
      if (graph) graph->object().SetActive(false);
  currentType_ = ExerciseDataType::StaticHoldDuration;
  if (!graphGroups.empty()) {
    if (QVRExerciseGraph* first = graphGroups[0].graphs[0].get()) {
      first->object().SetActive(true);
      first->SetExerciseType(graphGroups[0].type);
    }
  }
  started_ = true;
  UpdateTitle();
  // Goes through the normal opening path so that the button highlight is set too. The first graph
  // is already processed by now, so its workouts are not loaded a second time.
  OpenStaticHoldGraph();
}

// Loads the remaining graphs in the background, at most one per frame, so that the database work
// does not hold up the first picture or a later page change. The counter runs through pages and
// metrics: 6 means group 1, graph 2. Graphs already loaded are passed over within the same frame.
void AdvanceGraphUIManager::OnUpdate() {
  const size_t total = graphGroups.size() * 4;
  while (warmed_ < total) {
    AdvancedGraphGroup& group = graphGroups[warmed_ / 4];
    QVRExerciseGraph* graph = group.graphs[warmed_ % 4].get();
    ++warmed_;
    if (graph && !graph->processed()) {
      graph->SetExerciseType(group.type);
      return;
    }
  }
}

void AdvanceGraphUIManager::Open(ExerciseDataType type) {
  for (int i = 0; i < 4; ++i) {
    ui::Image* img = buttonImages[i].get();
    if (!img) continue;
    img->sprite = i == static_cast<int>(type) ? selectedSprite : defaultSprite;
  }
  // Set before Reload, which reads it to choose the graph.
  currentType_ = type;
  Reload();
}

void AdvanceGraphUIManager::Reload() {
  for (auto& g : graphGroups)
    for (auto& graph : g.graphs)
      if (graph) graph->object().SetActive(false);
  if (graphGroups.empty()) return;
  // The index is not checked here. It stays in range because NextExercise and PrevExercise wrap it
  // by the number of groups.
  AdvancedGraphGroup& group = graphGroups[currentExerciseNo];
  QVRExerciseGraph* graph = group.graphs[static_cast<int>(currentType_)].get();
  if (!graph) {
    log::Warning("AdvanceGraphUIManager: page ", currentExerciseNo, " has no graph ", static_cast<int>(currentType_));
    return;
  }
  // Activating comes first: it runs OnEnable, which takes over the shared slider position, and
  // SetExerciseType then draws with it if the data still had to be loaded.
  graph->object().SetActive(true);
  graph->SetExerciseType(group.type);
}

void AdvanceGraphUIManager::NextExercise() {
  if (graphGroups.empty()) return;
  currentExerciseNo = (currentExerciseNo + 1) % static_cast<int>(graphGroups.size());
  // The range button goes first because it may change the current metric, which Reload then uses
  // to pick the graph.
  UpdateRangeButton();
  UpdateTitle();
  Reload();
}

void AdvanceGraphUIManager::PrevExercise() {
  if (graphGroups.empty()) return;
  const int n = static_cast<int>(graphGroups.size());
  // The number of pages is added because % keeps a negative sign in C++: from page 0 of 5, (0 - 1
  // + 5) % 5 gives 4, while -1 % 5 would stay -1.
  currentExerciseNo = (currentExerciseNo - 1 + n) % n;
  UpdateRangeButton();
  UpdateTitle();
  Reload();
}

void AdvanceGraphUIManager::UpdateRangeButton() {
  ui::Button* b = romButton.get();
  // Page 1 is the trunk, which has no range of motion. If that metric is open on arrival, the view
  // falls back to static hold and the event is raised here, since no metric button was pressed to
  // do it.
  if (currentExerciseNo == 1) {
    if (b) b->interactable = false;
    if (currentType_ == ExerciseDataType::RangeOfMotion) {
      OpenStaticHoldGraph();
      GraphActions::RomUnselected();
    }
  } else if (b) {
    b->interactable = true;
  }
}

void AdvanceGraphUIManager::UpdateTitle() {
  const auto* l10n = world().GetSystem<l10n::Localization>();
  const bool english = !l10n || l10n->currentCode() == "en";
  if (ui::Text* en = graphTitleEn.get()) en->object().SetActive(!english);
  // kPages has five entries, so the clamp keeps the lookup inside the table whatever the number of
  // groups.
  const int page = std::clamp(currentExerciseNo, 0, 4);
  if (ui::Text* t = graphTitle.get()) t->text = Tr(world(), kPages[page].term);
  if (ui::Text* en = graphTitleEn.get()) en->text = kPages[page].english;
}

void AdvanceGraphUIManager::RequestAppropriateRomInfoPopup() {
  switch (currentExerciseNo) {
    case 0: GraphActions::RomPopupRequestShoulderFlexion(); break;
    case 2: GraphActions::RomPopupRequestNeckExtension(); break;
    case 3: GraphActions::RomPopupRequestHipFlexion(); break;
    case 4: GraphActions::RomPopupRequestKneeExtension(); break;
    // Page 1 ends up here and opens nothing.
    default: break;
  }
}

// --- QVRExerciseDataSimple -----------------------------------------------------------------

void QVRExerciseDataSimple::OnStart() {
  if (initialized_) return;
  processor_ = std::make_unique<WorkoutDataProcessor>(world().wallClock());
  WorkoutDataProcessor& p = *processor_;
  p.LoadAllWorkoutsFromDB();
  p.ProcessCurrentData();
  KeepWeeksOfTheLastYear(p, world().wallClock());
  dataPts_ = p.GetWeeklySeries(GraphDataType::WorkoutCount);
  avgDataPts_ = p.GetWeeklyAverageSeries(GraphDataType::WorkoutCount);
  lastTwoWeeksDataPts_ = p.GetDailySeries(GraphDataType::WorkoutCount);
  lastTwoWeeksAvgDataPts_ = p.GetDailyAverageSeries(GraphDataType::WorkoutCount);
  // Seven times 24 hours back from this moment, not seven calendar days: at 15:00 on a Tuesday it
  // counts from 15:00 the Tuesday before.
  const int64_t weekAgo = QVRDateTimeHelper::DateTimeToUnixTimeStamp(QVRDateTimeHelper::Now(world().wallClock())) -
                          7 * 24 * 3600;
  lastSevenDays_ = static_cast<int>(p.GetAllWorkoutsSince(weekAgo).size());
  if (ui::Text* t = exercisesNoText.get()) t->text = std::to_string(lastSevenDays_);
  initialized_ = true;
  const float v = weeksSlider ? weeksSlider->value() : static_cast<float>(kDefaultWeekSliderValue);
  Show(static_cast<int>(std::lround(v)));
  prevSliderVal_ = v;
}

// Compares the slider with the last drawn value on each update instead of subscribing to it. This
// slider neither reads nor writes the stored position of the graphs.
void QVRExerciseDataSimple::OnUpdate() {
  if (!initialized_) return;
  const float v = weeksSlider ? weeksSlider->value() : static_cast<float>(kDefaultWeekSliderValue);
  if (Approximately(v, prevSliderVal_)) return;
  prevSliderVal_ = v;
  Show(static_cast<int>(std::lround(v)));
}

void QVRExerciseDataSimple::Show(int v) {
  const SliderRange r = RangeForSlider(v);
  if (ui::Text* t = weekLabel.get()) t->text = Tr(world(), r.axisUnitTerm);
  if (ui::Text* t = selectedNoWeeks.get()) t->text = Caption(world(), r);
  charts::BarChartView* bars = barChart.get();
  if (!bars) return;
  charts::LineChartView* line = avgLineChart.get();
  ShowSeries(bars->chart, line ? &line->chart : nullptr, v, r.daily ? lastTwoWeeksDataPts_ : dataPts_,
             r.daily ? lastTwoWeeksAvgDataPts_ : avgDataPts_, SeriesLook{true, false, 100});
  if (Object* o = emptyNotice.get()) o->SetActive(!HasVisibleValue(bars->chart));
}

// Forgets the slider position the graphs share, so that it does not outlast this panel and the
// next graph enabled starts from the default.
void QVRExerciseDataSimple::OnTearDown() { world().preferences().DeleteKey(kAdvancedWeekValKey); }

// --- pop-ups -------------------------------------------------------------------------------

void RangeOfMotionInfoButtonEnabler::OnEnable() {
  WhileEnabled(GraphActions::OnRomSelected.Subscribe([this] {
    if (Object* b = infoButton.get()) b->SetActive(true);
  }));
  WhileEnabled(GraphActions::OnRomUnselected.Subscribe([this] {
    if (Object* b = infoButton.get()) b->SetActive(false);
  }));
}

void RangeOfMotionPopUpCanvas::OnSetUp() {
  if (ui::CanvasGroup* g = group.get()) {
    g->alpha = 0.0f;
    g->interactable = false;
    g->blocksRaycasts = false;
  }
}

void RangeOfMotionPopUpCanvas::OnEnable() {
  WhileEnabled(GraphActions::OnRomPopupShoulderFlexionRequest.Subscribe([this] { Show(shoulderFlexionPopup.get()); }));
  WhileEnabled(GraphActions::OnRomPopupHipFlexionRequest.Subscribe([this] { Show(hipFlexionPopup.get()); }));
  WhileEnabled(GraphActions::OnRomPopupKneeExtensionRequest.Subscribe([this] { Show(kneeExtensionPopup.get()); }));
  WhileEnabled(GraphActions::OnRomPopupNeckExtensionRequest.Subscribe([this] { Show(neckExtensionPopup.get()); }));
  WhileEnabled(GraphActions::OnRomPopupHideRequest.Subscribe([this] { Hide(); }));
}

void RangeOfMotionPopUpCanvas::Show(Object* popup) {
  // The card is chosen before the animation check, so a request during a fade still changes which
  // card is visible but does not start a second fade.
  for (Object* o : {shoulderFlexionPopup.get(), hipFlexionPopup.get(), kneeExtensionPopup.get(), neckExtensionPopup.get()})
    if (o) o->SetActive(o == popup);
  if (animating_) return;
  ui::CanvasGroup* g = group.get();
  if (!g) return;
  animating_ = true;
  g->interactable = true;
  g->blocksRaycasts = true;
  g->alpha = 0.0f;
  fade_ = tween::Fade(*g, 1.0f, kFadeSeconds).OnComplete([this] { animating_ = false; });
}

void RangeOfMotionPopUpCanvas::Hide() {
  if (animating_) return;
  ui::CanvasGroup* g = group.get();
  if (!g) return;
  animating_ = true;
  // Buttons stop reacting at once, but raycasts stay blocked until the fade ends. That keeps taps
  // off the graphs behind, and GraphSceneUtils reads the same flag to hold back the arrow keys.
  g->interactable = false;
  g->alpha = 1.0f;
  fade_ = tween::Fade(*g, 0.0f, kFadeSeconds).OnComplete([this, g] {
    g->blocksRaycasts = false;
    animating_ = false;
  });
}

}  // namespace pp::workouts::screens
