/*
 * Builds the tabbed settings card and runs the controls on it. MakeSettingsPanel creates the root,
 * its UIManagerSettingsPanel and three pages, then the page builders create the controls and hand
 * references to them back to that component. Taps travel from a control's event through a guarded
 * callback into a component method, which updates the controls and writes the choice to the
 * preferences. The component's references are tested before use, so its methods tolerate a control
 * that is not there. Positions pass through Side, which mirrors the layout for right-to-left
 * languages.
 */
#include "pp/shell/settings_panel.h"

#include <algorithm>
#include <cmath>

#include "pp/analytics/client.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/engagement/qvr_mixpanel.h"
#include "pp/engagement/reminders/controls.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/scene_names.h"
#include "pp/render/camera.h"
#include "pp/render/sprite.h"
#include "pp/shell/controls.h"
#include "pp/shell/desktop_settings.h"
#include "pp/shell/licences_panel.h"
#include "pp/shell/permissions.h"
#include "pp/shell/shell_settings.h"
#include "pp/shell/tap_target.h"
#include "scene_kit.h"

namespace pp {

using engagement::reminders::NotificationToggler;
using engagement::reminders::NumberPickerController;

// ----- slider ----------------------------------------------------------------------------------

void WorldSlider::SetValueWithoutNotify(float v) {
  // Places the handle and fill from the clamped value without firing onValueChanged. With a range
  // of 0.005 to 0.2 and width 4.8, the value 0.05 gives t = 0.23, so the handle stands at about
  // -1.29. An empty range counts as t = 0, which avoids dividing by zero.
  value_ = std::clamp(v, minValue, maxValue);
  const float t = maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
  if (Object* h = handle.get()) h->transform().SetLocalPosition({-width * 0.5f + width * t, 0, 0});
  if (auto* f = fill.get()) {
    // The fill is positioned by its centre, so moving it by half its own width keeps its left end
    // fixed at -width / 2. The minimum of 0.01 keeps the sprite from reaching zero width.
    f->size.x = std::max(0.01f, width * t);
    f->transform().SetLocalPosition({-width * 0.5f + f->size.x * 0.5f, 0, 0});
  }
}

// Follows one finger from press to release. A negative finger_ means that nobody is dragging; the
// first touch that begins on this slider claims it, and other fingers are ignored until that one
// lifts. The drag goes on even when the finger leaves the tap area.
void WorldSlider::OnUpdate() {
  auto* input = world().GetSystem<InputSystem>();
  Camera* cam = Camera::Main(world());
  auto* tap = GetComponent<TapTarget>();
  if (!input || !cam || !tap) return;
  for (const Touch& t : input->touches()) {
    // Asking the shared hit test, rather than comparing positions here, means the press counts
    // just when this slider is the target that wins at that point. The same touch then falls
    // through to the code below, so a plain tap already moves the handle.
    if (t.phase == TouchPhase::Began && finger_ < 0 && ShellInput::HitTest(world(), t.position) == tap) finger_ = t.fingerId;
    if (t.fingerId != finger_) continue;
    const Vec3 p = cam->ScreenToWorldPoint(t.position);
    // Turns the world position into the slider's own units, so that a scaled parent does not
    // distort the drag. The lower bound on the scale prevents a division by zero.
    const float local = (p.x - transform().position().x) / std::max(0.001f, transform().lossyScale().x);
    // The slider's origin is its middle: with width 4.8, local -2.4 gives the minimum, 0 the
    // midpoint and 2.4 the maximum. Positions further out are clamped by the call.
    SetValueWithoutNotify(minValue + (maxValue - minValue) * (local / width + 0.5f));
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      // The finger is released before listeners run. They hear of the value once per drag, at its
      // end, so saving does not happen on each frame of movement.
      finger_ = -1;
      onValueChanged.Trigger(value_);
    }
  }
}

// ----- pages -----------------------------------------------------------------------------------

void PaginatedView::ShowPage(int index) {
  const int n = static_cast<int>(pages.size());
  if (n == 0) return;
  // Out-of-range requests go to the nearest page: with three pages, index 5 shows page 2 and index
  // -1 shows page 0. An empty list returns earlier, since the clamp needs a valid upper bound.
  current_ = std::clamp(index, 0, n - 1);
  for (int i = 0; i < n; ++i)
    if (Object* p = pages[static_cast<size_t>(i)].get()) p->SetActive(i == current_);
  if (Object* b = previousButton.get()) b->SetActive(current_ > 0);
  if (Object* b = nextButton.get()) b->SetActive(current_ < n - 1);
  // Fires after the pages have switched and carries the clamped index, so a listener can use it
  // directly. It also fires when the same page is shown again.
  onPageShown.Trigger(current_);
}

// ----- the panel's behaviour ------------------------------------------------------------------

void UIManagerSettingsPanel::OnSetUp() {
  Preferences& p = world().preferences();
  savedSensitivityValue = p.GetFloat(kVoiceSensitivityKey, kDefaultSensitivity);
  // The stored number means "on" while the member means "off", hence the comparison with 0. With
  // nothing stored the default is 0, so voice input starts switched off.
  isVoiceInputOff_ = p.GetInt(kVoiceInputKey, 0) == 0;
  TurnVoiceInputOnOff(isVoiceInputOff_);
  SetSliderSoundSensitivityValue();
  isDevUIModeOn = p.GetInt(kDevUiKey, 0) != 0;
  // Opting out outlasts a restart: the greyed button and changed label are restored from the
  // stored flag.
  if (p.GetInt(kOptOutKey, 0) == 1) ShowOptedOut();
  std::vector<int> hours(24);
  for (int h = 0; h < 24; ++h) hours[static_cast<size_t>(h)] = h;
  // The hours run from 0 to 23 and the minutes offer multiples of five, so a time such as 18:03
  // cannot be picked here.
  hourPicker = std::make_shared<NumberPickerController>(p, "NotificationHour", hours);
  minutePicker = std::make_shared<NumberPickerController>(p, "NotificationMinute",
                                                          std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55});
  ShowTime();
}

// Reads the stored choices again at each showing, so the switches reflect changes made while the
// panel was hidden. The row with the reminder time is visible just when the reminder is on.
void UIManagerSettingsPanel::OnEnable() {
  Preferences& p = world().preferences();
  isDevUIModeOn = p.GetInt(kDevUiKey, 0) != 0;
  if (auto* t = devUIToggle.get()) t->SetIsOn(isDevUIModeOn);
  if (auto* t = pushNotificationToggle.get()) t->SetIsOn(NotificationToggler(p).IsOnWhenShown());
  if (Object* row = notificationPanel.get()) row->SetActive(NotificationToggler(p).IsOnWhenShown());
}

void UIManagerSettingsPanel::OnUpdate() {
  // The developer switch is built without a save key. Its state is copied here each frame so that
  // OnDisable has the latest value to store.
  if (auto* t = devUIToggle.get()) isDevUIModeOn = t->isOn();
}

void UIManagerSettingsPanel::OnDisable() {
  world().preferences().SetInt(kDevUiKey, isDevUIModeOn ? 1 : 0);
}

// Keeps the two voice buttons, both flags and the stored preference in agreement. With off true,
// the Off button stops reacting, the On button becomes available and 0 is stored. OnSetUp also
// calls this to bring the buttons in line with the loaded choice, which writes the same choice
// back.
void UIManagerSettingsPanel::TurnVoiceInputOnOff(bool off) {
  if (auto* b = voiceOffButton.get()) b->interactable = !off;
  if (auto* b = voiceOnButton.get()) b->interactable = off;
  // The chosen state's button is pale: it cannot be pressed again.
  for (auto [b, chosen] : {std::pair{voiceOnButton.get(), !off}, std::pair{voiceOffButton.get(), off}}) {
    if (!b) continue;
    // MakeButton names the background after the button, which is how it is found here. The search
    // includes inactive objects because the page may be hidden behind another tab.
    if (Object* bg = world().FindIncludingInactive(b->object().name() + "Background"))
      if (auto* r = bg->GetComponent<SpriteRenderer>())
        r->sprite = Assets::GetSprite(chosen ? "ui/button_yellow.svg" : "shell/button_cream.svg");
  }
  isVoiceInputOff = off;
  isVoiceInputOff_ = off;
  world().preferences().SetInt(kVoiceInputKey, off ? 0 : 1);
}

void UIManagerSettingsPanel::UpdateSensitivitySoundValueAndSaveIt(float value) {
  savedSensitivityValue = value;
  world().preferences().SetFloat(kVoiceSensitivityKey, value);
}

void UIManagerSettingsPanel::SetSliderSoundSensitivityValue() {
  if (auto* s = voiceInputSlider.get()) s->SetValueWithoutNotify(savedSensitivityValue);
}

void UIManagerSettingsPanel::OpenTheTrackingOptOutPanel() {
  if (Object* o = optOutTrackingPanel.get()) o->SetActive(true);
}

void UIManagerSettingsPanel::CloseTheTrackingOptOutPanel() {
  if (Object* o = optOutTrackingPanel.get()) o->SetActive(false);
}

// Stops tracking at its source first: through the QVRMixpanel instance if there is one, otherwise
// through the analytics client. The flag is stored even if neither exists, so the next OnSetUp
// still shows the opted-out state.
void UIManagerSettingsPanel::OptOutFromTheTracking() {
  if (QVRMixpanel* m = QVRMixpanel::instance()) m->StopTracking();
  else if (auto* client = world().GetSystem<analytics::Client>()) client->OptOut();
  world().preferences().SetInt(kOptOutKey, 1);
  // Saved at once instead of waiting for a later write, unlike the other preferences set directly
  // by this component.
  world().preferences().Save();
  CloseTheTrackingOptOutPanel();
  ShowOptedOut();
}

// Makes the choice final on screen: the button is disabled and greyed, and nothing in this
// component enables it again. Used both right after opting out and when restoring the state at
// start.
void UIManagerSettingsPanel::ShowOptedOut() {
  if (auto* b = optOutTrackingButton.get()) {
    b->interactable = false;
    if (Object* bg = world().FindIncludingInactive(b->object().name() + "Background"))
      if (auto* r = bg->GetComponent<SpriteRenderer>()) r->sprite = Assets::GetSprite("ui/button_grey.svg");
  }
  if (auto* t = optOutText.get()) {
    // Both the term and the visible text must change. The text alone would return to the old label
    // at the next language change, and the term alone would not show until then.
    if (auto* l = t->object().GetComponent<kit::LocalizedText>()) l->term = "OPTED OUT";
    auto* l10n = world().GetSystem<l10n::Localization>();
    t->text = l10n ? l10n->Translate("OPTED OUT") : "OPTED OUT";
  }
}

void UIManagerSettingsPanel::OpenDeleteDataPanel() {
  // Removes the message of an earlier failed attempt before the question is asked again.
  if (auto* t = deleteResultText.get()) t->text.clear();
  if (Object* o = deleteDataPanel.get()) o->SetActive(true);
}

void UIManagerSettingsPanel::CloseDeleteDataPanel() {
  if (Object* o = deleteDataPanel.get()) o->SetActive(false);
}

// Delegates the deletion to the hook in ShellSettings and reports the result. A missing hook is
// handled as a failure with its own message, so both cases share the code at the end. The detailed
// error goes to the log, while the panel gets a short translated text.
void UIManagerSettingsPanel::DeleteAllChildData() {
  const auto& hook = ShellSettings::Of(world()).deleteChildData;
  std::string error;
  if (!hook) {
    error = "this build cannot delete the data here; use 'pebble-pals data delete'";
  } else if (hook(&error)) {
    log::Info("settings: all of the child's data was deleted; starting again");
    CloseDeleteDataPanel();
    // After success the app starts over from the splash scene, so that the running scenes do not
    // carry on with state that was just deleted. Returning here skips the failure report below.
    world().LoadScene(scene_names::kSplash);
    return;
  }
  log::Error("settings: deleting the child's data failed: ", error);
  if (auto* t = deleteResultText.get()) {
    auto* l10n = world().GetSystem<l10n::Localization>();
    t->text = l10n ? l10n->Translate("Delete Failed") : "Delete Failed";
  }
}

void UIManagerSettingsPanel::ReminderToggled(bool on) {
  NotificationToggler(world().preferences()).SetOn(on);
  if (Object* row = notificationPanel.get()) row->SetActive(on);
}

void UIManagerSettingsPanel::StepHour(int step) {
  if (!hourPicker) return;
  // Just the sign of step counts: +3 moves as far as +1, and zero goes down.
  step > 0 ? hourPicker->Up() : hourPicker->Down();
  ShowTime();
}

void UIManagerSettingsPanel::StepMinute(int step) {
  if (!minutePicker) return;
  step > 0 ? minutePicker->Up() : minutePicker->Down();
  ShowTime();
}

void UIManagerSettingsPanel::ShowTime() {
  // Overwrites the placeholder digits that the family page was built with. A missing picker leaves
  // its text unchanged.
  if (auto* t = hourText.get(); t && hourPicker) t->text = hourPicker->Text();
  if (auto* t = minuteText.get(); t && minutePicker) t->text = minutePicker->Text();
}

// ----- building --------------------------------------------------------------------------------

namespace {

using namespace kit;

// Wraps a call on a component for use as a button action. The callback holds a Ref and looks the
// component up at each tap, so a tap that arrives after the component is gone does nothing.
template <class C>
std::function<void()> Call(C& c, std::function<void(C&)> fn) {
  Ref<C> ref(&c);
  return [ref, fn] {
    if (C* p = ref.get()) fn(*p);
  };
}

/// The side of a row: labels on the reading side (left, or right in right-to-left languages).
struct Side {
  // Either 1 or -1. At mirrors x and leaves y alone, so a label at -6.5 moves to 6.5 in a
  // right-to-left language.
  float sign = 1.0f;
  Vec2 At(float x, float y) const { return {sign * x, y}; }
};

/// A row's label, starting at the reading side's edge of the card.
TextRenderer& Label(World& w, Object& page, std::string name, std::string term, float y, Side side, float width = 6.4f) {
  auto& t = MakeText(w, std::move(name), std::move(term), side.At(-6.5f, y), 0.42f, kInk, 24, &page);
  t.maxWidth = width;
  t.style.align = side.sign > 0 ? TextAlign::Left : TextAlign::Right;
  // The pivot lies on the edge where reading starts, so the text grows inwards from the card's
  // edge, however long the translation is.
  t.pivot = {side.sign > 0 ? 0.0f : 1.0f, 0.5f};
  return t;
}

/// A switch: the tinted track, its knob and a tap area; `saveKey` empty: not stored.
QVRToggleController& Switch(World& w, Object& parent, std::string name, Vec2 pos, const std::string& saveKey,
                            int onValue, int offValue, int defaultValue) {
  auto& root = w.CreateObject(name, &parent);
  root.transform().SetLocalPosition({pos.x, pos.y, 0});
  auto& track = MakeSprite(w, name + "Track", "shell/toggle_track.svg", {0, 0}, {1.6f, 0.88f}, 24, &root);
  auto& knob = MakeSprite(w, name + "Knob", "shell/toggle_knob.svg", {-0.36f, 0.02f}, {0.72f, 0.72f}, 25, &root);
  auto& toggle = root.AddComponent<QVRToggleController>();
  toggle.backgroundImage.Reset(&track);
  toggle.handle.Reset(&knob.object());
  // The off position equals the place where the knob sprite was created, and the on position is
  // its mirror image, so the knob slides 0.72 across the track.
  toggle.handleOffTransform = {-0.36f, 0.02f};
  toggle.handleOnTransform = {0.36f, 0.02f};
  // With an empty key the caller has to store the state: the reminder goes through
  // ReminderToggled, the developer switch through OnDisable.
  toggle.savesValueInSettings = !saveKey.empty();
  if (!saveKey.empty()) toggle.saveKey = saveKey;
  toggle.onValue = onValue;
  toggle.offValue = offValue;
  toggle.defaultValue = defaultValue;
  auto& tap = root.AddComponent<TapTarget>();
  tap.size = {1.7f, 1.0f};
  tap.order = 24;
  Ref<QVRToggleController> ref(&toggle);
  tap.WhileAlive(tap.onTap.Subscribe([ref] {
    if (auto* t = ref.get()) t->Toggle();
  }));
  return toggle;
}

Object& Button(World& w, Object& parent, std::string name, std::string background, std::string icon, std::string term,
               Vec2 pos, Vec2 size, std::function<void()> action, int order = 24, Color labelColor = kInk) {
  ButtonLook look{std::move(background), size, std::move(icon), std::move(term), 0.4f, labelColor, 0.55f};
  // The tap handler is deliberately empty, as the action is given to QVRButtonTapFx below. Passing
  // it in both places would run it twice.
  auto& b = MakeButton(w, std::move(name), look, pos, [] {}, order, &parent);  // the press effect acts
  auto& fx = b.AddComponent<QVRButtonTapFx>();
  fx._onClick = std::move(action);
  fx.useCustomBaseScale = true;
  return b;
}

/// A modal card with a question and Yes / No; a screen-wide tap catcher keeps taps from the
/// panel behind it.
Object& Confirmation(World& w, Object& parent, std::string name, std::string term, std::string yesName,
                     std::string noName, std::function<void()> yes, std::function<void()> no) {
  auto& root = w.CreateObject(name, &parent);
  auto& blocker = root.AddComponent<TapTarget>();
  // Far larger than the 17.78 x 10 view, so the whole screen is covered even when the panel is off
  // centre. Order 55 is above the panel's own controls, which go up to 30, and below the Yes and
  // No buttons at 58, which must stay reachable.
  blocker.size = {40.0f, 40.0f};
  blocker.order = 55;
  blocker.pressedScale = 1.0f;
  MakeSprite(w, name + "Card", "shell/panel.svg", {0, 0}, {10.0f, 5.6f}, 56, &root);
  auto& text = MakeText(w, name + "Text", std::move(term), {0, 0.9f}, 0.42f, kInk, 57, &root);
  text.style.wrapWidth = 8.6f;
  Button(w, root, std::move(yesName), "ui/button_pink.svg", "icons/check.svg", "Yes", {-2.2f, -1.6f}, {3.6f, 1.2f},
         std::move(yes), 58, kWhite);
  Button(w, root, std::move(noName), "ui/button_green.svg", "icons/close.svg", "No", {2.2f, -1.6f}, {3.6f, 1.2f},
         std::move(no), 58, kWhite);
  // Built hidden; the opening methods of UIManagerSettingsPanel show it by activating the root,
  // which brings up card, question and tap catcher together.
  root.SetActive(false);
  return root;
}

void BuildPlayPage(World& w, Object& page, UIManagerSettingsPanel& c, Side side) {
  Label(w, page, "VoiceLabel", "Voice Input", 1.9f, side);
  MakeSprite(w, "VoiceIcon", "shell/icon_microphone.svg", side.At(-7.2f, 1.9f), {0.9f, 0.9f}, 24, &page);
  // Voice on asks about the microphone (explained the first time; the menu holds the pop-ups).
  auto& micTrigger = page.AddComponent<QVR_AndroidMicPermissionTrigger>();
  micTrigger.voiceToggle = [ref = Ref<UIManagerSettingsPanel>(&c)] { return ref && !ref->voiceInputOff(); };
  auto& on = Button(w, page, "VoiceOnButton", "shell/button_cream.svg", {}, "On", side.At(2.0f, 1.9f), {2.6f, 1.05f},
                    Call<UIManagerSettingsPanel>(c, [trigger = Ref<QVR_AndroidMicPermissionTrigger>(&micTrigger)](auto& p) {
                      // Must be read before the next line changes it. The microphone is asked for
                      // just on the step from off to on, not when voice input was on already.
                      const bool wasOff = p.voiceInputOff();
                      p.TurnVoiceInputOnOff(false);
                      if (auto* t = trigger.get(); t && wasOff) t->RequestMicPermissionAndroid();
                    }));
  auto& off = Button(w, page, "VoiceOffButton", "shell/button_cream.svg", {}, "Off", side.At(5.0f, 1.9f), {2.6f, 1.05f},
                     Call<UIManagerSettingsPanel>(c, [](auto& p) { p.TurnVoiceInputOnOff(true); }));
  // TurnVoiceInputOnOff works on these tap targets, so they are handed over once both buttons
  // exist.
  c.voiceOnButton.Reset(on.GetComponent<TapTarget>());
  c.voiceOffButton.Reset(off.GetComponent<TapTarget>());

  Label(w, page, "SensitivityLabel", "Voice Sensitivity", 0.55f, side);
  auto& slider = w.CreateObject("SensitivitySlider", &page);
  // Just the slider's place is mirrored. Its low end stays on the left in right-to-left languages,
  // as WorldSlider measures from left to right.
  slider.transform().SetLocalPosition({side.sign * 3.5f, 0.55f, 0});
  MakeSprite(w, "SensitivityTrack", "ui/slider_track.svg", {0, 0}, {5.4f, 0.5f}, 24, &slider);
  auto& fill = MakeSprite(w, "SensitivityFill", "ui/slider_fill.svg", {0, 0}, {2.0f, 0.5f}, 25, &slider);
  auto& handle = MakeSprite(w, "SensitivityHandle", "ui/slider_handle.svg", {0, 0}, {0.8f, 0.8f}, 26, &slider);
  auto& s = slider.AddComponent<WorldSlider>();
  s.minValue = 0.005f;  // louder than a quiet room
  s.maxValue = 0.2f;
  s.width = 4.8f;
  s.fill.Reset(&fill);
  s.handle.Reset(&handle.object());
  auto& sliderTap = slider.AddComponent<TapTarget>();
  // At the ends of its 4.8 travel the 0.8 wide handle reaches 2.4 + 0.4 = 2.8 from the middle,
  // which is exactly half of this tap area.
  sliderTap.size = {5.6f, 1.0f};
  sliderTap.order = 24;
  sliderTap.pressedScale = 1.0f;
  Ref<UIManagerSettingsPanel> ref(&c);
  s.WhileAlive(s.onValueChanged.Subscribe([ref](float v) {
    if (auto* p = ref.get()) p->UpdateSensitivitySoundValueAndSaveIt(v);
  }));
  c.voiceInputSlider.Reset(&s);

  MakeText(w, "ExercisesLabel", "Exercises", {0, -0.75f}, 0.42f, kInk, 24, &page).maxWidth = 12.0f;
  struct Exercise {
    const char* key;
    const char* icon;
  };
  // The room's order: food, soap, toy, balloon, drink.
  const Exercise exercises[] = {{"IsFoodOn", "icons/food.svg"},
                                {"IsSoapOn", "icons/soap.svg"},
                                {"IsToyOn", "icons/ball.svg"},
                                {"IsBalloonOn", "icons/balloon.svg"},
                                {"IsBottleOn", "icons/drink.svg"}};
  for (int i = 0; i < 5; ++i) {
    // The middle exercise is at x = 0 and the others are 2.7 apart, from -5.4 to 5.4. In
    // right-to-left languages the first one is on the right.
    const float x = side.sign * 2.7f * static_cast<float>(i - 2);
    MakeSprite(w, std::string(exercises[i].key) + "Icon", exercises[i].icon, {x, -1.75f}, {0.95f, 0.95f}, 24, &page);
    // These switches get a save key and default to on, so they need no callback into the panel's
    // component.
    Switch(w, page, std::string(exercises[i].key) + "Toggle", {x, -2.85f}, exercises[i].key, 1, 0, 1);
  }
}

void BuildFamilyPage(World& w, Object& page, UIManagerSettingsPanel& c, Side side, Object& panelRoot) {
  Label(w, page, "ReminderLabel", "Exercise Reminder", 1.95f, side);
  auto& reminder = Switch(w, page, "ReminderToggle", side.At(3.5f, 1.95f), {}, 1, 0, 0);
  Ref<UIManagerSettingsPanel> ref(&c);
  reminder.WhileAlive(reminder.toggledOn.Subscribe([ref] { if (auto* p = ref.get()) p->ReminderToggled(true); }));
  reminder.WhileAlive(reminder.toggledOff.Subscribe([ref] { if (auto* p = ref.get()) p->ReminderToggled(false); }));
  c.pushNotificationToggle.Reset(&reminder);

  // The time: hour and minute with up / down buttons, in reading order whatever the language.
  auto& time = w.CreateObject("ReminderTime", &page);
  time.transform().SetLocalPosition({0, 0.75f, 0});
  Label(w, time, "ReminderTimeLabel", "Remind me every day at", 0.0f, side);
  auto& clock = w.CreateObject("ReminderClock", &time);
  // The pill is centred at 0.95 inside the clock, and subtracting that puts it at 3.5 or -3.5, in
  // line with the switch above. The parts inside are not mirrored, which keeps the hour to the
  // left of the minute.
  clock.transform().SetLocalPosition({side.sign * 3.5f - 0.95f, 0, 0});
  const ButtonLook up{"ui/button_round_blue.svg", {0.75f, 0.75f}, "icons/back.svg", {}, 0.4f, kInk, 0.6f};
  auto arrow = [&](const char* name, float x, float y, float rotation, std::function<void()> fn) {
    MakeButton(w, name, up, {x, y}, std::move(fn), 24, &clock);
    // One arrow picture serves the four buttons. Just the icon is turned, found by the name
    // MakeButton gave it, so the background keeps its orientation.
    if (Object* icon = w.FindIncludingInactive(std::string(name) + "Icon"))
      icon->transform().SetLocalRotation(Quat::Euler(0, 0, rotation));
  };
  arrow("HourUpButton", -1.5f, 0.0f, -90.0f, Call<UIManagerSettingsPanel>(c, [](auto& p) { p.StepHour(+1); }));
  arrow("HourDownButton", -0.6f, 0.0f, 90.0f, Call<UIManagerSettingsPanel>(c, [](auto& p) { p.StepHour(-1); }));
  MakeSprite(w, "TimePill", "shell/pill.svg", {0.95f, 0}, {2.2f, 0.95f}, 24, &clock);
  c.hourText.Reset(&MakeLiteralText(w, "HourText", "18", {0.45f, 0.02f}, 0.5f, kInk, 25, &clock));
  MakeLiteralText(w, "TimeColon", ":", {0.95f, 0.05f}, 0.5f, kInk, 25, &clock);
  c.minuteText.Reset(&MakeLiteralText(w, "MinuteText", "00", {1.45f, 0.02f}, 0.5f, kInk, 25, &clock));
  arrow("MinuteUpButton", 2.5f, 0.0f, -90.0f, Call<UIManagerSettingsPanel>(c, [](auto& p) { p.StepMinute(+1); }));
  arrow("MinuteDownButton", 3.4f, 0.0f, 90.0f, Call<UIManagerSettingsPanel>(c, [](auto& p) { p.StepMinute(-1); }));
  c.notificationPanel.Reset(&time);

  // The family's choices about the data: stop tracking, delete everything.
  auto& optOut = Button(w, page, "OptOutButton", "ui/button_purple.svg", {}, "Stop usage tracking", side.At(-3.3f, -0.65f),
                        {6.2f, 1.1f}, Call<UIManagerSettingsPanel>(c, [](auto& p) { p.OpenTheTrackingOptOutPanel(); }), 24, kWhite);
  c.optOutTrackingButton.Reset(optOut.GetComponent<TapTarget>());
  // Relies on MakeButton creating a label for a non-empty term and naming it after the button.
  // Renaming the button or dropping its term means changing this line too.
  c.optOutText.Reset(w.FindIncludingInactive("OptOutButtonLabel")->GetComponent<TextRenderer>());
  Button(w, page, "DeleteDataButton", "ui/button_pink.svg", "shell/icon_bin.svg", "Delete all data", side.At(3.3f, -0.65f),
         {6.2f, 1.1f}, Call<UIManagerSettingsPanel>(c, [](auto& p) { p.OpenDeleteDataPanel(); }), 24, kWhite);
  auto& result = MakeText(w, "DeleteResultText", "", side.At(3.3f, -1.5f), 0.3f, kInk, 24, &page);
  result.style.wrapWidth = 6.2f;
  c.deleteResultText.Reset(&result);

  // These panels and the two confirmations below hang from the panel's root instead of this page,
  // so their visibility does not depend on which tab is active.
  auto& licences = MakeLicencesPanel(w, &panelRoot);
  auto& terms = MakeTermsPanel(w, &panelRoot, /*withAccept=*/false);
  Button(w, page, "LicencesButton", "ui/button_blue.svg", "shell/icon_document.svg", "Licences", side.At(-3.3f, -2.8f),
         {6.2f, 1.1f}, [ref = Ref<Object>(&licences)] { if (Object* o = ref.get()) o->SetActive(true); }, 24, kWhite);
  Button(w, page, "TermsButton", "ui/button_blue.svg", "shell/icon_document.svg", "Terms of Service", side.At(3.3f, -2.8f),
         {6.2f, 1.1f}, [ref = Ref<Object>(&terms)] { if (Object* o = ref.get()) o->SetActive(true); }, 24, kWhite);

  c.optOutTrackingPanel.Reset(&Confirmation(
      w, panelRoot, "OptOutPanel", "Do you want to stop sending usage data?", "OptOutYesButton", "OptOutNoButton",
      Call<UIManagerSettingsPanel>(c, [](auto& p) { p.OptOutFromTheTracking(); }),
      Call<UIManagerSettingsPanel>(c, [](auto& p) { p.CloseTheTrackingOptOutPanel(); })));
  c.deleteDataPanel.Reset(&Confirmation(w, panelRoot, "DeleteDataPanel", "Delete Question", "DeleteYesButton",
                                        "DeleteNoButton",
                                        Call<UIManagerSettingsPanel>(c, [](auto& p) { p.DeleteAllChildData(); }),
                                        Call<UIManagerSettingsPanel>(c, [](auto& p) { p.CloseDeleteDataPanel(); })));
}

void BuildComputerPage(World& w, Object& page, UIManagerSettingsPanel& c, Side side) {
  MakeDesktopSettingsPanel(w, &page, {0, 1.15f}, 24);
  Label(w, page, "DevPanelLabel", "Developer Panel", -1.4f, side);
  // No save key here: UIManagerSettingsPanel sets this switch in OnEnable and stores it in
  // OnDisable.
  c.devUIToggle.Reset(&Switch(w, page, "DevPanelToggle", side.At(3.5f, -1.4f), {}, 1, 0, 0));
  const auto& settings = ShellSettings::Of(w);
  MakeLiteralText(w, "VersionText", "Pebble Pals " + settings.appVersion, {0, -3.0f}, 0.34f, kInk, 24, &page);
}

}  // namespace

Object& MakeSettingsPanel(World& w, Object* parent, Vec2 pos, std::function<void()> close) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  // The reading direction is taken once, while building. Texts follow a later language change, but
  // the positions stay as they are until the panel is built again.
  const Side side{l10n && l10n->isRightToLeft() ? -1.0f : 1.0f};
  auto& root = w.CreateObject("SettingsContent", parent);
  root.transform().SetLocalPosition({pos.x, pos.y, 0});
  // Added before the pages, because the page builders store their controls in it and bind their
  // callbacks to it.
  auto& c = root.AddComponent<UIManagerSettingsPanel>();
  MakeSprite(w, "SettingsCard", "shell/panel.svg", {0, -0.15f}, {16.4f, 9.4f}, 20, &root);
  MakeSprite(w, "SettingsIcon", "icons/settings.svg", side.At(-7.1f, 3.85f), {0.9f, 0.9f}, 22, &root);
  auto& title = MakeText(w, "SettingsTitle", "Settings", side.At(-4.95f, 3.85f), 0.62f, kInk, 22, &root);
  title.maxWidth = 3.3f;
  MakeButton(w, "CloseSettingsButton", ButtonLook{"ui/button_round_pink.svg", {1.1f, 1.1f}, "icons/close.svg", {}, 0.5f, kInk},
             side.At(7.65f, 4.2f), std::move(close), 30, &root);

  auto& view = root.AddComponent<PaginatedView>();
  struct Tab {
    const char* name;
    const char* icon;
    const char* term;
  };
  const Tab tabs[] = {{"PlayTab", "icons/play.svg", "Play"},
                      {"FamilyTab", "shell/icon_family.svg", "Family"},
                      {"ComputerTab", "shell/icon_computer.svg", "Computer"}};
  for (int i = 0; i < 3; ++i) {
    auto& page = w.CreateObject(std::string(tabs[i].name) + "Page", &root);
    // The position in this list is the page number that the tab passes to ShowPage, and the
    // builders below use the same order.
    view.pages.emplace_back(&page);
    Ref<PaginatedView> vr(&view);
    MakeButton(w, tabs[i].name, ButtonLook{"shell/button_cream.svg", {3.2f, 1.0f}, tabs[i].icon, tabs[i].term, 0.38f, kInk, 0.6f},
                         side.At(-1.75f + 3.4f * static_cast<float>(i), 3.85f), [vr, i] { if (auto* v = vr.get()) v->ShowPage(i); },
                         24, &root);
  }
  // The chosen tab is yellow.
  view.WhileAlive(view.onPageShown.Subscribe([&w, names = std::vector<std::string>{"PlayTab", "FamilyTab", "ComputerTab"}](int shown) {
    for (int i = 0; i < 3; ++i)
      if (Object* bg = w.FindIncludingInactive(names[static_cast<size_t>(i)] + "Background"))
        if (auto* r = bg->GetComponent<SpriteRenderer>())
          r->sprite = Assets::GetSprite(i == shown ? "ui/button_yellow.svg" : "shell/button_cream.svg");
  }));

  BuildPlayPage(w, *view.pages[0], c, side);
  // The family page also receives the root, as the parent for its pop-up panels.
  BuildFamilyPage(w, *view.pages[1], c, side, root);
  BuildComputerPage(w, *view.pages[2], c, side);
  return root;
}

}  // namespace pp
