// The camera and microphone explanations placed in the scenes, and what a person reads after
// the access check.
//
//   Pet room: a game button runs PermissionGate::Run(Camera, launch). The first time the family
//   notice and the camera explanation come first; then the check (pp/shell/permissions.h);
//   then a card with its outcome ("The camera works", the `video` group, no camera with the
//   video-file option), whose OK launches the game. Later launches check at once and show the
//   card only when the camera cannot be used.
//   Menu: switching voice input on shows the microphone explanation the first time, then the
//   check; the card tells the outcome (always after the explanation, else only when the
//   microphone cannot be used).
//   Game scenes: CameraAccessWatch checks 1 s after the scene starts and every 3 s while the
//   camera cannot be used, and shows the reason in a card over the camera view (no modal:
//   the home and back buttons stay usable); it hides once a camera opens.
// Nothing is asked while a movement recording or a video file stands in for the camera
// (`ShellSettings::cameraStandIn`, a camera system on a file or list).
#pragma once

#include <functional>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/core/world.h"
#include "pp/shell/permissions.h"

namespace pp {

class SpriteRenderer;
class TextRenderer;
namespace ui {
class Text;
class Image;
}  // namespace ui

/// True when no camera needs asking for: a recording or a file stands in for it.
bool CameraStandsIn(World& world);

/// The title and text terms of the outcome card; nullopt for an outcome that needs no card
/// (granted, unless the explanation was just shown).
struct OutcomeTerms {
  std::string title, text, icon;
};
std::optional<OutcomeTerms> OutcomeCard(AndroidPermissionType type, Access access, bool afterExplanation);

/// Holds an action that needs a permission until the first-use flow and the check ran.
class PermissionGate final : public Behaviour {
 public:
  Ref<Object> familyNotice;
  Ref<Object> resultCard;
  Ref<GroupFade> resultFade;
  Ref<TextRenderer> resultTitle;
  Ref<TextRenderer> resultText;
  Ref<SpriteRenderer> resultIcon;

  /// Runs `action` once the person has seen what they need to see (at once with a stand-in
  /// camera); a second call while a flow is on screen is ignored.
  void Run(AndroidPermissionType type, std::function<void()> action);
  bool waiting() const { return static_cast<bool>(pending_); }
  /// The outcome card's OK: hides it and runs the held action.
  void ResultSeen();
  /// The outcome on the card (valid while it is shown).
  Access shownOutcome() const { return shown_; }

  void OnEnable() override;

 private:
  void ShowOutcome(AndroidPermissionType type, const AccessResult& r);
  AndroidPermissionType type_ = AndroidPermissionType::Camera;
  std::function<void()> pending_;
  bool explained_[2] = {false, false};  // an explanation was on screen in this scene
  Access shown_ = Access::Granted;
};

struct PermissionPopUpParts {
  QVR_AndroidPopUpManager* manager = nullptr;
  QVR_AndroidPermissionProcessor* processor = nullptr;
  PermissionGate* gate = nullptr;
};

/// The family notice, the camera and microphone explanations and the outcome card (hidden,
/// above everything at `order`), with their manager, processor and gate, in landscape world
/// units around the origin. Tappable: "FamilyNoticeOkButton", "CameraPopUpOkButton",
/// "MicPopUpOkButton", "PermissionResultOkButton".
PermissionPopUpParts MakePermissionPopUps(World& w, Object* parent = nullptr, int order = 500);

/// In a game scene: tells, without stopping the scene, why no camera can be used.
class CameraAccessWatch final : public Behaviour {
 public:
  Ref<Object> notice;
  Ref<ui::Text> title;
  Ref<ui::Text> text;
  Ref<ui::Image> icon;
  QVR_AndroidPermissionProcessor* processor = nullptr;  // on the same object
  /// Seconds between checks while the camera cannot be used (real time).
  double recheckSeconds = 3.0;

  bool noticeShown() const;
  const std::optional<AccessResult>& last() const { return last_; }

  void OnEnable() override;
  void OnStart() override;

 private:
  void Check();
  std::optional<AccessResult> last_;
};

/// Builds the watch and its notice card (a canvas; the card over the middle of the screen).
CameraAccessWatch& MakeCameraAccessWatch(World& w);

/// Adds the camera watch to every game scene once the camera explanation was shown (the room's
/// flow ran), unless a stand-in camera is used. Installed by the app.
class PermissionScenes final : public System {
 public:
  void OnSceneLoaded(World& world) override;
};

}  // namespace pp
