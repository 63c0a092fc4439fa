/*
 * Turns each load request into a scene name and passes it to the world. Menu, room and other shell
 * scenes use fixed names, while the game loaders go through LoadGame, which takes the name from
 * the catalog row of their workout type. Nothing here guards against repeated calls or starts a
 * fade, so callers do that first.
 */
#include "pp/navigation/playground_scene_manager.h"

#include "pp/core/world.h"
#include "pp/navigation/scene_names.h"

namespace pp {

void PlaygroundSceneManager::LoadMainMenu(World& world) { world.LoadScene(scene_names::kMenu); }
void PlaygroundSceneManager::LoadCharacterSelect(World& world) { world.LoadScene(scene_names::kCharacterSelect); }
void PlaygroundSceneManager::LoadMeta(World& world) { world.LoadScene(scene_names::kMeta); }
void PlaygroundSceneManager::LoadTomato(World& world) { LoadGame(world, catalog::WorkoutType::ShoulderFlexion); }
void PlaygroundSceneManager::LoadGrapes(World& world) { LoadGame(world, catalog::WorkoutType::SpineExtension); }
void PlaygroundSceneManager::LoadKiwi(World& world) { LoadGame(world, catalog::WorkoutType::NeckExtension); }
void PlaygroundSceneManager::LoadExerciseGraph(World& world) { world.LoadScene(scene_names::kExerciseGraph); }
void PlaygroundSceneManager::LoadMetaMiniTransition(World& world) { world.LoadScene(scene_names::kMetaMiniTransition); }
void PlaygroundSceneManager::LoadLanguageSettingsScene(World& world) { world.LoadScene(scene_names::kLanguageSettings); }
void PlaygroundSceneManager::LoadTitaniteToucan(World& world) { LoadGame(world, catalog::WorkoutType::KneeExtension); }
void PlaygroundSceneManager::LoadBariteBunny(World& world) { LoadGame(world, catalog::WorkoutType::HipFlexion); }
// The catalog lookup runs before LoadScene, so for NONE it throws and no scene switch is
// requested.
void PlaygroundSceneManager::LoadGame(World& world, catalog::WorkoutType type) {
  world.LoadScene(catalog::Get(type).sceneName);
}

}  // namespace pp
