#include "pp/navigation/playground_scene_manager.h"

#include "pp/core/world.h"
#include "pp/navigation/scene_names.h"

namespace pp {

void PlaygroundSceneManager::LoadMainMenu(World& world) { world.LoadScene(scene_names::kMenu); }
void PlaygroundSceneManager::LoadCharacterSelect(World& world) { world.LoadScene(scene_names::kCharacterSelect); }
void PlaygroundSceneManager::LoadMeta(World& world) { world.LoadScene(scene_names::kMeta); }
void PlaygroundSceneManager::LoadTomato(World& world) { world.LoadScene(scene_names::kTomato); }
void PlaygroundSceneManager::LoadGrapes(World& world) { world.LoadScene(scene_names::kGrapes); }
void PlaygroundSceneManager::LoadKiwi(World& world) { world.LoadScene(scene_names::kKiwi); }
void PlaygroundSceneManager::LoadExerciseGraph(World& world) { world.LoadScene(scene_names::kExerciseGraph); }
void PlaygroundSceneManager::LoadMetaMiniTransition(World& world) { world.LoadScene(scene_names::kMetaMiniTransition); }
void PlaygroundSceneManager::LoadLanguageSettingsScene(World& world) { world.LoadScene(scene_names::kLanguageSettings); }
void PlaygroundSceneManager::LoadTitaniteToucan(World& world) { world.LoadScene(scene_names::kTitaniteToucan); }
void PlaygroundSceneManager::LoadBariteBunny(World& world) { world.LoadScene(scene_names::kBariteBunny); }

}  // namespace pp
