// Texts in the invariant form that analytics stores and sends: local dates as
// "MM/dd/yyyy HH:mm:ss" and numbers as "N1" (one decimal, thousands separated by commas).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pp/workouts/date_time_helper.h"

namespace pp::engagement {

/// "MM/dd/yyyy HH:mm:ss" of a local reading (milliseconds dropped).
std::string FormatInvariantDate(LocalDateTime t);
/// Reads "M/d/yyyy", optionally followed by " H:mm" or " H:mm:ss" (one or two digits where the
/// form allows); nullopt for anything else or for a date that does not exist.
std::optional<LocalDateTime> ParseInvariantDate(std::string_view text);
/// The same time of day `months` calendar months later (earlier when negative); the day is
/// clamped to the length of the target month (31 March minus one month is 28 or 29 February).
LocalDateTime AddMonths(LocalDateTime t, int months);

/// One decimal, rounded half away from zero, with comma thousands separators: 1234.56 gives
/// "1,234.6", -0.04 gives "0.0".
std::string FormatN1(double value);
/// "True" or "False".
inline std::string BoolText(bool v) { return v ? "True" : "False"; }

}  // namespace pp::engagement
