/*
 * Tests playback from AudioSource down to the mixed samples. Most cases use a World whose audio
 * runs on the silent backend: stepping frames moves the voices, and calling Render directly
 * exposes exact output values. One case runs SDL's dummy driver instead, where a real audio thread
 * consumes the voices. Constant and Ramp supply clips whose samples are easy to predict.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pp/audio/audio_source.h"
#include "pp/audio/audio_system.h"
#include "pp/audio/mixer_group.h"
#include "pp/core/world.h"

namespace pp::audio {
namespace {

// A flat signal makes an output sample equal to the value times the gains, and interpolation
// cannot change it.
ClipPtr Constant(float value, int frames, int rate = 44100, std::string name = "const") {
  auto c = std::make_shared<AudioClip>();
  c->name = std::move(name);
  c->sampleRate = rate;
  c->samples.assign(static_cast<size_t>(frames), value);
  return c;
}

// Sample i holds i / frames, so an output value shows which clip frame was read.
ClipPtr Ramp(int frames) {
  auto c = std::make_shared<AudioClip>();
  c->name = "ramp";
  for (int i = 0; i < frames; ++i) c->samples.push_back(static_cast<float>(i) / frames);
  return c;
}

TEST(Audio, SilentBackendRecordsEveryPlayWithClipVolumePitchAndTime) {
  World world;
  auto& src = world.CreateObject("speaker").AddComponent<AudioSource>();
  src.clip = Constant(0.1f, 4410, 44100, "music");
  src.SetVolume(0.5f);
  src.SetPitch(1.2f);
  // Three steps of 0.1 s put the clock at the 0.3 s expected in the play record.
  world.Run(3, 0.1);
  src.Play();
  src.PlayOneShot(Constant(0.1f, 100, 44100, "pop"), 0.5f);
  const auto& plays = Audio(world).silent()->plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].clip, "music");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(plays[0].pitch, 1.2f);
  EXPECT_NEAR(plays[0].time, 0.3, 1e-6);
  EXPECT_EQ(plays[0].source, "speaker");
  EXPECT_FALSE(plays[0].oneShot);
  EXPECT_EQ(plays[1].clip, "pop");
  // A one-shot's own volume multiplies the source's: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(plays[1].volume, 0.25f);
  EXPECT_TRUE(plays[1].oneShot);
}

TEST(Audio, SoundRunsInRealTimeAndEndsAfterItsLengthOverPitch) {
  World world;
  auto& src = world.CreateObject("s").AddComponent<AudioSource>();
  src.clip = Constant(0.1f, 44100);  // 1 s
  src.SetPitch(2.0f);
  world.time().SetTimeScale(0.0f);  // a paused game does not stop sound
  src.Play();
  world.Run(4, 0.1);
  EXPECT_TRUE(src.isPlaying());
  // 0.4 s of frames at pitch 2 covers 0.8 s of the clip, which shows that time() reports clip
  // position and not elapsed time.
  EXPECT_NEAR(src.time(), 0.8, 1e-3);
  // 0.6 s in total would reach 1.2 s, past the end of the 1 s clip.
  world.Run(2, 0.1);
  EXPECT_FALSE(src.isPlaying());
  src.SetLoop(true);
  src.Play();
  // 3 s at pitch 2 runs through the clip six times, so only looping can keep it playing.
  world.Run(30, 0.1);
  EXPECT_TRUE(src.isPlaying());
  src.Stop();
  EXPECT_FALSE(src.isPlayingAny());
}

TEST(Audio, MixAppliesVolumeGroupGainAndGlobalVolume) {
  World world;
  auto group = std::make_shared<AudioMixerGroup>("Music");
  auto& src = world.CreateObject("s").AddComponent<AudioSource>();
  src.clip = Constant(0.5f, 1000);
  src.output = group;
  src.SetVolume(0.5f);
  ASSERT_TRUE(group->SetFloat("Volume", AudioMixerGroup::AmplitudeToDb(0.5f)));
  Audio(world).SetGlobalVolume(0.5f);
  src.Play();
  std::vector<float> out(2 * 64);
  Audio(world).mixer().Render(out.data(), 64);
  // Sample, source volume, group gain and global volume are 0.5 each, and 0.5 to the fourth power
  // is 0.0625.
  EXPECT_NEAR(out[0], 0.0625f, 1e-5);
  EXPECT_NEAR(out[1], 0.0625f, 1e-5);
  src.SetVolume(1.0f);  // reaches the Play voice at once
  Audio(world).mixer().Render(out.data(), 64);
  // Only the source volume changed, from 0.5 to 1, so the result doubles.
  EXPECT_NEAR(out[10], 0.125f, 1e-5);
  // The bottom of the scale must give true silence, not merely a very small gain.
  group->SetFloat("Volume", -80.0f);
  Audio(world).mixer().Render(out.data(), 64);
  EXPECT_FLOAT_EQ(out[10], 0.0f);
}

TEST(Audio, PitchResamplesAndOneShotsKeepTheirOwnPitch) {
  World world;
  auto& src = world.CreateObject("s").AddComponent<AudioSource>();
  src.SetPitch(2.0f);
  src.PlayOneShot(Ramp(200));
  src.SetPitch(1.0f);  // the running one-shot keeps 2
  std::vector<float> out(2 * 200);
  Audio(world).mixer().Render(out.data(), 200);
  EXPECT_NEAR(out[2 * 10], 20.0f / 200.0f, 1e-5);   // frame 10 reads clip frame 20
  EXPECT_FLOAT_EQ(out[2 * 150], 0.0f);              // done after 100 frames
  EXPECT_FALSE(src.isPlayingAny());
}

TEST(Audio, MixerGroupParametersAndDecibels) {
  AudioMixerGroup g("Music");
  float db = 1.0f;
  ASSERT_TRUE(g.GetFloat("Volume", db));
  EXPECT_FLOAT_EQ(db, 0.0f);
  // Only Volume exists from construction; setting an unknown name must fail and must not create
  // it, as the next line confirms.
  EXPECT_FALSE(g.SetFloat("Pitch", 1.0f));
  EXPECT_FALSE(g.GetFloat("Pitch", db));
  EXPECT_FALSE(g.SetFloat("Volume", NAN));
  // An amplitude of 0.00001 would be -100 dB, so this checks the floor at -80.
  EXPECT_NEAR(AudioMixerGroup::AmplitudeToDb(0.00001f), -80.0f, 1e-3);
  EXPECT_NEAR(AudioMixerGroup::AmplitudeToDb(0.1f), -20.0f, 1e-4);
  EXPECT_FLOAT_EQ(AudioMixerGroup::AmplitudeToDb(0.0f), -80.0f);
  // 10 to the power of -6.0206 / 20 is about 0.5.
  EXPECT_TRUE(g.SetFloat("Volume", -6.0206f));
  EXPECT_NEAR(g.gain(), 0.5f, 1e-4);
}

TEST(Audio, DestroyedSourceStopsItsVoicesAndGlobalVolumeIsClamped) {
  World world;
  Object& o = world.CreateObject("s");
  auto& src = o.AddComponent<AudioSource>();
  src.clip = Constant(0.2f, 44100);
  src.SetLoop(true);
  src.Play();
  // The looping play and the one-shot are separate voices with the same owner, so destroying the
  // object has to stop both.
  src.PlayOneShot(Constant(0.2f, 44100));
  EXPECT_EQ(Audio(world).mixer().voiceCount(), 2u);
  world.Destroy(o);
  // The voice count is checked after one more frame has run following the destroy call.
  world.Frame(0.01);
  EXPECT_EQ(Audio(world).mixer().voiceCount(), 0u);
  Audio(world).SetGlobalVolume(3.0f);
  EXPECT_FLOAT_EQ(Audio(world).globalVolume(), 1.0f);
  Audio(world).SetGlobalVolume(-1.0f);
  EXPECT_FLOAT_EQ(Audio(world).globalVolume(), 0.0f);
}

}  // namespace
}  // namespace pp::audio

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "pp/audio/backend.h"
#include "pp/audio/clip.h"

namespace pp::audio {
namespace {

// The device path end to end on SDL's driverless output: the audio thread pulls the mix
// through SDL_mixer's hook and consumes the voices; decoding keeps working afterwards.
TEST(AudioDevice, SdlOutputConsumesVoicesThroughTheMixerHook) {
  // The variable steers SDL to its dummy driver while the backend opens as if for a real device,
  // so the test needs no sound hardware. It is cleared right after so later opens in this process
  // do not inherit it.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string why;
  auto backend = OpenDeviceBackend(&why);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(backend) << why;
  EXPECT_EQ(backend->name(), "sdl");
  {
    // The inner scope destroys the world, and the backend it owns, before the decoding check
    // below.
    World world;
    auto& sys = world.AddSystem<AudioSystem>(std::move(backend));
    EXPECT_EQ(sys.silent(), nullptr);
    auto& src = world.CreateObject("s").AddComponent<AudioSource>();
    src.PlayOneShot(Constant(0.3f, 2205));  // 50 ms
    EXPECT_TRUE(src.isPlayingAny());
    // The 50 ms sound ends on the audio thread's own schedule, so the test polls, and the 5 s
    // limit keeps a stalled device from hanging it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (src.isPlayingAny() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(src.isPlayingAny());  // rendered by the audio thread, frames not needed
  }
  // With the device closed again, decoding falls back to its own silent output.
  const auto file = std::filesystem::temp_directory_path() / ("pp-audio-device-" + std::to_string(::getpid()) + ".wav");
  ASSERT_TRUE(SaveWav(*Constant(0.25f, 441), file));
  const ClipLoad again = LoadClip(file);
  std::filesystem::remove(file);
  ASSERT_TRUE(again.clip) << again.error;
  // The frame count must survive the save and load: 441 frames are 10 ms at 44.1 kHz.
  EXPECT_EQ(again.clip->frames(), 441u);
}

}  // namespace
}  // namespace pp::audio

namespace pp::audio {
namespace {

// Sends five records more than the limit. Kept and dropped records must add up to the number sent,
// and the newest must survive, so the older ones are what gets dropped.
TEST(Audio, SilentRecordsStayBoundedAndCountWhatTheyDrop) {
  SilentBackend b;
  PlayRecord r;
  for (size_t i = 0; i < SilentBackend::kMaxRecords + 5; ++i) {
    r.frame = i;
    b.OnPlay(r);
  }
  EXPECT_LE(b.plays().size(), SilentBackend::kMaxRecords);
  EXPECT_EQ(b.plays().size() + b.dropped(), SilentBackend::kMaxRecords + 5);
  // Frames count from 0, so the last of kMaxRecords + 5 records carries kMaxRecords + 4.
  EXPECT_EQ(b.plays().back().frame, SilentBackend::kMaxRecords + 4);
}

}  // namespace
}  // namespace pp::audio
