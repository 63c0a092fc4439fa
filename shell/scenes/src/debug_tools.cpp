/*
 * Provides developer aids and a message bar for the shell. Debug-only objects switch themselves
 * off during setup according to ShellSettings or a preference, so those values must be in place
 * before the objects are created. The language panel steps through the localisation system, and
 * the message bar works through its queue frame by frame.
 */
#include "pp/shell/debug_tools.h"

#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/shell/shell_settings.h"

namespace pp {

void QVRDevBuildDisabler::OnSetUp() {
  if (!ShellSettings::Of(world()).debugBuild) object().SetActive(false);
}

void QVRDebugVersionNoOnText::OnSetUp() {
  const auto& s = ShellSettings::Of(world());
  if (!s.debugBuild) {
    object().SetActive(false);
    return;
  }
  if (auto* t = GetComponent<TextRenderer>()) t->text = "v" + s.appVersion;
  // Reached in debug builds only, so a release build does not carry the hidden text from scene to
  // scene.
  world().KeepAcrossLoads(object());
}

void QVRHelper_ThreeFingersTap::OnSetUp() { world().KeepAcrossLoads(object()); }

void QVRHelper_ThreeFingersTap::OnUpdate() {
  auto* input = world().GetSystem<InputSystem>();
  if (!input) return;
  int down = 0;
  for (const Touch& t : input->touches())
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) ++down;
  // Fires once per gesture: armed_ returns only when every finger is up, so going from 3 fingers
  // to 2 and back to 3 does not trigger again.
  if (down == 3 && armed_) {
    armed_ = false;
    onThreeFingersTap.Trigger();
  } else if (down == 0) {
    armed_ = true;
  }
}

void QVRDebugLanguageChange::Show() {
  auto* l10n = world().GetSystem<l10n::Localization>();
  if (auto* t = currentLanguageText.get(); t && l10n) t->text = l10n->currentName();
}

void QVRDebugLanguageChange::NextLanguage() {
  if (auto* l10n = world().GetSystem<l10n::Localization>()) l10n::LanguagePicker(*l10n).Next();
  Show();
}

void QVRDebugLanguageChange::PrevLanguage() {
  if (auto* l10n = world().GetSystem<l10n::Localization>()) l10n::LanguagePicker(*l10n).Previous();
  Show();
}

void QVRDebugLanguageChange::OpenCloseDevLanguageChangePanel() {
  if (Object* p = panel.get()) p->SetActive(!p->activeSelf());
}

void DevUIPanelManager::OnSetUp() {
  if (world().preferences().GetInt("IsDevUIPanelActive", 0) == 0) object().SetActive(false);
}

void Snackbar::Show(std::string message, float seconds) { queue_.push_back({std::move(message), seconds}); }

void Snackbar::SetAlpha(float a) {
  if (auto* t = text.get()) t->style.color.a = a;
  if (auto* b = background.get()) b->color.a = a;
}

// Shows one message at a time, on unscaled time. Alpha rises over kFade, holds at 1 for seconds_,
// then falls over kFade; halfway through the fall, at seconds_ + 1.5 * kFade, it is 0.5.
void Snackbar::OnUpdate() {
  if (!showing_) {
    if (queue_.empty()) return SetAlpha(0.0f);
    showing_ = true;
    t_ = 0.0f;
    seconds_ = queue_.front().seconds;
    if (auto* t = text.get()) t->text = queue_.front().text;
    queue_.pop_front();
  }
  t_ += time().unscaledDeltaTime();
  const float total = seconds_ + 2.0f * kFade;
  if (t_ >= total) {
    // The next queued message starts on the following update.
    showing_ = false;
    SetAlpha(0.0f);
    return;
  }
  SetAlpha(t_ < kFade ? t_ / kFade : (t_ > seconds_ + kFade ? (total - t_) / kFade : 1.0f));
}

}  // namespace pp
