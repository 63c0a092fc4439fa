/*
 * Plays effect packs in a small world and reads the results from the silent audio output's play
 * records and from the created particle objects. The fixture loads a scene, instantiates the
 * manager template and runs a frame, so each test starts with a subscribed manager. Triggers take
 * effect within the call, which is why sounds are checked without a frame in between; scene loads,
 * delays and particle emission are checked after frames have run.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "pp/audio/audio_system.h"
#include "pp/audio/sounds.h"
#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/fx/bursts.h"
#include "pp/fx/fx.h"
#include "pp/render/particles.h"

namespace pp {
namespace {

// The name is what the tests read back from the play records; the constant samples just keep the
// clip from being empty.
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
    // The scenes are empty, so that objects and sounds found later come from the test itself.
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
  // The loops run one after the other, so records 0 to 999 belong to the first pair and 1000 to
  // 1999 to the second. The source check below depends on that order.
  for (int i = 0; i < 1000; ++i) QVR_FXActions::TriggerFXPackAtPosition(pack, {0, 0, 0});
  for (int i = 0; i < 1000; ++i) QVR_FXActions::TriggerFXPackAtPositionOnSecondSource(pack, {0, 0, 0});
  ASSERT_EQ(plays().size(), 2000u);
  // The starting values lie outside both ranges, so the first record replaces all four.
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
  // Each margin is a fifteenth of its range: 0.02 of 0.30 for pitch, 0.01 of 0.15 for volume. Of
  // 2000 uniform draws about 133 should land in each, so an untouched margin points to a narrowed
  // range.
  EXPECT_GT(maxPitch, 1.13f);
  EXPECT_LT(minVolume, 0.86f);
  EXPECT_GT(maxVolume, 0.99f);
  EXPECT_EQ(clips.size(), 3u);
  // An even choice gives about 667 plays per clip (2000 / 3); the bound of 500 leaves room for
  // chance.
  for (const auto& [name, n] : clips) EXPECT_GT(n, 500) << name;
}

TEST_F(FxWorld, FixedPacksPlayOnTheBaseSourceOfThePairAtPitchAndVolumeOne) {
  QVR_FXPack pack;
  pack.clips = {audio::sounds::Chime()};
  for (int i = 0; i < 1000; ++i) {
    // Switching pairs on every call shows that the pair travels with the request and does not
    // stick from the play before.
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
    // White has green 1, so the green of 0 read below can only come from the red override.
    ps.startColorA = ps.startColorB = Color::White();
  }});
  QVR_FXActions::TriggerFXPackAtPositionWithColor(pack, {3, 4, 0}, Color::Red());
  // Found before another frame runs, because the trigger call itself creates the effect object.
  Object* fx = world.Find("sparkle");
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->transform().position(), Vec3(3, 4, 0));
  // The burst at time 0 needs a frame to emit; before it there are no particles to inspect.
  world.Frame(0.02);
  auto* ps = fx->GetComponent<ParticleSystem>();
  ASSERT_GT(ps->particleCount(), 0);
  EXPECT_EQ(ps->particles()[0].color.r, 1.0f);
  EXPECT_EQ(ps->particles()[0].color.g, 0.0f);
  EXPECT_TRUE(plays().empty());  // no clips, no sound
}

TEST_F(FxWorld, BurstBuildersTakeTheGamesLookUnlessTheBurstHasItsOwnAndEmitAsAsked) {
  // Every value set here differs from the BurstStyle default (no layer, 0.45 to 0.8, 0.2, 60), so
  // a builder that ignored the look would fail.
  const fx::BurstStyle look{.layer = 3, .lifetime = {0.5f, 0.9f}, .radius = 0.25f, .sortingOrder = 80};
  struct Case {
    const char* name;
    fx::Burst burst;
    std::vector<float> burstTimes;  // empty: a stream
    FloatRange lifetime;
    float radius;
  };
  // The trail expects 1.5 * i / 3 for i = 0, 1, 2. The stream names its own lifetime and radius,
  // which must win over the look, and its rate must leave the burst list empty.
  const std::vector<Case> cases = {
      {"pop", {.count = 7}, {0.0f}, {0.5f, 0.9f}, 0.25f},
      {"trail", {.duration = 1.5f, .burstsOver = 3}, {0.0f, 0.5f, 1.0f}, {0.5f, 0.9f}, 0.25f},
      {"stream", {.duration = 1.0f, .lifetime = FloatRange{0.4f, 0.7f}, .rate = 70.0f, .radius = 0.3f}, {}, {0.4f, 0.7f},
       0.3f},
  };
  for (const Case& c : cases) {
    Object& o = world.Instantiate(*fx::MakeBurst(c.name, look, c.burst));
    auto* ps = o.GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr) << c.name;
    EXPECT_EQ(o.name(), c.name);
    EXPECT_EQ(o.layer(), 3) << c.name;
    ASSERT_EQ(ps->bursts.size(), c.burstTimes.size()) << c.name;
    for (size_t i = 0; i < c.burstTimes.size(); ++i) {
      EXPECT_FLOAT_EQ(ps->bursts[i].time, c.burstTimes[i]) << c.name;
      EXPECT_EQ(ps->bursts[i].count, c.burst.count) << c.name;
    }
    EXPECT_FLOAT_EQ(ps->rateOverTime, c.burst.rate) << c.name;
    EXPECT_FLOAT_EQ(ps->startLifetime.min, c.lifetime.min) << c.name;
    EXPECT_FLOAT_EQ(ps->startLifetime.max, c.lifetime.max) << c.name;
    EXPECT_FLOAT_EQ(ps->radius, c.radius) << c.name;
    EXPECT_EQ(ps->sortingOrder, 80) << c.name;
    EXPECT_EQ(ps->stopAction, ParticleStopAction::Destroy) << c.name;
  }
  // Without a layer in the look the object keeps the default one.
  Object& plain = world.Instantiate(*fx::MakeBurst("plain", fx::BurstStyle{}, {}));
  EXPECT_EQ(plain.layer(), 0);

  // The vary flags are set even without a clip; with no clip to play they have no effect.
  const FXPackPtr silent = fx::MakePack("silent", nullptr, true);
  EXPECT_TRUE(silent->clips.empty());
  EXPECT_TRUE(silent->randomizePitch && silent->randomizeVolume);
  EXPECT_EQ(silent->particleFX, nullptr);
  const FXPackPtr chime = fx::MakePack("chime", Named("chime"), false, fx::MakeBurst("sparkles", look, {}));
  ASSERT_EQ(chime->clips.size(), 1u);
  EXPECT_FALSE(chime->randomizePitch || chime->randomizeVolume);
  ASSERT_NE(chime->particleFX, nullptr);
  EXPECT_EQ(chime->particleFX->name, "sparkles");
}

TEST_F(FxWorld, ManagerSurvivesSceneLoadsAndADuplicateNeitherStaysNorDoublePlays) {
  world.LoadScene("b");
  world.Frame(0.02);
  ASSERT_EQ(QVR_FXManager::instance(), manager);
  world.Instantiate(MakeFXManagerTemplate());  // the copy placed in the next scene
  QVR_FXPack pack;
  pack.clips = {Named("x")};
  // Raised before the next frame, while the duplicate still exists: a single record shows that it
  // did not subscribe.
  QVR_FXActions::TriggerFXPackAtPosition(pack, {});
  EXPECT_EQ(plays().size(), 1u);
  world.Frame(0.02);
  // By the end of that frame the duplicate has removed itself, leaving the manager from the first
  // scene.
  EXPECT_EQ(world.FindObjects<QVR_FXManager>().size(), 1u);
}

TEST_F(FxWorld, PlayOnAwakeUsesTheSecondPairAndParticleOnStartWaitsItsDelay) {
  QVR_FXPack fixed;
  fixed.clips = {Named("awake")};
  auto awakePack = std::make_shared<QVR_FXPack>(fixed);
  auto startPack = std::make_shared<QVR_FXPack>();
  startPack->clips = {Named("later")};
  world.RegisterScene("c", [awakePack, startPack](World& w) {
    // The pack is assigned after AddComponent returns, so the sound expected below also shows that
    // set-up runs later than this statement.
    w.CreateObject("a").AddComponent<PlayFXOnAwake>().pack = awakePack;
    auto& s = w.CreateObject("s").AddComponent<ParticleFXOnStart>();
    s.pack = startPack;
    s.delay = 0.5f;
  });
  world.LoadScene("c");
  world.Frame(0.02);
  ASSERT_EQ(plays().size(), 1u);
  EXPECT_EQ(plays()[0].source, "Second Base Source");
  // 20 frames of 0.02 s add 0.4 s to the frame already run, still short of the 0.5 s delay; the 10
  // frames after that pass it.
  world.Run(20, 0.02);
  EXPECT_EQ(plays().size(), 1u);
  world.Run(10, 0.02);
  ASSERT_EQ(plays().size(), 2u);
  EXPECT_EQ(plays()[1].clip, "later");
  EXPECT_EQ(plays()[1].source, "Base Source");
}

TEST_F(FxWorld, MissingPackOrClipIsAWarning) {
  LogCapture logs;
  // The explicit FXPackPtr picks the pointer overload, which stops at the hub, so the manager
  // receives no request.
  QVR_FXActions::TriggerFXPackAtPosition(FXPackPtr{}, {});
  QVR_FXPack holey;
  holey.name = "holey";
  // One null entry makes the list non-empty, so the manager gets past its check for clips and
  // meets the empty slot.
  holey.clips = {nullptr};
  QVR_FXActions::TriggerFXPackAtPosition(holey, {});
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "not set"));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "holey"));
  EXPECT_TRUE(plays().empty());
}

}  // namespace
}  // namespace pp
