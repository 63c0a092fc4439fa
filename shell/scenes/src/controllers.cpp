/*
 * Moves the player between the shell's scenes: from the splash to the language question or the
 * menu, on to pet selection or the pet room, and from the transition into a game. Most controllers
 * uncover their scene by toggling a fade panel and leave it through FadeOutAndLoad, whose callback
 * does the actual load. The scenes share their choices through the world's preferences (current
 * character, language question answered, game to open), so a key has to be stored before the next
 * scene sets itself up and reads it. Exits of one controller that compete with each other mostly
 * share one guard flag.
 */
#include "pp/shell/controllers.h"

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/playground_scene_manager.h"
#include "pp/navigation/scene_leave.h"
#include "pp/navigation/scene_names.h"
#include "pp/audio/audio_system.h"
#include "pp/shell/shell_settings.h"

namespace pp {

namespace {

constexpr float kFade = PlaygroundSceneManager::fadeDuration;

void Landscape(World& world) { world.screen().orientation = ScreenOrientation::LandscapeLeft; }

}  // namespace

// The fallback is built once, on the first call and even when the world has its own settings. The
// system language it detects then stays fixed for the rest of the process.
const ShellSettings& ShellSettings::Of(World& world) {
  static const ShellSettings kDefaults;
  const ShellSettings* s = world.GetSystem<ShellSettings>();
  return s ? *s : kDefaults;
}

// A missing key reads as 0 here, so a player who has not chosen yet counts as having the cat. Use
// IsCharacterChosen to tell the two apart.
bool IsDogChosen(World& world) { return world.preferences().GetInt(pref_keys::kCurrentCharacter, 0) != 0; }
// The default is -1 because 0 is a real choice: a stored 0 is "chosen", an absent key is not.
bool IsCharacterChosen(World& world) { return world.preferences().GetInt(pref_keys::kCurrentCharacter, -1) != -1; }

// ----- splash ---------------------------------------------------------------------------

bool UIManagerSplashScene::AsksForLanguage(l10n::SystemLanguage language) {
  using L = l10n::SystemLanguage;
  // Plain Chinese (no script or region) is deliberately not in this list.
  switch (language) {
    case L::English:
    case L::Portuguese:
    case L::SerboCroatian:
    case L::ChineseSimplified:
    case L::ChineseTraditional:
    // A system language that could not be recognised asks as well; the languages under `default`
    // go straight to the menu.
    case L::Unknown:
      return true;
    default:
      return false;
  }
}

void UIManagerSplashScene::OnSetUp() {
  Landscape(world());
  world().screen().targetFrameRate = 60;
}

void UIManagerSplashScene::OnEnable() {
  // OnEnable runs again whenever the object is re-enabled; the flag keeps a second sequence from
  // starting and loading a scene twice.
  if (started_) return;
  started_ = true;
  StartRoutine("Splash", Sequence());
}

// Timeline: the logo is uncovered at 0 s, covered again at 2 s, and the next scene loads at 3 s.
// The last second leaves the fade time to run. Toggle flips the panel's state, so both calls are
// needed and their order matters.
Routine UIManagerSplashScene::Sequence() {
  if (fadePanel) fadePanel->Toggle();  // reveal the logo
  co_await Seconds(2.0);
  if (fadePanel) fadePanel->Toggle();
  co_await Seconds(1.0);
  // Set by OkPressedAndGoBackToMenuScreen. Until then the question returns on every launch for the
  // languages that AsksForLanguage accepts.
  const bool languageChosen = world().preferences().GetInt(pref_keys::kFirstTimeLanguageChange, 0) != 0;
  if (AsksForLanguage(systemLanguage) && !languageChosen) {
    PlaygroundSceneManager::LoadLanguageSettingsScene(world());
  } else {
    PlaygroundSceneManager::LoadMainMenu(world());
  }
}

// ----- language -------------------------------------------------------------------------

void UIManagerLanguageSettings::OnSetUp() {
  Landscape(world());
  if (fadePanel) {
    fadePanel->SetDuration(kFade);
    fadePanel->Toggle();
  }
  using L = l10n::SystemLanguage;
  // Plain Chinese counts here although the splash does not ask for it, because the scene can also
  // be opened from the menu. These devices get the Chinese panel in place of the dropdown and its
  // OK button.
  const bool chinese = systemLanguage == L::Chinese || systemLanguage == L::ChineseSimplified ||
                       systemLanguage == L::ChineseTraditional;
  if (chinese) {
    if (languageDropdown) languageDropdown->SetActive(false);
    if (okButton) okButton->SetActive(false);
    if (chinesePanel) chinesePanel->SetActive(true);
  }
}

void UIManagerLanguageSettings::OkPressedAndGoBackToMenuScreen() {
  // Stored at the tap, ahead of the fade, so the flag is already set when the menu loads.
  world().preferences().SetInt(pref_keys::kFirstTimeLanguageChange, 1);
  FadeOutAndLoad(*this, SceneLeave().Panel(fadePanel.get()), [this] { PlaygroundSceneManager::LoadMainMenu(world()); });
}

void UIManagerLanguageSettings::SetSimplifiedChinese() {
  // Changes the language and stays in the scene; leaving it is a separate step.
  if (auto* l10n = world().GetSystem<l10n::Localization>()) l10n->SetLanguage("Chinese (Simplified)");
  else log::Warning("no localisation service: language not changed");
}

void UIManagerLanguageSettings::SetTraditionalChinese() {
  if (auto* l10n = world().GetSystem<l10n::Localization>()) l10n->SetLanguage("Chinese (Traditional)");
  else log::Warning("no localisation service: language not changed");
}

// ----- menu -----------------------------------------------------------------------------

void UIManagerMenuScene::OnStart() {
  Landscape(world());
  if (!fadePanel) return;
  fadePanel->SetDuration(kFade);
  fadePanel->object().SetActive(true);
  // The panel stays as it is for half a second before it is toggled. The callback tests it again
  // because it may be gone by then.
  Invoke("Reveal", 0.5, [this] {
    if (fadePanel) fadePanel->Toggle();
  });
}

void UIManagerMenuScene::LoadCharacterSelectionScene() {
  // Read once and captured by value, so the music fade and the destination cannot disagree. With a
  // pet chosen the music fades out and the room loads; without one the selection scene loads and
  // the menu tune plays on.
  const bool toRoom = IsCharacterChosen(world());
  FadeOutAndLoad(*this, SceneLeave().Guard(&loadingAScene_).Panel(fadePanel.get()).MusicFadeOut(toRoom).Delay(0.5),
                 [this, toRoom] {
                   if (!toRoom) {
                     PlaygroundSceneManager::LoadCharacterSelect(world());
                   } else {
                     // The menu tune ends where the room's music begins.
                     MenuActions::TriggerMusicDestroy();
                     PlaygroundSceneManager::LoadMeta(world());
                   }
                 });
}

void UIManagerMenuScene::ChangeCharacterTapped() {
  FadeOutAndLoad(*this, SceneLeave().Guard(&loadingAScene_).Panel(fadePanel.get()),
                 [this] { PlaygroundSceneManager::LoadCharacterSelect(world()); });
}

void UIManagerMenuScene::LoadExerciseDocumentationScene() {
  FadeOutAndLoad(*this, SceneLeave().Guard(&loadingAScene_).Panel(fadePanel.get()),
                 [this] { PlaygroundSceneManager::LoadExerciseGraph(world()); });
}

void UIManagerMenuScene::LoadLanguageSettingsScene() {
  FadeOutAndLoad(*this, SceneLeave().Panel(fadePanel.get()), [this] {
    MenuActions::TriggerMusicDestroy();
    PlaygroundSceneManager::LoadLanguageSettingsScene(world());
  });
}

void UIManagerMenuScene::TermsOfServiceAccepted() {
  // Stores the consent first, then takes the same route as LoadCharacterSelectionScene: the room
  // when a pet is chosen, otherwise the selection.
  world().preferences().SetInt(pref_keys::kTermsOfServiceAccepted, 1);
  LoadCharacterSelectionScene();
}

// Works in two fades. The first covers the screen in kFade seconds, and the invoke waits exactly
// that long, so SwapPanels exchanges the panels out of sight and then uncovers them.
// CloseSettingsPanel mirrors this.
void UIManagerMenuScene::OpenSettingsPanelFromMainPanel() {
  if (fadePanel) {
    fadePanel->SetDuration(kFade);
    fadePanel->Toggle();
  }
  Invoke("OpenSettings", kFade, [this] { OpenSettings(); });
}

void UIManagerMenuScene::CloseSettingsPanel() {
  if (fadePanel) {
    fadePanel->SetDuration(kFade);
    fadePanel->Toggle();
  }
  Invoke("CloseSettings", kFade, [this] { CloseSettings(); });
}

void UIManagerMenuScene::OpenSettings() { SwapPanels(true); }
void UIManagerMenuScene::CloseSettings() { SwapPanels(false); }

// Expects the screen to be covered already: Toggle flips the fade, so a call with the panel open
// would cover the screen instead of revealing it. The uncovering takes 0.2 s, independent of
// kFade.
void UIManagerMenuScene::SwapPanels(bool settingsOpen) {
  if (mainPanel) mainPanel->SetActive(!settingsOpen);
  if (settingsPanel) settingsPanel->SetActive(settingsOpen);
  if (fadePanel) {
    fadePanel->SetDuration(0.2f);
    fadePanel->Toggle();
  }
}

// ----- character selection ----------------------------------------------------------------

void UIManagerCharacterSelectionScene::OnSetUp() {
  // Hidden until Select has run, so play cannot be tapped before a pet is picked.
  if (playButton) playButton->SetActive(false);
  Landscape(world());
  if (fadePanel) {
    fadePanel->SetDuration(kFade);
    fadePanel->Toggle();
  }
}

void UIManagerCharacterSelectionScene::SelectCat() { Select(static_cast<int>(Character::Cat)); }
void UIManagerCharacterSelectionScene::SelectDog() { Select(static_cast<int>(Character::Dog)); }

// Remembers the pick in memory and marks the icons. LoadMetaScene writes it to the preferences, so
// going back with LoadMenuScene keeps the pet stored earlier. Tapping the other icon simply
// replaces the pick.
void UIManagerCharacterSelectionScene::Select(int character) {
  const bool dog = character == static_cast<int>(Character::Dog);
  if (showSelection) {
    if (catIcon) showSelection(*catIcon, !dog);
    if (dogIcon) showSelection(*dogIcon, dog);
  }
  selection_ = character;
  if (playButton) playButton->SetActive(true);
}

void UIManagerCharacterSelectionScene::LoadMetaScene() {
  // Tested before the write below: once the room is on its way, another tap must not change the
  // stored pet. A selection of -1 (nothing picked) also leaves the preference alone.
  if (loadingScene_) return;
  if (selection_ != -1) world().preferences().SetInt(pref_keys::kCurrentCharacter, selection_);
  FadeOutAndLoad(*this, SceneLeave().Guard(&loadingScene_).Panel(fadePanel.get()), [this] {
    MenuActions::TriggerMusicDestroy();
    PlaygroundSceneManager::LoadMeta(world());
  });
}

void UIManagerCharacterSelectionScene::LoadMenuScene() {
  FadeOutAndLoad(*this, SceneLeave().Guard(&loadingScene_).Panel(fadePanel.get()),
                 [this] { PlaygroundSceneManager::LoadMainMenu(world()); });
}

// ----- the chosen pet elsewhere --------------------------------------------------------------

void PetActivationManager::OnSetUp() {
  // With one pet missing neither is touched, so the scene keeps whatever active states it was
  // built with.
  if (!cat || !dog) {
    log::Error("Characters are not assigned!!!");
    return;
  }
  const bool isDog = IsDogChosen(world());
  dog->SetActive(isDog);
  cat->SetActive(!isDog);
}

void SkinnedImage::OnSetUp() {
  // The choice is kept in chosen_ even when no `apply` is set; without a stored pet it is the cat
  // sprite.
  chosen_ = IsDogChosen(world()) ? dogSprite : catSprite;
  if (apply) apply(chosen_);
}

void HideIfCharacterNotSelected::OnSetUp() {
  // Asks for the key and not its value, since the cat's stored value may equal a default.
  if (!world().preferences().HasKey(pref_keys::kCurrentCharacter)) object().SetActive(false);
}

// ----- pet room shell -------------------------------------------------------------------

void UIManagerMetaScene::OnSetUp() {
  Landscape(world());
  if (fadePanel) {
    fadePanel->SetDuration(kFade);
    // Activates the panel without toggling it; OnEnable schedules the reveal.
    fadePanel->object().SetActive(true);
  }
  // The room starts at full volume, whatever the previous scene left set.
  audio::Audio(world()).SetGlobalVolume(1.0f);
}

void UIManagerMetaScene::OnEnable() {
  // Without a panel the flag stays false, so a later enable can still schedule the reveal once a
  // panel is assigned.
  if (revealScheduled_ || !fadePanel) return;
  revealScheduled_ = true;
  Invoke("Reveal", 0.2, [this] {
    if (fadePanel) fadePanel->Toggle();
  });
}

void UIManagerMetaScene::OnStart() {
  Invoke("MusicFadeIn", 0.25, [] { PlaygroundSceneManager::TriggerMusicFadeIn(); });
}

void UIManagerMetaScene::GoBackToMenuScene() {
  FadeOutAndLoad(*this, SceneLeave().Guard(&isLoading_).Panel(fadePanel.get()).MusicFadeOut(),
                 [this] { PlaygroundSceneManager::LoadMainMenu(world()); });
}

// ----- transition -----------------------------------------------------------------------

void UIManagerMetaMinigameTransitionScene::OnSetUp() {
  if (fadePanel) {
    fadePanel->SetDuration(kFade);
    fadePanel->Toggle();
  }
}

void UIManagerMetaMinigameTransitionScene::OnEnable() {
  if (started_) return;
  started_ = true;
  StartRoutine("Transition", WaitAndOpen());
}

Routine UIManagerMetaMinigameTransitionScene::WaitAndOpen() {
  co_await Seconds(kShowSeconds);
  // Read after the wait. An unknown name is logged and no game is loaded, so the transition scene
  // stays open.
  const std::string game = world().preferences().GetString(pref_keys::kGameToOpen, pref_keys::kDefaultGameToOpen);
  if (const catalog::GameInfo* info = catalog::FindByGameToOpen(game)) LoadGameScene(info->type);
  else log::Warning("transition: no game named '", game, "' to open");
}

void UIManagerMetaMinigameTransitionScene::LoadGameScene(catalog::WorkoutType type) {
  // One constant sets both the fade's length and the delay, which keeps them in step if it
  // changes.
  FadeOutAndLoad(*this, SceneLeave().Guard(&isLoading_).Panel(fadePanel.get()).Duration(kFadeSeconds).Delay(kFadeSeconds),
                 [this, type] { PlaygroundSceneManager::LoadGame(world(), type); });
}

// ----- direct loader --------------------------------------------------------------------

void MinigamesLoader::OnSetUp() {
  if (fadePanel) {
    fadePanel->SetDuration(kFade);
    fadePanel->ForceState(kFadeHidden);
    // The panel is inactive while the buttons are in use; Open asks for it to be activated again
    // before fading.
    fadePanel->object().SetActive(false);
  }
  if (!IsFaceTrackingAvailable(world()) && setInteractable) {
    // The neck and spine games need a face-tracking provider.
    if (kiwiButton) setInteractable(*kiwiButton, false);
    if (grapesButton) setInteractable(*grapesButton, false);
  }
}

// Shared exit for the room and all games, so one guard covers every button. `load` is moved into
// the callback because that runs after this function has returned.
void MinigamesLoader::Open(std::function<void(World&)> load) {
  FadeOutAndLoad(*this,
                 SceneLeave().Guard(&isLoading_).Panel(fadePanel.get()).ActivatePanel().Duration(kFade).MusicFadeOut(),
                 [this, load = std::move(load)] { load(world()); });
}

void MinigamesLoader::LoadMeta() {
  Open([](World& world) { PlaygroundSceneManager::LoadMeta(world); });
}
void MinigamesLoader::LoadGame(catalog::WorkoutType type) {
  Open([type](World& world) { PlaygroundSceneManager::LoadGame(world, type); });
}

}  // namespace pp
