#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "pp/audio/audio_system.h"
#include "pp/audio/sounds.h"
#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/fx/fx.h"
#include "pp/render/particles.h"

namespace pp {
namespace {

audio::ClipPtr Named(std::string name) {
  auto c = std::make_shared<audio::AudioClip>();
  c->name = std::move(name);
  c->samples.assign(441, 0.1f);
  return c;
}

struct FxWorld : ::testing::Test {
  World world{WorldOptions{42}};
  QVR_FXManager* manager = nullptr;
  void SetUp() override {
    world.RegisterScene("a", [](World&) {});
    world.RegisterScene("b", [](World&) {});
    world.LoadSceneNow("a");
    manager = world.Instantiate(MakeFXManagerTemplate()).GetComponent<QVR_FXManager>();
    world.Frame(0.02);
  }
  const std::vector<audio::PlayRecord>& plays() { return audio::Audio(world).silent()->plays(); }
};

TEST_F(FxWorld, ThousandRandomPlaysStayInRangeOnThePitchedSourceOfTheChosenPair) {
  QVR_FXPack pack;
  pack.name = "bubble";
  pack.clips = {Named("pop1"), Named("pop2"), Named("pop3")};
  pack.randomizePitch = true;
  pack.randomizeVolume = true;
  for (int i = 0; i < 1000; ++i) QVR_FXActions::TriggerFXPackAtPosition(pack, {0, 0, 0});
  for (int i = 0; i < 1000; ++i) QVR_FXActions::TriggerFXPackAtPositionOnSecondSource(pack, {0, 0, 0});
  ASSERT_EQ(plays().size(), 2000u);
  float minPitch = 9, maxPitch = 0, minVolume = 9, maxVolume = 0;
  std::map<std::string, int> clips;
  for (size_t i = 0; i < plays().size(); ++i) {
    const auto& p = plays()[i];
    EXPECT_EQ(p.source, i < 1000 ? "Pitched Source" : "Second Pitched Source");
    EXPECT_TRUE(p.oneShot);
    EXPECT_GE(p.pitch, 0.85f);
    EXPECT_LE(p.pitch, 1.15f);
    EXPECT_GE(p.volume, 0.85f);
    EXPECT_LE(p.volume, 1.0f);
    minPitch = std::min(minPitch, p.pitch);
    maxPitch = std::max(maxPitch, p.pitch);
    minVolume = std::min(minVolume, p.volume);
    maxVolume = std::max(maxVolume, p.volume);
    ++clips[p.clip];
  }
  // The ranges are really used, and every clip is chosen.
  EXPECT_LT(minPitch, 0.87f);
  EXPECT_GT(maxPitch, 1.13f);
  EXPECT_LT(minVolume, 0.86f);
  EXPECT_GT(maxVolume, 0.99f);
  EXPECT_EQ(clips.size(), 3u);
  for (const auto& [name, n] : clips) EXPECT_GT(n, 500) << name;
}

TEST_F(FxWorld, FixedPacksPlayOnTheBaseSourceOfThePairAtPitchAndVolumeOne) {
  QVR_FXPack pack;
  pack.clips = {audio::sounds::Chime()};
  for (int i = 0; i < 1000; ++i) {
    if (i % 2) QVR_FXActions::TriggerFXPackAtPositionOnSecondSource(pack, {});
    else QVR_FXActions::TriggerFXPackAtPosition(pack, {});
  }
  ASSERT_EQ(plays().size(), 1000u);
  for (size_t i = 0; i < plays().size(); ++i) {
    EXPECT_EQ(plays()[i].source, i % 2 ? "Second Base Source" : "Base Source");
    EXPECT_EQ(plays()[i].clip, "chime");
    EXPECT_FLOAT_EQ(plays()[i].pitch, 1.0f);
    EXPECT_FLOAT_EQ(plays()[i].volume, 1.0f);
  }
}

TEST_F(FxWorld, ParticleTemplateIsMadeAtThePositionWithTheColourOverride) {
  auto pack = std::make_shared<QVR_FXPack>();
  pack->particleFX = std::make_shared<Template>(Template{"sparkle", [](Object& root) {
    auto& ps = root.AddComponent<ParticleSystem>();
    ps.bursts = {ParticleBurst{0.0f, 5}};
    ps.startColorA = ps.startColorB = Color::White();
  }});
  QVR_FXActions::TriggerFXPackAtPositionWithColor(pack, {3, 4, 0}, Color::Red());
  Object* fx = world.Find("sparkle");
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->transform().position(), Vec3(3, 4, 0));
  world.Frame(0.02);
  auto* ps = fx->GetComponent<ParticleSystem>();
  ASSERT_GT(ps->particleCount(), 0);
  EXPECT_EQ(ps->particles()[0].color.r, 1.0f);
  EXPECT_EQ(ps->particles()[0].color.g, 0.0f);
  EXPECT_TRUE(plays().empty());  // no clips, no sound
}

TEST_F(FxWorld, ManagerSurvivesSceneLoadsAndADuplicateNeitherStaysNorDoublePlays) {
  world.LoadScene("b");
  world.Frame(0.02);
  ASSERT_EQ(QVR_FXManager::instance(), manager);
  world.Instantiate(MakeFXManagerTemplate());  // the copy placed in the next scene
  QVR_FXPack pack;
  pack.clips = {Named("x")};
  QVR_FXActions::TriggerFXPackAtPosition(pack, {});
  EXPECT_EQ(plays().size(), 1u);
  world.Frame(0.02);
  EXPECT_EQ(world.FindObjects<QVR_FXManager>().size(), 1u);
}

TEST_F(FxWorld, PlayOnAwakeUsesTheSecondPairAndParticleOnStartWaitsItsDelay) {
  QVR_FXPack fixed;
  fixed.clips = {Named("awake")};
  auto awakePack = std::make_shared<QVR_FXPack>(fixed);
  auto startPack = std::make_shared<QVR_FXPack>();
  startPack->clips = {Named("later")};
  world.RegisterScene("c", [awakePack, startPack](World& w) {
    w.CreateObject("a").AddComponent<PlayFXOnAwake>().pack = awakePack;
    auto& s = w.CreateObject("s").AddComponent<ParticleFXOnStart>();
    s.pack = startPack;
    s.delay = 0.5f;
  });
  world.LoadScene("c");
  world.Frame(0.02);
  ASSERT_EQ(plays().size(), 1u);
  EXPECT_EQ(plays()[0].source, "Second Base Source");
  world.Run(20, 0.02);
  EXPECT_EQ(plays().size(), 1u);
  world.Run(10, 0.02);
  ASSERT_EQ(plays().size(), 2u);
  EXPECT_EQ(plays()[1].clip, "later");
  EXPECT_EQ(plays()[1].source, "Base Source");
}

TEST_F(FxWorld, MissingPackOrClipIsAWarning) {
  LogCapture logs;
  QVR_FXActions::TriggerFXPackAtPosition(FXPackPtr{}, {});
  QVR_FXPack holey;
  holey.name = "holey";
  holey.clips = {nullptr};
  QVR_FXActions::TriggerFXPackAtPosition(holey, {});
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "not set"));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "holey"));
  EXPECT_TRUE(plays().empty());
}

}  // namespace
}  // namespace pp
