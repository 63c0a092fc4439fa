// The exercise games: everything other layers need to know about each game, one row per game.
//
// The table is the single place that ties a game's workout type, its graph exercise, its scene,
// its "Game_To_Open" key, its analytics names, its reward item and its command-line names
// together. Named operations elsewhere (PlaygroundSceneManager::LoadTomato,
// AnalyticsActions::TriggerKiwiStarted, WorkoutDataProcessor::LoadSavedArmWorkouts, ...) are
// one-line lookups into it. Adding a game is one row here plus its own folder.
//
// Rows are in ExerciseType order (shoulder, neck, spine, hip flexion, knee extension), which is
// also the order in which analytics checks the exercises at start. Lookups scan the five rows;
// a Find* lookup returns nullptr for an unknown value (user input, stored data), Get throws
// std::out_of_range for a value the caller should never have passed (a programming error).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace pp::catalog {

/// The exercise kinds, one per game; the value is what scenes and workouts store.
enum class WorkoutType : int32_t {
  NeckExtension = 0,
  ShoulderFlexion = 1,
  SpineExtension = 2,
  HipFlexion = 3,
  KneeExtension = 4,
  NONE = 5,
};

/// The exercise a progress graph shows.
enum class ExerciseType : int32_t { Arm = 0, Neck = 1, Spine = 2, LegRaise = 3, KneeAngle = 4 };

/// The in-game UI's game kind; CACTUS is the shoulder-flexion ("Tomato") game. The hip and knee
/// games have none.
enum class MiniGameType : int32_t { NONE = 0, CACTUS = 1, GRAPE = 2, KIWI = 3 };

/// The pet room's reward items, in the order of the room's reward list (0 food ... 4 drink).
enum class RewardItemKind : int32_t { Food = 0, Soap = 1, Toy = 2, Balloon = 3, Drink = 4 };

/// One exercise game. Every text is a literal with static lifetime.
struct GameInfo {
  WorkoutType type;
  ExerciseType exercise;
  /// Command-line names: the workout type ("ShoulderFlexion") and the graph exercise ("Arm").
  /// Commands accept either; the stored key is always one of the two.
  const char* workoutTypeName;
  const char* exerciseName;
  /// Key stored in every workout record of this game; compared byte for byte.
  const char* storedKey;
  /// Scene loaded to play the game.
  const char* sceneName;
  /// Value of the "Game_To_Open" preference that makes the transition scene open this game.
  const char* gameToOpen;
  MiniGameType miniGameType;
  /// Stem of the game's AnalyticsActions events (onKiwiStarted, onKiwiCompleted).
  const char* analyticsName;
  /// "Exercise Type" of the game's analytics events and suffix of "Exercise Performance ".
  const char* exerciseText;
  /// Preference key of the date of the last "Exercise Performance " event of this exercise.
  const char* uploadKey;
  /// The item that a game with a positive score earns, and the preference key of its flag.
  RewardItemKind reward;
  const char* rewardSaveKey;
  /// Preference key of the game's best score (an integer, absent = 0).
  const char* highScoreKey;
  /// Presentation in the room, the transition and the placeholder scenes: localisation terms
  /// of the title and the exercise, the icon and button sprites (paths under assets/), the
  /// card colour (0xRRGGBB) and the button's place in the room's list (0 = top).
  const char* titleTerm;
  const char* exerciseTerm;
  const char* icon;
  const char* buttonSprite;
  uint32_t cardColour;
  int roomSlot;
};

/// Stored key of workouts of no known game (WorkoutType::NONE and any other value).
inline constexpr const char* kUndefinedKey = "Undefined";

// clang-format off
inline constexpr auto kGames = std::to_array<GameInfo>({
    {WorkoutType::ShoulderFlexion, ExerciseType::Arm, "ShoulderFlexion", "Arm", "Arm",
     "5_Tomato_Scene", "Tomato", MiniGameType::CACTUS,
     "Tomato", "Shoulder Flexion", "Last_Shoulder_Exercise",
     RewardItemKind::Food, "FoodEarnedStatus", "TomatoHighScore",
     "Burger Builder", "Shoulder Flexion", "shell/game_burger.svg", "shell/round_orange.svg", 0xffd9a0, 0},
    {WorkoutType::NeckExtension, ExerciseType::Neck, "NeckExtension", "Neck", "Neck",
     "7_Kiwi_Scene", "Kiwi", MiniGameType::KIWI,
     "Kiwi", "Neck Extension", "Last_Neck_Exercise",
     RewardItemKind::Soap, "SoapEarnedStatus", "KiwiHighScore",
     "Frog and Bubbles", "Neck Extension", "shell/game_frog.svg", "ui/button_round_green.svg", 0xb9ecc4, 2},
    {WorkoutType::SpineExtension, ExerciseType::Spine, "SpineExtension", "Spine", "Spine",
     "6_Grapes_Scene", "Grapes", MiniGameType::GRAPE,
     "Grapes", "Spine Extension", "Last_Spine_Exercise",
     RewardItemKind::Toy, "ToyEarnedStatus", "GrapesHighScore",
     "Sloth Ball", "Spine Extension", "shell/game_sloth.svg", "ui/button_round_purple.svg", 0xcbb8ff, 1},
    {WorkoutType::HipFlexion, ExerciseType::LegRaise, "HipFlexion", "LegRaise", "HipFlexion",
     "12_Barite_Bunny", "BarriteBunny", MiniGameType::NONE,
     "Bunny", "Hip Flexion", "Last_Hip_Flexion_Exercise",
     RewardItemKind::Balloon, "BalloonEarnedStatus", "BunnyHighScore",
     "Bunny Jumper", "AP_Hip_Flexion", "shell/game_bunny.svg", "ui/button_round_pink.svg", 0xffc8d8, 4},
    {WorkoutType::KneeExtension, ExerciseType::KneeAngle, "KneeExtension", "KneeAngle", "KneeExtension",
     "11_Titanite_Toucan", "TitaniteToucan", MiniGameType::NONE,
     "Toucan", "Knee Extension", "Last_Knee_Extension_Exercise",
     RewardItemKind::Drink, "DrinkEarnedStatus", "ToucanHighScore",
     "Caterpillar Basket", "AP_Knee_Extension", "shell/game_caterpillar.svg", "ui/button_round_yellow.svg", 0xfff0a8, 3},
});
// clang-format on

inline constexpr std::size_t kGameCount = kGames.size();

namespace detail {
/// Index of the first row that matches, kGameCount for none. (Indices rather than pointers keep
/// the lookups usable in constant expressions.)
template <class Match>
constexpr std::size_t IndexIf(Match match) {
  for (std::size_t i = 0; i < kGameCount; ++i)
    if (match(kGames[i])) return i;
  return kGameCount;
}
template <class Match>
constexpr const GameInfo* FindIf(Match match) {
  const std::size_t i = IndexIf(match);
  return i < kGameCount ? &kGames[i] : nullptr;
}
constexpr std::size_t IndexOfType(WorkoutType type) {
  return IndexIf([type](const GameInfo& g) { return g.type == type; });
}
}  // namespace detail

constexpr const GameInfo* Find(WorkoutType type) {
  return detail::FindIf([type](const GameInfo& g) { return g.type == type; });
}
constexpr const GameInfo* Find(ExerciseType exercise) {
  return detail::FindIf([exercise](const GameInfo& g) { return g.exercise == exercise; });
}
/// MiniGameType::NONE finds no game.
constexpr const GameInfo* Find(MiniGameType kind) {
  if (kind == MiniGameType::NONE) return nullptr;
  return detail::FindIf([kind](const GameInfo& g) { return g.miniGameType == kind; });
}
constexpr const GameInfo* FindByStoredKey(std::string_view key) {
  return detail::FindIf([key](const GameInfo& g) { return key == g.storedKey; });
}
constexpr const GameInfo* FindByGameToOpen(std::string_view key) {
  return detail::FindIf([key](const GameInfo& g) { return key == g.gameToOpen; });
}
constexpr const GameInfo* FindBySceneName(std::string_view scene) {
  return detail::FindIf([scene](const GameInfo& g) { return scene == g.sceneName; });
}
/// A command-line name: the workout-type name or the exercise name, exact and case-sensitive.
constexpr const GameInfo* FindByName(std::string_view name) {
  return detail::FindIf([name](const GameInfo& g) { return name == g.workoutTypeName || name == g.exerciseName; });
}

/// Position of a game's row in kGames; throws std::out_of_range for NONE or a value outside
/// the enum.
constexpr std::size_t IndexOf(WorkoutType type) {
  const std::size_t i = detail::IndexOfType(type);
  if (i == kGameCount) throw std::out_of_range("no game has this workout type");
  return i;
}
/// The row of a game type; throws like IndexOf.
constexpr const GameInfo& Get(WorkoutType type) { return kGames[IndexOf(type)]; }
constexpr const GameInfo& Get(ExerciseType exercise) {
  const std::size_t i = detail::IndexIf([exercise](const GameInfo& g) { return g.exercise == exercise; });
  if (i == kGameCount) throw std::out_of_range("no game has this exercise type");
  return kGames[i];
}

/// The stored key of a type; kUndefinedKey for NONE and any value outside the enum.
constexpr const char* StoredKeyOf(WorkoutType type) {
  const std::size_t i = detail::IndexOfType(type);
  return i < kGameCount ? kGames[i].storedKey : kUndefinedKey;
}

}  // namespace pp::catalog
