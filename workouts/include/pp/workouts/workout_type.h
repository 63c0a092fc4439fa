// The exercise kinds, one per exercise game, and the key stored for each in workout records.
// The kinds and keys come from the game catalog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pp/catalog/game_catalog.h"

namespace pp {

using catalog::WorkoutType;

struct WorkoutUtils {
  /// The stored key; any value outside 0..4 gives "Undefined". Keys are compared byte for
  /// byte wherever they are matched.
  static std::string GetKeyFromType(WorkoutType type) { return catalog::StoredKeyOf(type); }
  /// The kind whose stored key is exactly `key` ("Undefined" gives NONE); nullopt otherwise.
  static std::optional<WorkoutType> TypeFromKey(std::string_view key);
};

}  // namespace pp
