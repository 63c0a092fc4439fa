// Small per-scene components of the navigation layer.
//
// SceneFader: in scenes left through PlaygroundSceneManager::LoadMetaRequest (a game's
// instruction screens). On creation it activates its fade panel; 0.5 s later it sets the
// duration to fadeDuration, toggles it (reveal) and requests a music fade-in. While active it
// answers onLoadMetaSceneRequest with LoadMetaScene: guarded, music fade-out, fade to opaque
// over fadeDuration, then after fadeDuration the room is loaded.
//
// QVROrientationManager: sets the screen orientation on creation (Portrait also sets a target
// frame rate of 60).
#pragma once

#include "pp/core/ref.h"
#include "pp/navigation/fade_panel.h"

namespace pp {

class SceneFader final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;

  void LoadMetaScene();

  void OnSetUp() override;
  void OnEnable() override;

 private:
  bool isLoading_ = false;
  bool revealScheduled_ = false;
};

class QVROrientationManager final : public Behaviour {
 public:
  enum class Orientation { Portrait = 0, Landscape = 1 };
  Orientation orientation = Orientation::Landscape;

  void OnSetUp() override;
};

}  // namespace pp
