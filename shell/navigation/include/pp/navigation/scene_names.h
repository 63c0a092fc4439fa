// Names of the application's scenes and the preference keys of the scene flow. Scenes are
// loaded by these names only; no code includes another scene's code to reach it. The game
// scenes' names come from the game catalog.
#pragma once

#include "pp/catalog/game_catalog.h"

namespace pp::scene_names {

/// First scene of the build: logo and first-start language routing. Code never loads it by
/// name; it is only the app's start scene.
inline constexpr const char* kSplash = "1_Splash_Scene";
inline constexpr const char* kMenu = "2_Menu_Scene";
inline constexpr const char* kCharacterSelect = "3_Character_Select_Scene";
inline constexpr const char* kMeta = "4_Meta_Scene";
inline constexpr const char* kTomato = catalog::Get(catalog::WorkoutType::ShoulderFlexion).sceneName;
inline constexpr const char* kGrapes = catalog::Get(catalog::WorkoutType::SpineExtension).sceneName;
inline constexpr const char* kKiwi = catalog::Get(catalog::WorkoutType::NeckExtension).sceneName;
inline constexpr const char* kExerciseGraph = "8_Graph_Exercise_Documentation";
inline constexpr const char* kMetaMiniTransition = "9_Meta_Minigame_Transition_Scene";
inline constexpr const char* kLanguageSettings = "10_Language_Settings";
inline constexpr const char* kTitaniteToucan = catalog::Get(catalog::WorkoutType::KneeExtension).sceneName;
inline constexpr const char* kBariteBunny = catalog::Get(catalog::WorkoutType::HipFlexion).sceneName;

}  // namespace pp::scene_names

namespace pp::pref_keys {

/// Integer: 0 cat, 1 dog. Absent until a character was chosen once.
inline constexpr const char* kCurrentCharacter = "CurrentCharacter";
/// String: the game the transition scene opens (a catalog row's gameToOpen: "Tomato", "Kiwi",
/// "Grapes", "TitaniteToucan", "BarriteBunny"); absent reads as kDefaultGameToOpen.
inline constexpr const char* kGameToOpen = "Game_To_Open";
inline constexpr const char* kDefaultGameToOpen = catalog::Get(catalog::WorkoutType::ShoulderFlexion).gameToOpen;
/// Integer: 1 once the language scene's OK was pressed; absent reads as 0.
inline constexpr const char* kFirstTimeLanguageChange = "FirstTimeLanguageChange";
/// Integer: 1 once the terms of service were accepted in the menu.
inline constexpr const char* kTermsOfServiceAccepted = "TermsOfServiceAccepted";

}  // namespace pp::pref_keys
