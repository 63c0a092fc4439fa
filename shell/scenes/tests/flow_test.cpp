// The scene flow end to end on the manual clock: real scene builders, real controllers.
#include <gtest/gtest.h>

#include <memory>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/shell/tap_target.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/fade_panel.h"
#include "pp/navigation/music.h"
#include "pp/navigation/playground_scene_manager.h"
#include "pp/navigation/scene_names.h"
#include "pp/audio/audio_source.h"
#include "pp/audio/audio_system.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/shell/controllers.h"
#include "pp/shell/shell_scenes.h"
#include "pp/navigation/room_games.h"
#include "pp/shell/shell_settings.h"
#include "pp/render/camera.h"
#include "pp/render/render_system.h"
#include "pp/storage/files.h"
#include "pp/render/renderer.h"

namespace pp {
namespace {

using l10n::SystemLanguage;
namespace names = scene_names;
// The step of the manual clock. Durations in these tests turn into whole frames of this length, so
// a check placed just before and just after an event has to be some frames apart.
constexpr double kFrame = 1.0 / 60.0;

// One running application for a test. The constructor builds the world around the caller's
// Preferences, which therefore have to outlive the App; starting a second App on the same
// Preferences is how a test restarts the game with its stored choices. Time moves only through
// RunFor, so a controller call made between two runs can be checked at once for what it did
// immediately and later for what it did after a fade.
struct App {
  std::unique_ptr<World> world;
  // Points at the system owned by world; valid as long as the world is.
  audio::AudioSystem* audio = nullptr;
  // Counts every music fade-out request since the App was built. It is not reset between scenes,
  // so expectations on it are running totals.
  int fadeOuts = 0;
  Connection fadeOutCounter;

  // One start of the application with the given system language and stored preferences.
  App(Preferences& prefs, SystemLanguage language) {
    world = std::make_unique<World>(WorldOptions{1, &prefs, nullptr});
    // The system language has to be in place before the splash scene is loaded at the end of the
    // constructor, because it helps decide where the splash leads.
    world->AddSystem<ShellSettings>().systemLanguage = language;
    audio = &world->AddSystem<audio::AudioSystem>();
    world->AddSystem<l10n::Localization>();
    RegisterShellScenes(*world);
    RegisterPlaceholderScenes(*world);
    // The signal is static, not part of the world, and the handler keeps this. Subscribing before
    // the first scene loads means that requests from the splash onwards are counted.
    fadeOutCounter = PlaygroundSceneManager::onMusicFadeOutRequested.Subscribe([this] { ++fadeOuts; });
    world->LoadSceneNow(names::kSplash);
  }
  // Rounds to the nearest whole frame: 0.45 s is 27 frames, 0.18 s is 10.8 and becomes 11, and a
  // single kFrame gives 1.5, cut to 1.
  void RunFor(double seconds) { world->Run(static_cast<int>(seconds / kFrame + 0.5), kFrame); }
  const std::string& scene() const { return world->activeSceneName(); }
  // Callers use the result without a null check, so the scene that holds T must already be loaded.
  // Fetch it again after a scene change instead of keeping the old pointer.
  template <class T>
  T* Get() const { return world->FindAnyObject<T>(true); }
  // Finds switched-off objects too, which the checks for a false activeSelf() depend on.
  Object* Obj(std::string_view name) const { return world->FindIncludingInactive(name); }
  // True as soon as one source with this clip is playing. Sources without a clip are skipped
  // before their name is read.
  bool Playing(std::string_view clip) const {
    for (auto* s : world->FindObjects<audio::AudioSource>())
      if (s->clip && s->clip->name == clip && s->isPlaying()) return true;
    return false;
  }
};

TEST(Flow, EnglishFirstStartAsksForTheLanguageOnce) {
  Preferences prefs;
  {
    App app(prefs, SystemLanguage::English);
    app.RunFor(2.9);
    EXPECT_EQ(app.scene(), "1_Splash_Scene");  // logo: reveal, 2 s, cover, 1 s
    app.RunFor(0.2);
    ASSERT_EQ(app.scene(), names::kLanguageSettings);
    EXPECT_TRUE(app.Obj("OkButton")->activeSelf());
    EXPECT_FALSE(app.Obj("ChinesePanel")->activeSelf());
    app.RunFor(0.5);
    app.Get<UIManagerLanguageSettings>()->OkPressedAndGoBackToMenuScreen();
    EXPECT_EQ(prefs.GetInt(pref_keys::kFirstTimeLanguageChange), 1);  // stored at once
    app.RunFor(0.4);
    EXPECT_EQ(app.scene(), names::kLanguageSettings);
    app.RunFor(0.05);
    EXPECT_EQ(app.scene(), names::kMenu);
  }
  App next(prefs, SystemLanguage::English);
  next.RunFor(3.1);
  EXPECT_EQ(next.scene(), names::kMenu);
}

// A fresh Preferences for each language keeps one start from influencing the next. Going straight
// to the menu must leave the first-time flag unset, so that it still means that the player
// confirmed a language.
TEST(Flow, LanguagesThatGoStraightToTheMenu) {
  for (SystemLanguage lang : {SystemLanguage::French, SystemLanguage::Chinese, SystemLanguage::Thai}) {
    Preferences prefs;
    App app(prefs, lang);
    app.RunFor(3.1);
    EXPECT_EQ(app.scene(), names::kMenu) << l10n::SystemLanguageName(lang);
    EXPECT_EQ(prefs.GetInt(pref_keys::kFirstTimeLanguageChange, 0), 0);
  }
  for (SystemLanguage lang : {SystemLanguage::Portuguese, SystemLanguage::SerboCroatian, SystemLanguage::Unknown,
                              SystemLanguage::ChineseTraditional}) {
    Preferences prefs;
    App app(prefs, lang);
    app.RunFor(3.1);
    EXPECT_EQ(app.scene(), names::kLanguageSettings) << l10n::SystemLanguageName(lang);
  }
}

// Loads the language scene directly, without waiting for the splash, since only the choice of
// panels is checked. The dropdown and its OK button give way to the Chinese panel, the reverse of
// what an English start shows.
TEST(Flow, ChineseSystemsChooseBetweenTheTwoChineseLanguages) {
  Preferences prefs;
  App app(prefs, SystemLanguage::ChineseSimplified);
  app.world->LoadSceneNow(names::kLanguageSettings);
  EXPECT_FALSE(app.Obj("LanguageDropdown")->activeSelf());
  EXPECT_FALSE(app.Obj("OkButton")->activeSelf());
  EXPECT_TRUE(app.Obj("ChinesePanel")->activeSelf());
}

// Follows one player from the first start to the second visit to the room. The same menu call,
// LoadCharacterSelectionScene, leads to character selection while no pet is stored and to the room
// once one is, so the test calls it twice and expects different scenes.
TEST(Flow, FirstPlayChoosesThePetThenPlayGoesToTheRoom) {
  Preferences prefs;
  App app(prefs, SystemLanguage::French);
  app.RunFor(3.1);
  ASSERT_EQ(app.scene(), names::kMenu);
  EXPECT_FALSE(app.Obj("ChangeCharacterButton")->activeSelf());  // no pet yet
  app.RunFor(1.0);
  MenuMusicBehaviour* music = MenuMusicBehaviour::instance();
  ASSERT_NE(music, nullptr);
  // The id is kept instead of the pointer: an equal id later shows that the same object lived
  // through the scene change and was not replaced by a new one.
  const uint64_t musicId = music->object().id();

  app.Get<UIManagerMenuScene>()->LoadCharacterSelectionScene();
  // The menu leaves later than the other scenes here: still there after 27 frames (0.45 s), gone
  // after 33 (0.55 s).
  app.RunFor(0.45);
  EXPECT_EQ(app.scene(), names::kMenu);
  app.RunFor(0.1);
  ASSERT_EQ(app.scene(), names::kCharacterSelect);
  EXPECT_EQ(app.fadeOuts, 0);  // the tune plays on into character selection
  ASSERT_NE(MenuMusicBehaviour::instance(), nullptr);
  EXPECT_EQ(MenuMusicBehaviour::instance()->object().id(), musicId);
  // The surviving object must also be the sole one, so arriving in the next scene may not add a
  // second tune.
  EXPECT_EQ(app.world->FindObjects<MenuMusicBehaviour>().size(), 1u);

  auto* select = app.Get<UIManagerCharacterSelectionScene>();
  EXPECT_FALSE(app.Obj("PlayButton")->activeSelf());
  app.RunFor(1.0);
  EXPECT_FALSE(app.Obj("PlayButton")->activeSelf());
  select->SelectDog();
  EXPECT_TRUE(app.Obj("PlayButton")->activeSelf());
  select->LoadMetaScene();
  // The second call stands for an impatient double tap; the scene change must still go through
  // normally.
  select->LoadMetaScene();
  // The default of -1 tells a missing entry from a stored 0. SelectDog leads to 1 here.
  EXPECT_EQ(prefs.GetInt(pref_keys::kCurrentCharacter, -1), 1);
  app.RunFor(0.45);
  ASSERT_EQ(app.scene(), names::kMeta);
  EXPECT_EQ(MenuMusicBehaviour::instance(), nullptr);  // destroyed on entering the room
  EXPECT_FALSE(app.Playing("menu_tune"));
  EXPECT_TRUE(app.Playing("room_music"));
  EXPECT_TRUE(app.Obj("Dog")->activeSelf());
  EXPECT_FALSE(app.Obj("Cat")->activeSelf());

  // Back to the menu: a fresh tune; Play now goes to the room after 0.5 s with a fade-out.
  app.RunFor(0.5);
  app.Get<UIManagerMetaScene>()->GoBackToMenuScene();
  // A running total: this one request covers everything since the start, so the two LoadMetaScene
  // calls above may not have asked for a fade-out as well.
  EXPECT_EQ(app.fadeOuts, 1);
  app.RunFor(0.45);
  ASSERT_EQ(app.scene(), names::kMenu);
  EXPECT_TRUE(app.Playing("menu_tune"));
  EXPECT_TRUE(app.Obj("ChangeCharacterButton")->activeSelf());
  app.RunFor(1.0);
  // With 1 stored for the pet, the call now goes to the room, and this time it requests a fade-out
  // at once, before a frame has run.
  app.Get<UIManagerMenuScene>()->LoadCharacterSelectionScene();
  EXPECT_EQ(app.fadeOuts, 2);
  app.RunFor(0.45);
  EXPECT_EQ(app.scene(), names::kMenu);
  app.RunFor(0.1);
  EXPECT_EQ(app.scene(), names::kMeta);
  EXPECT_FALSE(app.Playing("menu_tune"));
}

// The volume is first lowered to 0.3 so that reading 1.0 afterwards proves that loading the room
// raised it. The fade-in request belongs to the end of the opening fade: after 11 frames the panel
// still covers and nothing was requested, after 17 it is open and exactly one request has come.
TEST(Flow, RoomShellRevealsAtFullVolumeAndFadesMusicIn) {
  Preferences prefs;
  App app(prefs, SystemLanguage::French);
  app.audio->SetGlobalVolume(0.3f);
  int fadeIns = 0;
  // Subscribed before the room loads, so that a request made during loading would be counted and
  // fail the zero check below.
  auto c = PlaygroundSceneManager::onMusicFadeInRequested.Subscribe([&] { ++fadeIns; });
  app.world->LoadSceneNow(names::kMeta);
  EXPECT_FLOAT_EQ(app.audio->globalVolume(), 1.0f);
  EXPECT_TRUE(app.Obj("Cat")->activeSelf());  // no choice stored: the cat
  auto* fade = app.Obj("FadePanel")->GetComponent<PanelAnimation>();
  app.RunFor(0.18);
  EXPECT_TRUE(IsFadeShown(*fade));
  EXPECT_EQ(fadeIns, 0);
  app.RunFor(0.1);
  EXPECT_FALSE(IsFadeShown(*fade));
  EXPECT_EQ(fadeIns, 1);
}

// Samples the fader's amplitude frame by frame, because a short burst or dip would slip through
// checks made at wider intervals. The menu tune is first brought to full volume, so that a level
// carried over into the room would show.
TEST(Flow, TheRoomTuneStartsSilentAndOnlyRisesWhileItFadesIn) {
  Preferences prefs;
  App app(prefs, SystemLanguage::French);
  app.RunFor(3.1);
  ASSERT_EQ(app.scene(), names::kMenu);
  app.RunFor(1.5);  // the menu tune has faded in to full volume
  ASSERT_NE(MusicFader::instance(), nullptr);
  EXPECT_FLOAT_EQ(MusicFader::instance()->amplitude(), 1.0f);
  app.Get<UIManagerMenuScene>()->LoadCharacterSelectionScene();
  app.RunFor(0.6);
  ASSERT_EQ(app.scene(), names::kCharacterSelect);
  auto* select = app.Get<UIManagerCharacterSelectionScene>();
  select->SelectCat();
  select->LoadMetaScene();
  while (app.scene() != names::kMeta) app.RunFor(kFrame);
  ASSERT_TRUE(app.Playing("room_music"));
  // No full-volume burst before the fade-in, no drop when it starts.
  float last = MusicFader::instance()->amplitude();
  // Read in the first frame step that ends in the room, which is why the loop above advances one
  // frame at a time. The small tolerance accepts a level that is nearly zero.
  EXPECT_LE(last, 1e-4f);
  // 80 frames are about 1.33 s, long enough for the whole fade-in. Equal neighbours are accepted,
  // so the level may rest at zero before it starts and at 1.0 after it ends, but it may not fall.
  for (int i = 0; i < 80; ++i) {
    app.RunFor(kFrame);
    const float a = MusicFader::instance()->amplitude();
    EXPECT_GE(a, last) << "frame " << i;
    last = a;
  }
  EXPECT_FLOAT_EQ(last, 1.0f);
}

// Labels keep clear of their icon and their button's end, and menu captions of each other, in
// every language the game ships (measured on the rendered layouts).
TEST(Layout, LabelsAndCaptionsKeepTheirRoomInEveryLanguage) {
  // Each language gets its own world and Preferences. SetLanguage picks the language under test;
  // the French system language is just the start setting.
  for (const char* language : {"en", "pt", "sh", "th", "ar", "zh-CN", "zh-TW"}) {
    SCOPED_TRACE(language);
    Preferences prefs;
    prefs.SetInt(pref_keys::kCurrentCharacter, 1);  // all four small menu buttons
    prefs.SetInt(pref_keys::kFirstTimeLanguageChange, 1);
    struct {
      std::unique_ptr<World> world;
      void RunFor(double seconds) { world->Run(static_cast<int>(seconds / kFrame + 0.5), kFrame); }
      Object* Obj(std::string_view name) const { return world->FindIncludingInactive(name); }
    } app;
    app.world = std::make_unique<World>(WorldOptions{1, &prefs, nullptr});
    app.world->AddSystem<ShellSettings>().systemLanguage = SystemLanguage::French;
    app.world->AddSystem<audio::AudioSystem>();
    auto& l10n = app.world->AddSystem<l10n::Localization>(storage::AssetsFolder() / "l10n");
    app.world->AddSystem<RenderSystem>();
    RegisterShellScenes(*app.world);
    RegisterPlaceholderScenes(*app.world);
    // The width helper below divides by the same 720, so the two heights have to change together.
    app.world->screen().width = 1280;
    app.world->screen().height = 720;
    ASSERT_TRUE(l10n.SetLanguage(language));
    // Width in world units of a rendered text.
    auto width = [&](const char* name) {
      auto* t = app.Obj(name)->GetComponent<TextRenderer>();
      const float pixelsPerUnit = 720.0f / (2.0f * Camera::Main(*app.world)->orthographicSize);
      return t->layout().Size().x / pixelsPerUnit;
    };
    app.world->LoadSceneNow(names::kLanguageSettings);
    app.RunFor(0.1);
    {
      const float labelX = app.Obj("OkButtonLabel")->transform().localPosition().x;
      const float iconX = app.Obj("OkButtonIcon")->transform().localPosition().x;
      // The sprite's size does not include the object's scale, hence the product of the two.
      const float iconHalf = 0.5f * app.Obj("OkButtonIcon")->transform().localScale().x *
                             app.Obj("OkButtonIcon")->GetComponent<SpriteRenderer>()->size.x;
      const float half = 0.5f * width("OkButtonLabel");
      const float buttonHalf = 0.5f * app.Obj("OkButtonBackground")->GetComponent<SpriteRenderer>()->size.x;
      // Compares facing edges, taking the positions as centres. With a label at 0.3 that is 1.2
      // wide, its left edge is at -0.3; an icon at -0.8 with a half width of 0.25 ends at -0.55,
      // so the gap is 0.25 and passes.
      EXPECT_GE(labelX - half - (iconX + iconHalf), 0.1f) << language;
      // The same for the right end, with the background centred at local x 0: a half width of 1.25
      // less the label's right edge at 0.9 leaves 0.35.
      EXPECT_GE(buttonHalf - (labelX + half), 0.25f);
    }
    app.world->LoadSceneNow(names::kMenu);
    app.RunFor(0.1);
    // Listed from left to right. The gap below is taken between neighbours in this order, so a
    // swapped pair would give a negative gap.
    const char* captions[] = {"ChangeCharacterButtonCaption", "ProgressButtonCaption", "LanguageButtonCaption",
                              "SettingsButtonCaption"};
    for (int i = 0; i + 1 < 4; ++i) {
      const float a = app.Obj(captions[i])->transform().position().x, b = app.Obj(captions[i + 1])->transform().position().x;
      // Left edge of the right caption less right edge of the left one: centres at -3 and -1 with
      // widths 1.4 and 1.6 give -1.8 - (-2.3) = 0.5.
      EXPECT_GE((b - 0.5f * width(captions[i + 1])) - (a + 0.5f * width(captions[i])), 0.3f) << captions[i];
    }
  }
}

TEST(Flow, GameButtonLoadsOnceThroughTheTransition) {
  Preferences prefs;
  prefs.SetInt(pref_keys::kCurrentCharacter, 0);
  App app(prefs, SystemLanguage::French);
  app.world->LoadSceneNow(names::kMeta);
  app.RunFor(1.0);
  auto* loader = app.Get<MetaMiniGamesLoader>();
  int loads = 0;
  // Subscribed after the room has loaded, so the count starts with the transition scene.
  auto c = app.world->onSceneLoaded.Subscribe([&](const std::string&) { ++loads; });
  loader->LoadKiwi();
  loader->LoadTomato();  // a second tap, even on another game, starts nothing
  // The name is stored at once, and it is still the first game's, so the ignored second call must
  // not reach the preference either.
  EXPECT_EQ(prefs.GetString(pref_keys::kGameToOpen), "Kiwi");
  EXPECT_EQ(app.fadeOuts, 1);
  app.RunFor(0.45);
  ASSERT_EQ(app.scene(), names::kMetaMiniTransition);
  EXPECT_EQ(loads, 1);

  // 2.2 s of animation, then a 0.2 s fade.
  app.RunFor(2.35);
  EXPECT_EQ(app.scene(), names::kMetaMiniTransition);
  app.RunFor(0.1);
  EXPECT_EQ(app.scene(), names::kKiwi);
  EXPECT_EQ(loads, 2);

  // The placeholder's back button returns through the fade to the room.
  app.RunFor(1.0);
  auto* ui = UIManagerMiniGame::Instance();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->miniGameType(), UIManagerMiniGame::MiniGameType::KIWI);
  EXPECT_EQ(app.world->screen().orientation, ScreenOrientation::Portrait);
  ui->GoBackToMetaScene();
  app.RunFor(0.45);
  EXPECT_EQ(app.scene(), names::kMeta);
  // The game turned the screen to portrait; the room has to set landscape itself on the way back.
  EXPECT_EQ(app.world->screen().orientation, ScreenOrientation::LandscapeLeft);
}

TEST(Flow, TransitionOpensEachStoredGameAndStaysOnAnUnknownOne) {
  // The strings are the stored form of each choice and are matched exactly: "tomato" in lower case
  // opens nothing. "BarriteBunny" has a double r although the scene constant has one, so
  // correcting the spelling in one place would break the match.
  const std::pair<const char*, const char*> cases[] = {
      {"Tomato", names::kTomato},           {"Kiwi", names::kKiwi},
      {"Grapes", names::kGrapes},           {"TitaniteToucan", names::kTitaniteToucan},
      {"BarriteBunny", names::kBariteBunny}, {"tomato", names::kMetaMiniTransition},
  };
  for (auto [game, scene] : cases) {
    Preferences prefs;
    prefs.SetString(pref_keys::kGameToOpen, game);
    App app(prefs, SystemLanguage::French);
    app.world->LoadSceneNow(names::kMetaMiniTransition);
    app.RunFor(2.5);
    EXPECT_EQ(app.scene(), scene) << game;
  }
  Preferences none;  // absent: the shoulder game
  App app(none, SystemLanguage::French);
  app.world->LoadSceneNow(names::kMetaMiniTransition);
  app.RunFor(2.5);
  // A missing entry falls back to a game, unlike an unknown name, which leaves the transition
  // where it is.
  EXPECT_EQ(app.scene(), names::kTomato);
}

// The panels are swapped while the fade covers them. The cover is requested in the call itself, so
// IsFadeShown is true with no frame run; 27 frames later the swap is done and the panel is open
// again. The scene stays the same throughout, which lets the test keep its menu and fade pointers.
TEST(Flow, MenuSettingsPanelOpensAndClosesBehindTheFade) {
  Preferences prefs;
  App app(prefs, SystemLanguage::French);
  app.world->LoadSceneNow(names::kMenu);
  app.RunFor(1.0);
  auto* menu = app.Get<UIManagerMenuScene>();
  auto* fade = app.Obj("FadePanel")->GetComponent<PanelAnimation>();
  menu->OpenSettingsPanelFromMainPanel();
  EXPECT_TRUE(IsFadeShown(*fade));
  app.RunFor(0.45);
  EXPECT_FALSE(app.Obj("MainPanel")->activeSelf());
  EXPECT_TRUE(app.Obj("SettingsPanel")->activeSelf());
  EXPECT_FALSE(IsFadeShown(*fade));
  EXPECT_FLOAT_EQ(fade->duration(), 0.2f);
  menu->CloseSettingsPanel();
  app.RunFor(0.45);
  EXPECT_TRUE(app.Obj("MainPanel")->activeSelf());
  EXPECT_FALSE(app.Obj("SettingsPanel")->activeSelf());
  EXPECT_EQ(app.scene(), names::kMenu);
}

// Two separate walks from the menu. Leaving for the language scene must destroy the tune, in
// contrast to character selection, which keeps it. Accepting the terms stores the flag at once and
// then takes the menu's slower way out, hence 0.55 s instead of 0.45 s.
TEST(Flow, MenuToLanguageDestroysTheMusicAndTermsLeadToCharacters) {
  Preferences prefs;
  App app(prefs, SystemLanguage::French);
  app.world->LoadSceneNow(names::kMenu);
  app.RunFor(1.0);
  app.Get<UIManagerMenuScene>()->LoadLanguageSettingsScene();
  app.RunFor(0.45);
  EXPECT_EQ(app.scene(), names::kLanguageSettings);
  EXPECT_EQ(MenuMusicBehaviour::instance(), nullptr);

  app.world->LoadSceneNow(names::kMenu);
  app.RunFor(1.0);
  app.Get<UIManagerMenuScene>()->TermsOfServiceAccepted();
  EXPECT_EQ(prefs.GetInt(pref_keys::kTermsOfServiceAccepted), 1);
  app.RunFor(0.55);
  EXPECT_EQ(app.scene(), names::kCharacterSelect);
}

TEST(Flow, ChosenPetComponents) {
  Preferences prefs;
  World w(WorldOptions{1, &prefs, nullptr});
  auto make = [&] {
    auto& o = w.CreateObject("pet");
    // The object stays inactive until both sprites are set, so that the component does not start
    // with empty names.
    o.SetActive(false);
    auto& s = o.AddComponent<SkinnedSprite>();
    s.catSprite = "cat.svg";
    s.dogSprite = "dog.svg";
    o.SetActive(true);
    return s.chosen();
  };
  EXPECT_EQ(make(), "cat.svg");
  prefs.SetInt(pref_keys::kCurrentCharacter, 1);
  EXPECT_EQ(make(), "dog.svg");

  LogCapture log;
  auto& pets = w.CreateObject("pets");
  auto& cat = w.CreateObject("cat");
  pets.SetActive(false);
  // The dog is left unassigned on purpose. The manager must report it and leave the cat as it was,
  // even though the stored choice is now the dog.
  pets.AddComponent<PetActivationManager>().cat.Reset(&cat);
  pets.SetActive(true);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Characters are not assigned!!!"));
  EXPECT_TRUE(cat.activeSelf());
}

}  // namespace
}  // namespace pp

namespace pp {
namespace {

// Real touches through the input system onto the real menu.
TEST(Taps, FingersTapButtonsOnlyWhenAPersonCould) {
  Preferences prefs;
  World w(WorldOptions{1, &prefs, nullptr});
  auto& input = w.AddSystem<InputSystem>();
  auto& taps = w.AddSystem<ShellInput>();
  w.AddSystem<audio::AudioSystem>();
  w.AddSystem<ShellSettings>().systemLanguage = l10n::SystemLanguage::French;
  RegisterShellScenes(w);
  RegisterPlaceholderScenes(w);
  w.LoadSceneNow(scene_names::kMenu);
  auto frames = [&](int n) { w.Run(n, 1.0 / 60.0); };

  // Under the opening fade nothing can be tapped (and a script would wait).
  EXPECT_FALSE(ShellInput::Locate(w, "SettingsButton"));
  frames(60);
  // The position is kept for later touches, because Locate gives none while the button is covered
  // or not interactable, and those are the cases in which the test still has to touch it.
  auto settings = ShellInput::Locate(w, "SettingsButton");
  ASSERT_TRUE(settings);
  auto* fade = w.Find("FadePanel")->GetComponent<PanelAnimation>();
  fade->ForceState(kFadeShown);
  input.Push(TouchDown{0, *settings});
  frames(1);
  input.Push(TouchUp{0, *settings, false});
  frames(1);
  EXPECT_EQ(taps.taps(), 0);
  fade->ForceState(kFadeHidden);

  // Down on the button, lifted somewhere else: no tap.
  input.Push(TouchDown{0, *settings});
  frames(1);
  EXPECT_TRUE(w.Find("SettingsButton")->GetComponent<TapTarget>()->pressed());
  input.Push(TouchUp{0, Vec2{5, 5}, false});
  frames(1);
  EXPECT_EQ(taps.taps(), 0);
  EXPECT_FALSE(w.Find("SettingsButton")->GetComponent<TapTarget>()->pressed());

  // A button that is not interactable does not react; a hidden one cannot be found.
  w.Find("SettingsButton")->GetComponent<TapTarget>()->interactable = false;
  EXPECT_FALSE(ShellInput::Locate(w, "SettingsButton"));
  input.Push(TouchDown{0, *settings});
  frames(1);
  input.Push(TouchUp{0, *settings, false});
  frames(1);
  EXPECT_EQ(taps.taps(), 0);
  EXPECT_FALSE(ShellInput::Locate(w, "ChangeCharacterButton"));  // no pet chosen yet

  // A real tap on Play opens character selection.
  auto play = ShellInput::Locate(w, "PlayButton");
  ASSERT_TRUE(play);
  input.Push(TouchDown{0, *play});
  frames(1);
  input.Push(TouchUp{0, *play, false});
  frames(1);
  EXPECT_EQ(taps.taps(), 1);
  // 40 frames are about 0.67 s, more than the 0.55 s the menu needs to reach character selection.
  frames(40);
  EXPECT_EQ(w.activeSceneName(), scene_names::kCharacterSelect);

  // Escape is the back action.
  frames(30);
  input.Push(KeyDown{Key::Escape, false});
  frames(1);
  input.Push(KeyUp{Key::Escape});
  frames(30);
  EXPECT_EQ(w.activeSceneName(), scene_names::kMenu);
}

}  // namespace
}  // namespace pp

namespace pp {
namespace {

// Builds a small scene of its own around MinigamesLoader. With no FaceTrackingSupport in the
// world, Kiwi and Grapes are locked during loading, in that order; a second world with a face
// source locks neither. Afterwards two load calls in a row show that the first game wins.
TEST(DirectLoader, OpensAGameWithoutTheTransitionAndLocksFaceGamesWithoutAProvider) {
  Preferences prefs;
  World w(WorldOptions{1, &prefs, nullptr});
  w.AddSystem<audio::AudioSystem>();
  RegisterShellScenes(w);
  RegisterPlaceholderScenes(w);
  std::vector<std::string> locked;
  w.RegisterScene("dev_menu", [&locked](World& world) {
    auto& fadeObj = world.CreateObject("FadePanel");
    auto& fade = AddFadePanel(fadeObj);
    auto& loader = world.CreateObject("Loader").AddComponent<MinigamesLoader>();
    loader.fadePanel.Reset(&fade);
    loader.kiwiButton.Reset(&world.CreateObject("Kiwi"));
    loader.grapesButton.Reset(&world.CreateObject("Grapes"));
    // Records just the buttons that are switched off. It is set inside the scene builder, so it is
    // ready when the loader decides.
    loader.setInteractable = [&locked](Object& b, bool on) {
      if (!on) locked.push_back(b.name());
    };
  });
  w.LoadSceneNow("dev_menu");
  EXPECT_EQ(locked, (std::vector<std::string>{"Kiwi", "Grapes"}));
  {
    // The camera's face mesh counts as face tracking.
    Preferences otherPrefs;
    World other(WorldOptions{1, &otherPrefs, nullptr});
    other.AddSystem<FaceTrackingSupport>().otherSource = [] { return true; };
    bool anyLocked = false;
    other.RegisterScene("dev_menu", [&anyLocked](World& world) {
      auto& loader = world.CreateObject("Loader").AddComponent<MinigamesLoader>();
      loader.kiwiButton.Reset(&world.CreateObject("Kiwi"));
      loader.grapesButton.Reset(&world.CreateObject("Grapes"));
      loader.setInteractable = [&anyLocked](Object&, bool on) { anyLocked |= !on; };
    });
    other.LoadSceneNow("dev_menu");
    EXPECT_FALSE(anyLocked);
  }
  Object* fade = w.FindIncludingInactive("FadePanel");
  ASSERT_NE(fade, nullptr);
  EXPECT_FALSE(fade->activeSelf());
  EXPECT_FALSE(IsFadeShown(*fade->GetComponent<PanelAnimation>()));

  int fadeOuts = 0;
  auto c = PlaygroundSceneManager::onMusicFadeOutRequested.Subscribe([&] { ++fadeOuts; });
  auto* loader = w.FindAnyObject<MinigamesLoader>();
  loader->LoadBunny();
  loader->LoadToucan();
  // The panel was inactive after loading, so the loader has to switch it on before it can cover
  // the screen.
  EXPECT_TRUE(fade->activeSelf());
  EXPECT_TRUE(IsFadeShown(*fade->GetComponent<PanelAnimation>()));
  EXPECT_EQ(fadeOuts, 1);
  w.Run(27, 1.0 / 60.0);  // 0.45 s
  EXPECT_EQ(w.activeSceneName(), scene_names::kBariteBunny);
}

}  // namespace
}  // namespace pp
