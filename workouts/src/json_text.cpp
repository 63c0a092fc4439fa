/*
 * Writes single JSON values as text, one function for floats and one for strings, without shared
 * state.
 */
#include "json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace pp::detail {

std::string JsonFloat(float v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars adds no terminating zero, so the end pointer it returns marks the length.
  return std::string(buf, r.ptr);
}

std::string JsonString(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (const char ch : s) {
    // Unsigned, because a UTF-8 byte of 0x80 or more could be negative as char and would be
    // escaped as a control character.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace pp::detail
