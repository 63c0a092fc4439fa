// Tools of debug builds and of the developer panel: objects that exist only in debug builds,
// the version text, the three-finger tap, the language switcher and developer messages.
// "Debug build" is ShellSettings::debugBuild (the app sets it from its build type).
#pragma once

#include <deque>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/render/renderer.h"

namespace pp {

/// Deactivates its object at creation in a non-debug build.
class QVRDevBuildDisabler final : public Behaviour {
 public:
  void OnSetUp() override;
};

/// In a debug build shows "v" + the version and survives scene loads; else deactivates.
class QVRDebugVersionNoOnText final : public Behaviour {
 public:
  void OnSetUp() override;
};

/// Raises onThreeFingersTap once when exactly three fingers are down; again after all lift.
class QVRHelper_ThreeFingersTap final : public Behaviour {
 public:
  static inline Event<> onThreeFingersTap;
  void OnSetUp() override;
  void OnUpdate() override;

 private:
  bool armed_ = true;
};

/// The developer panel's language switcher: cycles through every language of the service.
class QVRDebugLanguageChange final : public Behaviour {
 public:
  Ref<Object> panel;
  Ref<TextRenderer> currentLanguageText;
  void NextLanguage();
  void PrevLanguage();
  void OpenCloseDevLanguageChangePanel();
  void OnEnable() override { Show(); }

 private:
  void Show();
};

/// The developer panel: shown at creation only when "IsDevUIPanelActive" is non-zero.
class DevUIPanelManager final : public Behaviour {
 public:
  void OnSetUp() override;
};

/// Developer messages: queued, each shown for its own time with a 0.325 s fade in and out.
class Snackbar final : public Behaviour {
 public:
  static constexpr float kFade = 0.325f;
  Ref<TextRenderer> text;
  Ref<SpriteRenderer> background;
  void Show(std::string message, float seconds = 2.0f);
  size_t queued() const { return queue_.size(); }
  bool showing() const { return showing_; }
  void OnUpdate() override;

 private:
  void SetAlpha(float a);
  struct Message {
    std::string text;
    float seconds;
  };
  std::deque<Message> queue_;
  bool showing_ = false;
  float t_ = 0.0f;
  float seconds_ = 0.0f;
};

}  // namespace pp
