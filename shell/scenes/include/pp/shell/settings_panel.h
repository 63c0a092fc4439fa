// The menu's settings panel: three pages ("Play": voice input, its sensitivity and the
// exercise switches; "Family": reminders and their time, usage tracking, deleting the child's
// data, licences and terms; "Computer": full screen, camera and the developer panel).
//
// Preferences: "VoiceInput" (0/1), "VoiceSensitvityValue" (float, 0.04), "IsDevUIPanelActive"
// (0/1), "OptOutTracking" (1 once opted out), the exercise switches "IsFoodOn", "IsSoapOn",
// "IsToyOn", "IsBalloonOn", "IsBottleOn" (1 on, 0 off, default 1), the reminder keys
// "Workout_Reminder_Key", "NotificationHour", "NotificationMinute".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/vec.h"
#include "pp/render/renderer.h"

namespace pp::engagement::reminders {
class NumberPickerController;
}

namespace pp {

class QVRToggleController;
class TapTarget;

/// A horizontal slider in world space: a track, its fill and a handle that a finger drags.
class WorldSlider final : public Behaviour {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float width = 5.0f;  // world units of the track
  Ref<SpriteRenderer> fill;
  Ref<Object> handle;
  /// Raised when a drag ends (or a tap sets the value).
  Event<float> onValueChanged;

  float value() const { return value_; }
  /// Shows `v` without raising the event.
  void SetValueWithoutNotify(float v);
  void OnUpdate() override;

 private:
  float value_ = 0.0f;
  int finger_ = -1;
};

/// Pages with previous / next buttons (or tabs): exactly the current page is active.
class PaginatedView final : public Behaviour {
 public:
  std::vector<Ref<Object>> pages;
  Ref<Object> previousButton;
  Ref<Object> nextButton;
  /// Raised with the page shown.
  Event<int> onPageShown;
  int current() const { return current_; }
  void NextPage() { ShowPage(current_ + 1); }
  void PreviousPage() { ShowPage(current_ - 1); }
  /// Within bounds (clamped).
  void ShowPage(int index);
  void OnEnable() override { ShowPage(0); }

 private:
  int current_ = 0;
};

class UIManagerSettingsPanel final : public Behaviour {
 public:
  static constexpr const char* kVoiceInputKey = "VoiceInput";
  static constexpr const char* kVoiceSensitivityKey = "VoiceSensitvityValue";
  static constexpr float kDefaultSensitivity = 0.04f;
  static constexpr const char* kDevUiKey = "IsDevUIPanelActive";
  static constexpr const char* kOptOutKey = "OptOutTracking";

  /// Read by the voice input.
  static inline bool isVoiceInputOff = true;

  Ref<TapTarget> voiceOnButton;
  Ref<TapTarget> voiceOffButton;
  Ref<WorldSlider> voiceInputSlider;
  float savedSensitivityValue = kDefaultSensitivity;
  Ref<QVRToggleController> pushNotificationToggle;
  Ref<Object> notificationPanel;  // the reminder time row
  Ref<Object> optOutTrackingPanel;  // the confirmation
  Ref<TextRenderer> optOutText;
  Ref<TapTarget> optOutTrackingButton;
  Ref<QVRToggleController> devUIToggle;
  bool isDevUIModeOn = false;
  Ref<Object> deleteDataPanel;  // the confirmation
  Ref<TextRenderer> deleteResultText;
  std::shared_ptr<engagement::reminders::NumberPickerController> hourPicker;
  std::shared_ptr<engagement::reminders::NumberPickerController> minutePicker;
  Ref<TextRenderer> hourText;
  Ref<TextRenderer> minuteText;

  bool voiceInputOff() const { return isVoiceInputOff_; }

  void TurnVoiceInputOnOff(bool off);
  void UpdateSensitivitySoundValueAndSaveIt(float value);
  void SetSliderSoundSensitivityValue();
  void OpenTheTrackingOptOutPanel();
  void CloseTheTrackingOptOutPanel();
  void OptOutFromTheTracking();
  void OpenDeleteDataPanel();
  void CloseDeleteDataPanel();
  /// Deletes everything stored about the child (ShellSettings::deleteChildData) and starts
  /// again at the splash scene, as on a first start.
  void DeleteAllChildData();
  void ReminderToggled(bool on);
  void StepHour(int step);
  void StepMinute(int step);

  void OnSetUp() override;
  void OnEnable() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  void ShowOptedOut();
  void ShowTime();
  bool isVoiceInputOff_ = true;
};

/// Builds the settings panel as a child of `parent` (about 16 x 9 world units around `pos`);
/// `close` is the close button's action. Tappable objects: "VoiceOnButton", "VoiceOffButton",
/// "SensitivitySlider", "<key>Toggle" per exercise switch ("IsFoodOnToggle", ...),
/// "ReminderToggle", "HourUpButton", "HourDownButton", "MinuteUpButton", "MinuteDownButton",
/// "OptOutButton", "OptOutYesButton", "OptOutNoButton", "DeleteDataButton", "DeleteYesButton",
/// "DeleteNoButton", "LicencesButton", "TermsButton", "DevPanelToggle", the page tabs
/// "PlayTab", "FamilyTab", "ComputerTab", and "CloseSettingsButton".
Object& MakeSettingsPanel(World& w, Object* parent, Vec2 pos, std::function<void()> close);

}  // namespace pp
