// The printable progress report for a therapist: one page per exercise with the four metrics
// weekly over the period and daily over its last two weeks, the numbers under each chart, the
// period and the generation date, in the current language. Drawn with the same chart widgets
// as the progress scene, into a PDF (vector, text as text) or a PNG (the pages one under the
// other).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pp/core/time.h"
#include "pp/workouts/date_time_helper.h"

namespace pp::l10n {
class Localization;
}

namespace pp::workouts::screens {

enum class ReportFormat { Pdf, Png };

struct ReportRequest {
  /// First and last day of the period (times of day are ignored).
  LocalDateTime from, to;
  /// Shown as the generation date.
  LocalDateTime generated;
  /// Texts; null shows the English terms.
  const l10n::Localization* l10n = nullptr;
  ReportFormat format = ReportFormat::Pdf;
};

/// The default period: the year up to `today` (52 weeks back, to the day).
ReportRequest DefaultPeriod(LocalDateTime today);

/// Renders the report from the workout store and writes it to `file` (replaced atomically).
/// False with the reason in `error` (a period that ends before it starts or spans more than
/// ten years, a file that cannot be written).
bool WriteProgressReport(const std::filesystem::path& file, const ReportRequest& request, std::string* error);

/// Pages of the report (one per exercise).
int ReportPageCount();

/// The user's documents folder: `xdg-user-dir DOCUMENTS`, else $HOME/Documents when it
/// exists, else $HOME. Nullopt without a home folder.
std::optional<std::filesystem::path> DocumentsFolder();

/// "pebble-pals-report-2024-03-05.pdf" for that day.
std::string DefaultReportName(LocalDateTime day, ReportFormat format);

/// The short date pattern that goes with an app language ("en" -> "M/d/yyyy", "pt" ->
/// "dd/MM/yyyy", ...); the date labels of the graphs and the report follow it.
std::string ShortDatePatternFor(std::string_view languageCode);
/// A date in a short date pattern ("dd.MM.yyyy" -> "05.03.2024").
std::string FormatShortDate(LocalDateTime date, std::string_view pattern);

}  // namespace pp::workouts::screens
