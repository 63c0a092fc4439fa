// The exercise kinds, one per exercise game, and the key stored for each in workout records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pp {

enum class WorkoutType : int32_t {
  NeckExtension = 0,    // "Neck": frog and bubbles
  ShoulderFlexion = 1,  // "Arm": burger builder
  SpineExtension = 2,   // "Spine": sloth balls
  HipFlexion = 3,       // "HipFlexion": bunny jumper
  KneeExtension = 4,    // "KneeExtension": caterpillar basket
  NONE = 5,             // "Undefined"
};

struct WorkoutUtils {
  /// The stored key; any value outside 0..4 gives "Undefined". Keys are compared byte for
  /// byte wherever they are matched.
  static std::string GetKeyFromType(WorkoutType type);
  /// The kind whose stored key is exactly `key` ("Undefined" gives NONE); nullopt otherwise.
  static std::optional<WorkoutType> TypeFromKey(std::string_view key);
};

}  // namespace pp
