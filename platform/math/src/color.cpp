/*
 * Turns hex colour text into components in 0 to 1, falling back to one fixed colour for malformed
 * input.
 */
#include "pp/math/color.h"

#include <charconv>

namespace pp {

Color Color::Parse(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6 && hex.size() != 8) return {1, 0, 1, 1};
  uint32_t v = 0;
  const auto res = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
  // Requires the whole text to be digits: "12zz56" stops at z and gets the fallback.
  if (res.ec != std::errc{} || res.ptr != hex.data() + hex.size()) return {1, 0, 1, 1};
  if (hex.size() == 6) return Hex(v);
  return {((v >> 24) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f,
          (v & 0xff) / 255.0f};
}

}  // namespace pp
