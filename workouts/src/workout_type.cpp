#include "pp/workouts/workout_type.h"

namespace pp {

std::string WorkoutUtils::GetKeyFromType(WorkoutType type) {
  switch (type) {
    case WorkoutType::NeckExtension: return "Neck";
    case WorkoutType::ShoulderFlexion: return "Arm";
    case WorkoutType::SpineExtension: return "Spine";
    case WorkoutType::HipFlexion: return "HipFlexion";
    case WorkoutType::KneeExtension: return "KneeExtension";
    default: return "Undefined";
  }
}

std::optional<WorkoutType> WorkoutUtils::TypeFromKey(std::string_view key) {
  for (int i = 0; i <= static_cast<int>(WorkoutType::NONE); ++i) {
    const auto t = static_cast<WorkoutType>(i);
    if (GetKeyFromType(t) == key) return t;
  }
  return std::nullopt;
}

}  // namespace pp
