// Controllers of the shell scenes: splash, language, menu, character selection, the pet-room
// shell, the transition into a game and the direct game loader; and the components that show
// the chosen pet.
//
// Every leave request follows the fade-out-and-load step (pp/navigation/scene_leave.h). Scene
// builders wire the references (fade panels, panels, buttons) before set-up runs; a missing
// optional reference skips its part.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pp/catalog/game_catalog.h"
#include "pp/core/ref.h"
#include "pp/l10n/system_language.h"
#include "pp/navigation/fade_panel.h"
#include "pp/navigation/room_games.h"

namespace pp {

class Object;

/// The pet a child chose: 0 cat, 1 dog ("CurrentCharacter", absent until chosen once).
enum class Character { Cat = 0, Dog = 1 };
/// Reads "CurrentCharacter" with default 0: true for the dog.
bool IsDogChosen(World& world);
bool IsCharacterChosen(World& world);

class UIManagerSplashScene final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;
  l10n::SystemLanguage systemLanguage = l10n::SystemLanguage::Unknown;

  /// The first start in these languages asks for the language once.
  static bool AsksForLanguage(l10n::SystemLanguage language);

  void OnSetUp() override;
  void OnEnable() override;

 private:
  Routine Sequence();
  bool started_ = false;
};

class UIManagerLanguageSettings final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;
  Ref<Object> languageDropdown;
  Ref<Object> okButton;
  Ref<Object> chinesePanel;
  l10n::SystemLanguage systemLanguage = l10n::SystemLanguage::Unknown;

  void OkPressedAndGoBackToMenuScreen();
  void SetSimplifiedChinese();
  void SetTraditionalChinese();

  void OnSetUp() override;
};

class UIManagerMenuScene final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;
  Ref<Object> mainPanel;
  Ref<Object> settingsPanel;

  void LoadCharacterSelectionScene();
  void ChangeCharacterTapped();
  void LoadExerciseDocumentationScene();
  void LoadLanguageSettingsScene();
  void TermsOfServiceAccepted();
  void OpenSettingsPanelFromMainPanel();
  void CloseSettingsPanel();

  void OnStart() override;

 private:
  void OpenSettings();
  void CloseSettings();
  void SwapPanels(bool settingsOpen);
  bool loadingAScene_ = false;
};

class UIManagerCharacterSelectionScene final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;
  Ref<Object> playButton;
  Ref<Object> catIcon;
  Ref<Object> dogIcon;
  /// Scene binding: give `icon` its selected or not-selected background.
  std::function<void(Object& icon, bool selected)> showSelection;

  int selection() const { return selection_; }

  void SelectCat();
  void SelectDog();
  void LoadMetaScene();
  void LoadMenuScene();

  void OnSetUp() override;

 private:
  void Select(int character);
  int selection_ = -1;
  bool loadingScene_ = false;
};

/// In the room: shows the chosen pet.
class PetActivationManager final : public Behaviour {
 public:
  Ref<Object> cat;
  Ref<Object> dog;
  void OnSetUp() override;
};

/// A UI image or world sprite that shows the cat's or the dog's look. The scene binds `apply`
/// to the widget; `chosen()` is the picked sprite.
class SkinnedImage : public Behaviour {
 public:
  std::string catSprite;
  std::string dogSprite;
  std::function<void(const std::string& sprite)> apply;
  const std::string& chosen() const { return chosen_; }
  void OnSetUp() override;

 private:
  std::string chosen_;
};

class SkinnedSprite final : public SkinnedImage {
 public:
  /// The two looks have different outlines; the object's 2D collider follows the chosen one
  /// once 2D physics is part of the engine.
  bool spritesHaveDifferentShapes = false;
};

/// Deactivates its object while no character was ever chosen (the menu's change-character
/// button).
class HideIfCharacterNotSelected final : public Behaviour {
 public:
  void OnSetUp() override;
};

/// The pet room's shell: reveal, full volume, music fade-in, the way back to the menu.
class UIManagerMetaScene final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;

  void GoBackToMenuScene();

  void OnSetUp() override;
  void OnEnable() override;
  void OnStart() override;

 private:
  bool isLoading_ = false;
  bool revealScheduled_ = false;
};

/// Plays for 2.2 s, then opens the game stored in "Game_To_Open" with a 0.2 s fade.
class UIManagerMetaMinigameTransitionScene final : public Behaviour {
 public:
  static constexpr double kShowSeconds = 2.2;
  static constexpr float kFadeSeconds = 0.2f;

  Ref<PanelAnimation> fadePanel;

  void LoadTomatoScene() { LoadGameScene(catalog::WorkoutType::ShoulderFlexion); }
  void LoadKiwiScene() { LoadGameScene(catalog::WorkoutType::NeckExtension); }
  void LoadGrapesScene() { LoadGameScene(catalog::WorkoutType::SpineExtension); }
  void LoadTitaniteToucanScene() { LoadGameScene(catalog::WorkoutType::KneeExtension); }
  void LoadBarriteBunnyScene() { LoadGameScene(catalog::WorkoutType::HipFlexion); }
  /// Fades for 0.2 s, then loads the game's scene.
  void LoadGameScene(catalog::WorkoutType type);

  void OnSetUp() override;
  void OnEnable() override;

 private:
  Routine WaitAndOpen();
  bool isLoading_ = false;
  bool started_ = false;
};

/// Opens a game or the room directly, without the transition scene (developer panel).
class MinigamesLoader final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;  // optional
  Ref<Object> kiwiButton;
  Ref<Object> grapesButton;
  /// Scene binding: make a button (non-)interactable.
  std::function<void(Object& button, bool interactable)> setInteractable;

  void LoadTomato() { LoadGame(catalog::WorkoutType::ShoulderFlexion); }
  void LoadGrapes() { LoadGame(catalog::WorkoutType::SpineExtension); }
  void LoadKiwi() { LoadGame(catalog::WorkoutType::NeckExtension); }
  void LoadMeta();
  void LoadBunny() { LoadGame(catalog::WorkoutType::HipFlexion); }
  void LoadToucan() { LoadGame(catalog::WorkoutType::KneeExtension); }
  /// Fades, then loads the game's scene without the transition scene.
  void LoadGame(catalog::WorkoutType type);

  void OnSetUp() override;

 private:
  void Open(std::function<void(World&)> load);
  bool isLoading_ = false;
};

}  // namespace pp
