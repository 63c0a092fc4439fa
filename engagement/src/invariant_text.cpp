/*
 * Formats dates and numbers as text in one fixed layout and reads such dates back, so that stored
 * values compare the same on each machine. The parser accepts what the formatter writes and also
 * shorter forms, such as a date without a time.
 */
#include "pp/engagement/invariant_text.h"

#include <cmath>
#include <cstdio>

namespace pp::engagement {
namespace chr = std::chrono;

std::string FormatInvariantDate(LocalDateTime t) {
  const auto f = QVRDateTimeHelper::Split(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", f.month, f.day, f.year, f.hour, f.minute, f.second);
  return buf;
}

namespace {
/// Reads 1..maxDigits digits at `pos`; -1 when there are none.
int ReadNumber(std::string_view s, size_t& pos, size_t minDigits, size_t maxDigits) {
  size_t n = 0;
  int value = 0;
  while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  // On -1 the position may already have moved, so callers give up instead of trying another form.
  return n >= minDigits ? value : -1;
}
bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}
}  // namespace

std::optional<LocalDateTime> ParseInvariantDate(std::string_view s) {
  size_t pos = 0;
  const int month = ReadNumber(s, pos, 1, 2);
  if (month < 0 || !Expect(s, pos, '/')) return std::nullopt;
  const int day = ReadNumber(s, pos, 1, 2);
  if (day < 0 || !Expect(s, pos, '/')) return std::nullopt;
  const int year = ReadNumber(s, pos, 4, 4);
  if (year < 0) return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  if (pos < s.size()) {
    if (!Expect(s, pos, ' ') || (hour = ReadNumber(s, pos, 1, 2)) < 0 || !Expect(s, pos, ':') ||
        (minute = ReadNumber(s, pos, 2, 2)) < 0)
      return std::nullopt;
    // Seconds may be left out, but a second colon must be followed by two digits.
    if (Expect(s, pos, ':') && (second = ReadNumber(s, pos, 2, 2)) < 0) return std::nullopt;
    if (pos != s.size()) return std::nullopt;
  }
  // Only digits were checked so far; Make turns down impossible dates such as 02/30.
  return QVRDateTimeHelper::Make(year, month, day, hour, minute, second);
}

LocalDateTime AddMonths(LocalDateTime t, int months) {
  const auto day = chr::floor<chr::days>(t);
  const auto timeOfDay = t - day;
  chr::year_month_day ymd{day};
  chr::year_month ym = chr::year_month(ymd.year(), ymd.month()) + chr::months(months);
  const auto last = chr::year_month_day_last(ym.year(), chr::month_day_last(ym.month())).day();
  // Clamps to the month's last day: 31 March 2024 less one month is 29 February.
  const chr::year_month_day target(ym.year(), ym.month(), std::min(ymd.day(), last));
  return LocalDateTime(chr::local_days(target)) + timeOfDay;
}

std::string FormatN1(double value) {
  if (!std::isfinite(value)) return "NaN";
  long long tenths = std::llround(value * 10.0);  // halves away from zero
  // The sign is taken after rounding, so -0.04 prints as 0.0 without a minus.
  const bool negative = tenths < 0;
  if (negative) tenths = -tenths;
  std::string whole = std::to_string(tenths / 10);
  // Works from the right: 1234567 becomes 1234,567 and then 1,234,567.
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  return (negative ? "-" : "") + whole + "." + std::to_string(tenths % 10);
}

}  // namespace pp::engagement
