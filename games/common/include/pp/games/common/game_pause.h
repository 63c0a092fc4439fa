// Pausing a game: who holds the time scale (`GamePause`), the pause button and panel
// (`PausePanel`), the freeze while the child is out of view (`TrackingLostPause`, with the
// in-game UI's lost-tracking panel) and the back key (`GameBackKey`).
//
// The time scale is 0 while any reason holds it and 1 once none does, so a child who walks
// out of view while the pause panel is open is not unfrozen by coming back, and resuming
// from the panel does not unfreeze a game whose child is still away. Routines, tweens and
// delays on scaled time stop; sound, fades and the panels run on real time. GamePause sets
// the time scale back to 1 when its scene goes (a quit mid-pause never freezes the next
// scene), and games call ReleaseAll at their finish.
#pragma once

#include <functional>

#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/core/singleton.h"
#include "pp/math/vec.h"

namespace pp {
class UIManagerMiniGame;
namespace ui {
class Button;
}
}  // namespace pp

namespace pp::games::common {

class GamePause final : public NonPersistentSingleton<GamePause> {
 public:
  enum Reason : unsigned { kMenu = 1u, kTrackingLost = 2u };

  void Hold(Reason reason);
  void Release(Reason reason);
  void ReleaseAll();
  bool paused() const { return held_ != 0; }
  bool holds(Reason reason) const { return (held_ & reason) != 0; }
  /// Raised when the time scale changes between running (false) and paused (true).
  Event<bool> onPausedChanged;

 protected:
  void OnSingletonTearDown() override;

 private:
  void Apply(unsigned before);
  unsigned held_ = 0;
};

/// The scene's GamePause, created on first use.
GamePause& EnsureGamePause(World& world);

/// The pause button and the panel it opens ("Paused", "Resume", "Finish"). The panel holds
/// GamePause::kMenu while open. "Finish" closes it and raises `onFinishRequested`, which the
/// scene binds to its finish (the same as its finish button).
class PausePanel final : public Behaviour {
 public:
  Ref<Object> panel;            // the overlay (inactive while closed)
  Ref<ui::Button> pauseButton;  // hidden by the scene when there is nothing to pause
  Event<> onFinishRequested;

  void Open();
  void Close();
  void Finish();
  bool isOpen() const;
  void OnDisable() override;
};

/// Builds the pause button at `buttonAnchor` + `buttonPos` of `hudCanvas` (canvas units) and
/// the panel on a canvas of its own above the game (reference `referenceResolution`).
PausePanel& BuildPausePanel(World& world, Object& hudCanvas, Vec2 buttonAnchor, Vec2 buttonPos,
                            Vec2 referenceResolution = {1080.0f, 1920.0f}, int sortingOrder = 20);

/// While enabled (the scene enables it for play only): once `isTracked` turns false the
/// in-game UI's lost-tracking panel is requested (shown after its own 2 s of real time) and,
/// after `freezeDelay` seconds of real time still lost, GamePause::kTrackingLost is held.
/// Tracked again: the wait is cancelled, the hold released, the panel closed. Disabling it
/// does the same.
class TrackingLostPause final : public Behaviour {
 public:
  /// True while the child is seen well enough to play; unset: LegTrackingVisible.
  std::function<bool()> isTracked;
  Ref<UIManagerMiniGame> ui;
  float freezeDelay = 1.0f;

  bool lost() const { return lost_; }
  void OnEnable() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  void Recover();
  bool lost_ = false;
};

/// The leg games' test of being seen: the pose driver has published joints and the leg
/// confidence is at least 0.2 (the threshold of the automatic calibration's visibility).
bool LegTrackingVisible();

/// Escape (the system back action) in a game scene: closes the pause panel when it is open,
/// otherwise runs `onBack` (the scene binds its current way back: the calibration's home
/// button, the finish button in play, the game-over panel's OK).
class GameBackKey final : public Behaviour {
 public:
  Ref<PausePanel> pause;
  std::function<void()> onBack;
  void OnUpdate() override;
};

}  // namespace pp::games::common
