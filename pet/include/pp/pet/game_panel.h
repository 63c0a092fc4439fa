// The room's list of mini-game buttons: a toggle that opens it, the buttons that pop in one
// after another and launch their game through the room's MetaMiniGamesLoader, the glow on the
// buttons of games whose item the pet needs, and the notice shown once on a device that cannot
// track faces. The buttons are world sprites touched through the room's touch routing.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "pp/catalog/game_catalog.h"
#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/core/routine.h"
#include "pp/math/vec.h"
#include "pp/pet/user_interaction.h"

namespace pp {

class SpriteRenderer;

/// A round button of the room: taps when the finger lifts on it; squishes while pressed;
/// greyed while not interactable.
class RoomButton final : public Behaviour, public IInteractable {
 public:
  bool interactable = true;
  float radius = 0.7f;  // world units (its TouchArea)
  std::function<void()> onTap;

  void SetInteractable(bool on);
  void OnTouchDown() override;
  void OnTouchUp() override;
  void OnSetUp() override;
  /// Screen point of its centre (for scripted taps).
  Vec2 ScreenCentre() const;
  bool Contains(Vec3 worldPoint) const;

 private:
  bool pressed_ = false;
  Vec3 restScale_{1, 1, 1};
};

/// The panel of game buttons, hidden until its toggle opens it.
class MinigamePanelTutorial final : public Behaviour {
 public:
  static constexpr float kHiddenScale = 0.0001f;
  static constexpr float kHiddenRotation = 50.0f;  // degrees about the view axis
  std::vector<Ref<Object>> buttons;
  Ref<RoomButton> toggleButton;
  float delayBetweenButtonSpawns = 0.06f;  // seconds

  void ShowWithAnimation();
  void HideWithAnimation();
  /// All buttons at once, without animation.
  void DisplayPanel();
  bool shown() const { return shown_; }
  bool animating() const { return animating_; }

  void OnSetUp() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void StopAll();
  Routine Show();
  Routine Hide();
  bool animating_ = false;
  bool shown_ = false;
};

/// On the panel's toggle: pressing it opens the panel; any other room touch closes it again.
class MiniGameListButton final : public Behaviour {
 public:
  Ref<RoomButton> button;
  Ref<MinigamePanelTutorial> panel;
  void OnEnable() override;
};

/// Lights the button of each game whose item the pet needs and has not been earned today.
/// While any button glows, the panel's toggle glows too: with the list closed the buttons are
/// shrunk away, and the toggle is what the child sees.
class ActivateGlowEffect final : public Behaviour {
 public:
  struct Glow {
    catalog::RewardItemKind item;
    Ref<Object> button;
    Ref<Object> glow;
  };
  std::vector<Glow> glows;
  Ref<Object> toggleButton;
  Ref<Object> toggleGlow;
  float scaleFactor = 2.0f;  // glow scale: this times the button's

  void OnStart() override;
  void OnLateUpdate() override;

 private:
  std::vector<Connection> connections_;
};

/// True when the game knows that this device cannot track faces, so the neck and spine games
/// cannot be played: a FaceTrackingSupport system is installed and IsFaceTrackingAvailable is
/// false. A world that says nothing about face tracking (no such system) is not taken as
/// unsupported: the free items are granted only on a positive answer.
bool IsUnsupportedDevice(World& w);

/// The notice shown once on an unsupported device: the face games are locked and their items
/// (soap and toy) come without them. It opens after the welcome (or shortly after the room
/// opens), writes "IsUnsupportedPanelAlreadyOpened" as it is shown, and holds the room's
/// container fill until its button is pressed, which grants the items and fills the room
/// (ResourceContainerManager::EnableUnavailableResourcesAndSpawn). While open, room touches
/// reach only the panel.
class UnsupportedDevicePanel final : public Behaviour {
 public:
  Ref<RoomButton> okButton;
  Ref<Object> card;  // the part that pops in and out
  float showDelay = 0.6f;  // seconds after the room opens when the welcome is already done

  /// Whether this visit shows the panel (unsupported device, not shown before).
  static bool ShouldShow(World& w);
  void Show();
  void Close();
  bool open() const { return open_; }

  void OnSetUp() override;
  void OnEnable() override;
  void OnStart() override;

 private:
  Routine ShowAfter(double seconds);
  bool open_ = false;
  bool closing_ = false;
};

/// Builds "UnsupportedDevicePanel" (inactive until shown) when ShouldShow; nullptr otherwise.
UnsupportedDevicePanel* BuildUnsupportedDevicePanel(World& w);

/// Builds "GameButtons": the toggle "GameListButton", one "<Game_To_Open>Button" per catalog
/// row (the face games locked while IsFaceTrackingAvailable is false) with their glows, at
/// the right edge of the room.
MinigamePanelTutorial& BuildGamePanel(World& w);

/// Screen centre of the room button or draggable item named `name` when a touch could reach
/// it now (active, interactable, no fade over the room); for scripted taps.
std::optional<Vec2> LocateRoomButton(World& w, std::string_view name);

}  // namespace pp
