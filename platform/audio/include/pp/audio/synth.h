// A tiny synthesiser and step sequencer: the game's music and effect sounds are made in code
// (no recorded material, no licences to track, nothing large in the repository).
//
// Songs are written as note strings, one token per note: "C5:1" (note C, octave 5, one
// beat), "F#3:0.5", "-:2" (a two-beat rest). Tracks loop seamlessly: a note still sounding at
// the song's end rings on at its beginning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pp/audio/clip.h"

namespace pp::audio::synth {

enum class Wave { Sine, Triangle, Square, Saw, Noise };

/// Seconds for attack, decay and release; sustain is a level 0..1.
struct Envelope {
  float attack = 0.01f;
  float decay = 0.1f;
  float sustain = 0.7f;
  float release = 0.1f;
};

struct Note {
  float start = 0.0f;   // beats
  float length = 1.0f;  // beats
  int midi = 60;        // 60 = C4
  float velocity = 1.0f;
};

struct Track {
  Wave wave = Wave::Sine;
  Envelope envelope;
  float volume = 0.3f;
  float lowpassHz = 0.0f;  // 0: none
  std::vector<Note> notes;
};

struct Song {
  std::string name;
  float bpm = 120.0f;
  float beats = 16.0f;  // loop length
  std::vector<Track> tracks;
};

float MidiToHz(float midi);
/// Parses a note string (see above) starting at beat `start`; unknown tokens are skipped.
std::vector<Note> Parse(std::string_view notes, float start = 0.0f, float velocity = 1.0f);
/// Renders a song into a mono clip at `sampleRate`, exactly `beats` long.
ClipPtr Render(const Song& song, int sampleRate = 22050);

/// One layer of a sound effect: a tone sweeping from `fromHz` to `toHz` (exponentially).
struct Layer {
  Wave wave = Wave::Sine;
  float fromHz = 440.0f;
  float toHz = 440.0f;
  float seconds = 0.2f;
  float delay = 0.0f;
  Envelope envelope{0.005f, 0.05f, 0.5f, 0.1f};
  float volume = 0.5f;
  float lowpassHz = 0.0f;
};

/// Renders layers into one mono clip, long enough for the last to finish.
ClipPtr Effect(std::string name, const std::vector<Layer>& layers, int sampleRate = 44100);

}  // namespace pp::audio::synth
