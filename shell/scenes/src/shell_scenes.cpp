#include "pp/shell/shell_scenes.h"

#include <string>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/navigation/fade_panel.h"
#include "pp/navigation/music.h"
#include "pp/navigation/scene_controllers.h"
#include "pp/navigation/scene_leave.h"
#include "pp/navigation/scene_names.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/shell/controllers.h"
#include "pp/shell/shell_settings.h"

namespace pp {

namespace {

PanelAnimation& Fade(World& w) { return AddFadePanel(w.CreateObject("FadePanel")); }

/// The persistent fader every scene with music carries; a surviving one removes the copy.
void MusicFaderObject(World& w) { w.CreateObject("MusicFader").AddComponent<MusicFader>(); }

void MenuMusic(World& w) {
  MusicFaderObject(w);
  w.CreateObject("MenuMusic").AddComponent<MenuMusicBehaviour>().clip = "menu_tune";
}

Object& Child(World& w, Object& parent, std::string name) { return w.CreateObject(std::move(name), &parent); }

void BuildSplash(World& w) {
  auto& fade = Fade(w);
  w.CreateObject("Logo");
  auto& c = w.CreateObject("SplashController").AddComponent<UIManagerSplashScene>();
  c.fadePanel.Reset(&fade);
  c.systemLanguage = ShellSettings::Of(w).systemLanguage;
}

void BuildLanguage(World& w) {
  auto& fade = Fade(w);
  auto& root = w.CreateObject("LanguagePanel");
  auto& dropdown = Child(w, root, "LanguageDropdown");
  auto& ok = Child(w, root, "OkButton");
  auto& chinese = Child(w, root, "ChinesePanel");
  Child(w, chinese, "SimplifiedChineseButton");
  Child(w, chinese, "TraditionalChineseButton");
  chinese.SetActive(false);
  auto& c = w.CreateObject("LanguageController").AddComponent<UIManagerLanguageSettings>();
  c.fadePanel.Reset(&fade);
  c.languageDropdown.Reset(&dropdown);
  c.okButton.Reset(&ok);
  c.chinesePanel.Reset(&chinese);
  c.systemLanguage = ShellSettings::Of(w).systemLanguage;
}

void BuildMenu(World& w) {
  MenuMusic(w);
  auto& main = w.CreateObject("MainPanel");
  Child(w, main, "PlayButton");
  Child(w, main, "ChangeCharacterButton").AddComponent<HideIfCharacterNotSelected>();
  Child(w, main, "ProgressButton");
  Child(w, main, "LanguageButton");
  Child(w, main, "SettingsButton");
  auto& settings = w.CreateObject("SettingsPanel");
  Child(w, settings, "CloseSettingsButton");
  settings.SetActive(false);
  auto& fade = Fade(w);
  auto& c = w.CreateObject("MenuController").AddComponent<UIManagerMenuScene>();
  c.fadePanel.Reset(&fade);
  c.mainPanel.Reset(&main);
  c.settingsPanel.Reset(&settings);
}

void BuildCharacterSelect(World& w) {
  MenuMusic(w);
  auto& cat = w.CreateObject("CatIcon");
  auto& dog = w.CreateObject("DogIcon");
  auto& play = w.CreateObject("PlayButton");
  w.CreateObject("BackButton");
  auto& fade = Fade(w);
  auto& c = w.CreateObject("CharacterController").AddComponent<UIManagerCharacterSelectionScene>();
  c.fadePanel.Reset(&fade);
  c.catIcon.Reset(&cat);
  c.dogIcon.Reset(&dog);
  c.playButton.Reset(&play);
}

void BuildMeta(World& w) {
  MusicFaderObject(w);
  w.CreateObject("RoomMusic").AddComponent<SceneMusic>().clip = "room_music";
  w.CreateObject("Room");
  auto& pets = w.CreateObject("Pets");
  auto& cat = Child(w, pets, "Cat");
  auto& dog = Child(w, pets, "Dog");
  auto& activation = pets.AddComponent<PetActivationManager>();
  activation.cat.Reset(&cat);
  activation.dog.Reset(&dog);
  auto& games = w.CreateObject("GameButtons");
  for (const char* name : {"TomatoButton", "GrapesButton", "KiwiButton", "TitaniteToucanButton", "BarriteBunnyButton"})
    Child(w, games, name);
  w.CreateObject("BackButton");
  auto& fade = Fade(w);
  auto& shell = w.CreateObject("MetaController");
  shell.AddComponent<UIManagerMetaScene>().fadePanel.Reset(&fade);
  shell.AddComponent<MetaMiniGamesLoader>().fadePanel.Reset(&fade);
}

void BuildTransition(World& w) {
  w.CreateObject("TransitionArt");
  auto& fade = Fade(w);
  w.CreateObject("TransitionController").AddComponent<UIManagerMetaMinigameTransitionScene>().fadePanel.Reset(&fade);
}

void BuildGamePlaceholder(World& w) {
  MusicFaderObject(w);
  w.CreateObject("Title");
  w.CreateObject("BackButton");
  auto& fade = Fade(w);
  w.CreateObject("GameUI").AddComponent<UIManagerMiniGame>().fadePanel.Reset(&fade);
}

/// The graph screen's leave path: fade without music, then the menu.
class GraphPlaceholder final : public Behaviour {
 public:
  Ref<PanelAnimation> fadePanel;
  void OnSetUp() override {
    world().screen().orientation = ScreenOrientation::LandscapeLeft;
    if (fadePanel) fadePanel->Toggle();
  }
  void GoBack() {
    FadeOutAndLoad(*this, SceneLeave().Guard(&loading_).Panel(fadePanel.get()).Duration(PlaygroundSceneManager::fadeDuration),
                   [this] { PlaygroundSceneManager::LoadMainMenu(world()); });
  }

 private:
  bool loading_ = false;
};

void BuildGraphPlaceholder(World& w) {
  w.CreateObject("Title");
  w.CreateObject("BackButton");
  auto& fade = Fade(w);
  w.CreateObject("GraphController").AddComponent<GraphPlaceholder>().fadePanel.Reset(&fade);
}

}  // namespace

void RegisterShellScenes(World& world) {
  world.RegisterScene(scene_names::kSplash, BuildSplash);
  world.RegisterScene(scene_names::kMenu, BuildMenu);
  world.RegisterScene(scene_names::kCharacterSelect, BuildCharacterSelect);
  world.RegisterScene(scene_names::kMeta, BuildMeta);
  world.RegisterScene(scene_names::kMetaMiniTransition, BuildTransition);
  world.RegisterScene(scene_names::kLanguageSettings, BuildLanguage);
}

void RegisterPlaceholderScenes(World& world) {
  for (const char* name : {scene_names::kTomato, scene_names::kGrapes, scene_names::kKiwi, scene_names::kTitaniteToucan,
                           scene_names::kBariteBunny}) {
    if (!world.HasScene(name)) world.RegisterScene(name, BuildGamePlaceholder);
  }
  if (!world.HasScene(scene_names::kExerciseGraph)) world.RegisterScene(scene_names::kExerciseGraph, BuildGraphPlaceholder);
}

}  // namespace pp
