/*
 * Runs the shared way out of a scene: guard, panel fade, music fade, then a delayed load invoked
 * on the owner.
 */
#include "pp/navigation/scene_leave.h"

#include "pp/core/behaviour.h"
#include "pp/core/object.h"
#include "pp/navigation/fade_panel.h"

namespace pp {

bool FadeOutAndLoad(Behaviour& owner, const SceneLeave& leave, std::function<void()> load) {
  if (leave.loadingFlag) {
    // Nothing here clears the flag again; a second call returns before toggling the panel back.
    if (*leave.loadingFlag) return false;
    *leave.loadingFlag = true;
  }
  if (PanelAnimation* panel = leave.fadePanel) {
    if (leave.activatePanel) panel->object().SetActive(true);
    if (leave.fadeDuration) panel->SetDuration(*leave.fadeDuration);
    panel->Toggle();
  }
  if (leave.musicFadeOut) PlaygroundSceneManager::TriggerMusicFadeOut();
  owner.Invoke("FadeOutAndLoad", leave.delay, std::move(load));
  return true;
}

}  // namespace pp
