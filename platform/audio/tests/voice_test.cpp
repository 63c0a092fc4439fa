/*
 * Tests the voice level detector with scripted microphone levels, and the synthesiser through its
 * note parser and the finished game sounds. The detector is driven one frame per level, and its
 * events are counted through subscriptions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "pp/audio/microphone.h"
#include "pp/audio/sounds.h"
#include "pp/audio/synth.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"

namespace pp::audio {
namespace {

TEST(Voice, ThresholdCrossingsRaiseEachEventOncePerCrossing) {
  World world;
  // Set before the detector is added, since its threshold is expected to come from this
  // preference.
  world.preferences().SetFloat("VoiceSensitvityValue", 0.1f);
  auto mic = std::make_shared<ScriptedMicrophone>();
  auto& det = world.CreateObject("voice").AddComponent<VoiceLevelDetector>();
  det.microphone = mic;
  int passed = 0, under = 0;
  auto c1 = VoiceActions::OnVoiceTresholdPassed.Subscribe([&] { ++passed; });
  auto c2 = VoiceActions::OnVoiceUnderTreshold.Subscribe([&] { ++under; });
  EXPECT_FLOAT_EQ(det.threshold, 0.1f);
  // 0.2 passes the threshold and 0.3 stays above it; 0.1 and 0.05 together make one fall; 0.5
  // passes again. The quiet start raises no event, so the counts are 2 and 1.
  const float levels[] = {0.0f, 0.05f, 0.2f, 0.3f, 0.1f, 0.05f, 0.5f};
  for (float l : levels) {
    mic->SetLevel(l);
    world.Frame(0.02);
  }
  EXPECT_EQ(passed, 2);
  EXPECT_EQ(under, 1);
  det.SetEnabled(false);  // stopping while loud closes the voice
  EXPECT_EQ(under, 2);
}

TEST(Synth, ParsesNotesAndRendersExactLoopLengths) {
  const auto notes = synth::Parse("C4:1 -:0.5 F#3:0.5 Bb5:2 junk X9:1 A4:0");
  // Three tokens give nothing: "junk" has no colon, X is no note letter and A4 has zero length.
  // The rest adds no note either but moves F#3 to beat 1.5.
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].midi, 60);
  EXPECT_FLOAT_EQ(notes[1].start, 1.5f);
  EXPECT_EQ(notes[1].midi, 54);
  EXPECT_EQ(notes[2].midi, 82);
  EXPECT_NEAR(synth::MidiToHz(69), 440.0f, 1e-3);

  const ClipPtr tune = sounds::MenuTune();
  EXPECT_NEAR(tune->length(), 32 * 60.0 / 112.0, 1e-3);
  // Compares pointers, so a second, identical clip would fail.
  EXPECT_EQ(sounds::MenuTune(), tune);  // made once
  for (const ClipPtr& c : {tune, sounds::RoomMusic(), sounds::Pop(), sounds::Splash(), sounds::Chime(), sounds::Whoosh()}) {
    float peak = 0.0f;
    for (float s : c->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f) << c->name;
    // Finish limits peaks to 0.98; the small margin allows for float rounding.
    EXPECT_LE(peak, 0.981f) << c->name;
    EXPECT_LT(c->length(), 30.0) << c->name;
  }
}

}  // namespace
}  // namespace pp::audio
