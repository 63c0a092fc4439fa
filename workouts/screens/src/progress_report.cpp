/*
 * Builds a workout progress report, one landscape page per exercise type, and writes it as a PDF
 * or as one tall PNG. WriteProgressReport checks the period, sets the shared short date pattern,
 * has Collect turn stored workouts into weekly and daily series, and then runs DrawPage over the
 * results for either output. DrawPage works in page points throughout, so the same drawing code
 * serves both formats and the caller supplies the scale. The date pattern has to be set before the
 * series are collected and put back before returning. The remaining functions supply defaults
 * around that path: a period, a target folder, a file name and date formats.
 */
#include "pp/workouts/screens/progress_report.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "pp/charts/chart.h"
#include "pp/image/image.h"
#include "pp/l10n/localization.h"
#include "pp/render/frame.h"
#include "pp/render/painter.h"
#include "pp/render/pdf_document.h"
#include "pp/render/text.h"
#include "pp/storage/files.h"
#include "pp/workouts/graph_providers.h"
#include "pp/workouts/workout_data_processor.h"

extern char** environ;

namespace pp::workouts::screens {

namespace {

namespace fs = std::filesystem;
using H = QVRDateTimeHelper;
using namespace std::chrono;

constexpr float kPageW = 842.0f, kPageH = 595.0f;  // A4 landscape, points
constexpr float kMargin = 32.0f;
constexpr Color kInk = Color::Hex(0x3D2C8D);
constexpr Color kMetricColors[4] = {Color::Hex(0x4CC9F0), Color::Hex(0x9D79F2), Color::Hex(0x7BD389),
                                    Color::Hex(0xFF7AA2)};
// The index into these tables is the metric number used throughout: Metric, the Series arrays,
// kMetricColors and the GraphDataType cast in Collect all rely on the same order. Reordering one
// means reordering them all.
constexpr const char* kMetricTerms[4] = {"Static Hold", "Total Duration", "Workout Count", "Range of Motion"};
constexpr const char* kMetricUnitTerms[4] = {"Seconds", "Seconds", "Workouts", "Percent"};

struct Page {
  ExerciseType type;
  const char* term;
};
// Sets the page order. WriteProgressReport fills its data vector in this order and later pairs
// kPages[i] with data[i]. The term is a lookup key for translation, so its spelling matters even
// where it doesn't read as a title.
constexpr Page kPages[] = {{ExerciseType::Arm, "Shoulder Flexion"},
                           {ExerciseType::Spine, "Trunk Extension"},
                           {ExerciseType::Neck, "Neck Extension"},
                           {ExerciseType::LegRaise, "AP_Hip_Flexion"},
                           {ExerciseType::KneeAngle, "AP_Knee_Extension"}};

/// Reads a fixed local wall-clock time (the end of the period).
class FixedLocalClock final : public WallClock {
 public:
  // Goes through mktime, which reads the fields in the machine's time zone. The year counts from
  // 1900 and the month from 0, hence the offsets, and tm_isdst = -1 lets the library decide
  // whether daylight saving applies on that date.
  explicit FixedLocalClock(LocalDateTime local) {
    const auto f = H::Split(local);
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = -1;
    now_ = system_clock::from_time_t(std::mktime(&tm));
  }
  system_clock::time_point Now() const override { return now_; }

 private:
  system_clock::time_point now_;
};

// Drops the time of day, so period ends compare as whole days.
LocalDateTime DayStart(LocalDateTime t) { return floor<days>(t); }

struct Series {
  std::vector<QVRDataPoint> points, average;
};

// Both arrays are indexed by metric number, 0 to 3.
struct ExerciseData {
  std::array<Series, 4> weekly, daily;
};

float Metric(const QVRWorkoutWeek& w, int m) {
  switch (m) {
    case 0: return static_cast<float>(w.TotalStaticHoldLength());
    case 1: return w.TotalWorkoutDuration();
    case 2: return static_cast<float>(w.TotalWorkoutCount());
    default: return w.AverageRangeOfMotion();
  }
}

// Loads one exercise type and builds its series for all four metrics. Weekly points are laid out
// here slot by slot, while daily points come ready from the processor and are just trimmed to the
// period.
ExerciseData Collect(ExerciseType type, LocalDateTime from, LocalDateTime to) {
  // The series are read as they stand at the end of the period's last day.
  const FixedLocalClock clock(DayStart(to) + hours(23) + minutes(59) + seconds(59));
  WorkoutDataProcessor p(clock);
  p.LoadWorkoutsFromDB(type);
  p.ProcessCurrentData();
  ExerciseData d;
  QVRStaticHoldDurationGraphProvider labels(clock);
  const LocalDateTime firstMonday = H::GetClosestWeekStart(DayStart(from));
  const LocalDateTime lastMonday = H::GetClosestWeekStart(DayStart(to));
  // Counts both end weeks: week starts 14 days apart give 14 / 7 + 1 = 3 slots. A period inside
  // one week gives 1, so the weekly series is never empty when the period is in order.
  const int weeks = static_cast<int>(duration_cast<days>(lastMonday - firstMonday).count() / 7) + 1;
  for (int m = 0; m < 4; ++m) {
    auto& pts = d.weekly[m].points;
    // Creates a zero point for every week first, so weeks without workouts keep their place on the
    // axis. The x value is the slot number, which lets the next loop address slots directly.
    for (int i = 0; i < weeks; ++i) {
      const auto f = H::Split(firstMonday + days(7 * i));
      pts.emplace_back(static_cast<float>(i), 0.0f, labels.GetWeekId(f.day, f.month));
    }
    for (const auto& w : p.WorkoutWeeks) {
      const LocalDateTime monday = H::GetClosestWeekStart(H::UnixTimeStampToDateTime(w.StartEpochDate()));
      const auto i = duration_cast<days>(monday - firstMonday).count() / 7;
      // The test against firstMonday keeps a negative slot number from reaching the cast to size_t
      // below; the second test drops weeks after the period.
      if (monday < firstMonday || i >= weeks) continue;
      pts[static_cast<size_t>(i)].AddToY(Metric(w, m));
    }
    // Has to follow the loop above, since it averages the filled slots.
    d.weekly[m].average = QVRGraphProviderBase::GetRollingAverage(pts, 3);

    // Daily: the two weeks up to the period's end, without the days before its start.
    auto daily = p.GetDailySeries(static_cast<GraphDataType>(m));
    // A daily point's x counts days from this date. With a period ending on 20 March it is 6
    // March, so a start on 10 March keeps the points from x = 4 on. Kept points retain their x, so
    // the series may not begin at 0.
    const LocalDateTime firstDay = DayStart(to) - days(14);
    std::vector<QVRDataPoint> kept;
    for (const auto& pt : daily)
      if (firstDay + days(static_cast<int>(pt.valueX)) >= DayStart(from)) kept.push_back(pt);
    // Comes before the move on the next line, which empties kept.
    d.daily[m].average = QVRGraphProviderBase::GetRollingAverage(kept, 3);
    d.daily[m].points = std::move(kept);
  }
  return d;
}

std::string Number(float v, int metric) {
  if (!std::isfinite(v)) return "-";
  char buf[32];
  // Adding 0.0 turns a negative zero into a plain one, so -0.02 prints as "0" and not "-0".
  if (metric == 2 || std::fabs(v) >= 100.0f || std::fabs(v - std::round(v)) < 0.05f)
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::round(v)) + 0.0);
  else
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

// Without a localization the term itself is shown and the page runs left to right.
struct Texts {
  const l10n::Localization* l10n;
  std::string operator()(const char* term) const { return l10n ? l10n->Translate(term) : std::string(term); }
  bool rtl() const { return l10n && l10n->isRightToLeft(); }
};

/// Text in points at the page's scale; `align` positions it around x.
void Text(Painter& p, const std::string& text, float size, Color c, float x, float y, TextAlign align,
          bool bold = true) {
  // The text is laid out at its final size and then drawn through the inverse scale, so the two
  // cancel out. At scale 2, 9 point text is laid out at 18; a layout 100 wide counts as 50 points,
  // and centred on x = 300 it starts at 275. The lower bound on the scale prevents division by
  // zero under a collapsed transform.
  const Affine2 m = p.transform();
  const double scale = std::max(1e-6, std::hypot(m.a, m.b));
  TextStyle s;
  s.size = static_cast<float>(size * scale);
  s.bold = bold;
  s.color = c;
  const TextLayout layout(text, s);
  const float w = static_cast<float>(layout.Size().x / scale);
  const float left = align == TextAlign::Left ? x : align == TextAlign::Center ? x - w * 0.5f : x - w;
  p.Save();
  p.Transform(Affine2::Translate(left, y) * Affine2::Scale(1.0 / scale, 1.0 / scale));
  p.DrawText(layout, {0, 0});
  p.Restore();
}

charts::ChartStyle PageChartStyle(bool rtl) {
  charts::ChartStyle s;
  s.fontSize = 6.5f;
  s.axisInset = 26.0f;
  s.bottomInset = 11.0f;
  s.topInset = 4.0f;
  s.farInset = 8.0f;
  s.lineWidth = 1.4f;
  s.outlineWidth = 0.8f;
  s.rightToLeft = rtl;
  return s;
}

/// One chart with its average and maximum lines; returns the bar layout (for the numbers).
charts::ChartLayout DrawChart(Painter& p, const Rect& area, const Series& s, int metric, bool rtl) {
  charts::BarChart bars;
  charts::LineChart line;
  bars.style = line.style = PageChartStyle(rtl);
  bars.data().color = kMetricColors[metric];
  // Starts at 0 and skips non-finite values, so one bad point can't spoil the axis. It sets both
  // the axis height and the level of the maximum line.
  float m = 0.0f;
  for (const auto& pt : s.points) {
    bars.data().entries.push_back({static_cast<int>(pt.valueX), pt.valueY});
    bars.xAxis.valueLabels.push_back(pt.label.empty() ? " " : pt.label);
    if (std::isfinite(pt.valueY)) m = std::max(m, pt.valueY);
  }
  // The axis range comes from the data because a trimmed daily series can start above 0. front and
  // back need at least one point.
  if (!s.points.empty()) {
    bars.xAxis.min = s.points.front().valueX;
    bars.xAxis.max = s.points.back().valueX;
  }
  // A round maximum that splits into round steps: 4 steps of 1, 2, 2.5 or 5 times a power of ten.
  int labels = 5;
  // Range of motion is a percentage and keeps a fixed axis of 0 to 100, which makes its charts
  // comparable between pages.
  float yMax = 100.0f;
  if (metric != 3) {
    // A maximum of 130 gives raw = 32.5 and mag = 10; 10, 20 and 25 are too small, so the step is
    // 50 and the axis ends at 200. The floor of 1 keeps log10 defined for an all-zero series, and
    // the small tolerance below stops rounding from pushing an exact fit to the next step.
    const float raw = std::max(m, 1.0f) / 4.0f;
    const float mag = std::pow(10.0f, std::floor(std::log10(raw)));
    float step = mag;
    for (float f : {1.0f, 2.0f, 2.5f, 5.0f, 10.0f})
      if (f * mag >= raw - 1e-4f) {
        step = f * mag;
        break;
      }
    if (step < 1.0f) step = 1.0f;  // counts and seconds: whole steps
    yMax = step * 4.0f;
    // Small maxima would leave the bars low on a 0 to 4 axis, so they get 0, 1 and 2.
    if (m <= 2.0f) {
      yMax = 2.0f;
      labels = 3;
    }
  }
  bars.yAxis.max = yMax;
  bars.yAxis.labelCount = labels;
  bars.barSpacing = 1.0f;
  // Copied once the bar axes are final, so that the lines fall on the same scale as the bars. The
  // copies are disabled to avoid drawing the axes twice.
  line.xAxis = bars.xAxis;
  line.xAxis.enabled = false;
  line.yAxis = bars.yAxis;
  line.yAxis.enabled = false;
  line.data(0).color = Color::Hex(0xFF9F43);
  // Points without a full 3-point window carry 0, not an average: the line starts after them.
  for (const auto& pt : s.average)
    if (pt.valueX >= 3.0f) line.data(0).entries.push_back({pt.valueX, pt.valueY});
  // A level line across the chart at the highest value, left out when nothing is above zero.
  if (!s.points.empty() && m > 0.0f) {
    line.data(1).kind = charts::LineKind::Reference;
    line.data(1).color = Color::Hex(0x3D2C8D, 0.7f);
    line.data(1).entries = {{s.points.front().valueX, m}, {s.points.back().valueX, m}};
  }
  const charts::ChartLayout layout = bars.Layout(area);
  // Bars go first so the lines stay visible on top of them.
  bars.Paint(p, layout);
  line.Paint(p, area);
  return layout;
}

void DrawPage(Painter& p, const Page& page, const ExerciseData& d, const ReportRequest& r, const std::string& pattern,
              int pageNo, int pages) {
  const Texts tr{r.l10n};
  const bool rtl = tr.rtl();
  // Start and end follow the reading direction: start is the left margin in left-to-right
  // languages and the right margin otherwise.
  const TextAlign start = rtl ? TextAlign::Right : TextAlign::Left;
  const TextAlign end = rtl ? TextAlign::Left : TextAlign::Right;
  const float startX = rtl ? kPageW - kMargin : kMargin;
  const float endX = rtl ? kMargin : kPageW - kMargin;
  p.FillRect({0, 0, kPageW, kPageH}, Color::White());

  // Header: exercise, report name, period and generation date.
  Text(p, tr(page.term), 20.0f, kInk, startX, kMargin - 6.0f, start);
  Text(p, tr("Progress Report"), 12.0f, Color::Hex(0x9D79F2), endX, kMargin, end);
  // Dates keep their own left-to-right order inside right-to-left sentences.
  auto date = [rtl, &pattern](LocalDateTime t) {
    const std::string d = FormatShortDate(t, pattern);
    return rtl ? "\u2066" + d + "\u2069" : d;
  };
  const std::string period = l10n::Fill(tr("Period: {0} to {1}"), {date(r.from), date(r.to)});
  const std::string generated = l10n::Fill(tr("Generated on {0}"), {date(r.generated)});
  Text(p, period + "   \u00B7   " + generated, 9.0f, kInk, startX, kMargin + 24.0f, start, false);
  p.Line({kMargin, kMargin + 40.0f}, {kPageW - kMargin, kMargin + 40.0f}, 1.2f, kInk);

  const float weeklyW = 500.0f, gap = 18.0f;
  // Takes what the weekly column leaves: 842 - 64 - 500 - 18 = 260 points.
  const float dailyW = kPageW - 2 * kMargin - weeklyW - gap;
  // In right-to-left pages the weekly column is on the right.
  const float weeklyX = rtl ? kPageW - kMargin - weeklyW : kMargin;
  const float dailyX = rtl ? kMargin : kMargin + weeklyW + gap;
  const float headY = kMargin + 46.0f;
  Text(p, tr("Weekly"), 10.0f, kInk, weeklyX + weeklyW * 0.5f, headY, TextAlign::Center);
  Text(p, tr("Daily"), 10.0f, kInk, dailyX + dailyW * 0.5f, headY, TextAlign::Center);

  const float top = headY + 18.0f, bottom = kPageH - kMargin - 12.0f;
  // Four equal rows between y = 96 and y = 551, so 113.75 points each.
  const float rowH = (bottom - top) / 4.0f;
  for (int m = 0; m < 4; ++m) {
    const float y = top + rowH * static_cast<float>(m);
    const std::string caption = tr(kMetricTerms[m]) + " (" + tr(kMetricUnitTerms[m]) + ")";
    Text(p, caption, 9.0f, kInk, startX, y, start);
    // Keeps 15 points above the chart for the caption and 20 below for the summary or daily
    // values, leaving 78.75 for the chart itself.
    const float chartTop = y + 15.0f, chartH = rowH - 15.0f - 20.0f;

    // Weekly chart and its summary.
    const Series& w = d.weekly[m];
    DrawChart(p, {weeklyX, chartTop, weeklyW, chartH}, w, m, rtl);
    float total = 0.0f, best = 0.0f;
    int active = 0;
    std::string bestLabel;
    for (const auto& pt : w.points) {
      total += pt.valueY;
      if (pt.valueY > 0.0f) ++active;
      // The strict comparison means that the earliest week wins a tie.
      if (pt.valueY > best) {
        best = pt.valueY;
        bestLabel = pt.label;
      }
    }
    std::string summary;
    // Percentages can't be totalled, so range of motion shows an average over weeks with a value:
    // 80, 0 and 60 give 140 / 2 = 70. The other metrics divide by all weeks, empty ones included,
    // so 3, 0 and 3 workouts give a total of 6 and an average of 2.
    if (m == 3) {
      summary = tr("Average") + ": " + Number(active > 0 ? total / static_cast<float>(active) : 0.0f, m);
    } else {
      summary = tr("Total") + ": " + Number(total, m) + "   " + tr("Average") + ": " +
                Number(w.points.empty() ? 0.0f : total / static_cast<float>(w.points.size()), m) + " / " + tr("Week");
    }
    const std::string isolated = rtl ? "\u2066" + bestLabel + "\u2069" : bestLabel;
    summary += "   " + tr("Best") + ": " + Number(best, m) + (bestLabel.empty() || best <= 0.0f ? "" : " (" + isolated + ")");
    summary += "   " + tr("Weeks") + ": " + std::to_string(active) + "/" + std::to_string(w.points.size());
    Text(p, summary, 7.5f, kInk, rtl ? weeklyX + weeklyW : weeklyX + 2.0f, chartTop + chartH + 5.0f, start, false);

    // Daily chart with every day's value under its date.
    const Series& dd = d.daily[m];
    // The returned layout maps a day's x to its bar position, which puts the numbers under the
    // bars in either reading direction.
    const auto layout = DrawChart(p, {dailyX, chartTop, dailyW, chartH}, dd, m, rtl);
    for (const auto& pt : dd.points)
      Text(p, Number(pt.valueY, m), 6.0f, Color::Hex(0x3D2C8D, 0.85f), layout.XToPixel(pt.valueX),
           chartTop + chartH + 5.0f, TextAlign::Center, false);
  }
  Text(p, "Pebble Pals   \u00B7   " + std::to_string(pageNo) + "/" + std::to_string(pages), 7.0f, Color::Hex(0x3D2C8D, 0.7f),
       kPageW * 0.5f, kPageH - kMargin + 4.0f, TextAlign::Center, false);
}

}  // namespace

// Going back 364 days lands on the same weekday, which gives 53 weekly slots because both end
// weeks count. The generated value keeps its time of day.
ReportRequest DefaultPeriod(LocalDateTime today) {
  ReportRequest r;
  r.to = DayStart(today);
  r.from = r.to - days(7 * 52);
  r.generated = today;
  return r;
}

int ReportPageCount() { return static_cast<int>(std::size(kPages)); }

// Returns false on failure and puts the reason in error if the caller passed one. The target file
// isn't touched until the whole document has been encoded in memory.
bool WriteProgressReport(const fs::path& file, const ReportRequest& request, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (DayStart(request.to) < DayStart(request.from)) return fail("the period ends before it starts");
  // Exactly 3653 days still passes. The limit also bounds the number of weekly slots, and with it
  // the bars in a chart.
  if (DayStart(request.to) - DayStart(request.from) > days(3653)) return fail("the period is longer than ten years");
  const std::string pattern = ShortDatePatternFor(request.l10n ? request.l10n->currentCode() : "en");
  // Date labels follow the report's language; the pattern in force before is put back.
  const std::string before = CultureInfo::ShortDatePattern();
  CultureInfo::SetShortDatePattern(pattern);
  std::vector<ExerciseData> data;
  for (const Page& page : kPages) data.push_back(Collect(page.type, request.from, request.to));
  const int pages = ReportPageCount();

  std::optional<std::vector<uint8_t>> bytes;
  std::string why;
  if (request.format == ReportFormat::Pdf) {
    PdfDocument doc(kPageW, kPageH);
    for (int i = 0; i < pages; ++i) {
      // The document already has a first page, so a new one is started just between pages.
      if (i > 0) doc.NextPage();
      DrawPage(doc.page(), kPages[i], data[i], request, pattern, i + 1, pages);
    }
    bytes = doc.Finish(&why);
  } else {
    // The pages one under the other at 2 pixels per point, a grey gap between them.
    constexpr float kScale = 2.0f, kGap = 24.0f;
    // Five pages give 842 * 2 = 1684 by (5 * 595 + 4 * 24) * 2 = 6142 pixels.
    const int w = static_cast<int>(kPageW * kScale);
    const int h = static_cast<int>((kPageH * static_cast<float>(pages) + kGap * static_cast<float>(pages - 1)) * kScale);
    FrameBuffer frame(w, h);
    {
      Painter p(frame);
      // This colour remains visible in the gaps, since DrawPage paints its own page area white.
      p.Clear(Color::Hex(0xC9CCD6));
      for (int i = 0; i < pages; ++i) {
        // The offset is in pixels because the translation applies after the scaling. The second
        // page starts at (595 + 24) * 2 = 1238, 48 pixels below the end of the first at 1190.
        p.SetTransform(Affine2::Translate(0, (kPageH + kGap) * kScale * static_cast<float>(i)) *
                       Affine2::Scale(kScale, kScale));
        DrawPage(p, kPages[i], data[i], request, pattern, i + 1, pages);
      }
    }
    bytes = EncodePng(frame.ToImage(), &why);
  }
  // Placed ahead of the failure returns below, while the period checks return before the pattern
  // is changed, so a refused or failed report also leaves it as it was.
  CultureInfo::SetShortDatePattern(before);
  if (!bytes) return fail(why);
  if (!storage::AtomicReplaceFile(file, *bytes, &why)) return fail(why);
  return true;
}

// Tries the xdg-user-dir tool, then Documents under HOME, then HOME itself. The result is empty
// when the tool gives no usable folder and HOME is unset or empty.
std::optional<fs::path> DocumentsFolder() {
  const char* home = std::getenv("HOME");
  // Ask the desktop's own tool first; it knows a renamed or translated folder.
  int out[2];
  if (pipe(out) == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end, and the read end is closed
    // because the parent alone uses it.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 0, 0);
    char arg0[] = "xdg-user-dir";
    char arg1[] = "DOCUMENTS";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "xdg-user-dir", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end before reading, or read would never report
    // the end of the output.
    close(out[1]);
    std::string text;
    // posix_spawnp returns an error number directly; anything but 0 means that no child was
    // started, so there is nothing to read or wait for.
    if (rc == 0) {
      char buf[512];
      ssize_t n = 0;
      while ((n = read(out[0], buf, sizeof buf)) > 0 && text.size() < 8192) text.append(buf, static_cast<size_t>(n));
      int status = 0;
      // Collects the child's exit status so it doesn't linger as a zombie. Output counts only
      // after a normal exit with status 0.
      waitpid(pid, &status, 0);
      if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) text.clear();
    }
    close(out[0]);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::error_code ec;
    // Accepts just an absolute path to an existing directory. The error_code form reports a failed
    // lookup as false instead of throwing, so control falls through to HOME.
    if (!text.empty() && text.front() == '/' && fs::is_directory(text, ec)) return fs::path(text);
  }
  if (!home || !*home) return std::nullopt;
  std::error_code ec;
  if (fs::is_directory(fs::path(home) / "Documents", ec)) return fs::path(home) / "Documents";
  return fs::path(home);
}

// Zero-padded year, month and day make the names sort by date: 7 March 2024 as PDF gives
// pebble-pals-report-2024-03-07.pdf.
std::string DefaultReportName(LocalDateTime day, ReportFormat format) {
  const auto f = H::Split(day);
  char buf[64];
  std::snprintf(buf, sizeof buf, "pebble-pals-report-%04d-%02d-%02d.%s", f.year, f.month, f.day,
                format == ReportFormat::Pdf ? "pdf" : "png");
  return buf;
}

// Matches on the start of the code, so "pt-BR" is handled as "pt". Codes not listed, including an
// empty one, get the system's pattern.
std::string ShortDatePatternFor(std::string_view code) {
  auto is = [code](std::string_view prefix) { return code.substr(0, prefix.size()) == prefix; };
  if (is("zh")) return "yyyy/M/d";
  if (is("pt")) return "dd/MM/yyyy";
  if (is("sh") || is("sr") || is("hr") || is("bs")) return "d.M.yyyy.";
  if (is("th")) return "d/M/yyyy";
  if (is("ar")) return "dd/MM/yyyy";
  if (is("en")) return "M/d/yyyy";
  return CultureInfo::SystemShortDatePattern();
}

// Reads the pattern as runs of one repeated character, and the run length selects padding. For 7
// March 2024, "dd/MM/yyyy" gives 07/03/2024, "M/d/yyyy" gives 3/7/2024 and "yy" gives 24. Other
// characters are copied as they stand, which preserves separators and a trailing period.
std::string FormatShortDate(LocalDateTime date, std::string_view pattern) {
  const auto f = H::Split(date);
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    char buf[16];
    if (c == 'y') {
      std::snprintf(buf, sizeof buf, n <= 2 ? "%02d" : "%04d", n <= 2 ? f.year % 100 : f.year);
      out += buf;
    } else if (c == 'M') {
      std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", f.month);
      out += buf;
    } else if (c == 'd') {
      std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", f.day);
      out += buf;
    } else {
      out.append(n, c);
    }
    i += n;
  }
  return out;
}

}  // namespace pp::workouts::screens
