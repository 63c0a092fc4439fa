// The fade-out-and-load step that every scene change started by a user action follows:
//
//   1. If the controller's loading flag is set, the request is ignored; otherwise the flag is
//      set (and never cleared: the scene is about to be replaced).
//   2. The fade panel is activated (optionally), given its duration (optionally) and toggled
//      towards opaque. Without a panel this is skipped.
//   3. Optionally a music fade-out is requested.
//   4. After `delay` seconds of scaled time the controller's load operation runs.
//
//   FadeOutAndLoad(*this, SceneLeave().Guard(&isLoading_).Panel(fadePanel.get()).MusicFadeOut(),
//                  [this] { PlaygroundSceneManager::LoadMeta(world()); });
#pragma once

#include <functional>
#include <optional>

#include "pp/navigation/playground_scene_manager.h"

namespace pp {

class Behaviour;
namespace tween {
class TwoStateAnimation;
}
using PanelAnimation = tween::TwoStateAnimation;

struct SceneLeave {
  /// Guard; null for requests without one.
  bool* loadingFlag = nullptr;
  /// Null skips step 2.
  PanelAnimation* fadePanel = nullptr;
  bool activatePanel = false;
  /// Set on the panel before toggling, when given.
  std::optional<float> fadeDuration;
  bool musicFadeOut = false;
  /// Seconds of scaled time between the toggle and the load.
  double delay = PlaygroundSceneManager::fadeDuration;

  SceneLeave& Guard(bool* flag) { loadingFlag = flag; return *this; }
  SceneLeave& Panel(PanelAnimation* panel) { fadePanel = panel; return *this; }
  SceneLeave& ActivatePanel() { activatePanel = true; return *this; }
  SceneLeave& Duration(float seconds) { fadeDuration = seconds; return *this; }
  SceneLeave& MusicFadeOut(bool on = true) { musicFadeOut = on; return *this; }
  SceneLeave& Delay(double seconds) { delay = seconds; return *this; }
};

/// Runs the step for `owner` (the delayed load is owned by it and stops with it). Returns false
/// when the guard ignored the request.
bool FadeOutAndLoad(Behaviour& owner, const SceneLeave& leave, std::function<void()> load);

}  // namespace pp
