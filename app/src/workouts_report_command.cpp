/*
 * Turns the words after "report" into a request for the progress report and writes the result to a
 * file. It settles the options and the period first, then loads the history once as a test, and
 * chooses the language and the file name last. The data folder is static state of the save/load
 * manager and not part of the request, so it has to be set before the report is written. The
 * request only points at the localization, which therefore lives in the same function until the
 * writing is done.
 */
#include "workouts_report_command.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/l10n/localization.h"
#include "pp/storage/files.h"
#include "pp/workouts/date_time_helper.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_data_processor.h"
#include "pp/workouts/screens/progress_report.h"

namespace pp::app {

// PrintHelp of the workouts command inserts this text after its own command list, so it needs the
// same indentation and a final newline. The extern declaration in the header keeps this const
// pointer visible to that other source.
const char* const kWorkoutsReportHelp =
    "  report [--format pdf|png] [--from DATE] [--to DATE] [-o FILE] [--language CODE]\n"
    "                             the progress report for a therapist: one page per\n"
    "                             exercise, the four metrics weekly over the period and\n"
    "                             daily over its last two weeks, with their numbers;\n"
    "                             the period defaults to the 52 weeks up to today, the\n"
    "                             language to the game's, FILE to\n"
    "                             pebble-pals-report-DATE.pdf (or .png) here\n";

namespace {
namespace fs = std::filesystem;
namespace screens = workouts::screens;
using H = QVRDateTimeHelper;

// The hint names the help of the parent command, because that text includes the report's options.
int Usage(const std::string& msg) {
  std::fprintf(stderr, "pebble-pals workouts report: %s\nTry 'pebble-pals workouts --help'.\n", msg.c_str());
  return 2;
}

int Fail(const std::string& msg) {
  std::fprintf(stderr, "pebble-pals workouts report: %s\n", msg.c_str());
  return 1;
}

}  // namespace

int RunWorkoutsReportCommand(const std::vector<std::string>& args) {
  std::string format = "pdf", from, to, output, dataDir, language;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& w = args[i];
    // Picks the variable that the next word will fill; null marks an unknown option. Each option
    // takes a value, so one rule serves them all, and a repeated option keeps its last value.
    std::string* slot = w == "--format" ? &format
                        : w == "--from"  ? &from
                        : w == "--to"    ? &to
                        : (w == "-o" || w == "--output") ? &output
                        : w == "--data-dir" ? &dataDir
                        : w == "--language" ? &language
                                            : nullptr;
    if (!slot) return Usage("unknown option '" + w + "'");
    // With empty values refused, an empty string further down means that the option was not given.
    if (i + 1 >= args.size() || args[i + 1].empty()) return Usage(w + " needs a value");
    *slot = args[++i];
  }
  screens::ReportRequest request;
  if (format == "pdf") request.format = screens::ReportFormat::Pdf;
  else if (format == "png") request.format = screens::ReportFormat::Png;
  else return Usage("--format must be pdf or png");

  SystemWallClock clock;
  // One reading of the clock serves the default period, the creation time and the default file
  // name, so they agree even if midnight passes during the run.
  const LocalDateTime now = H::Now(clock);
  const screens::ReportRequest period = screens::DefaultPeriod(now);
  request.from = period.from;
  request.to = period.to;
  request.generated = now;
  // Handled before --from because it also moves the default start: --to alone gives a period of
  // the default length that ends there. --from alone keeps the end at the default.
  if (!to.empty()) {
    const auto t = H::ParseIso(to);
    if (!t) return Usage("--to needs a date such as 2024-03-05");
    request.to = *t;
    if (from.empty()) request.from = screens::DefaultPeriod(*t).from;
  }
  if (!from.empty()) {
    const auto f = H::ParseIso(from);
    if (!f) return Usage("--from needs a date such as 2024-03-05");
    request.from = *f;
  }
  if (request.to < request.from) return Usage("--to is before --from");

  const fs::path folder = dataDir.empty() ? storage::DefaultDataFolder() : fs::path(dataDir);
  QVRWorkoutSaveLoadManager::SetDataFolder(folder);
  {
    // Read the history now: a file that cannot be read gives no report (it is kept aside).
    const WorkoutDataProcessor probe(clock);
  }
  // The probe is already gone here; the outcome of its read remains in the manager's static state.
  if (const auto aside = QVRWorkoutSaveLoadManager::LastSetAside()) {
    return Fail(QVRWorkoutSaveLoadManager::FilePath().string() + " could not be read; it was kept as " +
                aside->string() + "; no report was written");
  }
  // The game's language (its preferences) unless one is named here.
  Preferences prefs(folder / "preferences.json");
  // Declared after prefs, so it is destroyed first and does not outlive the preferences bound to
  // it.
  l10n::Localization l10n(storage::AssetsFolder() / "l10n");
  l10n.BindPreferences(&prefs, l10n::DetectSystemLanguage());
  // A negative index means that the code is unknown; stopping here keeps a misspelled language
  // from producing a report in another one.
  if (!language.empty() && l10n.FindLanguage(language) < 0) return Usage("unknown language '" + language + "'");
  if (!language.empty()) {
    l10n.BindPreferences(nullptr, l10n::DetectSystemLanguage());  // naming one here does not change the game's
    l10n.SetLanguage(language);
  }
  request.l10n = &l10n;

  const fs::path file = output.empty() ? fs::path(screens::DefaultReportName(now, request.format)) : fs::path(output);
  std::string error;
  if (!screens::WriteProgressReport(file, request, &error)) return Fail(error);
  std::printf("wrote %d pages to %s\n", screens::ReportPageCount(), file.c_str());
  return 0;
}

}  // namespace pp::app
