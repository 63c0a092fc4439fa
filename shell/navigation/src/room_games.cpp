/*
 * Stores the picked game's word in the preferences and leaves for the transition scene behind a
 * fade, and reports whether a face-tracking source exists.
 */
#include "pp/navigation/room_games.h"

#include "pp/core/preferences.h"
#include "pp/navigation/playground_scene_manager.h"
#include "pp/navigation/scene_leave.h"
#include "pp/navigation/scene_names.h"

namespace pp {

void MetaMiniGamesLoader::OnSetUp() {
  if (fadePanel) fadePanel->SetDuration(PlaygroundSceneManager::fadeDuration);
}

void MetaMiniGamesLoader::LoadGame(catalog::WorkoutType type) {
  if (isLoading_) return;
  // FadeOutAndLoad has its own guard, but it would come too late to stop a second tap from
  // overwriting this preference.
  world().preferences().SetString(pref_keys::kGameToOpen, catalog::Get(type).gameToOpen);
  FadeOutAndLoad(*this, SceneLeave().Guard(&isLoading_).Panel(fadePanel.get()).MusicFadeOut(),
                 [this] { PlaygroundSceneManager::LoadMetaMiniTransition(world()); });
}

void MetaMiniGamesLoader::RequestGame(catalog::WorkoutType type) {
  if (isLoading_) return;
  if (!beforeLaunch) return LoadGame(type);
  // The hook may answer late, so a loader that is gone by then is skipped.
  Ref<MetaMiniGamesLoader> self(this);
  beforeLaunch(type, [self, type] {
    if (auto* l = self.get()) l->LoadGame(type);
  });
}

bool IsFaceTrackingAvailable(World& world) {
  const FaceTrackingSupport* s = world.GetSystem<FaceTrackingSupport>();
  if (!s) return false;
  return s->provider || (s->otherSource && s->otherSource());
}

}  // namespace pp
