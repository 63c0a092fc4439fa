#include "pp/shell/shell_scenes.h"

#include <array>
#include <string>
#include <vector>

#include "pp/audio/sounds.h"
#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/fade_panel.h"
#include "pp/navigation/mini_game_ui.h"
#include "pp/navigation/music.h"
#include "pp/navigation/scene_controllers.h"
#include "pp/navigation/scene_leave.h"
#include "pp/navigation/scene_names.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/render/camera.h"
#include "pp/render/sprite.h"
#include "pp/shell/controllers.h"
#include "pp/shell/permission_popups.h"
#include "pp/shell/settings_panel.h"
#include "pp/shell/shell_settings.h"
#include "pp/shell/tap_target.h"
#include "scene_kit.h"

namespace pp {

namespace {

using namespace kit;

PanelAnimation& Fade(World& w) { return AddFadePanel(w.CreateObject("FadePanel")); }

/// The persistent fader every scene with music carries; a surviving one removes the copy.
void MusicFaderObject(World& w) { w.CreateObject("MusicFader").AddComponent<MusicFader>(); }

// Both the menu and the character selection call this, so the two scenes ask for the same clip.
void MenuMusic(World& w) {
  MusicFaderObject(w);
  w.CreateObject("MenuMusic").AddComponent<MenuMusicBehaviour>().clip = audio::sounds::MenuTune();
}

/// A callable that runs `fn` on the controller while it lives.
template <class C>
std::function<void()> On(C& controller, void (C::*fn)()) {
  // The callable keeps a Ref rather than the reference, so a late tap on a destroyed controller
  // does nothing. Both parameters of On deduce C, so a method that a controller merely inherits
  // doesn't match here: its pointer has the base class's type.
  Ref<C> ref(&controller);
  return [ref, fn] {
    if (C* c = ref.get()) (c->*fn)();
  };
}

void Sky(World& w) {
  MakeCamera(w, Color::Hex(0x8fd3f4));
  MakeSprite(w, "Sky", "shell/sky.svg", {0, 0}, {kLandscapeWidth, 10.0f}, -100);
}

// A square button without a caption; callers that need words add a text of their own as a child.
// The icon may be empty too, as for the game buttons, which lay a separate sprite on top.
ButtonLook RoundButton(std::string background, std::string icon, float size = 1.6f) {
  return ButtonLook{std::move(background), {size, size}, std::move(icon), {}, 0.5f, kInk};
}

/// The game a placeholder scene stands for; the shoulder game for a scene of no game.
const catalog::GameInfo& GameBySceneName(std::string_view scene) {
  const catalog::GameInfo* game = catalog::FindBySceneName(scene);
  return game ? *game : catalog::Get(catalog::WorkoutType::ShoulderFlexion);
}

// ----- splash -------------------------------------------------------------------------------

void BuildSplash(World& w) {
  Sky(w);
  MakeSprite(w, "Logo", "logo/pebble_pals_logo.svg", {0, 0.3f}, {12.0f, 5.2f}, 0).object().AddComponent<Bob>().height = 0.12f;
  auto& fade = Fade(w);
  auto& c = w.CreateObject("SplashController").AddComponent<UIManagerSplashScene>();
  c.fadePanel.Reset(&fade);
  c.systemLanguage = ShellSettings::Of(w).systemLanguage;
}

// ----- language -----------------------------------------------------------------------------

/// Lists the languages of the localisation service as buttons; the current one is yellow.
class LanguageList final : public Behaviour {
 public:
  // Plain pointers, not Refs: BuildLanguage creates the buttons under the same object that carries
  // this list, and nothing here removes a single one.
  std::vector<std::pair<std::string, Object*>> buttons;  // code, button
  void OnEnable() override {
    // Colours the buttons once for the language already in force, because the subscription only
    // reports later changes.
    Highlight();
    if (auto* l10n = world().GetSystem<l10n::Localization>())
      WhileEnabled(l10n->onRelocalize.Subscribe([this] { Highlight(); }));
  }
  // Finds each background by name, so "Language_en" needs an object called
  // "Language_enBackground"; a renamed button would silently keep its old colour. Without a
  // localisation service "en" counts as current, which matches the single English button
  // BuildLanguage creates in that case.
  void Highlight() {
    auto* l10n = world().GetSystem<l10n::Localization>();
    const std::string current = l10n ? l10n->currentCode() : "en";
    for (auto& [code, button] : buttons) {
      if (Object* bg = world().FindIncludingInactive(button->name() + "Background")) {
        if (auto* r = bg->GetComponent<SpriteRenderer>())
          r->sprite = Assets::GetSprite(code == current ? "ui/button_yellow.svg" : "shell/button_cream.svg");
      }
    }
  }
};

void BuildLanguage(World& w) {
  Sky(w);
  auto& c = w.CreateObject("LanguageController").AddComponent<UIManagerLanguageSettings>();
  MakeSprite(w, "Panel", "shell/panel.svg", {0, -0.2f}, {12.0f, 9.0f}, 0);
  MakeSprite(w, "Globe", "shell/icon_language.svg", {-4.6f, 3.3f}, {1.1f, 1.1f}, 2);
  MakeText(w, "Title", "Choose your language", {0.4f, 3.3f}, 0.78f, kInk, 2);

  auto& dropdown = w.CreateObject("LanguageDropdown");
  auto& list = dropdown.AddComponent<LanguageList>();
  // Stays usable without a localisation service: the page then offers English alone.
  std::vector<l10n::Language> languages;
  if (auto* l10n = w.GetSystem<l10n::Localization>()) languages = l10n->languages();
  else languages.push_back(l10n::Language{"en", "English", "English", false});
  for (size_t i = 0; i < languages.size(); ++i) {
    const auto& lang = languages[i];
    // Two columns filled row by row. Index 5, for example, goes to the right (x = 2.6) in the
    // third row: 5 / 2 = 2, so y = 2.0 - 2.5 = -0.5.
    const float x = (i % 2 == 0) ? -2.6f : 2.6f;
    const float y = 2.0f - 1.25f * static_cast<float>(i / 2);
    // Copied because the tap callback outlives both this loop and the local languages vector.
    const std::string code = lang.code;
    Ref<UIManagerLanguageSettings> ref(&c);
    auto& b = MakeButton(w, "Language_" + code, ButtonLook{"shell/button_cream.svg", {4.6f, 1.05f}, {}, {}, 0.45f, kInk},
                         {x, y},
                         [ref, code] {
                           if (UIManagerLanguageSettings* s = ref.get())
                             if (auto* l10n = s->world().GetSystem<l10n::Localization>()) l10n->SetLanguage(code);
                         },
                         10, &dropdown);
    // Literal text, since a language's own name must read the same whatever language is current;
    // MakeText would treat it as a term to look up.
    MakeLiteralText(w, "Language_" + code + "Label", lang.nativeName, {0, 0.04f}, 0.45f, kInk, 12, &b);
    list.buttons.emplace_back(code, &b);
  }
  // Created outside the dropdown object and linked to the controller separately, so the two can be
  // shown or hidden independently.
  auto& ok = MakeButton(w, "OkButton", ButtonLook{"ui/button_green.svg", {3.4f, 1.25f}, "icons/check.svg", "OK", 0.6f, kWhite},
                        {0, -3.35f}, On(c, &UIManagerLanguageSettings::OkPressedAndGoBackToMenuScreen));

  auto& chinese = w.CreateObject("ChinesePanel");
  // Wraps a setter so that one tap picks the script and leaves the page; the setter has to run
  // first, so that the choice is made before the scene goes. The outer lambda may capture c by
  // reference because it is only called inside this builder, while the callback it returns holds a
  // Ref.
  auto pick = [&c](void (UIManagerLanguageSettings::*set)()) {
    Ref<UIManagerLanguageSettings> ref(&c);
    return [ref, set] {
      if (UIManagerLanguageSettings* s = ref.get()) {
        (s->*set)();
        s->OkPressedAndGoBackToMenuScreen();
      }
    };
  };
  auto& simplified = MakeButton(w, "SimplifiedChineseButton", ButtonLook{"ui/button_yellow.svg", {5.2f, 1.5f}, {}, {}, 0.6f, kInk},
                                {0, 0.8f}, pick(&UIManagerLanguageSettings::SetSimplifiedChinese), 10, &chinese);
  MakeLiteralText(w, "SimplifiedChineseLabel", "简体中文", {0, 0.05f}, 0.7f, kInk, 12, &simplified);
  auto& traditional = MakeButton(w, "TraditionalChineseButton", ButtonLook{"ui/button_blue.svg", {5.2f, 1.5f}, {}, {}, 0.6f, kInk},
                                 {0, -1.2f}, pick(&UIManagerLanguageSettings::SetTraditionalChinese), 10, &chinese);
  MakeLiteralText(w, "TraditionalChineseLabel", "繁體中文", {0, 0.05f}, 0.7f, kInk, 12, &traditional);
  // Hidden from the start; the controller receives a reference to it below and can bring it up.
  chinese.SetActive(false);

  auto& fade = Fade(w);
  c.fadePanel.Reset(&fade);
  c.languageDropdown.Reset(&dropdown);
  c.okButton.Reset(&ok);
  c.chinesePanel.Reset(&chinese);
  c.systemLanguage = ShellSettings::Of(w).systemLanguage;
}

// ----- menu ---------------------------------------------------------------------------------

void BuildMenu(World& w) {
  MenuMusic(w);
  Sky(w);
  // Created first because the buttons below bind to its methods; its panel references follow at
  // the end, once those panels exist.
  auto& c = w.CreateObject("MenuController").AddComponent<UIManagerMenuScene>();

  auto& main = w.CreateObject("MainPanel");
  MakeSprite(w, "Logo", "logo/pebble_pals_logo.svg", {0, 2.75f}, {7.4f, 3.2f}, 0, &main);
  auto& pet = MakeSprite(w, "Pet", "characters/cat.svg", {-6.4f, -2.4f}, {3.4f, 3.4f}, 2, &main);
  auto& skin = pet.object().AddComponent<SkinnedSprite>();
  skin.catSprite = "characters/cat.svg";
  skin.dogSprite = "characters/dog.svg";
  // The skin component only hands over a sprite path. This Ref lets the callback check that the
  // renderer still exists before changing it.
  Ref<SpriteRenderer> petRef(&pet);
  skin.apply = [petRef](const std::string& sprite) {
    if (SpriteRenderer* r = petRef.get()) r->sprite = Assets::GetSprite(sprite);
  };
  pet.object().AddComponent<Bob>().period = 2.2f;

  MakeButton(w, "PlayButton", ButtonLook{"ui/button_green.svg", {5.4f, 1.85f}, "icons/play.svg", "Play", 0.85f, kWhite},
             {0, -0.55f}, On(c, &UIManagerMenuScene::LoadCharacterSelectionScene), 10, &main);
  // One row per small button. The order matters: index 0 must stay the change-character button,
  // since the slot arithmetic and the hiding component below single it out.
  struct Small {
    const char* name;
    const char* background;
    const char* icon;
    const char* term;
    void (UIManagerMenuScene::*action)();
  };
  const Small small[] = {
      {"ChangeCharacterButton", "ui/button_round_pink.svg", "shell/icon_paw.svg", "Change character", &UIManagerMenuScene::ChangeCharacterTapped},
      {"ProgressButton", "ui/button_round_purple.svg", "icons/chart.svg", "Progress", &UIManagerMenuScene::LoadExerciseDocumentationScene},
      {"LanguageButton", "ui/button_round_blue.svg", "shell/icon_language.svg", "Language", &UIManagerMenuScene::LoadLanguageSettingsScene},
      {"SettingsButton", "ui/button_round_yellow.svg", "icons/settings.svg", "Settings", &UIManagerMenuScene::OpenSettingsPanelFromMainPanel},
  };
  // The change-character button only shows once a pet was chosen; the row stays centred.
  const int first = IsCharacterChosen(w) ? 0 : 1;
  // Number of visible buttons, fixed when the scene is built. With a pet chosen it is 4 and x runs
  // -3.75, -1.25, 1.25, 3.75; without one it is 3 and the remaining buttons sit at -2.5, 0 and
  // 2.5.
  const int shown = 4 - first;
  for (int i = 0; i < 4; ++i) {
    // Without a pet, button 0 is still created and shares slot 0 with the progress button. It
    // relies on HideIfCharacterNotSelected, added at the end of the loop, to keep the two from
    // overlapping.
    const int slot = i < first ? 0 : i - first;
    const float x = 2.5f * (static_cast<float>(slot) - 0.5f * static_cast<float>(shown - 1));
    auto& b = MakeButton(w, small[i].name, RoundButton(small[i].background, small[i].icon, 1.5f), {x, -2.85f},
                         On(c, small[i].action), 10, &main);
    // Captions hang below their button and wrap within 2.0 of the 2.5 units between buttons,
    // so neighbours keep a gap in every language.
    auto& caption = MakeText(w, std::string(small[i].name) + "Caption", small[i].term, {0, -0.9f}, 0.34f, kInk, 12, &b);
    caption.style.wrapWidth = 2.0f;
    caption.style.align = TextAlign::Center;
    caption.maxWidth = 2.0f;
    // Anchored at the top centre, so a caption that wraps to a second line grows downwards, away
    // from the button.
    caption.pivot = {0.5f, 1.0f};
    if (i == 0) b.AddComponent<HideIfCharacterNotSelected>();
  }

  auto& settings = w.CreateObject("SettingsPanel");
  MakeSettingsPanel(w, &settings, {0, 0}, On(c, &UIManagerMenuScene::CloseSettingsPanel));
  // Deactivated only after MakeSettingsPanel has filled it; the controller gets the reference and
  // opens it on demand.
  settings.SetActive(false);
  MakePermissionPopUps(w);  // the microphone's, when voice input is switched on

  auto& fade = Fade(w);
  c.fadePanel.Reset(&fade);
  c.mainPanel.Reset(&main);
  c.settingsPanel.Reset(&settings);
}

// ----- character selection ---------------------------------------------------------------------

void BuildCharacterSelect(World& w) {
  MenuMusic(w);
  Sky(w);
  auto& c = w.CreateObject("CharacterController").AddComponent<UIManagerCharacterSelectionScene>();
  MakeText(w, "Title", "Choose your pet", {0, 3.75f}, 1.0f, kInk, 2);
  // The cards show the pet; the chosen one gets the golden ring.
  auto pet = [&](const char* name, const char* kind, const char* term, float x,
                 void (UIManagerCharacterSelectionScene::*select)()) -> Object& {
    // Both cards start with the unselected picture; showSelection below swaps it. The name matters
    // beyond lookup, because that callback derives the picture from it.
    auto& icon = MakeButton(w, name,
                            ButtonLook{std::string("characters/") + kind + "_unselected.svg", {5.0f, 5.0f}, {}, {}, 0.6f, kInk},
                            {x, 0.45f}, On(c, select));
    // The bobbing goes on the background, not on the button object, so the tap area and the pet's
    // name stay still while the picture floats. This needs MakeButton to have created an object
    // called name + "Background".
    auto& bob = w.FindIncludingInactive(std::string(name) + "Background")->AddComponent<Bob>();
    bob.height = 0.1f;
    bob.period = 2.0f;
    // The dog, at positive x, starts at another phase than the cat, so the two cards don't move in
    // step.
    bob.phase = x > 0 ? 0.5f : 0.0f;
    MakeText(w, std::string(name) + "Name", term, {0, -2.95f}, 0.75f, kInk, 12, &icon);
    return icon;
  };
  auto& cat = pet("CatIcon", "cat", "Cat", -3.7f, &UIManagerCharacterSelectionScene::SelectCat);
  auto& dog = pet("DogIcon", "dog", "Dog", 3.7f, &UIManagerCharacterSelectionScene::SelectDog);
  auto& play = MakeButton(w, "PlayButton", ButtonLook{"ui/button_green.svg", {4.0f, 1.45f}, "icons/play.svg", "Play", 0.7f, kWhite},
                          {6.3f, -3.9f}, On(c, &UIManagerCharacterSelectionScene::LoadMetaScene));
  MakeButton(w, "BackButton", RoundButton("ui/button_round_blue.svg", "icons/back.svg", 1.3f), {-7.9f, 4.05f},
             On(c, &UIManagerCharacterSelectionScene::LoadMenuScene));
  auto& fade = Fade(w);
  c.fadePanel.Reset(&fade);
  c.catIcon.Reset(&cat);
  c.dogIcon.Reset(&dog);
  c.playButton.Reset(&play);
  // Given to the controller so that it can show a choice without knowing about sprites. The path
  // is put together from the icon's name: a selected "CatIcon" becomes
  // "characters/cat_selected.svg", and a name other than "DogIcon" counts as the cat.
  c.showSelection = [](Object& icon, bool selected) {
    if (Object* bg = icon.world().FindIncludingInactive(icon.name() + "Background"))
      if (auto* r = bg->GetComponent<SpriteRenderer>())
        r->sprite = Assets::GetSprite(std::string("characters/") + (icon.name() == "DogIcon" ? "dog" : "cat") +
                                      (selected ? "_selected.svg" : "_unselected.svg"));
    // Scales the button itself, so the tap area and the pet's name change along with the picture:
    // a card 5.0 wide becomes 5.4 when selected and 4.7 when not.
    const float s = selected ? 1.08f : 0.94f;
    icon.transform().SetLocalScale({s, s, 1});
  };
}

// ----- pet room shell ------------------------------------------------------------------------

/// The bare room's game buttons (the pet room replaces them with its own panel).
void BuildShellGameButtons(World& w, MetaMiniGamesLoader& loader) {
  auto& panel = w.CreateObject("GameButtons");
  // The coordinates below are relative to this panel. A button at x = 1.4 therefore ends up at
  // 7.45 in the world, and its caption, 2.5 to the left of it, at 4.95.
  panel.transform().SetLocalPosition({6.05f, 0.0f, 0});
  MakeSprite(w, "GamePanelCard", "shell/panel.svg", {0.0f, -0.15f}, {5.3f, 9.5f}, 5, &panel);
  Ref<MetaMiniGamesLoader> loaderRef(&loader);
  // Puts the games in the order of their room slot instead of their order in the catalogue. The
  // slots must be distinct and run from 0 to kGameCount - 1: the slot is used as an index
  // unchecked, and the next loop dereferences every entry.
  std::array<const catalog::GameInfo*, catalog::kGameCount> byRoomSlot{};
  for (const catalog::GameInfo& g : catalog::kGames) byRoomSlot[static_cast<std::size_t>(g.roomSlot)] = &g;
  for (const catalog::GameInfo* game : byRoomSlot) {
    const catalog::GameInfo& g = *game;
    // Slot 0 sits at 3.5 and slot 4 at 3.5 - 6.96 = -3.46, so five buttons fit the height of the
    // card.
    const float y = 3.5f - 1.74f * static_cast<float>(g.roomSlot);
    const std::string name = std::string(g.gameToOpen) + "Button";
    // Keeps the type by value and only asks the loader for the game; the camera question comes in
    // through the beforeLaunch hook that BuildMeta sets.
    auto launch = [loaderRef, type = g.type] {
      if (MetaMiniGamesLoader* l = loaderRef.get()) l->RequestGame(type);
    };
    auto& b = MakeButton(w, name, RoundButton(g.buttonSprite, {}, 1.5f), {1.4f, y}, launch, 10, &panel);
    MakeSprite(w, name + "Icon", g.icon, {0, 0.06f}, {1.12f, 1.12f}, 11, &b);
    auto& label = MakeText(w, name + "Caption", g.titleTerm, {-2.5f, 0.0f}, 0.33f, kInk, 12, &b);
    label.style.wrapWidth = 2.3f;
    // The neck and spine games wait for face tracking.
    if (NeedsFaceTracking(g.type) && !IsFaceTrackingAvailable(w)) b.GetComponent<TapTarget>()->interactable = false;
  }
}

// Builds the pet room in one of two forms. With roomContent the caller supplies the pets and the
// game panel; with an empty function the room gets two plain pet sprites and a column of buttons.
// Music, backdrop, controller, permission pop-ups, back button and fader are the same in both.
void BuildMeta(World& w, const std::function<void(World&)>& roomContent) {
  MusicFaderObject(w);
  w.CreateObject("RoomMusic").AddComponent<SceneMusic>().clip = audio::sounds::RoomMusic();
  MakeCamera(w, Color::Hex(0xffe8c7));
  MakeSprite(w, "Room", "backgrounds/room.svg", {0, 0}, {kLandscapeWidth, 10.0f}, -100);
  auto& shell = w.CreateObject("MetaController");
  auto& meta = shell.AddComponent<UIManagerMetaScene>();
  // Exists before roomContent runs, so the caller's content can find the loader in the world and
  // send its own game requests to it.
  auto& loader = shell.AddComponent<MetaMiniGamesLoader>();

  if (roomContent) {
    roomContent(w);
  } else {
    auto& pets = w.CreateObject("Pets");
    pets.transform().SetLocalPosition({-1.0f, -1.7f, 0});
    auto& cat = MakeSprite(w, "Cat", "characters/cat.svg", {0, 0.2f}, {4.2f, 4.2f}, 2, &pets).object();
    auto& dog = MakeSprite(w, "Dog", "characters/dog.svg", {0, 0.2f}, {4.2f, 4.2f}, 2, &pets).object();
    for (Object* p : {&cat, &dog}) {
      auto& bob = p->AddComponent<Bob>();
      bob.height = 0.08f;
      bob.period = 2.4f;
    }
    // Both pets were built on the same spot and would cover each other if both stayed visible, so
    // the manager is given references to the two.
    auto& activation = pets.AddComponent<PetActivationManager>();
    activation.cat.Reset(&cat);
    activation.dog.Reset(&dog);
  }

  // The game-button panel: the room content brings its own; the bare shell shows a column of
  // the five games on the right.
  if (!roomContent) BuildShellGameButtons(w, loader);
  // A game asks about the camera first: the family notice and the explanation the first time,
  // the check every time. With voice input on, the microphone is explained here too.
  PermissionGate* gate = MakePermissionPopUps(w).gate;
  // The launch is passed on as a callable, so the gate decides when it runs and a game needn't
  // start in the same frame as the tap. If the gate no longer exists, the game launches directly
  // instead of leaving the tap without effect. The game type is ignored, as the camera question is
  // the same for each.
  loader.beforeLaunch = [gateRef = Ref<PermissionGate>(gate)](catalog::WorkoutType, std::function<void()> launch) {
    if (PermissionGate* g = gateRef.get()) g->Run(AndroidPermissionType::Camera, std::move(launch));
    else launch();
  };
  w.CreateObject("AutoMicRequest").AddComponent<QVR_AutoMicRequestIfCameraEnabled>();
  MakeButton(w, "BackButton", RoundButton("ui/button_round_blue.svg", "icons/home.svg", 1.3f), {-7.9f, 4.05f},
             On(meta, &UIManagerMetaScene::GoBackToMenuScene));

  auto& fade = Fade(w);
  // Controller and loader share one fader, so going back to the menu and starting a game fade the
  // same panel.
  meta.fadePanel.Reset(&fade);
  loader.fadePanel.Reset(&fade);
}

// ----- transition ---------------------------------------------------------------------------

void BuildTransition(World& w) {
  MakeCamera(w, Color::Hex(0x9b87f5));
  MakeSprite(w, "Confetti", "shell/confetti.svg", {0, 0}, {kLandscapeWidth, 10.0f}, -100);
  // The game to announce comes from the preferences, with a default name when none was stored. A
  // name the catalogue doesn't know gives null; title and icon are then left out, while the pet
  // and the "Let's go!" line still appear.
  const catalog::GameInfo* game =
      catalog::FindByGameToOpen(w.preferences().GetString(pref_keys::kGameToOpen, pref_keys::kDefaultGameToOpen));
  if (game) {
    MakeText(w, "GameTitle", game->titleTerm, {0, 3.6f}, 1.05f, kWhite, 5);
    auto& icon = MakeSprite(w, "GameIcon", game->icon, {3.6f, 0.6f}, {2.6f, 2.6f}, 3);
    auto& bob = icon.object().AddComponent<Bob>();
    bob.height = 0.3f;
    bob.period = 1.1f;
    bob.phase = 0.5f;
  }
  auto& pet = MakeSprite(w, "Pet", IsDogChosen(w) ? "characters/dog.svg" : "characters/cat.svg", {-1.0f, -0.3f}, {3.6f, 3.6f}, 2);
  auto& hop = pet.object().AddComponent<Bob>();
  // The pet hops quickly while the game icon floats at a slower pace, 0.55 against 1.1 per cycle.
  hop.hop = true;
  hop.height = 0.9f;
  hop.period = 0.55f;
  hop.squash = 0.08f;
  MakeText(w, "LetsGo", "Let's go!", {0, -3.55f}, 0.9f, kWhite, 5);
  // Three dots at x = 2.5, 3.05 and 3.6. Their phases of 0, 0.2 and 0.4 make them hop one after
  // another rather than together.
  for (int i = 0; i < 3; ++i) {
    auto& dot = MakeSprite(w, "Dot" + std::to_string(i), "ui/button_round_yellow.svg", {2.5f + 0.55f * static_cast<float>(i), -3.6f},
                           {0.35f, 0.35f}, 5);
    auto& b = dot.object().AddComponent<Bob>();
    b.hop = true;
    b.height = 0.3f;
    b.period = 0.7f;
    b.phase = 0.2f * static_cast<float>(i);
  }
  auto& fade = Fade(w);
  w.CreateObject("TransitionController").AddComponent<UIManagerMetaMinigameTransitionScene>().fadePanel.Reset(&fade);
}

// ----- placeholders ---------------------------------------------------------------------------

void BuildGamePlaceholder(World& w) {
  MusicFaderObject(w);
  // One builder serves every game's placeholder, and the active scene's name tells it which game
  // to show. The name must therefore already be that of the scene being built when this runs.
  const catalog::GameInfo& g = GameBySceneName(w.activeSceneName());
  MakeCamera(w, Color::Hex(g.cardColour));
  // The shared in-game UI (fade, speech bubble, lost-tracking panel); no score or timer yet.
  MiniGameUiOptions uiOptions;
  uiOptions.showScore = false;
  uiOptions.showTimer = false;
  // Brings its own fader, which is why this builder adds none, and returns the controller that the
  // back button uses.
  auto& ui = BuildMiniGameUi(w, uiOptions);
  MakeSprite(w, "Card", "shell/panel.svg", {0, 0.15f}, {5.0f, 6.5f}, 0);
  auto& icon = MakeSprite(w, "GameIcon", g.icon, {0, 1.25f}, {3.0f, 3.0f}, 2);
  icon.object().AddComponent<Bob>().height = 0.15f;
  auto& title = MakeText(w, "Title", g.titleTerm, {0, -1.0f}, 0.55f, kInk, 3);
  // The card is 5.0 wide, so wrapping at 4.4 leaves a margin of 0.3 on either side.
  title.style.wrapWidth = 4.4f;
  auto& exercise = MakeText(w, "Exercise", g.exerciseTerm, {0, -2.1f}, 0.36f, kInk, 3);
  exercise.style.wrapWidth = 4.4f;
  auto& pet = MakeSprite(w, "Pet", IsDogChosen(w) ? "characters/dog.svg" : "characters/cat.svg", {0, -3.95f}, {2.0f, 2.0f}, 2);
  auto& bob = pet.object().AddComponent<Bob>();
  bob.hop = true;
  bob.height = 0.25f;
  bob.period = 0.9f;
  MakeButton(w, "BackButton", RoundButton("ui/button_round_blue.svg", "icons/home.svg", 1.15f), {-2.05f, 4.15f},
             On(ui, &UIManagerMiniGame::GoBackToMetaScene));
}

/// The graph screen's leave path: fade without music, then the menu.
class GraphPlaceholder final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;
  // Sets the orientation itself, since the scene has no other controller that could. The fader is
  // optional: without one the scene simply appears.
  void OnSetUp() override {
    world().screen().orientation = ScreenOrientation::LandscapeLeft;
    if (fadePanel) fadePanel->Toggle();
  }
  // The guard receives the address of loading_, which is a member and not a local because it has
  // to stay valid until the fade is over. The menu is loaded from the callback, not right away, so
  // the fade can be seen.
  void GoBack() {
    FadeOutAndLoad(*this, SceneLeave().Guard(&loading_).Panel(fadePanel.get()).Duration(PlaygroundSceneManager::fadeDuration),
                   [this] { PlaygroundSceneManager::LoadMainMenu(world()); });
  }

 private:
  // False until the scene starts to leave; it is handed to the leave helper as the mark that a
  // departure is already under way.
  bool loading_ = false;
};

void BuildGraphPlaceholder(World& w) {
  Sky(w);
  auto& c = w.CreateObject("GraphController").AddComponent<GraphPlaceholder>();
  MakeSprite(w, "Card", "shell/panel.svg", {0, 0}, {10.0f, 7.5f}, 0);
  MakeSprite(w, "Chart", "icons/chart.svg", {0, 0.6f}, {3.0f, 3.0f}, 2);
  MakeText(w, "Title", "Progress", {0, -1.9f}, 0.9f, kInk, 2);
  MakeButton(w, "BackButton", RoundButton("ui/button_round_blue.svg", "icons/back.svg", 1.3f), {-7.9f, 4.05f},
             On(c, &GraphPlaceholder::GoBack));
  c.fadePanel.Reset(&Fade(w));
}

}  // namespace

// Registers the scenes of the shell itself. An empty roomContent is allowed and gives the bare pet
// room.
void RegisterShellScenes(World& world, std::function<void(World&)> roomContent) {
  world.RegisterScene(scene_names::kSplash, BuildSplash);
  world.RegisterScene(scene_names::kMenu, BuildMenu);
  world.RegisterScene(scene_names::kCharacterSelect, BuildCharacterSelect);
  // Copies roomContent into the builder, because the room is built at each load, long after this
  // call has returned.
  world.RegisterScene(scene_names::kMeta, [roomContent](World& w) { BuildMeta(w, roomContent); });
  world.RegisterScene(scene_names::kMetaMiniTransition, BuildTransition);
  world.RegisterScene(scene_names::kLanguageSettings, BuildLanguage);
}

void RegisterPlaceholderScenes(World& world) {
  for (const catalog::GameInfo& g : catalog::kGames) {
    if (!world.HasScene(g.sceneName)) world.RegisterScene(g.sceneName, BuildGamePlaceholder);
  }
  if (!world.HasScene(scene_names::kExerciseGraph)) world.RegisterScene(scene_names::kExerciseGraph, BuildGraphPlaceholder);
}

}  // namespace pp
