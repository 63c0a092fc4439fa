// Small helpers for writing JSON by hand where floats must print as their shortest
// round-trip decimal form (a float 0.1 prints as 0.1, not 0.10000000149011612).
#pragma once

#include <string>
#include <string_view>

namespace pp::detail {

/// Shortest decimal form of `v` that reads back as the same float; "null" for NaN and
/// infinities (JSON has neither).
std::string JsonFloat(float v);
/// `s` as a quoted JSON string.
std::string JsonString(std::string_view s);

}  // namespace pp::detail
