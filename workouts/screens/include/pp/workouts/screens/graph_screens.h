// The progress scene "8_Graph_Exercise_Documentation": one page per exercise with four metric
// graphs (one shown at a time), each a bar chart of the metric per week over the last year or
// per day over the last two weeks chosen with a slider, the 3-point rolling average and a
// dashed line at the tallest bar; range-of-motion information pop-ups; and the simpler
// all-exercises panel. Everything here lives as long as the scene and runs on the frame loop.
//
// The series come from WorkoutDataProcessor (the shared workout store, read when a graph is
// first bound to its page), so a game played just before the scene opened is shown.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pp/charts/chart_view.h"
#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/tween/tween.h"
#include "pp/ui/widgets.h"
#include "pp/workouts/graph_data.h"
#include "pp/workouts/workout_data_processor.h"

namespace pp {
class World;
}

namespace pp::workouts::screens {

/// Preference key (integer, default 20): the graphs' last slider value.
inline constexpr const char* kAdvancedWeekValKey = "Advanced_Week_Val";
inline constexpr int kDefaultWeekSliderValue = 20;

/// Static hub of the graph scene's events.
struct GraphActions {
  static Event<> OnRomSelected;
  static Event<> OnRomUnselected;
  static Event<> OnRomPopupShoulderFlexionRequest;
  static Event<> OnRomPopupHipFlexionRequest;
  static Event<> OnRomPopupNeckExtensionRequest;
  static Event<> OnRomPopupKneeExtensionRequest;
  static Event<> OnRomPopupHideRequest;

  static void RomSelected() { OnRomSelected.Trigger(); }
  static void RomUnselected() { OnRomUnselected.Trigger(); }
  static void RomPopupRequestShoulderFlexion() { OnRomPopupShoulderFlexionRequest.Trigger(); }
  static void RomPopupRequestHipFlexion() { OnRomPopupHipFlexionRequest.Trigger(); }
  static void RomPopupRequestNeckExtension() { OnRomPopupNeckExtensionRequest.Trigger(); }
  static void RomPopupRequestKneeExtension() { OnRomPopupKneeExtensionRequest.Trigger(); }
  static void RomPopupHideRequest() { OnRomPopupHideRequest.Trigger(); }
};

/// What slider value v (0 to 26) selects.
struct SliderRange {
  bool daily = false;
  int count = 0;         // the number in the caption: weeks, days, or 1 for "1 - Year"
  const char* unitTerm;  // "Year", "Weeks" or "Days" after the number
  int xMin = 0, xMax = 0;
  const char* axisUnitTerm;  // x-axis unit caption: "Weeks" or "Days"
};
SliderRange RangeForSlider(int v);
/// True when point `index` carries its date label at slider value v (others get " ").
bool IsLabelledPoint(int v, int index);
/// The x-axis labels of a series at slider value v: one per point, " " for unlabelled ones,
/// a single " " for no points.
std::vector<std::string> AxisLabels(int v, const std::vector<QVRDataPoint>& points);

/// How a series is put on the charts; the graphs and the simple panel differ in three points.
struct SeriesLook {
  bool simple = false;  // integer maximum used as is, no small-value rule
  bool fixedMax = false;
  int fixedMaxValue = 100;
};
/// Sets entries, labels, bounds and the reference line of `bars` and `line` (may be null) for
/// slider value v, and refreshes both. Weekly bounds end at the last point (see the source).
void ShowSeries(charts::BarChart& bars, charts::LineChart* line, int v, const std::vector<QVRDataPoint>& points,
                const std::vector<QVRDataPoint>& average, const SeriesLook& look);
/// True when a bar within the chart's x bounds is above 0.
bool HasVisibleValue(const charts::BarChart& bars);

/// One metric graph of one page.
class QVRExerciseGraph final : public Behaviour {
 public:
  ExerciseDataType dataType = ExerciseDataType::StaticHoldDuration;
  Ref<charts::BarChartView> barChart;
  Ref<charts::LineChartView> avgLineChart;  // optional
  Ref<ui::Slider> weeksSlider;
  Ref<ui::Text> selectedNoWeeks;
  Ref<ui::Text> weekLabel;
  bool yLabelChangesDailyToWeekly = false;
  Ref<ui::Text> yLabel;
  std::string dailyYLabelValue, weeklyYLabelValue;  // set in the scene, not used
  /// Shown over the chart while the range shown has no value (optional).
  Ref<Object> emptyNotice;

  void OnSetUp() override;
  void OnEnable() override;
  /// Binds the graph to a page's exercise; the series are computed on the first binding only.
  void SetExerciseType(ExerciseType type);
  /// The slider moved (or the graph was shown).
  void OnBarUpdate();

  bool processed() const { return processed_; }
  ExerciseType lastType() const { return lastType_; }
  const std::vector<QVRDataPoint>& weeklyPoints() const { return dataPts_; }
  const std::vector<QVRDataPoint>& dailyPoints() const { return lastTwoWeeksDataPts_; }

 private:
  void ShowForSlider(int v);
  std::unique_ptr<WorkoutDataProcessor> workoutDataProcessor_;
  float prevSliderVal_ = 21.0f;
  bool initialized_ = false;
  bool processed_ = false;
  ExerciseType lastType_ = ExerciseType::Arm;
  std::vector<QVRDataPoint> dataPts_, avgDataPts_, lastTwoWeeksDataPts_, lastTwoWeeksAvgDataPts_;
  bool shouldOverrideMax_ = false;
  int maxVal_ = 100;
};

struct AdvancedGraphGroup {
  ExerciseType type = ExerciseType::Arm;
  std::array<Ref<QVRExerciseGraph>, 4> graphs;  // by ExerciseDataType
};

/// The pages, the metric buttons and the titles.
class AdvanceGraphUIManager final : public Behaviour {
 public:
  Ref<Object> staticHoldButton, totalDurationButton, workoutButton, rangeButton;
  Ref<ui::Button> romButton;  // taken from rangeButton when created
  std::vector<AdvancedGraphGroup> graphGroups;
  int currentExerciseNo = 0;
  SpritePtr defaultSprite, selectedSprite;
  std::array<Ref<ui::Image>, 4> buttonImages;  // by ExerciseDataType
  Ref<ui::Text> graphTitle, graphTitleEn;

  void OnStart() override;
  /// Computes the series of one graph not shown yet per frame, so that later switches only
  /// show what is ready (a first binding queries the store and groups the weeks).
  void OnUpdate() override;
  void NextExercise();
  void PrevExercise();
  void OpenStaticHoldGraph() { Open(ExerciseDataType::StaticHoldDuration); }
  void OpenTotalDurationGraph() { Open(ExerciseDataType::TotalWorkoutDuration); }
  void OpenWorkoutGraph() { Open(ExerciseDataType::WorkoutCount); }
  void OpenRangeGraph() { Open(ExerciseDataType::RangeOfMotion); }
  void RequestAppropriateRomInfoPopup();

  ExerciseDataType currentType() const { return currentType_; }
  /// The graph shown now (null before the scene started).
  QVRExerciseGraph* currentGraph() const;

 private:
  void Open(ExerciseDataType type);
  void Reload();
  void UpdateRangeButton();
  void UpdateTitle();
  ExerciseDataType currentType_ = ExerciseDataType::StaticHoldDuration;
  bool started_ = false;
  size_t warmed_ = 0;  // graphs (page-major) looked at by the warm-up
};

/// The all-exercises panel: workout counts of every exercise together and the number of
/// workouts of the last seven days.
class QVRExerciseDataSimple final : public Behaviour {
 public:
  Ref<charts::BarChartView> barChart;
  Ref<charts::LineChartView> avgLineChart;
  Ref<ui::Slider> weeksSlider;
  Ref<ui::Text> selectedNoWeeks, weekLabel;
  Ref<ui::Text> exercisesNoText;
  Ref<Object> emptyNotice;  // optional, as on the graphs

  void OnStart() override;
  void OnUpdate() override;
  void OnTearDown() override;
  int lastSevenDaysCount() const { return lastSevenDays_; }

 private:
  void Show(int v);
  std::unique_ptr<WorkoutDataProcessor> processor_;
  bool initialized_ = false;
  float prevSliderVal_ = -1.0f;
  int lastSevenDays_ = 0;
  std::vector<QVRDataPoint> dataPts_, avgDataPts_, lastTwoWeeksDataPts_, lastTwoWeeksAvgDataPts_;
};

/// Bound to UI controls: raises the matching GraphActions events.
class GraphActionTrigger final : public Behaviour {
 public:
  void TriggerRomSelected() { GraphActions::RomSelected(); }
  void TriggerRomUnselected() { GraphActions::RomUnselected(); }
  void TriggerRomPopUpHide() { GraphActions::RomPopupHideRequest(); }
};

/// Shows its info button while the range-of-motion metric is selected.
class RangeOfMotionInfoButtonEnabler final : public Behaviour {
 public:
  Ref<Object> infoButton;
  void OnEnable() override;
};

/// The four range-of-motion pop-ups behind one fading group.
class RangeOfMotionPopUpCanvas final : public Behaviour {
 public:
  static constexpr float kFadeSeconds = 0.425f;
  Ref<Object> shoulderFlexionPopup, hipFlexionPopup, kneeExtensionPopup, neckExtensionPopup;
  Ref<ui::CanvasGroup> group;

  void OnSetUp() override;
  void OnEnable() override;
  void Show(Object* popup);
  void Hide();
  bool animating() const { return animating_; }

 private:
  bool animating_ = false;
  tween::Tween fade_;
};

/// Scene start fade and the back button.
class GraphSceneUtils final : public Behaviour {
 public:
  Ref<ui::CanvasGroup> fadePanel;
  /// Keys: Escape closes an open pop-up or panel, else goes back; Left and Right turn pages.
  Ref<AdvanceGraphUIManager> manager;
  Ref<RangeOfMotionPopUpCanvas> popups;
  Ref<Object> allExercisesPanel;
  void OnStart() override;
  void OnUpdate() override;
  void BackButtonTapped();
  /// Writes the report PDF into the documents folder and shows where (or why not).
  void SaveReportTapped();
  Ref<ui::Text> reportStatus;

 private:
  bool loading_ = false;
  tween::Tween fade_;
};

/// Registers the progress scene under its name (replacing a placeholder registered before).
void RegisterGraphScene(World& world);
/// Builds the scene into `world` (the registered builder).
void BuildGraphScene(World& world);

}  // namespace pp::workouts::screens
