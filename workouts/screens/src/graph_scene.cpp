// The progress scene's objects: a 1920x1080 canvas with the title plate and page arrows, the
// metric buttons on the left, the graph card with the four graphs of each page (one shown),
// the slider under the chart, the report button, the all-exercises panel, the
// range-of-motion pop-ups and the fade.
#include <cmath>
#include <string>

#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/scene_names.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "pp/workouts/graph_providers.h"
#include "pp/workouts/screens/graph_screens.h"
#include "pp/workouts/screens/progress_report.h"

namespace pp::workouts::screens {

namespace {

constexpr Color kInk = Color::Hex(0x3D2C8D);
constexpr Color kWhite = Color::Hex(0xFFFFFF);
constexpr Color kSky = Color::Hex(0x8FD3F4);

/// Bar colours per metric (ExerciseDataType order) from the palette.
constexpr Color kMetricColors[4] = {Color::Hex(0x4CC9F0), Color::Hex(0x9D79F2), Color::Hex(0x7BD389),
                                    Color::Hex(0xFF7AA2)};
// The per-metric arrays here are indexed by casting ExerciseDataType to int, so reordering that
// enum would put the wrong text and colour on a graph. The strings are localization terms; without
// a Localization system they are shown as they stand.
constexpr const char* kMetricTerms[4] = {"Static Hold", "Total Duration", "Workout Count", "Range of Motion"};
constexpr const char* kMetricUnitTerms[4] = {"Seconds", "Seconds", "Workouts", "Percent"};
constexpr const char* kButtonNames[4] = {"StaticHoldButton", "TotalDurationButton", "WorkoutButton", "RangeButton"};

/// A text that follows the current language (re-read on every language change).
class TermText final : public Behaviour {
 public:
  // The key rather than the shown text: Refresh looks it up again each time, so the label can
  // follow any number of language changes.
  std::string term;
  void OnEnable() override {
    // Refreshing on enable catches a language change made while the object was inactive, because
    // the subscription below lasts only while this component is enabled.
    Refresh();
    if (auto* l10n = world().GetSystem<l10n::Localization>())
      WhileEnabled(l10n->onRelocalize.Subscribe([this] { Refresh(); }));
  }
  void Refresh() {
    auto* t = GetComponent<ui::Text>();
    auto* l10n = world().GetSystem<l10n::Localization>();
    if (t) t->text = l10n ? l10n->Translate(term) : term;
  }
};

/// A rectangle whose centre sits at `centre` from the parent's `anchor` point.
ui::RectTransform& Box(Object& parent, std::string name, Vec2 anchor, Vec2 centre, Vec2 size) {
  auto& rt = ui::CreateRect(parent, std::move(name), anchor, centre, size);
  // With the pivot in the middle a position names the centre, so edges are half a size away: a
  // metric button at x 260 and 440 wide runs from 40 to 480. Positions passed to Box, Label and
  // the button helpers are all meant this way.
  rt.pivot = {0.5f, 0.5f};
  return rt;
}

// Returns the text instead of its rectangle, so a caller can adjust wrap or colour directly and
// still reach the object through object().
ui::Text& Label(Object& parent, std::string name, std::string text, float size, Vec2 anchor, Vec2 pos, Vec2 box,
                ui::TextAnchor align = ui::TextAnchor::MiddleCenter, Color color = kInk) {
  auto& rt = Box(parent, std::move(name), anchor, pos, box);
  auto& t = rt.object().AddComponent<ui::Text>(std::move(text), size);
  t.alignment = align;
  t.color = color;
  return t;
}

ui::Text& TermLabel(Object& parent, std::string name, std::string term, float size, Vec2 anchor, Vec2 pos, Vec2 box,
                    ui::TextAnchor align = ui::TextAnchor::MiddleCenter, Color color = kInk) {
  // The label gets a copy of the term here, and the string is moved into TermText on the next
  // line. Moving it here instead would leave TermText with nothing to look up on the next language
  // change.
  ui::Text& t = Label(parent, std::move(name), term, size, anchor, pos, box, align, color);
  t.object().AddComponent<TermText>().term = std::move(term);
  return t;
}

// Sliced images keep their corners unscaled while the middle stretches, so the same panel sprite
// serves the 1300 by 730 graph card and the 1100 by 640 pop-ups.
ui::Image& Sliced(Object& o, const char* sprite) {
  auto& img = o.AddComponent<ui::Image>(Assets::GetSprite(sprite));
  img.type = ui::ImageType::Sliced;
  return img;
}

/// A pill button with a label (term), or a round one with an icon.
ui::Button& PillButton(Object& parent, std::string name, const char* sprite, const char* term, Vec2 anchor, Vec2 pos,
                       Vec2 size, float textSize = 40) {
  auto& rt = Box(parent, std::move(name), anchor, pos, size);
  auto& img = Sliced(rt.object(), sprite);
  auto& b = rt.object().AddComponent<ui::Button>();
  // The button shows its state through this image, which is why MetricButtons can later give the
  // range button a grey sprite for its disabled state.
  b.targetGraphic = &img;
  // The label sits slightly above the middle: the button's lip is below its face.
  TermLabel(rt.object(), "Label", term, textSize, {0.5f, 0.5f}, {0, 5}, {size.x - 56, size.y}, ui::TextAnchor::MiddleCenter,
            kWhite)
      .wrap = false;
  return b;
}

ui::Button& RoundButton(Object& parent, std::string name, const char* sprite, const char* icon, Vec2 anchor, Vec2 pos,
                        float size) {
  auto& rt = Box(parent, std::move(name), anchor, pos, {size, size});
  auto& img = rt.object().AddComponent<ui::Image>(Assets::GetSprite(sprite));
  auto& b = rt.object().AddComponent<ui::Button>();
  b.targetGraphic = &img;
  // The icon takes 58 percent of the button, so it scales with it: about 75 units on a 130 button
  // and 64 on a 110 one. It sits 4 units high for the same reason as the pill's label.
  auto& ic = Box(rt.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {size * 0.58f, size * 0.58f});
  // The icon lies over the button's own image; taking it out of raycasts lets a tap in the middle
  // land on the button.
  ic.object().AddComponent<ui::Image>(Assets::GetSprite(icon)).raycastTarget = false;
  return b;
}

ui::Slider& WeeksSlider(Object& parent, Vec2 anchor, Vec2 pos, float width) {
  auto& track = Box(parent, "WeeksSlider", anchor, pos, {width, 48});
  Sliced(track.object(), "ui/slider_track.svg");
  // The handle's centre travels inside this area, 24 units in from each end of the track. On a 760
  // wide track that leaves 712 units for 26 steps, about 27 units a step.
  auto& area = ui::CreateStretched(track.object(), "Handle Slide Area", 24, 0, 24, 0);
  // The negative inset starts the fill 20 units left of the handle area, 4 units inside the
  // track's end, so some fill remains visible with the handle at the far left.
  auto& fill = ui::CreateStretched(area.object(), "Fill", -20, 0, 0, 0);
  Sliced(fill.object(), "ui/slider_fill.svg").raycastTarget = false;
  auto& handle = Box(area.object(), "Handle", {0, 0.5f}, {0, 0}, {80, 80});
  handle.object().AddComponent<ui::Image>(Assets::GetSprite("ui/slider_handle.svg"));
  auto& s = track.object().AddComponent<ui::Slider>();
  s.minValue = 0;
  // The range must match RangeForSlider, which reads 0 as the year, 1 to 12 as ever fewer weeks
  // and 13 to 26 as ever fewer days.
  s.maxValue = 26;
  s.wholeNumbers = true;
  s.fillRect = &fill;
  s.handleRect = &handle;
  s.pressedScale = 1.0f;
  // Only a starting position. QVRExerciseGraph::OnEnable replaces it with the stored one, while
  // the all-exercises panel draws its first chart from it.
  s.SetValueWithoutNotify(static_cast<float>(kDefaultWeekSliderValue));
  return s;
}

// Both charts of a pair take this same style. The insets decide where the plot area lies inside
// the rectangle, so giving one chart other insets would shift the average line away from the bars
// it belongs to.
charts::ChartStyle ChartLook(bool rtl) {
  charts::ChartStyle s;
  s.fontSize = 30;
  s.axisInset = 96;
  s.bottomInset = 58;
  s.topInset = 24;
  s.farInset = 34;
  s.lineWidth = 7;
  s.outlineWidth = 4;
  s.rightToLeft = rtl;
  return s;
}

/// A bar chart with the rolling-average line and the maximum line laid over it.
void Charts(Object& parent, Color barColor, bool rtl, Ref<charts::BarChartView>& bars, Ref<charts::LineChartView>& line,
            float bottom) {
  // The bar chart and the line chart are siblings with identical insets, and the line chart is
  // created second to lie on top. Change the two stretches together.
  auto& barRt = ui::CreateStretched(parent, "BarChart", 20, bottom, 30, 70);
  auto& b = barRt.object().AddComponent<charts::BarChartView>();
  b.chart.style = ChartLook(rtl);
  b.chart.data(0).color = barColor;
  auto& lineRt = ui::CreateStretched(parent, "AvgLineChart", 20, bottom, 30, 70);
  auto& l = lineRt.object().AddComponent<charts::LineChartView>();
  l.chart.style = ChartLook(rtl);
  // The bar chart already draws the axes, so the overlay hides its own. ShowSeries still sets
  // their ranges, because the hidden axes place the line's points.
  l.chart.xAxis.enabled = false;
  l.chart.yAxis.enabled = false;
  l.chart.data(0).color = Color::Hex(0xFF9F43);
  l.chart.data(1).color = Color::Hex(0x3D2C8D, 0.7f);
  l.chart.data(1).kind = charts::LineKind::Reference;
  l.chart.data(1).entries = {{0, 0}, {14, 0}};  // the two-entry maximum line
  // The views go back through the reference parameters, so each caller stores them straight in its
  // own component, where its drawing code later finds them.
  bars = &b;
  line = &l;
}

/// The legend row above the chart: bar swatch, average line, maximum line.
void Legend(Object& card, Color barColor, const char* barTerm) {
  // The row is 860 wide and ends 40 units from the card's right edge. The items below are placed
  // by their left edge within it, and the last text, 692 plus 168, ends exactly at 860; a wider
  // item means moving those after it.
  auto& row = Box(card, "Legend", {1, 1}, {-470, -46}, {860, 50});
  auto item = [&](const char* name, float left, Vec2 size, Color c, float radius) {
    // Box wants a centre, so half the width is added to the left edge: the average swatch at 330
    // and 56 wide is centred at 358.
    auto& rt = Box(row.object(), name, {0, 0.5f}, {left + size.x * 0.5f, 0}, size);
    auto& img = rt.object().AddComponent<ui::Image>();
    img.color = c;
    img.cornerRadius = radius;
    img.raycastTarget = false;
  };
  auto text = [&](const char* name, const char* term, float left, float width) {
    TermLabel(row.object(), name, term, 28, {0, 0.5f}, {left + width * 0.5f, 0}, {width, 50}, ui::TextAnchor::MiddleLeft)
        .wrap = false;
  };
  item("BarSwatch", 0, {30, 38}, barColor, 8);
  text("BarText", barTerm, 42, 270);
  item("AverageSwatch", 330, {56, 10}, Color::Hex(0xFF9F43), 5);
  text("AverageText", "Average", 398, 200);
  // Three short dashes stand for the maximum line, starting at 610, 632 and 654. The last ends at
  // 668, which leaves 24 units before its text.
  for (int i = 0; i < 3; ++i) item("MaxSwatch", 610.0f + 22.0f * static_cast<float>(i), {14, 7}, Color::Hex(0x3D2C8D, 0.7f), 3);
  text("MaxText", "Best", 692, 168);
}

/// "No workouts yet" in a soft pill over the middle of the chart.
Object& EmptyNotice(Object& card) {
  auto& pill = Box(card, "EmptyText", {0.5f, 0.5f}, {40, 60}, {640, 100});
  auto& bg = pill.object().AddComponent<ui::Image>();
  bg.color = Color::Hex(0xFFFFFF, 0.85f);
  bg.cornerRadius = 50;
  bg.raycastTarget = false;
  TermLabel(pill.object(), "Text", "No workouts yet", 40, {0.5f, 0.5f}, {0, 0}, {600, 100}).wrap = false;
  // Hidden until the first draw. After that the drawing code switches it on each slider change,
  // according to HasVisibleValue.
  pill.object().SetActive(false);
  return pill.object();
}

// Builds one complete graph with its own charts, legend, slider and captions, and stores each part
// in the component. No workouts are read here; the data arrives when AdvanceGraphUIManager calls
// SetExerciseType.
QVRExerciseGraph& Graph(Object& card, ExerciseDataType type, bool rtl, const std::string& name) {
  auto& root = ui::CreateStretched(card, name);
  auto& g = root.object().AddComponent<QVRExerciseGraph>();
  g.dataType = type;
  const int m = static_cast<int>(type);
  // The bottom inset of 190 keeps the chart clear of the week label, which is centred at 160 and
  // 44 high and so reaches up to 182.
  Charts(root.object(), kMetricColors[m], rtl, g.barChart, g.avgLineChart, 190);
  Legend(root.object(), kMetricColors[m], kMetricTerms[m]);
  auto& y = TermLabel(root.object(), "YLabel", kMetricUnitTerms[m], 30, {0, 1}, {340, -46}, {600, 50},
                      ui::TextAnchor::MiddleLeft);
  g.yLabel = &y;
  // Set for the total-duration graph alone, where ShowForSlider writes "Total Duration" into the
  // label instead of leaving the unit.
  g.yLabelChangesDailyToWeekly = type == ExerciseDataType::TotalWorkoutDuration;
  g.dailyYLabelValue = g.weeklyYLabelValue = kMetricUnitTerms[m];
  g.weekLabel = &Label(root.object(), "WeekLabel", "", 30, {0.5f, 0}, {0, 160}, {600, 44});
  // The track runs from 140 to 900, and the caption after it starts at 930 and ends at 1290, just
  // inside the 1300 wide card. Widening the slider therefore means moving the caption.
  g.weeksSlider = &WeeksSlider(root.object(), {0, 0}, {520, 84}, 760);
  auto& caption = Label(root.object(), "SelectedNoWeeks", "", 38, {0, 0}, {1110, 84}, {360, 60},
                        ui::TextAnchor::MiddleLeft);
  caption.wrap = false;  // one line, placed by its own width in every script
  g.selectedNoWeeks = &caption;
  g.emptyNotice = &EmptyNotice(root.object());
  return g;
}

/// A cream card with a title plate.
Object& Card(Object& parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size) {
  auto& rt = Box(parent, std::move(name), anchor, pos, size);
  Sliced(rt.object(), "ui/panel.svg");
  return rt.object();
}

/// What the parts of the scene are wired to.
struct Parts {
  // Parts owns nothing: it holds references to objects BuildGraphScene has already created, and
  // lives only while the builders run. Handlers must therefore capture the components themselves
  // and not the Parts.
  World& w;
  bool rtl;
  Object& root;
  GraphSceneUtils& utils;
  AdvanceGraphUIManager& manager;
  GraphActionTrigger& trigger;
};

void Backdrop(World& w) {
  Object& camObj = w.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  camObj.transform().SetPosition({0, 0, -10});
  auto& cam = camObj.AddComponent<Camera>();
  cam.orthographicSize = 5.0f;
  cam.backgroundColor = kSky;
  auto& sky = w.CreateObject("Sky").AddComponent<SpriteRenderer>(Assets::GetSprite("shell/sky.svg"));
  // An orthographic size of 5 is half the view height, so the view is 10 units high and, at 16:9,
  // 17.78 wide. The sky is sized to fill exactly that.
  sky.size = {17.78f, 10.0f};
  sky.sortingOrder = -100;
}

/// Back button, the title plate and the page arrows.
void Header(Parts& s) {
  auto& utils = s.utils;
  auto& manager = s.manager;
  auto& back = RoundButton(s.root, "BackButton", "ui/button_round_blue.svg", "icons/back.svg", {0, 1}, {100, -95}, 130);
  // The component that the handler captures also holds the subscription, so the handler cannot run
  // after that component is gone. The other handlers that capture utils or manager follow the same
  // rule.
  utils.WhileAlive(back.onClick.Subscribe([&utils] { utils.BackButtonTapped(); }));
  auto& plate = Box(s.root, "TitlePlate", {0.5f, 1}, {140, -92}, {900, 130});
  Sliced(plate.object(), "ui/panel_header.svg");
  auto& title = Label(plate.object(), "GraphTitle", "", 60, {0.5f, 0.5f}, {0, 6}, {820, 110});
  title.color = kWhite;
  title.wrap = false;
  manager.graphTitle = &title;
  // The English name under the translated title. UpdateTitle hides it when the game already runs
  // in English.
  manager.graphTitleEn = &Label(s.root, "GraphTitleEn", "", 32, {0.5f, 1}, {140, -182}, {900, 44});
  // The arrows sit 540 units either side of the plate's centre, 25 units clear of its edges. In a
  // right-to-left language only the icons are swapped; the left button still goes to the previous
  // exercise.
  auto& prev = RoundButton(s.root, "PrevExerciseButton", "ui/button_round_purple.svg",
                           s.rtl ? "icons/next.svg" : "icons/back.svg", {0.5f, 1}, {140 - 540, -92}, 130);
  auto& next = RoundButton(s.root, "NextExerciseButton", "ui/button_round_purple.svg",
                           s.rtl ? "icons/back.svg" : "icons/next.svg", {0.5f, 1}, {140 + 540, -92}, 130);
  manager.WhileAlive(prev.onClick.Subscribe([&manager] { manager.PrevExercise(); }));
  manager.WhileAlive(next.onClick.Subscribe([&manager] { manager.NextExercise(); }));
}

/// The four metric buttons and the range-of-motion info button beside the last one.
void MetricButtons(Parts& s) {
  auto& manager = s.manager;
  auto& trigger = s.trigger;
  manager.defaultSprite = Assets::GetSprite("ui/button_blue.svg");
  manager.selectedSprite = Assets::GetSprite("ui/button_purple.svg");
  // Three lists run in step here: button references, open methods and the term arrays. All follow
  // ExerciseDataType, because Open highlights the image whose index equals the metric's number.
  Ref<Object>* buttonRefs[4] = {&manager.staticHoldButton, &manager.totalDurationButton, &manager.workoutButton,
                                &manager.rangeButton};
  void (AdvanceGraphUIManager::*open[4])() = {&AdvanceGraphUIManager::OpenStaticHoldGraph,
                                               &AdvanceGraphUIManager::OpenTotalDurationGraph,
                                               &AdvanceGraphUIManager::OpenWorkoutGraph,
                                               &AdvanceGraphUIManager::OpenRangeGraph};
  for (int i = 0; i < 4; ++i) {
    auto& b = PillButton(s.root, kButtonNames[i], "ui/button_blue.svg", kMetricTerms[i], {0, 1},
                         {260, -330.0f - 150.0f * static_cast<float>(i)}, {440, 128}, 38);
    // The manager needs the range button later, to find its Button component in OnStart and
    // disable it on the page without a range of motion.
    buttonRefs[i]->Reset(&b.object());
    manager.buttonImages[i] = b.object().GetComponent<ui::Image>();
    const bool rom = i == 3;
    if (rom) {
      // Not offered on a page: the grey button, as every unavailable thing.
      b.disabledSprite = Assets::GetSprite("ui/button_grey.svg");
      b.disabledColor = Color::White();
    }
    auto fn = open[i];
    manager.WhileAlive(b.onClick.Subscribe([&manager, &trigger, fn, rom] {
      (manager.*fn)();
      if (rom) trigger.TriggerRomSelected();
      else trigger.TriggerRomUnselected();
    }));
  }
  auto& info = RoundButton(s.root, "RomInfoButton", "ui/button_round_yellow.svg", "icons/info.svg", {0, 1}, {530, -780}, 96);
  manager.WhileAlive(info.onClick.Subscribe([&manager] { manager.RequestAppropriateRomInfoPopup(); }));
  // The enabler sits on the root and not on the info button: its subscriptions last only while its
  // object is enabled, so on the hidden button it would never hear the event that shows it.
  s.root.AddComponent<RangeOfMotionInfoButtonEnabler>().infoButton = &info.object();
  info.object().SetActive(false);
}

/// The card with the four graphs of each page, in page order.
void GraphCard(Parts& s) {
  Object& card = Card(s.root, "GraphCard", {1, 0.5f}, {-690, -45}, {1300, 730});
  // This order is a contract with graph_screens.cpp: kPages gives the titles by the same index,
  // RequestAppropriateRomInfoPopup picks its pop-up by it, and UpdateRangeButton treats index 1,
  // the spine, as the page without a range.
  const ExerciseType pages[5] = {ExerciseType::Arm, ExerciseType::Spine, ExerciseType::Neck, ExerciseType::LegRaise,
                                 ExerciseType::KneeAngle};
  for (int p = 0; p < 5; ++p) {
    AdvancedGraphGroup group;
    group.type = pages[p];
    for (int m = 0; m < 4; ++m)
      group.graphs[m] = &Graph(card, static_cast<ExerciseDataType>(m), s.rtl, "Graph_" + std::to_string(p) + "_" + std::to_string(m));
    s.manager.graphGroups.push_back(group);
  }
}

void ReportButton(Parts& s) {
  auto& utils = s.utils;
  auto& save = PillButton(s.root, "SaveReportButton", "ui/button_pink.svg", "Save Report", {1, 0}, {-240, 62},
                          {400, 110}, 36);
  utils.WhileAlive(save.onClick.Subscribe([&utils] { utils.SaveReportTapped(); }));
  // SaveReportTapped writes its outcome here, the path of the saved file or the reason it failed,
  // so the box is wide and leaves wrapping on.
  utils.reportStatus = &Label(s.root, "ReportStatus", "", 28, {1, 0}, {-860, 62}, {800, 100},
                              s.rtl ? ui::TextAnchor::MiddleLeft : ui::TextAnchor::MiddleRight);
}

/// The all-exercises panel: an overlay opened by its button, closed by its own.
void AllExercisesPanel(Parts& s) {
  auto& allButton = PillButton(s.root, "AllExercisesButton", "ui/button_green.svg", "All Exercises", {0, 0}, {260, 110},
                               {440, 128}, 38);
  auto& overlayCanvas = ui::CreateCanvas(s.w, "AllExercisesCanvas", {1920, 1080}, 0.5f);
  // The canvases stack by this number: the panel at 5, the pop-ups at 10 and the fade at 100, so
  // that the fade covers everything when the scene opens or closes.
  overlayCanvas.sortingOrder = 5;
  auto& overlay = ui::CreateStretched(overlayCanvas.object(), "AllExercisesPanel");
  overlay.object().AddComponent<ui::Image>().color = Color::Hex(0x3D2C8D, 0.35f);
  Object& simpleCard = Card(overlay.object(), "AllExercisesCard", {0.5f, 0.5f}, {0, -10}, {1500, 900});
  auto& simplePlate = Box(simpleCard, "Plate", {0.5f, 1}, {0, 10}, {760, 120});
  Sliced(simplePlate.object(), "ui/panel_header.svg");
  TermLabel(simplePlate.object(), "Title", "All Exercises", 52, {0.5f, 0.5f}, {0, 6}, {700, 110},
            ui::TextAnchor::MiddleCenter, kWhite)
      .wrap = false;
  auto& simple = simpleCard.AddComponent<QVRExerciseDataSimple>();
  // The panel counts workouts, so it takes the bar colour of the Workout Count metric, entry 2.
  Charts(simpleCard, kMetricColors[2], s.rtl, simple.barChart, simple.avgLineChart, 200);
  // Charts leaves 70 units at the top, too little for the seven-day row, which reaches down to
  // 140. Both charts get the same new insets, or the line would no longer fit the bars.
  simple.barChart->GetComponent<ui::RectTransform>()->Stretch(30, 200, 40, 150);
  simple.avgLineChart->GetComponent<ui::RectTransform>()->Stretch(30, 200, 40, 150);
  TermLabel(simpleCard, "SevenDaysText", "Last 7 days", 34, {0, 1}, {280, -110}, {440, 50}, ui::TextAnchor::MiddleRight);
  simple.exercisesNoText = &Label(simpleCard, "ExercisesNoText", "", 44, {0, 1}, {580, -110}, {140, 60});
  simple.weekLabel = &Label(simpleCard, "WeekLabel", "", 30, {0.5f, 0}, {0, 170}, {600, 44});
  simple.weeksSlider = &WeeksSlider(simpleCard, {0, 0}, {560, 90}, 760);
  simple.selectedNoWeeks = &Label(simpleCard, "SelectedNoWeeks", "", 38, {0, 0}, {1150, 90}, {360, 60},
                                  ui::TextAnchor::MiddleLeft);
  simple.selectedNoWeeks->wrap = false;
  simple.emptyNotice = &EmptyNotice(simpleCard);
  auto& close = RoundButton(simpleCard, "CloseAllExercisesButton", "ui/button_round_pink.svg", "icons/close.svg", {1, 1},
                            {-80, -80}, 110);
  // Both handlers hold a Ref and check it before use, so a tap after the overlay is destroyed does
  // nothing.
  Ref<Object> overlayRef(&overlay.object());
  close.WhileAlive(close.onClick.Subscribe([overlayRef] {
    if (Object* o = overlayRef.get()) o->SetActive(false);
  }));
  allButton.WhileAlive(allButton.onClick.Subscribe([overlayRef] {
    if (Object* o = overlayRef.get()) o->SetActive(true);
  }));
  overlay.object().SetActive(false);
  // The overlay is registered and not its canvas, because GraphSceneUtils tells from the active
  // flag of this object whether Escape closes the panel or leaves the scene.
  s.utils.allExercisesPanel = &overlay.object();
}

/// The four range-of-motion pop-ups behind one fading group.
void RomPopUps(Parts& s) {
  auto& popCanvas = ui::CreateCanvas(s.w, "RomPopUpCanvas", {1920, 1080}, 0.5f);
  popCanvas.sortingOrder = 10;
  auto& popRoot = ui::CreateStretched(popCanvas.object(), "RomPopUps");
  auto& group = popRoot.object().AddComponent<ui::CanvasGroup>();
  popRoot.object().AddComponent<ui::Image>().color = Color::Hex(0x3D2C8D, 0.35f);
  // This object stays active even when nothing is shown, since the component hears requests only
  // while enabled. The group's alpha and raycast flags do the hiding instead.
  auto& pop = popRoot.object().AddComponent<RangeOfMotionPopUpCanvas>();
  pop.group = &group;
  struct PopText {
    const char* name;
    const char* title;
    const char* text;
    Ref<Object>* slot;
  };
  // Each entry points at the field that receives its card, so a new pop-up needs an entry here, a
  // field, a request event and a place in RangeOfMotionPopUpCanvas::Show. The trunk page has none,
  // as it offers no range of motion.
  const PopText pops[] = {
      {"ShoulderFlexionPopup", "Shoulder Flexion", "ROM Info Shoulder Flexion", &pop.shoulderFlexionPopup},
      {"HipFlexionPopup", "AP_Hip_Flexion", "ROM Info Hip Flexion", &pop.hipFlexionPopup},
      {"KneeExtensionPopup", "AP_Knee_Extension", "ROM Info Knee Extension", &pop.kneeExtensionPopup},
      {"NeckExtensionPopup", "Neck Extension", "ROM Info Neck Extension", &pop.neckExtensionPopup}};
  for (const PopText& p : pops) {
    Object& c = Card(popRoot.object(), p.name, {0.5f, 0.5f}, {0, 0}, {1100, 640});
    auto& plateRt = Box(c, "Plate", {0.5f, 1}, {0, 10}, {760, 120});
    Sliced(plateRt.object(), "ui/panel_header.svg");
    TermLabel(plateRt.object(), "Title", p.title, 48, {0.5f, 0.5f}, {0, 6}, {700, 110}, ui::TextAnchor::MiddleCenter,
              kWhite)
        .wrap = false;
    TermLabel(c, "Text", p.text, 38, {0.5f, 0.5f}, {0, -20}, {940, 420},
              s.rtl ? ui::TextAnchor::MiddleRight : ui::TextAnchor::MiddleLeft);
    auto& closePop = RoundButton(c, "ClosePopupButton", "ui/button_round_pink.svg", "icons/close.svg", {1, 1}, {-80, -80}, 110);
    // The button only raises the shared hide event; RangeOfMotionPopUpCanvas::Hide does the
    // fading. Escape takes the same path.
    closePop.WhileAlive(closePop.onClick.Subscribe([] { GraphActions::RomPopupHideRequest(); }));
    p.slot->Reset(&c);
    c.SetActive(false);
  }
  s.utils.popups = &pop;
}

/// The full-screen fade above everything.
void Fade(Parts& s) {
  auto& fadeCanvas = ui::CreateCanvas(s.w, "FadeCanvas", {1920, 1080}, 0.5f);
  fadeCanvas.sortingOrder = 100;
  auto& fade = ui::CreateStretched(fadeCanvas.object(), "FadePanel");
  // The colour is opaque and stays so. GraphSceneUtils fades the panel through the CanvasGroup's
  // alpha.
  fade.object().AddComponent<ui::Image>().color = Color(0.153f, 0.173f, 0.329f, 1.0f);
  s.utils.fadePanel = &fade.object().AddComponent<ui::CanvasGroup>();
}

}  // namespace

// Builds the whole scene in one pass. The three components on the root are created first because
// the builders after them write references into their fields and capture them in handlers. Text
// direction is read once, so the icons and alignments chosen from it hold until the scene is built
// again.
void BuildGraphScene(World& w) {
  w.screen().orientation = ScreenOrientation::LandscapeLeft;
  auto* l10n = w.GetSystem<l10n::Localization>();
  // Date labels follow the game's language.
  CultureInfo::SetShortDatePattern(ShortDatePatternFor(l10n ? l10n->currentCode() : "en"));
  Backdrop(w);
  auto& canvas = ui::CreateCanvas(w, "GraphCanvas", {1920, 1080}, 0.5f);
  Object& root = canvas.object();
  Parts s{w, l10n && l10n->isRightToLeft(), root, root.AddComponent<GraphSceneUtils>(),
          root.AddComponent<AdvanceGraphUIManager>(), root.AddComponent<GraphActionTrigger>()};
  s.utils.manager = &s.manager;
  Header(s);
  MetricButtons(s);
  GraphCard(s);
  ReportButton(s);
  AllExercisesPanel(s);
  RomPopUps(s);
  Fade(s);
}

void RegisterGraphScene(World& world) { world.RegisterScene(scene_names::kExerciseGraph, BuildGraphScene); }

}  // namespace pp::workouts::screens
