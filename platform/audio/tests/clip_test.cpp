/*
 * Tests saving and loading clips through real files: a generated tone that must come back intact,
 * broken input that must fail with a useful message, and the shipped Ogg effects. Files written by
 * the tests go into a temporary folder that Dir removes when the test ends. The shipped effects
 * are found through PP_SOURCE_DIR, or relative to the working directory when that is unset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pp/audio/clip.h"
#include "pp/audio/synth.h"
#include "pp/testsupport/shared_data.h"

namespace pp::audio {
namespace {

std::filesystem::path Assets() {
  const char* src = std::getenv("PP_SOURCE_DIR");
  return std::filesystem::path(src ? src : ".") / "assets" / "audio";
}

struct Dir {
  std::filesystem::path p = testsupport::MakeTempFolder("audio");
  ~Dir() {
    // The error_code form reports failure without throwing, which matters because an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
  }
  const std::filesystem::path& path() const { return p; }
};

TEST(Clip, WavRoundTripThroughSdlMixer) {
  Dir dir;
  auto c = std::make_shared<AudioClip>();
  c->name = "tone";
  c->sampleRate = 44100;
  // 441 Hz at 44100 Hz gives 100 frames per cycle, so frame 25 sits on the 0.5 peak that the
  // checks below compare.
  for (int i = 0; i < 4410; ++i) c->samples.push_back(0.5f * std::sin(2.0f * 3.14159265f * 441.0f * i / 44100.0f));
  const auto file = dir.path() / "tone.wav";
  std::string error;
  ASSERT_TRUE(SaveWav(*c, file, &error)) << error;
  const ClipLoad loaded = LoadClip(file);
  ASSERT_TRUE(loaded.clip) << loaded.error;
  EXPECT_EQ(loaded.clip->name, "tone");
  // The saved clip is mono but loads as stereo, with the same sample expected in both channels at
  // indexes 50 and 51.
  EXPECT_EQ(loaded.clip->channels, 2);
  EXPECT_EQ(loaded.clip->frames(), 4410u);
  EXPECT_NEAR(loaded.clip->samples[2 * 25], c->samples[25], 1e-3);
  EXPECT_NEAR(loaded.clip->samples[2 * 25 + 1], c->samples[25], 1e-3);
}

TEST(Clip, BadFilesFailWithAMessageAndStayUntouched) {
  Dir dir;
  const auto junk = dir.path() / "junk.ogg";
  {
    std::ofstream(junk) << "this is not a sound";
  }
  // The size is taken after the stream has closed, so it covers the full text; comparing it later
  // shows that loading did not alter the file.
  const auto before = std::filesystem::file_size(junk);
  ClipLoad r = LoadClip(junk);
  EXPECT_FALSE(r.clip);
  EXPECT_NE(r.error.find("junk.ogg"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(junk), before);
  r = LoadClip(dir.path() / "missing.wav");
  EXPECT_FALSE(r.clip);
  EXPECT_NE(r.error.find("does not exist"), std::string::npos);
  const auto empty = dir.path() / "empty.wav";
  // A file that exists but holds zero bytes, a different case from a missing one.
  std::ofstream(empty).close();
  EXPECT_FALSE(LoadClip(empty).clip);
}

TEST(Clip, ShippedOggEffectsDecode) {
  for (const char* name : {"pop", "splash", "chime", "whoosh"}) {
    const ClipLoad r = LoadClip(Assets() / (std::string(name) + ".ogg"));
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->name, name);
    EXPECT_GT(r.clip->length(), 0.05);
    EXPECT_LT(r.clip->length(), 2.0);
    // A file can decode without error and still be silent, so the peak is checked too.
    float peak = 0.0f;
    for (float s : r.clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f) << name;
  }
}

}  // namespace
}  // namespace pp::audio
