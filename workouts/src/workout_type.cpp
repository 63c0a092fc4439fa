/*
 * Turns a stored key into its workout type, with nullopt for a key nobody knows.
 */
#include "pp/workouts/workout_type.h"

namespace pp {

// The catalog is asked first; the undefined key gives NONE, which callers can tell from nullopt.
std::optional<WorkoutType> WorkoutUtils::TypeFromKey(std::string_view key) {
  if (const catalog::GameInfo* game = catalog::FindByStoredKey(key)) return game->type;
  if (key == catalog::kUndefinedKey) return WorkoutType::NONE;
  return std::nullopt;
}

}  // namespace pp
