/*
 * Holds back an action that needs the camera or microphone until the player has been through the
 * permission flow, and builds the cards shown on the way. PermissionGate stores the action and
 * requests an explanation through the QVR_AndroidPermissionActions events. The check's result
 * comes back as another event, and either a card's OK button or the result itself releases the
 * action, whether or not access was granted. In game scenes a separate watch repeats the camera
 * check and shows a notice for as long as the camera cannot be used.
 */
#include "pp/shell/permission_popups.h"

#include "pp/camera/camera_system.h"
#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/l10n/localization.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"
#include "pp/shell/shell_settings.h"
#include "pp/shell/tap_target.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "scene_kit.h"

namespace pp {

namespace {

// Seconds the outcome card takes to fade in; the pop-ups in permissions.cpp use a constant of the
// same value.
constexpr float kFade = 0.425f;

// Without a Localization system the term itself is shown, so a card still has some text.
std::string Translate(World& w, const std::string& term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : term;
}

const char* IconOf(AndroidPermissionType t) {
  return t == AndroidPermissionType::Camera ? "shell/icon_camera.svg" : "shell/icon_microphone.svg";
}

}  // namespace

// With no CameraSystem in the world this is false unless the setting is on, so the permission flow
// still runs.
bool CameraStandsIn(World& world) {
  if (ShellSettings::Of(world).cameraStandIn) return true;
  const auto* cameras = world.GetSystem<camera::CameraSystem>();
  return cameras && !cameras->usesDevices();
}

// An empty result means there is nothing to show. Denied and NoDevice produce a card in either
// case, Granted only after an explanation: Camera with Granted gives nothing when afterExplanation
// is false and "Camera Ready Title" when it is true.
std::optional<OutcomeTerms> OutcomeCard(AndroidPermissionType type, Access access, bool afterExplanation) {
  const bool camera = type == AndroidPermissionType::Camera;
  if (const auto e = ExplainAccess(type, access)) return OutcomeTerms{e->titleTerm, e->textTerm, IconOf(type)};
  if (!afterExplanation) return std::nullopt;
  return camera ? OutcomeTerms{"Camera Ready Title", "Camera Ready Text", IconOf(type)}
                : OutcomeTerms{"Microphone Ready Title", "Microphone Ready Text", IconOf(type)};
}

// ----- the gate --------------------------------------------------------------------------------

void PermissionGate::OnEnable() {
  // Which explanations are put on screen here: their outcome is always told.
  WhileEnabled(QVR_AndroidPermissionActions::onRequestInfoPopUp.Subscribe([this](AndroidPermissionType t) {
    // The pop-ups built below save their seen mark when their fade in ends, so a first request
    // still reads as unseen here even if the pop-up manager handled the same event earlier.
    if (!QVR_AndroidPopUpSave::HasDisplayedPopUp(world().preferences(), t)) explained_[static_cast<int>(t)] = true;
  }));
  WhileEnabled(QVR_AndroidPermissionActions::onPermissionResult.Subscribe(
      [this](AndroidPermissionType t, const AccessResult& r) { ShowOutcome(t, r); }));
}

// A non-empty pending_ is the busy flag. A second call during a flow is dropped together with its
// action, not queued.
void PermissionGate::Run(AndroidPermissionType type, std::function<void()> action) {
  if (pending_) return;  // a flow is on screen
  if (type == AndroidPermissionType::Camera && CameraStandsIn(world())) {
    if (action) action();
    return;
  }
  type_ = type;
  // An empty action becomes a no-op function, because an empty pending_ would read as no flow
  // running.
  pending_ = action ? std::move(action) : [] {};
  const bool firstUse = !QVR_AndroidPopUpSave::HasDisplayedPopUp(world().preferences(), type);
  if (Object* notice = familyNotice.get(); notice && firstUse && type == AndroidPermissionType::Camera) {
    // Marked here as well as in the event handler, because the notice can lead to the older camera
    // pop-up, a path that raises no onRequestInfoPopUp.
    explained_[static_cast<int>(type)] = true;
    notice->SetActive(true);  // fades in; its OK asks for the camera explanation
  } else {
    QVR_AndroidPermissionActions::RequestInfoPopUp(type);  // shown once, else straight to the check
  }
}

void PermissionGate::ShowOutcome(AndroidPermissionType t, const AccessResult& r) {
  // True when this result answers the flow started by Run. When there is no card to show, a result
  // for the other type must leave the waiting action alone.
  const bool held = pending_ && t == type_;
  bool& explained = explained_[static_cast<int>(t)];
  const auto terms = OutcomeCard(t, r.access, explained);
  // Cleared after OutcomeCard has read it, so one explanation earns one "ready" card and a later
  // granted check of the same type stays silent.
  explained = false;
  if (!terms) {
    if (held) ResultSeen();
    return;
  }
  type_ = t;
  shown_ = r.access;
  if (auto* tt = resultTitle.get()) tt->text = Translate(world(), terms->title);
  if (auto* tx = resultText.get()) tx->text = Translate(world(), terms->text);
  if (auto* icon = resultIcon.get()) icon->sprite = Assets::GetSprite(terms->icon);
  // With no card there is no OK to tap, so the flow ends here; otherwise pending_ would stay set
  // and Run would refuse every later call.
  Object* card = resultCard.get();
  if (!card) {
    if (held) ResultSeen();
    return;
  }
  card->SetActive(true);
  if (GroupFade* fade = resultFade.get()) {
    // The OK handler tests this flag, so taps are ignored until the fade has finished. The closure
    // goes through a Ref because the card may be gone by then.
    fade->SetInteractable(false);
    fade->SetAlpha(0.0f);
    Ref<GroupFade> ref(fade);
    fade->FadeTo(1.0f, kFade, [ref] {
      if (auto* f = ref.get()) f->SetInteractable(true);
    });
  }
}

// The action is moved out and pending_ cleared before the call, so the action may itself call Run
// without being turned away as busy. The explicit nullptr is needed because a moved-from
// std::function has an unspecified state. A card shown outside any flow has no action and just
// closes.
void PermissionGate::ResultSeen() {
  if (Object* card = resultCard.get()) card->SetActive(false);
  auto action = std::move(pending_);
  pending_ = nullptr;
  if (action) action();
}

// ----- building the pop-ups --------------------------------------------------------------------

namespace {

using namespace kit;

struct CardParts {
  Object* root = nullptr;
  TextRenderer* title = nullptr;
  TextRenderer* text = nullptr;
  SpriteRenderer* icon = nullptr;
};

/// A card with an icon, a title, a text and an OK button; a screen-wide tap catcher keeps taps
/// from what lies behind.
CardParts Card(World& w, Object* parent, const std::string& name, const std::string& icon, const std::string& title,
               const std::string& text, int order) {
  CardParts parts;
  auto& root = w.CreateObject(name, parent);
  // The catcher takes the lowest order of the card and the OK button the highest, order + 3, so
  // the button stays above it. At 40 by 40 units it reaches far beyond the 11 by 7 panel.
  auto& blocker = root.AddComponent<TapTarget>();
  blocker.size = {40.0f, 40.0f};
  blocker.order = order;
  blocker.pressedScale = 1.0f;
  MakeSprite(w, name + "Card", "shell/panel.svg", {0, 0}, {11.0f, 7.0f}, order + 1, &root);
  parts.icon = &MakeSprite(w, name + "Icon", icon, {0, 2.3f}, {1.5f, 1.5f}, order + 2, &root);
  parts.title = &MakeText(w, name + "Title", title, {0, 1.05f}, 0.58f, kInk, order + 2, &root);
  parts.title->maxWidth = 9.8f;
  parts.text = &MakeText(w, name + "Text", text, {0, -0.5f}, 0.36f, kInk, order + 2, &root);
  parts.text->style.wrapWidth = 9.4f;
  parts.text->style.bold = false;
  parts.text->style.align = TextAlign::Center;
  // Built with an empty handler because the real one needs components that callers add to the root
  // later. OnOk finds the button by this name suffix.
  MakeButton(w, name + "OkButton", ButtonLook{"ui/button_green.svg", {3.4f, 1.15f}, "icons/check.svg", "OK", 0.5f, kWhite},
             {0, -2.55f}, [] {}, order + 3, &root);
  // Callers attach their pop-up and fade components to an inactive root, and the card stays hidden
  // until something activates it.
  root.SetActive(false);
  parts.root = &root;
  return parts;
}

// The card string must equal the name given to Card; if no such button exists, nothing is
// connected. The search includes inactive objects because cards are built switched off.
void OnOk(World& w, const std::string& card, std::function<void()> fn) {
  if (Object* b = w.FindIncludingInactive(card + "OkButton"))
    if (auto* tap = b->GetComponent<TapTarget>()) tap->WhileAlive(tap->onTap.Subscribe(std::move(fn)));
}

}  // namespace

// The manager, processor and gate sit on the root, which stays active, so they hear events while
// the cards below are hidden. Explanations and notice use order to order + 3 and the outcome card
// starts at order + 5, which puts it on top.
PermissionPopUpParts MakePermissionPopUps(World& w, Object* parent, int order) {
  PermissionPopUpParts parts;
  auto& root = w.CreateObject("PermissionPopUps", parent);
  parts.manager = &root.AddComponent<QVR_AndroidPopUpManager>();
  parts.processor = &root.AddComponent<QVR_AndroidPermissionProcessor>();
  parts.gate = &root.AddComponent<PermissionGate>();

  auto popUp = [&](const char* name, const char* title, const char* text, AndroidPermissionType type) {
    CardParts card = Card(w, &root, name, IconOf(type), title, text, order);
    auto& p = card.root->AddComponent<QVR_AndroidPermissionPopUp>();
    p.type = type;
    p.canvasGroup.Reset(&card.root->AddComponent<GroupFade>());
    parts.manager->popups.emplace_back(&p);
    Ref<QVR_AndroidPermissionPopUp> ref(&p);
    // OK counts only while the group is interactable, so a tap during a fade does not start Hide.
    OnOk(w, name, [ref] {
      if (auto* pp = ref.get(); pp && pp->canvasGroup && pp->canvasGroup->interactable) pp->Hide();
    });
  };
  // The camera pop-up has to be made first, because popups[0] is handed to the family notice
  // below.
  popUp("CameraPopUp", "Camera", "We use the camera to see your moves. The pictures stay on this device.",
        AndroidPermissionType::Camera);
  popUp("MicPopUp", "Microphone", "We use the microphone so you can play with your voice.", AndroidPermissionType::Microphone);

  // The notice fades in when it is first activated (QVR_AndroidFamilyPolicyPopup::OnSetUp).
  CardParts notice = Card(w, &root, "FamilyNotice", "shell/icon_family.svg", "Family Notice Title",
                          "Ask a grown-up to help you set up the game.", order);
  auto& family = notice.root->AddComponent<QVR_AndroidFamilyPolicyPopup>();
  family.canvasGroup.Reset(&notice.root->AddComponent<GroupFade>());
  family.cameraPopUp.Reset(parts.manager->popups[0].get());
  Ref<QVR_AndroidFamilyPolicyPopup> familyRef(&family);
  OnOk(w, "FamilyNotice", [familyRef] {
    if (auto* f = familyRef.get(); f && f->canvasGroup && f->canvasGroup->interactable) f->Hide();
  });
  parts.gate->familyNotice.Reset(notice.root);

  // The outcome card is filled from the outcome, not from a fixed term.
  CardParts result = Card(w, &root, "PermissionResult", IconOf(AndroidPermissionType::Camera), "", "", order + 5);
  // ShowOutcome writes text that is already translated, so the automatic LocalizedText is switched
  // off on both renderers.
  for (TextRenderer* t : {result.title, result.text})
    if (auto* l = t->object().GetComponent<LocalizedText>()) l->SetEnabled(false);
  result.text->style.size = 0.33f;
  parts.gate->resultCard.Reset(result.root);
  parts.gate->resultFade.Reset(&result.root->AddComponent<GroupFade>());
  parts.gate->resultTitle.Reset(result.title);
  parts.gate->resultText.Reset(result.text);
  parts.gate->resultIcon.Reset(result.icon);
  Ref<PermissionGate> gateRef(parts.gate);
  OnOk(w, "PermissionResult", [gateRef] {
    if (auto* g = gateRef.get(); g && g->resultFade && g->resultFade->interactable) g->ResultSeen();
  });
  return parts;
}

// ----- in a game scene ---------------------------------------------------------------------------

bool CameraAccessWatch::noticeShown() const { return notice && notice->activeSelf(); }

// Each unusable result books the next check and a granted one books none, so polling ends once the
// camera works. For example NoDevice shows the notice, and after a camera is plugged in the next
// check gives Granted and hides it.
void CameraAccessWatch::OnEnable() {
  WhileEnabled(QVR_AndroidPermissionActions::onPermissionResult.Subscribe([this](AndroidPermissionType t, const AccessResult& r) {
    if (t != AndroidPermissionType::Camera) return;
    last_ = r;
    // The portal is asked once per scene; later checks look at the device nodes only.
    if (processor) processor->system.cameraPortal = nullptr;
    // No explanation comes before these checks, so false is passed and Granted yields no terms,
    // which is also what hides the notice.
    const auto terms = OutcomeCard(t, r.access, false);
    if (Object* n = notice.get()) n->SetActive(terms.has_value());
    if (terms) {
      if (auto* tt = title.get()) tt->text = Translate(world(), terms->title);
      if (auto* tx = text.get()) tx->text = Translate(world(), terms->text);
      Invoke("Recheck", recheckSeconds, [this] { Check(); }, TimeKind::Real);
    }
  }));
}

void CameraAccessWatch::OnStart() { Invoke("Recheck", 1.0, [this] { Check(); }, TimeKind::Real); }

// The result does not come back here but through onPermissionResult; a request made while a check
// is still running is ignored by the processor.
void CameraAccessWatch::Check() {
  if (processor) processor->RequestPermission(AndroidPermissionType::Camera);
}

CameraAccessWatch& MakeCameraAccessWatch(World& w) {
  auto& canvas = ui::CreateCanvas(w, "CameraNoticeCanvas", {1080, 1920});
  canvas.sortingOrder = 50;
  auto& watch = canvas.object().AddComponent<CameraAccessWatch>();
  watch.processor = &canvas.object().AddComponent<QVR_AndroidPermissionProcessor>();
  // Over the middle of the screen, where the camera picture would be (the calibrations' view
  // is centred 163 canvas units above the middle), clear of the corners' buttons.
  auto& card = ui::CreateRect(canvas.object(), "CameraNotice", {0.5f, 0.5f}, {0, 163}, {900, 420});
  auto& back = card.object().AddComponent<ui::Image>(Assets::GetSprite("ui/panel.svg"));
  back.type = ui::ImageType::Sliced;
  // The panel and the icon take no raycasts, so they do not catch input meant for the game
  // beneath.
  back.raycastTarget = false;
  auto& iconRect = ui::CreateRect(card.object(), "CameraNoticeIcon", {0.0f, 0.5f}, {95, 0}, {110, 110});
  auto& icon = iconRect.object().AddComponent<ui::Image>(Assets::GetSprite("shell/icon_camera.svg"));
  icon.raycastTarget = false;
  icon.preserveAspect = true;
  auto& titleRect = ui::CreateRect(card.object(), "CameraNoticeTitle", {0.5f, 1.0f}, {125, -66}, {620, 80});
  auto& title = titleRect.object().AddComponent<ui::Text>("", 50.0f);
  auto& textRect = ui::CreateRect(card.object(), "CameraNoticeText", {0.5f, 0.5f}, {125, -50}, {620, 260});
  auto& text = textRect.object().AddComponent<ui::Text>("", 30.0f);
  text.bold = false;
  text.lineSpacing = 0.95f;
  watch.notice.Reset(&card.object());
  watch.title.Reset(&title);
  watch.text.Reset(&text);
  watch.icon.Reset(&icon);
  // Just the card is hidden. The canvas object stays active because the watch and its processor
  // live on it.
  card.object().SetActive(false);
  return watch;
}

// The watch is added only in scenes named in the game catalog, and only when a real camera is in
// use.
void PermissionScenes::OnSceneLoaded(World& world) {
  const std::string& scene = world.activeSceneName();
  bool game = false;
  for (const catalog::GameInfo& g : catalog::kGames) game = game || scene == g.sceneName;
  if (!game || CameraStandsIn(world)) return;
  // Before the room's flow ran the explanation comes first; a game opened directly waits for it.
  if (!QVR_AndroidPopUpSave::HasDisplayedPopUp(world.preferences(), AndroidPermissionType::Camera)) return;
  MakeCameraAccessWatch(world);
}

}  // namespace pp
