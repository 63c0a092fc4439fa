// Camera and microphone permission on a Linux desktop, and the explanation pop-ups shown
// before the game first uses them.
//
// The platform permission names map to access checks:
//   "android.permission.CAMERA"       a /dev/video* node opens (EACCES: the user is not in the
//                                     `video` group); in a sandboxed install the desktop's
//                                     camera portal (org.freedesktop.portal.Camera) is asked first
//   "android.permission.RECORD_AUDIO" the audio capture device opens
// A check runs off the frame loop (the portal waits for the person's answer); its outcome is
// raised on the frame loop through QVR_AndroidPermissionActions::onPermissionResult.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"

namespace pp {

class Preferences;
class TextRenderer;

enum class AndroidPermissionType : int32_t { Camera = 0, Microphone = 1 };

/// "android.permission.CAMERA" or "android.permission.RECORD_AUDIO"; std::out_of_range otherwise.
const char* PlatformPermissionName(AndroidPermissionType type);

enum class Access { Granted, Denied, NoDevice };

struct AccessResult {
  Access access = Access::NoDevice;
  /// The device that opened, or the one that refused (a node path, "the camera portal").
  std::string device;
  /// One line for the log: why.
  std::string detail;
};

/// How the checks reach the system. Tests point `devDir` at a temporary folder of fake nodes
/// and replace the parts that need a real device, a bus or another user.
struct DeviceAccess {
  std::filesystem::path devDir = "/dev";
  /// 0 when `node` opens for capture, else the errno of the failed open.
  std::function<int(const std::filesystem::path& node)> openError;
  /// The camera portal's answer: true allowed, false refused; nullopt when there is no portal
  /// (not a sandboxed install, no session bus, no portal service).
  std::function<std::optional<bool>()> cameraPortal;
  /// Whether the audio capture device opens (with the reason when not).
  std::function<bool(std::string* why)> openCapture;

  /// The real system: open(2), the portal on the session bus, SDL's capture device.
  static DeviceAccess System();
};

AccessResult CheckCameraAccess(const DeviceAccess& system);
AccessResult CheckMicrophoneAccess(const DeviceAccess& system);
/// Asks org.freedesktop.portal.Camera when the game runs sandboxed (Flatpak, Snap); waits for
/// the person's answer (at most `timeoutSeconds`).
std::optional<bool> AskCameraPortal(double timeoutSeconds = 300.0);

struct QVR_AndroidPermissionActions {
  static inline Event<AndroidPermissionType> onRequestPermission;
  static inline Event<AndroidPermissionType> onRequestInfoPopUp;
  /// The outcome of a permission request (raised on the frame loop).
  static inline Event<AndroidPermissionType, const AccessResult&> onPermissionResult;

  static void RequestPermissionOfType(AndroidPermissionType t) { onRequestPermission.Trigger(t); }
  static void RequestInfoPopUp(AndroidPermissionType t) { onRequestInfoPopUp.Trigger(t); }
};

/// Which explanation pop-ups were shown ("IsCamPrePermissionPopUpShown", "Mic_Pre_Pop_Up").
struct QVR_AndroidPopUpSave {
  static constexpr const char* cameraPreKey = "IsCamPrePermissionPopUpShown";
  static constexpr const char* micPreKey = "Mic_Pre_Pop_Up";
  static bool HasDisplayedPopUp(Preferences& prefs, AndroidPermissionType t);
  static void DisplayedPopUp(Preferences& prefs, AndroidPermissionType t);
  static void DeleteMic(Preferences& prefs);
  static void DeleteCam(Preferences& prefs);
  static void DeletePermissions(Preferences& prefs);
};

/// Fades every sprite and text under its object together (a world-space canvas group).
class GroupFade final : public Behaviour {
 public:
  bool interactable = true;
  float alpha() const { return alpha_; }
  void SetAlpha(float a);
  /// Fades to `to` over `seconds` (real time), then runs `done`.
  void FadeTo(float to, float seconds, std::function<void()> done = {});
  /// Makes the tap targets under the object (not) react.
  void SetInteractable(bool on);

 private:
  float alpha_ = 1.0f;
};

/// One explanation pop-up (camera or microphone).
class QVR_AndroidPermissionPopUp final : public Behaviour {
 public:
  AndroidPermissionType type = AndroidPermissionType::Camera;
  Ref<GroupFade> canvasGroup;  // on the pop-up's root, which is its canvas
  /// Shows it (fade in 0.425 s, then stored as shown); when it was shown before, asks at once.
  void Display();
  /// Its OK button: fades out, then asks the platform.
  void Hide();
};

/// Shows the pop-up a request names (the first of that type).
class QVR_AndroidPopUpManager final : public Behaviour {
 public:
  std::vector<Ref<QVR_AndroidPermissionPopUp>> popups;
  void OnEnable() override;
  void DeleteMicOnly();
  void DeleteCamOnly();
  void DeleteAllPopUpSaveKeys();
};

/// Asks the platform: runs the access check for a request and raises its outcome.
class QVR_AndroidPermissionProcessor final : public Behaviour {
 public:
  /// The checks' view of the system (the real one unless a test sets it).
  DeviceAccess system = DeviceAccess::System();
  /// The last outcome of each type (absent until asked).
  std::optional<AccessResult> camera, microphone;

  void OnEnable() override;
  void OnUpdate() override;
  void RequestPermission(AndroidPermissionType type);
  bool busy() const { return !pending_.empty(); }

 private:
  struct Pending {
    AndroidPermissionType type;
    std::future<AccessResult> result;
  };
  std::vector<Pending> pending_;
};

/// The notice for families shown first; its OK leads on to the camera explanation.
class QVR_AndroidFamilyPolicyPopup final : public Behaviour {
 public:
  Ref<GroupFade> canvasGroup;
  /// The newer-style camera pop-up (then a request is raised); else `olderCameraPopUp` is shown.
  Ref<QVR_AndroidPermissionPopUp> cameraPopUp;
  Ref<Object> olderCameraPopUp;
  void OnSetUp() override;
  void Hide();
};

/// Older camera pop-up: stored as shown 0.25 s after start; its OK asks at once.
class QVR_AndroidCameraPermissionPopUp final : public Behaviour {
 public:
  void OnStart() override;
  void Ok();
};

/// Microphone explanation requests, only while voice input is on ("VoiceInput" = 1).
class QVR_AndroidPermissionPopUpTrigger final : public Behaviour {
 public:
  AndroidPermissionType type = AndroidPermissionType::Microphone;
  /// After 0.5 s of real time (the argument is not used).
  void RequestPermissionPrePopUp(float delay = 0.0f);
  bool IsMicEnabled() const;
};

/// Beside the voice switch: at start (2 s) and when voice is switched on (0.225 s).
class QVR_AndroidMicPermissionTrigger final : public Behaviour {
 public:
  std::function<bool()> voiceToggle;  // the switch's state
  void OnStart() override;
  void RequestMicPermissionAndroid();
};

/// At start: the microphone explanation when the camera one was shown and this one not.
class QVR_AutoMicRequestIfCameraEnabled final : public Behaviour {
 public:
  void OnStart() override;
};

/// What a person reads after a request: nothing when granted, else the reason and the way on.
/// Terms: "Camera Blocked Title"/"Camera Blocked Text", "No Camera Title"/"No Camera Text",
/// "Microphone Blocked Title"/"Microphone Blocked Text", "No Microphone Title"/"No Microphone Text".
struct AccessExplanation {
  std::string titleTerm;
  std::string textTerm;
};
std::optional<AccessExplanation> ExplainAccess(AndroidPermissionType type, Access access);

}  // namespace pp
