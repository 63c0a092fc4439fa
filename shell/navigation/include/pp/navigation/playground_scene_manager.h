// The one place through which every scene is loaded, and the music and meta events that
// accompany scene changes.
//
// PlaygroundSceneManager is a static class. Its load operations take the world to load in,
// e.g. `PlaygroundSceneManager::LoadMeta(world())` from a behaviour. They are immediate in the
// sense that they request the switch at once; the world applies it at the end of the current
// frame (World::LoadScene). Fades and delays before a load live in the scene controllers
// (see scene_leave.h).
#pragma once

#include "pp/catalog/game_catalog.h"
#include "pp/core/event.h"

namespace pp {

class World;

class PlaygroundSceneManager {
 public:
  PlaygroundSceneManager() = delete;

  /// Seconds. Standard duration of every scene fade and the standard delay between starting
  /// a fade and loading the next scene.
  static constexpr float fadeDuration = 0.425f;

  static inline Event<> onMusicFadeInRequested;
  static inline Event<> onMusicFadeOutRequested;
  /// Raised by LoadMetaRequest; the scene's SceneFader answers it with a faded load of the room.
  static inline Event<> onLoadMetaSceneRequest;

  static void LoadMainMenu(World& world);
  static void LoadCharacterSelect(World& world);
  static void LoadMeta(World& world);
  static void LoadTomato(World& world);
  static void LoadGrapes(World& world);
  static void LoadKiwi(World& world);
  static void LoadExerciseGraph(World& world);
  static void LoadMetaMiniTransition(World& world);
  static void LoadLanguageSettingsScene(World& world);
  static void LoadTitaniteToucan(World& world);
  static void LoadBariteBunny(World& world);
  /// Loads the scene of a game of the catalog; throws std::out_of_range for NONE.
  static void LoadGame(World& world, catalog::WorkoutType type);

  static void TriggerMusicFadeIn() { onMusicFadeInRequested.Trigger(); }
  static void TriggerMusicFadeOut() { onMusicFadeOutRequested.Trigger(); }
  static void LoadMetaRequest() { onLoadMetaSceneRequest.Trigger(); }
};

/// Events of the menu scenes.
class MenuActions {
 public:
  MenuActions() = delete;
  /// The menu music object destroys itself when this is raised (on leaving the menu scenes
  /// for the room or the language scene).
  static inline Event<> onMusicDestroyRequested;
  static void TriggerMusicDestroy() { onMusicDestroyRequested.Trigger(); }
};

}  // namespace pp
