/*
 * Builds the room's column of game buttons and the notice for devices without face tracking, and
 * runs their animations. Tapping the toggle raises a display event; the panel hears it, shrinks
 * and disables the toggle, and pops the games in one by one. A touch elsewhere raises the hide
 * event, which plays this backwards. Glow rings follow the buttons whose rewards the pet is asking
 * for. The notice holds back item spawning until it is closed, and LocateRoomButton gives other
 * code the screen position of a usable button.
 */
#include "pp/pet/game_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "pp/core/routine.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/fade_panel.h"
#include "pp/navigation/room_games.h"
#include "pp/pet/draggable_item.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/resource_container.h"
#include "pp/pet/tutorial_manager.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"
#include "pp/render/text.h"
#include "pp/tween/tween.h"
#include "pp/workouts/notification_actions.h"

namespace pp {

namespace {
constexpr int kPanelOrder = 300;  // above every item and the pet, below the tutorial hand
const Color kLocked = Color::Hex(0xC9CCD6);

SpriteRenderer& SpriteObj(World& w, const std::string& name, const std::string& asset, Object* parent, Vec3 at, Vec2 size,
                       int order) {
  Object& o = w.CreateObject(name, parent);
  o.transform().SetLocalPosition(at);
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = size;
  r.sortingOrder = order;
  return r;
}

/// A caption showing its term in the current language.
class RoomCaption final : public Behaviour {
 public:
  std::string term;
  // Refreshing on enable picks up a language change that happened while the caption was disabled.
  void OnEnable() override {
    Refresh();
    if (auto* l10n = world().GetSystem<l10n::Localization>()) WhileEnabled(l10n->onRelocalize.Subscribe([this] { Refresh(); }));
  }
  void Refresh() {
    auto* l10n = world().GetSystem<l10n::Localization>();
    // Without a localization system the raw term is shown.
    if (auto* t = GetComponent<TextRenderer>()) t->text = l10n ? l10n->Translate(term) : term;
  }
};

bool FadeCoversRoom(World& w) {
  for (FadeOverlay* f : w.FindObjects<FadeOverlay>())
    if (f->blocksInput()) return true;
  return false;
}
}  // namespace

// ----- button -----------------------------------------------------------------------------

void RoomButton::OnSetUp() {
  restScale_ = transform().localScale();
  // Brings the sprite tints in line with the flag, which builders may assign directly.
  SetInteractable(interactable);
}

// Overwrites the colour of the button's sprites and those of its children, inactive ones included.
// The glow rings hang from the panel root instead of the button, so they keep their own colour.
void RoomButton::SetInteractable(bool on) {
  interactable = on;
  std::vector<SpriteRenderer*> sprites;
  object().GetComponentsInChildren(sprites, true);
  for (SpriteRenderer* s : sprites) s->color = on ? Color::White() : kLocked;
}

// Compares squared distances in the xy plane. The radius shrinks with the button but not below a
// fifth: 0.72 at scale 0.94 gives about 0.68, and at scale 0.1 it gives 0.144.
bool RoomButton::Contains(Vec3 p) const {
  const Vec3 c = transform().position();
  const float r = radius * std::max(0.2f, transform().localScale().x);
  return (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) <= r * r;
}

void RoomButton::OnTouchDown() {
  if (!interactable) return;
  pressed_ = true;
  // Taken afresh at each press, because tweens may have changed the scale since set-up.
  restScale_ = transform().localScale();
  transform().SetLocalScale(restScale_ * 0.94f);
}

// A tap counts only if the press began on this button, the finger lifts inside it and it is still
// interactable.
void RoomButton::OnTouchUp() {
  if (!pressed_) return;
  pressed_ = false;
  // Restored before Contains runs, so the release is tested against the full radius and not the
  // pressed one. It also comes before onTap, whose handler may start scaling this button.
  transform().SetLocalScale(restScale_);
  if (interactable && Contains(InteractionManager::touchPos) && onTap) onTap();
}

Vec2 RoomButton::ScreenCentre() const {
  const Camera* cam = Camera::Main(world());
  const Vec3 p = transform().position();
  // With no main camera, the world position is returned unconverted.
  return cam ? cam->WorldToScreenPoint(p) : Vec2{p.x, p.y};
}

// ----- panel ------------------------------------------------------------------------------

void MinigamePanelTutorial::OnSetUp() {
  // Puts the buttons in the small, turned pose that Show animates from and Hide returns to.
  for (auto& b : buttons) {
    if (!b) continue;
    b->SetActive(false);
    b->transform().SetLocalScale({kHiddenScale, kHiddenScale, 1});
    b->transform().SetLocalEulerAngles({0, 0, kHiddenRotation});
  }
}

void MinigamePanelTutorial::OnEnable() {
  WhileEnabled(UserInteractionActions::onDisplayMiniGameButtonsTriggered.Subscribe([this] { ShowWithAnimation(); }));
  WhileEnabled(UserInteractionActions::onHideMiniGameButtonsTriggered.Subscribe([this] { HideWithAnimation(); }));
}

// Completing the tweens leaves no button stuck halfway, and clearing animating_ keeps later show
// and hide requests from being refused.
void MinigamePanelTutorial::OnDisable() {
  StopRoutine("Show");
  for (auto& b : buttons)
    if (b) tween::Complete(b->transform());
  animating_ = false;
}

// Unlike OnDisable, this kills the tweens where they stand, so the next animation starts from the
// current pose.
void MinigamePanelTutorial::StopAll() {
  StopRoutine("Show");
  StopRoutine("Hide");
  for (auto& b : buttons)
    if (b) tween::Kill(b->transform());
}

void MinigamePanelTutorial::ShowWithAnimation() {
  // Requests are dropped, not queued, while an animation runs or when the list is already open.
  if (animating_ || shown_) return;
  StopAll();
  animating_ = true;
  StartRoutine("Show", Show());
}

void MinigamePanelTutorial::HideWithAnimation() {
  if (animating_ || !shown_) return;
  StopAll();
  animating_ = true;
  StartRoutine("Hide", Hide());
}

Routine MinigamePanelTutorial::Show() {
  if (RoomButton* t = toggleButton.get()) {
    // Finishes a growth tween that Hide may have left running, so two tweens don't fight over the
    // toggle's scale.
    tween::Complete(t->transform());
    tween::Scale(t->transform(), kHiddenScale, 0.2f);
    // This flag also tells MiniGameListButton that the list is open.
    t->SetInteractable(false);
  }
  const float d = 0.8f * MetaSettingsManager::NormalAnimDuration();
  for (auto& b : buttons) {
    if (!b) continue;
    b->SetActive(true);
    tween::Scale(b->transform(), 1.0f, d).SetEase(Ease::OutBack);
    tween::Rotate(b->transform(), {0, 0, 0}, d);
    // Staggers the buttons, and is awaited after the last one too. With five buttons, a 0.1 s
    // delay and a d of 0.4 s, the list counts as shown after 0.9 s.
    co_await Seconds(delayBetweenButtonSpawns);
  }
  co_await Seconds(d);
  // Set only at the end, so a hide request during the opening has no effect.
  shown_ = true;
  animating_ = false;
}

Routine MinigamePanelTutorial::Hide() {
  if (RoomButton* t = toggleButton.get()) {
    tween::Scale(t->transform(), 1.0f, 0.2f);
    // The toggle is usable again straight away, but ShowWithAnimation refuses its taps until the
    // hiding is done.
    t->SetInteractable(true);
  }
  const float d = 0.4f * MetaSettingsManager::NormalAnimDuration();
  // Goes backwards, so the last button to appear leaves first.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    Object* b = it->get();
    if (!b) continue;
    tween::Scale(b->transform(), kHiddenScale, d);
    // The button is switched off only once its turn is over; both tweens last d, so it has shrunk
    // by then. The Ref yields null if the button was destroyed meanwhile.
    tween::Rotate(b->transform(), {0, 0, kHiddenRotation}, d).OnComplete([ref = Ref<Object>(b)] {
      if (Object* o = ref.get()) o->SetActive(false);
    });
    co_await Seconds(delayBetweenButtonSpawns);
  }
  // Gives the last button's tweens time to finish before a new show is accepted.
  co_await Seconds(d);
  shown_ = false;
  animating_ = false;
}

// Opens the list at once, without animation. StopAll has to come first, or a running tween or
// routine would overwrite the final pose.
void MinigamePanelTutorial::DisplayPanel() {
  StopAll();
  for (auto& b : buttons) {
    if (!b) continue;
    b->SetActive(true);
    b->transform().SetLocalScale({1, 1, 1});
    b->transform().SetLocalEulerAngles({0, 0, 0});
  }
  shown_ = true;
  animating_ = false;
}

void MiniGameListButton::OnEnable() {
  WhileEnabled(UserInteractionActions::onTouchDown.Subscribe([this] {
    RoomButton* own = button.get();
    // An interactable toggle means the list is closed, so there is nothing to hide.
    if (!own || own->interactable) return;
    // A touch on one of the panel's own buttons is that button's, not a wish to close.
    if (MinigamePanelTutorial* p = panel.get())
      for (auto& b : p->buttons)
        if (b && b->activeInHierarchy())
          if (auto* rb = b->GetComponent<RoomButton>(); rb && rb->Contains(InteractionManager::touchPos)) return;
    UserInteractionActions::TriggerHideMiniGameButtons();
  }));
}

// ----- glow -------------------------------------------------------------------------------

void ActivateGlowEffect::OnStart() {
  // Starts with the glows off and wires up only items not yet earned today; this is decided once,
  // at start.
  const Preferences& p = world().preferences();
  if (toggleGlow) toggleGlow->SetActive(false);
  for (Glow& g : glows) {
    if (g.glow) g.glow->SetActive(false);
    // The enum value serves as the index, so the key array must keep the same order as
    // RewardItemKind.
    const char* key = kAllRewardKeys[static_cast<size_t>(g.item)];
    if (RewardSaveManager::HasEarnedRewardToday(p, key)) continue;
    // Each reward kind needs a case below, because the pointer is dereferenced right after the
    // switch.
    Event<>* need = nullptr;
    switch (g.item) {
      case catalog::RewardItemKind::Food: need = &NotificationActions::onPetHungry; break;
      case catalog::RewardItemKind::Toy: need = &NotificationActions::onPetBored; break;
      case catalog::RewardItemKind::Soap: need = &NotificationActions::onPetDirty; break;
      case catalog::RewardItemKind::Drink: need = &NotificationActions::onPetGotThirsty; break;
      case catalog::RewardItemKind::Balloon: need = &NotificationActions::onPetWantBalloon; break;
    }
    // The handler captures its own Ref, not the loop's reference into the vector, so it doesn't
    // depend on the vector's storage.
    Ref<Object> glow = g.glow;
    connections_.push_back(need->Subscribe([glow] {
      if (Object* o = glow.get()) o->SetActive(true);
    }));
  }
}

// The rings aren't children of their buttons, so position and scale are copied every frame. With a
// button scale of 0.5 and a scaleFactor of 1.2, the ring gets 0.6.
void ActivateGlowEffect::OnLateUpdate() {
  auto follow = [this](Object& button, Object& glow) {
    glow.transform().SetPosition(button.transform().position() + Vec3{0, 0, 0.01f});
    const float s = button.transform().localScale().x * scaleFactor;
    glow.transform().SetLocalScale({s, s, 1});
  };
  bool any = false;
  for (Glow& g : glows) {
    Object* b = g.button.get();
    Object* glow = g.glow.get();
    // Only the ring's own state is tested. A ring therefore counts even while its button is
    // hidden, which is how the toggle can glow with the list closed.
    if (!b || !glow || !glow->activeSelf()) continue;
    any = true;
    follow(*b, *glow);
  }
  Object* toggle = toggleButton.get();
  Object* glow = toggleGlow.get();
  if (!toggle || !glow) return;
  // Touches the active state only when it changes.
  if (glow->activeSelf() != any) glow->SetActive(any);
  if (any) follow(*toggle, *glow);  // shrinks away with the toggle while the list is open
}

// ----- building ---------------------------------------------------------------------------

MinigamePanelTutorial& BuildGamePanel(World& w) {
  Object& root = w.CreateObject("GameButtons");
  auto& panel = root.AddComponent<MinigamePanelTutorial>();
  auto& glowEffect = root.AddComponent<ActivateGlowEffect>();
  // Read once, so the locks reflect what was available when the panel was built.
  const bool faces = IsFaceTrackingAvailable(w);

  Object& toggle = w.CreateObject("GameListButton", &root);
  toggle.transform().SetPosition({7.75f, 3.95f, 0});
  SpriteObj(w, "GameListButtonBackground", "ui/button_round_green.svg", &toggle, {0, 0, 0}, {1.5f, 1.5f}, kPanelOrder);
  SpriteObj(w, "GameListButtonIcon", "icons/play.svg", &toggle, {0.05f, 0.04f, 0}, {0.8f, 0.8f}, kPanelOrder + 1);
  auto& toggleButton = toggle.AddComponent<RoomButton>();
  toggleButton.radius = 0.75f;
  toggle.AddComponent<TouchArea>().radius = 0.75f;
  toggleButton.onTap = [] { UserInteractionActions::TriggerDisplayMiniGameButtons(); };
  // One order below the button background, so only the part reaching past the disc can be seen
  // around it.
  auto& toggleGlow = SpriteObj(w, "GameListButtonGlow", "ui/progress_ring.svg", &root, {0, 0, 0}, {1.0f, 1.0f}, kPanelOrder - 1);
  toggleGlow.color = Color::Hex(0xFFC93C);
  glowEffect.toggleButton.Reset(&toggle);
  glowEffect.toggleGlow.Reset(&toggleGlow.object());
  auto& list = toggle.AddComponent<MiniGameListButton>();
  list.button.Reset(&toggleButton);
  list.panel.Reset(&panel);
  panel.toggleButton.Reset(&toggleButton);

  // Sorts the games by slot, so panel.buttons, and with it the pop-in order, runs from top to
  // bottom whatever the catalogue order. The slots must be unique and run from 0 to kGameCount -
  // 1, since every entry is dereferenced below.
  std::array<const catalog::GameInfo*, catalog::kGameCount> bySlot{};
  for (const catalog::GameInfo& g : catalog::kGames) bySlot[static_cast<size_t>(g.roomSlot)] = &g;
  for (const catalog::GameInfo* game : bySlot) {
    const catalog::GameInfo& g = *game;
    const std::string name = std::string(g.gameToOpen) + "Button";
    Object& b = w.CreateObject(name, &root);
    // Each slot lies 1.62 units under the one before: slot 0 at y 2.35, slot 1 at 0.73, slot 2 at
    // -0.89.
    b.transform().SetPosition({7.75f, 2.35f - 1.62f * static_cast<float>(g.roomSlot), 0});
    SpriteObj(w, name + "Background", g.buttonSprite, &b, {0, 0, 0}, {1.45f, 1.45f}, kPanelOrder);
    SpriteObj(w, name + "Icon", g.icon, &b, {0, 0.05f, 0}, {1.08f, 1.08f}, kPanelOrder + 1);
    auto& button = b.AddComponent<RoomButton>();
    button.radius = 0.72f;
    b.AddComponent<TouchArea>().radius = 0.72f;
    // Only games that need face tracking can be locked; the others ignore its absence.
    const bool locked = NeedsFaceTracking(g.type) && !faces;
    button.interactable = !locked;
    if (locked) SpriteObj(w, name + "Lock", "icons/lock.svg", &b, {0.45f, -0.45f, 0}, {0.55f, 0.55f}, kPanelOrder + 2);
    // The loader is looked up at tap time, so it may be created after the panel, and without one
    // the tap does nothing. The world is held by reference and must outlive the button.
    button.onTap = [&w, type = g.type] {
      if (auto* loader = w.FindAnyObject<MetaMiniGamesLoader>()) loader->RequestGame(type);
    };
    // The lowest layer of a button: card, glow, background, then icon and caption, with a lock on
    // top.
    SpriteObj(w, name + "Card", "shell/pill.svg", &b, {-1.05f, 0, 0}, {3.7f, 1.3f}, kPanelOrder - 2);
    auto& caption = w.CreateObject(name + "Caption", &b).AddComponent<TextRenderer>();
    caption.transform().SetLocalPosition({-1.75f, 0, 0});
    caption.style.size = 0.3f;
    caption.style.bold = true;
    caption.style.align = TextAlign::Center;
    caption.style.wrapWidth = 1.9f;
    caption.style.color = Color::Hex(0x3D2C8D);
    caption.maxWidth = 1.95f;
    caption.sortingOrder = kPanelOrder + 1;
    caption.object().AddComponent<RoomCaption>().term = g.titleTerm;
    auto& glow = SpriteObj(w, name + "Glow", "ui/progress_ring.svg", &root, {0, 0, 0}, {0.8f, 0.8f}, kPanelOrder - 1);
    glow.color = Color::Hex(0xFFC93C);
    // Pairs the ring with its button and reward, which OnStart uses to choose the event that
    // lights it.
    glowEffect.glows.push_back(ActivateGlowEffect::Glow{static_cast<catalog::RewardItemKind>(g.reward), Ref<Object>(&b), Ref<Object>(&glow.object())});
    // Show walks this list forwards and Hide backwards, so insertion order matters.
    panel.buttons.emplace_back(&b);
  }
  return panel;
}

// ----- unsupported device -----------------------------------------------------------------

namespace {
constexpr int kNoticeOrder = 450;  // above the game list and the tutorial hand

/// Dims the whole room behind the notice.
class RoomDim final : public Renderer {
 public:
  Color color{0.106f, 0.09f, 0.251f, 0.5f};
  void Draw(Painter& painter, const Affine2&) override {
    // Drops the camera's mapping, so the rectangle is given in the painter's own size and covers
    // it wherever the camera looks.
    painter.SetTransform(Affine2{});
    painter.FillRect({0.0f, 0.0f, static_cast<float>(painter.width()), static_cast<float>(painter.height())}, color);
  }
};

// The wrap value serves as both wrapping width and maximum width, and the text sits above the card
// background.
TextRenderer& Caption(World& w, const std::string& name, const std::string& term, Object& parent, Vec3 at, float size,
                      bool bold, float wrap) {
  auto& t = w.CreateObject(name, &parent).AddComponent<TextRenderer>();
  t.transform().SetLocalPosition(at);
  t.style.size = size;
  t.style.bold = bold;
  t.style.align = TextAlign::Center;
  t.style.wrapWidth = wrap;
  t.style.color = Color::Hex(0x3D2C8D);
  t.maxWidth = wrap;
  t.sortingOrder = kNoticeOrder + 2;
  t.object().AddComponent<RoomCaption>().term = term;
  return t;
}
}  // namespace

// A world without the FaceTrackingSupport system doesn't count as unsupported, so no notice
// appears there.
bool IsUnsupportedDevice(World& w) { return w.GetSystem<FaceTrackingSupport>() && !IsFaceTrackingAvailable(w); }

// Once the preferences record the panel as opened, it isn't offered again.
bool UnsupportedDevicePanel::ShouldShow(World& w) {
  return IsUnsupportedDevice(w) && !UnsupportedDevicePrefs::IsPanelOpened(w.preferences());
}

void UnsupportedDevicePanel::OnSetUp() {
  // Spawning is held from set-up, before the notice is visible, so items don't appear ahead of it.
  if (auto* m = world().FindAnyObject<ResourceContainerManager>(true)) m->holdSpawn = true;
  if (auto* i = world().FindAnyObject<InteractionManager>(true)) i->modal.Reset(&object());
  // The button belongs to this panel's own tree, which is why capturing this is enough here.
  if (RoomButton* ok = okButton.get()) ok->onTap = [this] { Close(); };
}

void UnsupportedDevicePanel::OnEnable() {
  // Covers a first visit, where the introduction ends while the panel is already waiting.
  WhileEnabled(MetaTutorialActions::onIntroFinished.Subscribe([this] { StartRoutine("Show", ShowAfter(0.3)); }));
}

void UnsupportedDevicePanel::OnStart() {
  // On the first visit the welcome comes first; the panel follows its end.
  if (TutorialPlayerPrefUtils::IsIntroductionCompleted(world().preferences())) StartRoutine("Show", ShowAfter(showDelay));
}

Routine UnsupportedDevicePanel::ShowAfter(double seconds) {
  co_await Seconds(seconds);
  Show();
}

// Either start path may lead here, so a second call is ignored. Close leaves closing_ set, which
// also stops a late routine from reopening the notice.
void UnsupportedDevicePanel::Show() {
  if (open_ || closing_) return;
  open_ = true;
  // Recorded on opening, not on closing, so leaving the app with the notice up still counts as
  // having seen it.
  UnsupportedDevicePrefs::PanelOpened(world().preferences());
  // The dim and the card were switched off at build time, while the root stayed active to receive
  // events.
  for (auto& c : object().transform().children()) c->object().SetActive(true);
  if (Object* c = card.get()) {
    c->transform().SetLocalScale({MinigamePanelTutorial::kHiddenScale, MinigamePanelTutorial::kHiddenScale, 1});
    tween::Scale(c->transform(), 1.0f, MetaSettingsManager::NormalAnimDuration()).SetEase(Ease::OutBack);
  }
}

void UnsupportedDevicePanel::Close() {
  if (!open_ || closing_) return;
  // Set before the tween starts, so a second call during the shrinking can't run finish twice.
  closing_ = true;
  if (RoomButton* ok = okButton.get()) ok->SetInteractable(false);
  // Runs after the shrink tween, when the panel may already be gone, hence the Ref. The panel is
  // deactivated first, and then the held items are enabled and spawned.
  auto finish = [ref = Ref<UnsupportedDevicePanel>(this)] {
    UnsupportedDevicePanel* p = ref.get();
    if (!p) return;
    p->open_ = false;
    p->object().SetActive(false);
    if (auto* m = p->world().FindAnyObject<ResourceContainerManager>()) m->EnableUnavailableResourcesAndSpawn();
  };
  // With no card to animate, finish runs at once, so spawning still resumes.
  if (Object* c = card.get())
    tween::Scale(c->transform(), MinigamePanelTutorial::kHiddenScale, 0.4f * MetaSettingsManager::NormalAnimDuration())
        .OnComplete(finish);
  else
    finish();
}

// Returns null when no notice is due, so callers must check the result. Otherwise the panel is
// built hidden and opens itself later.
UnsupportedDevicePanel* BuildUnsupportedDevicePanel(World& w) {
  if (!UnsupportedDevicePanel::ShouldShow(w)) return nullptr;
  Object& root = w.CreateObject("UnsupportedDevicePanel");
  auto& panel = root.AddComponent<UnsupportedDevicePanel>();
  Object& dim = w.CreateObject("Dim", &root);
  dim.AddComponent<RoomDim>().sortingOrder = kNoticeOrder - 1;
  Object& card = w.CreateObject("Card", &root);
  card.transform().SetPosition({0, 0.1f, 0});
  panel.card.Reset(&card);
  SpriteObj(w, "CardBackground", "shell/panel.svg", &card, {0, 0, 0}, {9.2f, 6.9f}, kNoticeOrder);
  Caption(w, "Title", "Unsupported Device Title", card, {0, 2.55f, 0}, 0.46f, true, 8.0f);
  // The picture: each face game, locked, gives its item anyway.
  struct Row {
    catalog::WorkoutType game;
    const char* item;
  };
  const Row rows[] = {{catalog::WorkoutType::NeckExtension, "icons/soap.svg"},
                      {catalog::WorkoutType::SpineExtension, "icons/ball.svg"}};
  for (int i = 0; i < 2; ++i) {
    const catalog::GameInfo& g = catalog::Get(rows[i].game);
    // Each picture is laid out around x: for the left one the locked game sits at -3.25, the arrow
    // at -2.15 and the item at -1.15.
    const float x = i == 0 ? -2.2f : 2.2f;
    const std::string name = std::string(g.gameToOpen) + "Notice";
    auto& bg = SpriteObj(w, name + "Background", g.buttonSprite, &card, {x - 1.05f, 0.95f, 0}, {1.45f, 1.45f}, kNoticeOrder + 1);
    // Greyed by hand, because these pictures have no RoomButton to tint them.
    bg.color = kLocked;
    SpriteObj(w, name + "Icon", g.icon, &card, {x - 1.05f, 1.0f, 0}, {1.08f, 1.08f}, kNoticeOrder + 2).color = kLocked;
    SpriteObj(w, name + "Lock", "icons/lock.svg", &card, {x - 0.6f, 0.5f, 0}, {0.55f, 0.55f}, kNoticeOrder + 3);
    SpriteObj(w, name + "Arrow", "icons/next.svg", &card, {x + 0.05f, 0.95f, 0}, {0.6f, 0.6f}, kNoticeOrder + 2);
    SpriteObj(w, name + "Item", rows[i].item, &card, {x + 1.05f, 0.95f, 0}, {1.1f, 1.1f}, kNoticeOrder + 2);
    SpriteObj(w, name + "Star", "icons/star.svg", &card, {x + 1.55f, 1.45f, 0}, {0.5f, 0.5f}, kNoticeOrder + 3);
  }
  Caption(w, "Text", "Unsupported Device Text", card, {0, -0.75f, 0}, 0.3f, false, 7.6f);
  Object& ok = w.CreateObject("UnsupportedDeviceOkButton", &card);
  ok.transform().SetLocalPosition({0, -2.3f, 0});
  SpriteObj(w, "UnsupportedDeviceOkButtonBackground", "ui/button_round_green.svg", &ok, {0, 0, 0}, {1.4f, 1.4f}, kNoticeOrder + 1);
  SpriteObj(w, "UnsupportedDeviceOkButtonIcon", "icons/check.svg", &ok, {0, 0.04f, 0}, {0.8f, 0.8f}, kNoticeOrder + 2);
  auto& button = ok.AddComponent<RoomButton>();
  button.radius = 0.72f;
  ok.AddComponent<TouchArea>().radius = 0.72f;
  // Close disables this button, and set-up gives it its tap handler.
  panel.okButton.Reset(&button);
  // Hidden until shown; the behaviour stays on the active root.
  for (auto& c : root.transform().children()) c->object().SetActive(false);
  return &panel;
}

// Gives a position only when the button can be tapped now. A blocking fade, an unknown name, or a
// locked, inactive or shrunken button yields nullopt.
std::optional<Vec2> LocateRoomButton(World& w, std::string_view name) {
  if (FadeCoversRoom(w)) return std::nullopt;
  for (RoomButton* b : w.FindObjects<RoomButton>()) {
    if (b->object().name() != name || !b->interactable || !b->isActiveAndEnabled()) continue;
    // A button resting at scale 1 still passes while pressed, since 0.94 is above this limit.
    if (b->transform().localScale().x < 0.9f) continue;  // still popping in
    return b->ScreenCentre();
  }
  return std::nullopt;
}

}  // namespace pp
