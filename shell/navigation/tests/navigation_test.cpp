/*
 * Checks scene changes by stepping a World in fixed frames: loading by name, the fade panel, the
 * shared leave step, the scene fader, screen orientation and the in-game UI manager. Timed
 * behaviour is tested by running to just before a delay ends and then just past it.
 * RegisterEmptyScenes has to run before a test gives one of those names its own builder, and
 * listeners are subscribed before the call whose events they count.
 */
#include <gtest/gtest.h>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/navigation/playground_scene_manager.h"
#include "pp/navigation/scene_controllers.h"
#include "pp/navigation/scene_leave.h"
#include "pp/navigation/scene_names.h"
#include "pp/audio/audio_system.h"
#include "pp/navigation/ui_manager_mini_game.h"

namespace pp {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Runs frames until `seconds` of clock time have passed.
void RunFor(World& w, double seconds) {
  // Adding 0.5 rounds to the nearest frame: 0.48 s is 28.8 frames and runs 29, while 0.04 s is 2.4
  // and runs 2. The time that passes can thus be a little more or less than asked.
  const int frames = static_cast<int>(seconds / kFrame + 0.5);
  w.Run(frames, kFrame);
}

// Every scene name registered with an empty builder unless the test sets one.
void RegisterEmptyScenes(World& w) {
  for (const char* name : {scene_names::kMenu, scene_names::kCharacterSelect, scene_names::kMeta,
                           scene_names::kTomato, scene_names::kGrapes, scene_names::kKiwi,
                           scene_names::kExerciseGraph, scene_names::kMetaMiniTransition,
                           scene_names::kLanguageSettings, scene_names::kTitaniteToucan,
                           scene_names::kBariteBunny})
    w.RegisterScene(name, [](World&) {});
}

TEST(PlaygroundSceneManager, LoadsEveryNamedSceneAndRaisesOnlyWithListeners) {
  World w;
  RegisterEmptyScenes(w);
  // The names are spelled out rather than taken from scene_names, so a changed constant fails
  // here.
  const std::pair<void (*)(World&), const char*> loads[] = {
      {PlaygroundSceneManager::LoadMainMenu, "2_Menu_Scene"},
      {PlaygroundSceneManager::LoadCharacterSelect, "3_Character_Select_Scene"},
      {PlaygroundSceneManager::LoadMeta, "4_Meta_Scene"},
      {PlaygroundSceneManager::LoadTomato, "5_Tomato_Scene"},
      {PlaygroundSceneManager::LoadGrapes, "6_Grapes_Scene"},
      {PlaygroundSceneManager::LoadKiwi, "7_Kiwi_Scene"},
      {PlaygroundSceneManager::LoadExerciseGraph, "8_Graph_Exercise_Documentation"},
      {PlaygroundSceneManager::LoadMetaMiniTransition, "9_Meta_Minigame_Transition_Scene"},
      {PlaygroundSceneManager::LoadLanguageSettingsScene, "10_Language_Settings"},
      {PlaygroundSceneManager::LoadTitaniteToucan, "11_Titanite_Toucan"},
      {PlaygroundSceneManager::LoadBariteBunny, "12_Barite_Bunny"},
  };
  for (auto [load, name] : loads) {
    load(w);
    // A load is only a request until the next frame, so the name is compared after one.
    w.Frame(kFrame);
    EXPECT_EQ(w.activeSceneName(), name);
  }
  int fadeIns = 0, fadeOuts = 0, metaRequests = 0;
  PlaygroundSceneManager::TriggerMusicFadeIn();  // nobody listens: nothing happens
  auto a = PlaygroundSceneManager::onMusicFadeInRequested.Subscribe([&] { ++fadeIns; });
  auto b = PlaygroundSceneManager::onMusicFadeOutRequested.Subscribe([&] { ++fadeOuts; });
  auto c = PlaygroundSceneManager::onLoadMetaSceneRequest.Subscribe([&] { ++metaRequests; });
  PlaygroundSceneManager::TriggerMusicFadeIn();
  PlaygroundSceneManager::TriggerMusicFadeOut();
  PlaygroundSceneManager::LoadMetaRequest();
  // One hit from each listener makes 3; the trigger raised before anyone subscribed is not
  // delivered later.
  EXPECT_EQ(fadeIns + fadeOuts + metaRequests, 3);
}

TEST(FadePanel, StartsOpaqueTogglesOverItsDurationInRealTime) {
  World w;
  auto& panel = AddFadePanel(w.CreateObject("fade"));
  auto* overlay = panel.GetComponent<FadeOverlay>();
  EXPECT_TRUE(IsFadeShown(panel));
  EXPECT_FLOAT_EQ(overlay->alpha(), 1.0f);
  EXPECT_TRUE(overlay->blocksInput());
  panel.SetDuration(0.4f);
  panel.Toggle();
  w.time().SetTimeScale(0.0f);  // a paused game still fades
  // These are 12 of the 24 frames that 0.4 s takes. The wide band from 0.2 to 0.8 checks that the
  // fade is under way without fixing the easing curve.
  RunFor(w, 0.2);
  EXPECT_GT(overlay->alpha(), 0.2f);
  EXPECT_LT(overlay->alpha(), 0.8f);
  RunFor(w, 0.25);
  EXPECT_FALSE(IsFadeShown(panel));
  EXPECT_FLOAT_EQ(overlay->alpha(), 0.0f);
  EXPECT_FALSE(overlay->blocksInput());
  panel.ForceState(kFadeShown);
  EXPECT_FLOAT_EQ(overlay->alpha(), 1.0f);
}

// A controller that leaves its scene through the step, as the menus do.
class Leaver : public Behaviour {
 public:
  Ref<PanelAnimation> panel;
  bool loading = false;
  bool Leave() {
    return FadeOutAndLoad(*this, SceneLeave().Guard(&loading).Panel(panel.get()).MusicFadeOut(),
                          [this] { PlaygroundSceneManager::LoadMeta(world()); });
  }
};

TEST(SceneLeave, GuardFadeMusicAndDelay) {
  World w;
  RegisterEmptyScenes(w);
  w.RegisterScene("start", [](World& world) {
    auto& fade = AddFadePanel(world.CreateObject("fade"));
    // A new panel starts shown, and leaving toggles it; without this the toggle would uncover the
    // scene instead of covering it.
    fade.ForceState(kFadeHidden);
    world.CreateObject("leaver").AddComponent<Leaver>().panel.Reset(&fade);
  });
  w.LoadSceneNow("start");
  int fadeOuts = 0;
  auto c = PlaygroundSceneManager::onMusicFadeOutRequested.Subscribe([&] { ++fadeOuts; });
  auto* leaver = w.FindAnyObject<Leaver>();
  auto* fade = w.FindAnyObject<PanelAnimation>();
  EXPECT_TRUE(leaver->Leave());
  // The first call set the loading flag, so this one returns before it can toggle the panel back
  // or raise the music event again.
  EXPECT_FALSE(leaver->Leave());  // a second tap is ignored
  // No frame has run since the toggle: IsFadeShown tells where the panel is heading, not how far
  // it has got.
  EXPECT_TRUE(IsFadeShown(*fade));
  EXPECT_EQ(fadeOuts, 1);
  // After 24 frames, or 0.4 s, it is still too early for the load; 3 more frames reach 0.45 s and
  // the meta scene is active.
  RunFor(w, 0.4);
  EXPECT_EQ(w.activeSceneName(), "start");
  RunFor(w, 0.05);
  EXPECT_EQ(w.activeSceneName(), scene_names::kMeta);
}

TEST(SceneFader, RevealsThenAnswersTheMetaRequestOnce) {
  World w;
  RegisterEmptyScenes(w);
  w.RegisterScene("instructions", [](World& world) {
    auto& fadeObj = world.CreateObject("fade");
    auto& fade = AddFadePanel(fadeObj);
    fadeObj.SetActive(false);
    world.CreateObject("fader").AddComponent<SceneFader>().fadePanel.Reset(&fade);
  });
  w.LoadSceneNow("instructions");
  int fadeIns = 0, fadeOuts = 0;
  auto a = PlaygroundSceneManager::onMusicFadeInRequested.Subscribe([&] { ++fadeIns; });
  auto b = PlaygroundSceneManager::onMusicFadeOutRequested.Subscribe([&] { ++fadeOuts; });
  auto* fade = w.FindAnyObject<PanelAnimation>();
  ASSERT_NE(fade, nullptr);
  // 29 frames are 0.483 s, just short of the 0.5 s reveal; the next 2 make 0.517 s and pass it.
  RunFor(w, 0.48);
  EXPECT_TRUE(IsFadeShown(*fade));
  RunFor(w, 0.04);
  EXPECT_FALSE(IsFadeShown(*fade));
  EXPECT_EQ(fadeIns, 1);
  RunFor(w, 0.5);
  PlaygroundSceneManager::LoadMetaRequest();
  // The second request meets isLoading_ and returns before the music trigger, which is why one
  // fade-out is counted.
  PlaygroundSceneManager::LoadMetaRequest();
  EXPECT_EQ(fadeOuts, 1);
  EXPECT_TRUE(IsFadeShown(*fade));
  RunFor(w, 0.45);
  EXPECT_EQ(w.activeSceneName(), scene_names::kMeta);
}

TEST(QVROrientationManager, SetsOrientationAndFrameRate) {
  World w;
  w.screen().targetFrameRate = 30;
  w.CreateObject("o").AddComponent<QVROrientationManager>().orientation = QVROrientationManager::Orientation::Portrait;
  // Set-up ran at AddComponent with the default (landscape); a second object turns it.
  EXPECT_EQ(w.screen().orientation, ScreenOrientation::LandscapeLeft);
  auto& obj = w.CreateObject("p");
  // While the object is inactive its set-up waits, so the portrait value is in place when
  // SetActive runs it.
  obj.SetActive(false);
  obj.AddComponent<QVROrientationManager>().orientation = QVROrientationManager::Orientation::Portrait;
  obj.SetActive(true);
  EXPECT_EQ(w.screen().orientation, ScreenOrientation::Portrait);
  EXPECT_EQ(w.screen().targetFrameRate, 60);
}

// A game scene with the in-game UI: fade panel, bubble, lost-tracking panel.
void BuildGameScene(World& world) {
  auto& fade = AddFadePanel(world.CreateObject("fade"));
  // The bubble's scale animation (its look is not part of this test).
  auto& bubble = world.CreateObject("bubble").AddComponent<tween::TwoStateTween<float>>([](float) {}, 0.0f, 1.0f);
  auto& lost = world.CreateObject("lostTracking");
  lost.AddComponent<FadeOutPanel>();
  // Starts inactive, as the manager itself activates the panel once tracking has been lost for 2
  // s.
  lost.SetActive(false);
  auto& ui = world.CreateObject("ui").AddComponent<UIManagerMiniGame>();
  ui.fadePanel.Reset(&fade);
  ui.lostPostureSpeechBubble.Reset(&bubble);
  ui.lostTrackingPanel.Reset(&lost);
}

struct MiniGameFixture : ::testing::Test {
  World w;
  void SetUp() override {
    RegisterEmptyScenes(w);
    // Comes after RegisterEmptyScenes so that this builder takes the place of the empty one.
    w.RegisterScene(scene_names::kTomato, BuildGameScene);
    // No game's word is part of this name, so the manager gets type NONE here.
    w.RegisterScene("Plain_Scene", BuildGameScene);
  }
};

TEST_F(MiniGameFixture, TypeFromSceneNameAndSetUp) {
  EXPECT_EQ(UIManagerMiniGame::TypeForScene("5_Tomato_Scene"), UIManagerMiniGame::MiniGameType::CACTUS);
  EXPECT_EQ(UIManagerMiniGame::TypeForScene("6_Grapes_Scene"), UIManagerMiniGame::MiniGameType::GRAPE);
  EXPECT_EQ(UIManagerMiniGame::TypeForScene("7_Kiwi_Scene"), UIManagerMiniGame::MiniGameType::KIWI);
  EXPECT_EQ(UIManagerMiniGame::TypeForScene("12_Barite_Bunny"), UIManagerMiniGame::MiniGameType::NONE);

  w.LoadSceneNow(scene_names::kTomato);
  auto* ui = UIManagerMiniGame::Instance();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->miniGameType(), UIManagerMiniGame::MiniGameType::CACTUS);
  EXPECT_EQ(w.screen().orientation, ScreenOrientation::Portrait);
  int fadeIns = 0;
  auto c = PlaygroundSceneManager::onMusicFadeInRequested.Subscribe([&] { ++fadeIns; });
  w.time().SetTimeScale(0.0f);  // the reveal waits real time
  // 33 frames pass the 0.5 s reveal, which runs on real time; the music's 0.25 s wait uses scaled
  // time and has not moved.
  RunFor(w, 0.55);
  EXPECT_FALSE(IsFadeShown(*ui->fadePanel));
  EXPECT_EQ(fadeIns, 0);  // the fade-in waits scaled time
  w.time().SetTimeScale(1.0f);
  RunFor(w, 0.3);
  EXPECT_EQ(fadeIns, 1);
  ui->scoreText.Set("12");
  EXPECT_EQ(ui->scoreText.text, "12");
}

TEST_F(MiniGameFixture, LostTrackingPanelWaitsTwoSecondsOfLostTracking) {
  w.LoadSceneNow(scene_names::kTomato);
  auto* ui = UIManagerMiniGame::Instance();
  Object* panel = w.FindIncludingInactive("lostTracking");
  ui->OpenLostTrackingPanel();
  RunFor(w, 1.5);
  ui->CloseTrackingPanel();
  // Now 2.5 s after the loss: without the CancelInvoke in CloseTrackingPanel the 2 s wait would
  // have run out.
  RunFor(w, 1.0);
  EXPECT_FALSE(panel->activeSelf());  // a 1.5 s drop-out shows nothing

  ui->OpenLostTrackingPanel();
  RunFor(w, 1.9);
  ui->OpenLostTrackingPanel();  // a repeated loss restarts the wait
  // Now 3.8 s after the first loss but 1.9 s after the second: the repeated call cancelled the
  // pending wait, so the panel stays hidden.
  RunFor(w, 1.9);
  EXPECT_FALSE(panel->activeSelf());
  RunFor(w, 0.15);
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_FALSE(panel->GetComponent<FadeOutPanel>()->GetBool("FadeOut"));
  // Closing only sets the FadeOut flag; the object stays active so the panel can be seen fading.
  ui->CloseTrackingPanel();
  EXPECT_TRUE(panel->GetComponent<FadeOutPanel>()->GetBool("FadeOut"));
}

TEST_F(MiniGameFixture, SpeechBubbleOpensAndClosesOnce) {
  w.LoadSceneNow(scene_names::kTomato);
  auto* ui = UIManagerMiniGame::Instance();
  PanelAnimation* bubble = ui->lostPostureSpeechBubble.get();
  using State = PanelAnimation::State;
  ui->OpenLostPostureSpeechBubble();
  // Opening forces Start and toggles, so the state is End at once while the tween is still moving.
  EXPECT_EQ(bubble->state(), State::End);
  EXPECT_TRUE(bubble->isAnimating());
  RunFor(w, 0.5);
  ui->OpenLostPostureSpeechBubble();  // already open: no restart
  EXPECT_FALSE(bubble->isAnimating());
  EXPECT_FLOAT_EQ(bubble->progress(), 1.0f);
  ui->CloseLostPostureSpeechBubble();
  EXPECT_EQ(bubble->state(), State::Start);
  EXPECT_TRUE(bubble->isAnimating());
  ui->lostPostureSpeechBubble.Reset();
  ui->OpenLostPostureSpeechBubble();  // tolerated without a bubble
}

TEST_F(MiniGameFixture, RetryReloadsGameScenesAndRefusesNone) {
  w.LoadSceneNow("Plain_Scene");
  auto* ui = UIManagerMiniGame::Instance();
  EXPECT_EQ(ui->miniGameType(), UIManagerMiniGame::MiniGameType::NONE);
  // 36 frames pass the 0.5 s reveal, so the panel is hidden before the refused retry is tried.
  RunFor(w, 0.6);
  {
    LogCapture log;
    ui->RetryMiniGame();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "out of range"));
  }
  EXPECT_FALSE(IsFadeShown(*ui->fadePanel));  // the scene stays visible and usable
  EXPECT_TRUE(w.pendingSceneName().empty());
  RunFor(w, 1.0);
  EXPECT_EQ(w.activeSceneName(), "Plain_Scene");
  EXPECT_EQ(UIManagerMiniGame::Instance(), ui);

  w.LoadSceneNow(scene_names::kTomato);
  ui = UIManagerMiniGame::Instance();
  // Ids are compared instead of pointers because a new object could be given the old one's
  // address.
  const uint64_t firstId = ui->object().id();
  int fadeOuts = 0;
  auto c = PlaygroundSceneManager::onMusicFadeOutRequested.Subscribe([&] { ++fadeOuts; });
  ui->RetryMiniGame();
  ui->RetryMiniGame();
  EXPECT_EQ(fadeOuts, 1);
  // A retry asks for the scene directly, with no delay, so a single frame is enough.
  w.Frame(kFrame);
  EXPECT_EQ(w.activeSceneName(), scene_names::kTomato);
  ASSERT_NE(UIManagerMiniGame::Instance(), nullptr);
  EXPECT_NE(UIManagerMiniGame::Instance()->object().id(), firstId);  // a fresh scene
}

TEST_F(MiniGameFixture, LeavingSetsFullVolumeAndFadesMusicOut) {
  auto& audio = w.AddSystem<audio::AudioSystem>();
  w.LoadSceneNow(scene_names::kTomato);
  audio.SetGlobalVolume(0.2f);
  auto* ui = UIManagerMiniGame::Instance();
  int fadeOuts = 0;
  auto c = PlaygroundSceneManager::onMusicFadeOutRequested.Subscribe([&] { ++fadeOuts; });
  ui->LoadMetaScene();
  // Takes the same way out as LoadMetaScene; the guard refuses it, so one fade-out is counted.
  ui->GoBackToMetaScene();
  EXPECT_FLOAT_EQ(audio.globalVolume(), 1.0f);
  EXPECT_EQ(fadeOuts, 1);
  RunFor(w, 0.45);
  EXPECT_EQ(w.activeSceneName(), scene_names::kMeta);
  // The old manager cleared the instance in OnTearDown, and the empty meta scene sets no new one.
  EXPECT_EQ(UIManagerMiniGame::Instance(), nullptr);
}

}  // namespace
}  // namespace pp
