#include <gtest/gtest.h>

#include <cmath>

#include "pp/core/world.h"
#include "pp/navigation/music.h"
#include "pp/navigation/playground_scene_manager.h"
#include "pp/audio/audio_source.h"
#include "pp/audio/audio_system.h"
#include "pp/audio/sounds.h"
#include "pp/core/object.h"

namespace pp {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Number of sounding sources playing `clip` (by name).
int Playing(World& w, std::string_view clip) {
  int n = 0;
  for (auto* s : w.FindObjects<audio::AudioSource>())
    n += s->clip && s->clip->name == clip && s->isPlaying();
  return n;
}

struct MusicFixture : ::testing::Test {
  World w;
  audio::AudioSystem& sound = w.AddSystem<audio::AudioSystem>();
  std::vector<float> history;
  void SetUp() override {
    // The menu scenes both place the menu music and the fader; the room plays its own music.
    auto menuScene = [](World& world) {
      world.CreateObject("MusicFader").AddComponent<MusicFader>();
      world.CreateObject("MenuMusic").AddComponent<MenuMusicBehaviour>().clip = audio::sounds::MenuTune();
    };
    w.RegisterScene("menu", menuScene);
    w.RegisterScene("characters", menuScene);
    w.RegisterScene("room", [](World& world) {
      world.CreateObject("MusicFader").AddComponent<MusicFader>();
      world.CreateObject("RoomMusic").AddComponent<SceneMusic>().clip = audio::sounds::RoomMusic();
    });
  }
  float VolumeDb() const {
    float db = 999.0f;
    MusicMixerGroup()->GetFloat("Volume", db);
    return db;
  }
  void Step(double seconds) {
    w.Frame(seconds);
    history.push_back(VolumeDb());
  }
};

TEST_F(MusicFixture, FadeInAndOutFollowTheDecibelCurve) {
  w.LoadSceneNow("room");
  MusicFader* fader = MusicFader::instance();
  ASSERT_NE(fader, nullptr);
  PlaygroundSceneManager::TriggerMusicFadeIn();
  EXPECT_NEAR(VolumeDb(), -100.0f, 0.01f);  // 20 log10(0.00001)
  // Quintic ease-in-out is 0.5 at half time: a = 0.5 -> -6.02 dB after 0.425 s of 0.85 s.
  for (int i = 0; i < 51; ++i) Step(0.425 / 51);
  EXPECT_NEAR(VolumeDb(), 20.0f * std::log10(0.5f), 0.05f);
  for (int i = 0; i < 51; ++i) Step(0.425 / 51);
  EXPECT_NEAR(VolumeDb(), 0.0f, 1e-4f);
  w.Frame(kFrame);
  EXPECT_FALSE(fader->fading());

  // Fade-out starts at clamp(10^(1/20), 0.0001, 1) = 1 and lasts fadeDuration.
  PlaygroundSceneManager::TriggerMusicFadeOut();
  EXPECT_NEAR(VolumeDb(), 0.0f, 1e-4f);
  w.time().SetTimeScale(0.0f);  // fades run on real time
  for (int i = 0; i < 25; ++i) Step(0.4 / 25);
  EXPECT_LT(VolumeDb(), -30.0f);
  EXPECT_TRUE(fader->fading());
  Step(0.03);
  EXPECT_NEAR(VolumeDb(), -100.0f, 0.05f);
  // Every value written was a finite decibel figure between the ends.
  for (float db : history) {
    EXPECT_TRUE(std::isfinite(db));
    EXPECT_GE(db, -100.01f);
    EXPECT_LE(db, 1e-4f);
  }
}

TEST_F(MusicFixture, LowerDefaultVolumeEndsTheFadeInThere) {
  w.LoadSceneNow("room");
  MusicFader::instance()->musicDefaultVolume = 0.5f;
  PlaygroundSceneManager::TriggerMusicFadeIn();
  w.Run(60, kFrame);
  EXPECT_NEAR(VolumeDb(), 20.0f * std::log10(0.5f), 1e-3f);
}

TEST_F(MusicFixture, MenuMusicSurvivesMenuScenesAndGoesOnTheDestroyRequest) {
  int fadeIns = 0;
  auto c = PlaygroundSceneManager::onMusicFadeInRequested.Subscribe([&] { ++fadeIns; });
  w.LoadSceneNow("menu");
  w.Frame(kFrame);
  MenuMusicBehaviour* music = MenuMusicBehaviour::instance();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(fadeIns, 1);
  EXPECT_EQ(Playing(w, "menu_tune"), 1);
  EXPECT_EQ(music->GetComponent<audio::AudioSource>()->output, MusicMixerGroup());

  for (const char* scene : {"characters", "menu", "characters"}) {
    w.LoadScene(scene);
    w.Run(2, kFrame);
    EXPECT_EQ(MenuMusicBehaviour::instance(), music) << scene;
    EXPECT_EQ(w.FindObjects<MenuMusicBehaviour>().size(), 1u) << scene;
    EXPECT_EQ(Playing(w, "menu_tune"), 1) << scene;
    EXPECT_EQ(sound.silent()->plays().size(), 1u) << scene;  // the tune was never restarted
  }
  EXPECT_EQ(fadeIns, 1);

  MenuActions::TriggerMusicDestroy();
  w.LoadScene("room");
  w.Frame(kFrame);
  EXPECT_EQ(MenuMusicBehaviour::instance(), nullptr);
  EXPECT_EQ(Playing(w, "menu_tune"), 0);
  EXPECT_EQ(Playing(w, "room_music"), 1);

  // Back in the menu from the room: a fresh music object.
  w.LoadScene("menu");
  w.Frame(kFrame);
  EXPECT_NE(MenuMusicBehaviour::instance(), nullptr);
  EXPECT_EQ(Playing(w, "menu_tune"), 1);
  EXPECT_EQ(Playing(w, "room_music"), 0);
}

}  // namespace
}  // namespace pp
