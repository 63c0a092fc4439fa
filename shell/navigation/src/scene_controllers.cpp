/*
 * Reveals a scene half a second after its fader is first enabled, covers it again on a request for
 * the meta scene, and sets the screen's orientation.
 */
#include "pp/navigation/scene_controllers.h"

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/navigation/scene_leave.h"

namespace pp {

void SceneFader::OnSetUp() {
  if (fadePanel) fadePanel->object().SetActive(true);
}

void SceneFader::OnEnable() {
  WhileEnabled(PlaygroundSceneManager::onLoadMetaSceneRequest.Subscribe([this] { LoadMetaScene(); }));
  // Re-enabling subscribes again but must not toggle the panel a second time, which would cover
  // the scene.
  if (revealScheduled_) return;
  revealScheduled_ = true;
  Invoke("Reveal", 0.5, [this] {
    if (fadePanel) {
      fadePanel->SetDuration(PlaygroundSceneManager::fadeDuration);
      fadePanel->Toggle();
    }
    PlaygroundSceneManager::TriggerMusicFadeIn();
  });
}

void SceneFader::LoadMetaScene() {
  // Returning before the music trigger keeps a repeated request from raising the fade-out twice.
  if (isLoading_) return;
  // The music starts fading before the picture does.
  PlaygroundSceneManager::TriggerMusicFadeOut();
  FadeOutAndLoad(*this,
                 SceneLeave().Guard(&isLoading_).Panel(fadePanel.get()).Duration(PlaygroundSceneManager::fadeDuration),
                 [this] { PlaygroundSceneManager::LoadMeta(world()); });
}

void QVROrientationManager::OnSetUp() {
  Screen& screen = world().screen();
  if (orientation == Orientation::Landscape) {
    screen.orientation = ScreenOrientation::LandscapeLeft;
  } else {
    // Landscape leaves the frame rate as it was.
    screen.targetFrameRate = 60;
    screen.orientation = ScreenOrientation::Portrait;
  }
}

}  // namespace pp
