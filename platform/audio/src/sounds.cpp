/*
 * Builds the game's two looping tunes and four short effects from note text and tone layers, with
 * no sound files involved. The tunes describe tracks as strings that Parse turns into notes and
 * synth::Render mixes, while the effects pass their layers straight to synth::Effect. Each public
 * function keeps its clip in a local static, so the synthesis cost falls on the first call and
 * later calls return the same clip.
 */
#include "pp/audio/sounds.h"

#include <string>

#include "pp/audio/synth.h"

namespace pp::audio::sounds {

namespace {

using synth::Envelope;
using synth::Layer;
using synth::Parse;
using synth::Track;
using synth::Wave;

// Parses the same bar several times, moving each copy on by beatsPerBar. That number must match
// the beats written in the text, or copies overlap or leave gaps: a 16-beat bar repeated twice
// starts at beats 0 and 16 and fills a 32-beat song.
std::vector<synth::Note> Repeat(const std::string& bar, int times, float beatsPerBar, float start = 0.0f,
                                float velocity = 1.0f) {
  std::vector<synth::Note> out;
  for (int i = 0; i < times; ++i) {
    auto notes = Parse(bar, start + beatsPerBar * static_cast<float>(i), velocity);
    out.insert(out.end(), notes.begin(), notes.end());
  }
  return out;
}

ClipPtr MakeMenuTune() {
  synth::Song s;
  s.name = "menu_tune";
  s.bpm = 112.0f;
  // 32 beats at 112 bpm last about 17.14 s. Each track's text adds up to these 32 beats, rests
  // included, so the loop point falls on a bar line.
  s.beats = 32.0f;
  Track melody{Wave::Triangle, Envelope{0.01f, 0.12f, 0.6f, 0.15f}, 0.34f, 0.0f,
               Parse("E5:1 G5:1 C6:1 G5:1  A5:1.5 G5:0.5 E5:2  F5:1 A5:1 C6:1 A5:1  G5:1.5 F5:0.5 D5:2 "
                     "E5:1 G5:1 C6:1 E6:1  D6:1 C6:1 A5:2  F5:1 G5:1 A5:1 B5:1  C6:3 -:1")};
  Track bass{Wave::Sine, Envelope{0.01f, 0.2f, 0.7f, 0.1f}, 0.42f, 0.0f,
             Repeat("C3:2 G3:2 A2:2 E3:2 F2:2 C3:2 G2:2 D3:2", 2, 16.0f)};
  Track arp{Wave::Square, Envelope{0.005f, 0.08f, 0.2f, 0.05f}, 0.07f, 2500.0f,
            Repeat("C4:0.5 E4:0.5 G4:0.5 E4:0.5 C4:0.5 E4:0.5 G4:0.5 E4:0.5 "
                   "A3:0.5 C4:0.5 E4:0.5 C4:0.5 A3:0.5 C4:0.5 E4:0.5 C4:0.5 "
                   "F3:0.5 A3:0.5 C4:0.5 A3:0.5 F3:0.5 A3:0.5 C4:0.5 A3:0.5 "
                   "G3:0.5 B3:0.5 D4:0.5 B3:0.5 G3:0.5 B3:0.5 D4:0.5 B3:0.5",
                   2, 16.0f)};
  // The rest puts each hit on the second half of its beat. The noise wave ignores pitch, but the
  // token still needs a valid note name for Parse to emit a note.
  Track hat{Wave::Noise, Envelope{0.001f, 0.03f, 0.0f, 0.02f}, 0.06f, 7000.0f, Repeat("-:0.5 C6:0.5", 32, 1.0f)};
  s.tracks = {melody, bass, arp, hat};
  return synth::Render(s);
}

ClipPtr MakeRoomMusic() {
  synth::Song s;
  s.name = "room_music";
  s.bpm = 88.0f;
  // 32 beats at 88 bpm last about 21.8 s.
  s.beats = 32.0f;
  Track melody{Wave::Sine, Envelope{0.04f, 0.3f, 0.55f, 0.4f}, 0.3f, 0.0f,
               Parse("A4:2 C5:1 A4:1  F4:2 D4:2  D5:1.5 C5:0.5 Bb4:2  C5:3 -:1 "
                     "A4:1 Bb4:1 C5:2  D5:1 C5:1 A4:2  G4:1 A4:1 Bb4:1 G4:1  F4:3 -:1")};
  Track pad{Wave::Triangle, Envelope{0.3f, 0.5f, 0.6f, 0.6f}, 0.1f, 1200.0f,
            Repeat("F3:4 D3:4 Bb2:4 C3:4", 2, 16.0f)};
  // Follows the other pad chord by chord, a third higher, at a slightly lower volume. The 0.6 s
  // release of the last chord wraps into the start of the loop, so the pad has no gap there.
  Track pad2{Wave::Triangle, Envelope{0.3f, 0.5f, 0.6f, 0.6f}, 0.08f, 1200.0f,
             Repeat("A3:4 F3:4 D3:4 E3:4", 2, 16.0f)};
  Track bass{Wave::Sine, Envelope{0.02f, 0.3f, 0.6f, 0.2f}, 0.38f, 0.0f,
             Repeat("F2:2 F2:1 C3:1 D2:2 D2:1 A2:1 Bb1:2 Bb1:1 F2:1 C2:2 C2:1 G2:1", 2, 16.0f)};
  s.tracks = {melody, pad, pad2, bass};
  return synth::Render(s);
}

}  // namespace

// Initialising a local static is thread-safe in C++, so simultaneous first calls still build one
// clip.
ClipPtr MenuTune() {
  static const ClipPtr clip = MakeMenuTune();
  return clip;
}
ClipPtr RoomMusic() {
  static const ClipPtr clip = MakeRoomMusic();
  return clip;
}
ClipPtr Pop() {
  // The sine drops from 950 to 260 Hz in 70 ms, and a 10 ms burst of filtered noise adds the click
  // at the start. With the 30 ms release the clip lasts about 0.1 s.
  static const ClipPtr clip = synth::Effect(
      "pop", {Layer{Wave::Sine, 950.0f, 260.0f, 0.07f, 0.0f, Envelope{0.002f, 0.05f, 0.3f, 0.03f}, 0.8f, 0.0f},
              Layer{Wave::Noise, 1.0f, 1.0f, 0.01f, 0.0f, Envelope{0.001f, 0.008f, 0.0f, 0.005f}, 0.3f, 4000.0f}});
  return clip;
}
ClipPtr Splash() {
  // The third layer waits 0.12 s, so its small high drop begins as the holds of the other two end.
  static const ClipPtr clip = synth::Effect(
      "splash", {Layer{Wave::Noise, 1.0f, 1.0f, 0.12f, 0.0f, Envelope{0.005f, 0.1f, 0.4f, 0.3f}, 0.7f, 1800.0f},
                 Layer{Wave::Sine, 600.0f, 180.0f, 0.12f, 0.0f, Envelope{0.003f, 0.08f, 0.2f, 0.08f}, 0.35f, 0.0f},
                 Layer{Wave::Sine, 1400.0f, 900.0f, 0.05f, 0.12f, Envelope{0.002f, 0.04f, 0.0f, 0.05f}, 0.15f, 0.0f}});
  return clip;
}
ClipPtr Chime() {
  // Two bell partials per strike, the second strike a fifth above, ringing out over 0.7 s.
  static const ClipPtr clip = synth::Effect(
      "chime", {Layer{Wave::Sine, 1318.5f, 1318.5f, 0.6f, 0.0f, Envelope{0.002f, 0.6f, 0.0f, 0.1f}, 0.45f, 0.0f},
                Layer{Wave::Sine, 3296.0f, 3296.0f, 0.3f, 0.0f, Envelope{0.002f, 0.3f, 0.0f, 0.05f}, 0.12f, 0.0f},
                Layer{Wave::Sine, 1975.5f, 1975.5f, 0.7f, 0.12f, Envelope{0.002f, 0.7f, 0.0f, 0.1f}, 0.4f, 0.0f},
                Layer{Wave::Sine, 4939.0f, 4939.0f, 0.25f, 0.12f, Envelope{0.002f, 0.25f, 0.0f, 0.05f}, 0.08f, 0.0f}});
  return clip;
}
ClipPtr Whoosh() {
  // The long attacks make the noise swell instead of strike. The brighter second layer enters at
  // 0.1 s, and both holds end at 0.3 s.
  static const ClipPtr clip = synth::Effect(
      "whoosh", {Layer{Wave::Noise, 1.0f, 1.0f, 0.3f, 0.0f, Envelope{0.18f, 0.1f, 0.6f, 0.15f}, 0.6f, 900.0f},
                 Layer{Wave::Noise, 1.0f, 1.0f, 0.2f, 0.1f, Envelope{0.1f, 0.1f, 0.4f, 0.12f}, 0.3f, 2600.0f}});
  return clip;
}

}  // namespace pp::audio::sounds
