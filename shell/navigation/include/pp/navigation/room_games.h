// The pet room's way into the mini-games, shared by the room shell and the pet room's game
// panel: the launcher that stores "Game_To_Open" and fades to the transition scene, and the
// one question every game list asks before offering the face games.
#pragma once

#include <functional>

#include "pp/catalog/game_catalog.h"
#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/core/world.h"
#include "pp/navigation/fade_panel.h"

namespace pp {

/// The room's game buttons: store the game, then fade to the transition scene.
class MetaMiniGamesLoader final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;

  void LoadTomato() { LoadGame(catalog::WorkoutType::ShoulderFlexion); }
  void LoadKiwi() { LoadGame(catalog::WorkoutType::NeckExtension); }
  void LoadGrapes() { LoadGame(catalog::WorkoutType::SpineExtension); }
  void LoadTitaniteToucan() { LoadGame(catalog::WorkoutType::KneeExtension); }
  void LoadBarriteBunny() { LoadGame(catalog::WorkoutType::HipFlexion); }
  /// Stores the game's "Game_To_Open" key and fades to the transition scene; throws
  /// std::out_of_range for NONE.
  void LoadGame(catalog::WorkoutType type);
  /// A game button: runs `beforeLaunch` (the camera's first-use flow) when set, which calls
  /// its second argument to go on with LoadGame.
  void RequestGame(catalog::WorkoutType type);
  std::function<void(catalog::WorkoutType, std::function<void()> launch)> beforeLaunch;
  bool isLoading() const { return isLoading_; }

  void OnSetUp() override;

 private:
  bool isLoading_ = false;
};

/// What the device offers for tracking a face, installed once per world by the app
/// (`world.AddSystem<FaceTrackingSupport>()`); tests set it directly.
class FaceTrackingSupport final : public System {
 public:
  /// An AR face-tracking provider of the platform (desktop Linux has none).
  bool provider = false;
  /// Another face source that can stand in for it (the camera's face mesh), asked each time;
  /// empty: none.
  std::function<bool()> otherSource;
};

/// Whether the face games (neck and spine) can be played: the provider or the other source.
/// Every game list and the unsupported-device rule ask this, never the settings directly.
bool IsFaceTrackingAvailable(World& world);

/// The games that need face tracking.
inline bool NeedsFaceTracking(catalog::WorkoutType type) {
  return type == catalog::WorkoutType::NeckExtension || type == catalog::WorkoutType::SpineExtension;
}

}  // namespace pp
