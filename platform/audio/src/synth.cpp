/*
 * Synthesises mono clips from oscillators, envelopes and a simple low-pass filter. Parse turns
 * note text into timed notes; Render places them on a song's beats, and Effect places free layers
 * at delays in seconds. Both add their tones into one float buffer through AddTone and hand it to
 * Finish, which limits the peak and wraps the samples in a clip. Render wraps tails round to the
 * start for looping, while Effect sizes its buffer to hold them.
 */
#include "pp/audio/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "pp/math/mathf.h"

namespace pp::audio::synth {

namespace {

constexpr float kTwoPi = 2.0f * mathf::kPi;

// A linear congruential generator that relies on unsigned overflow wrapping. The fixed seed makes
// each render of the same sound produce the same noise.
struct Noise {
  uint32_t state = 0x9e3779b9u;
  float Next() {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and map to the range from -1 up to, but not including,
    // 1.
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
  }
};

float Osc(Wave w, float phase, Noise& noise) {
  switch (w) {
    case Wave::Sine: return std::sin(kTwoPi * phase);
    // Starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
    case Wave::Triangle: return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
    case Wave::Square: return phase < 0.5f ? 0.8f : -0.8f;
    case Wave::Saw: return 2.0f * phase - 1.0f;
    case Wave::Noise: return noise.Next();
  }
  return 0.0f;
}

/// Envelope level `t` seconds into a note held for `held` seconds.
float Level(const Envelope& e, float t, float held) {
  // Rises to 1 over the attack, then falls to the sustain level over the decay. With attack 0.01,
  // decay 0.12 and sustain 0.6, the level at 0.07 s is 1 - 0.4 * 0.5 = 0.8.
  auto beforeRelease = [&e](float x) {
    if (x < e.attack) return e.attack > 0 ? x / e.attack : 1.0f;
    x -= e.attack;
    if (x < e.decay) return 1.0f - (1.0f - e.sustain) * (e.decay > 0 ? x / e.decay : 1.0f);
    return e.sustain;
  };
  if (t < held) return beforeRelease(t);
  const float r = t - held;
  if (r >= e.release || e.release <= 0) return 0.0f;
  // The release fades from the level reached when the hold ended, so a note cut short during its
  // attack or decay does not jump.
  return beforeRelease(held) * (1.0f - r / e.release);
}

// Adds one tone into `buf` starting at frame `at`; frames past the end wrap when `wrap`.
void AddTone(std::vector<float>& buf, int rate, size_t at, Wave wave, float f0, float f1, float held,
             const Envelope& env, float volume, float lowpassHz, bool wrap, Noise& noise) {
  const float total = held + env.release;
  const size_t frames = static_cast<size_t>(total * static_cast<float>(rate));
  // One-pole low-pass coefficient; 1 lets samples through unchanged, which is how a cutoff of 0
  // turns the filter off.
  const float alpha = lowpassHz > 0 ? 1.0f - std::exp(-kTwoPi * lowpassHz / static_cast<float>(rate)) : 1.0f;
  float phase = 0.0f, filtered = 0.0f;
  for (size_t i = 0; i < frames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    const float k = held > 0 ? std::min(t / held, 1.0f) : 1.0f;
    // Glides by equal ratios, as the ear hears pitch: from 950 to 260 Hz the midpoint is about 497
    // Hz, not 605.
    const float f = f0 == f1 ? f0 : f0 * std::pow(f1 / f0, k);
    float s = Osc(wave, phase, noise);
    filtered += (s - filtered) * alpha;
    s = filtered * Level(env, t, held) * volume;
    // Adding up phase step by step keeps the waveform continuous while the frequency changes.
    // Dropping the whole part keeps it in the 0 to 1 range that Osc expects.
    phase += f / static_cast<float>(rate);
    phase -= std::floor(phase);
    size_t j = at + i;
    if (j >= buf.size()) {
      // The empty check also protects the modulo below from dividing by zero.
      if (!wrap || buf.empty()) break;
      j %= buf.size();
    }
    buf[j] += s;
  }
}

// Semitones above C within an octave, or -1 for a letter that is no note.
int NoteIndex(char c) {
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
  }
  return -1;
}

ClipPtr Finish(std::string name, int rate, std::vector<float> buf) {
  float peak = 0.0f;
  for (float s : buf) peak = std::max(peak, std::fabs(s));
  // Scales down only mixes that would come near clipping, so quieter sounds keep the level their
  // volumes ask for.
  if (peak > 0.98f)
    for (float& s : buf) s *= 0.98f / peak;
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = rate;
  clip->channels = 1;
  clip->samples = std::move(buf);
  return clip;
}

}  // namespace

float MidiToHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

// Reads tokens such as "F#3:0.5", a pitch and a length in beats, with "-" as a rest. A malformed
// token is skipped without moving the beat, so the notes after it start earlier than written.
std::vector<Note> Parse(std::string_view text, float start, float velocity) {
  std::vector<Note> out;
  float beat = start;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t b = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::string token(text.substr(b, i - b));
    if (token.empty()) continue;
    const size_t colon = token.find(':');
    if (colon == std::string::npos) continue;
    const float len = std::strtof(token.c_str() + colon + 1, nullptr);
    // Written as a negation so that NaN is rejected along with zero and negative lengths.
    if (!(len > 0)) continue;
    const std::string pitch = token.substr(0, colon);
    if (pitch != "-") {
      const int n = pitch.empty() ? -1 : NoteIndex(pitch[0]);
      if (n < 0) continue;
      size_t p = 1;
      int accidental = 0;
      if (p < pitch.size() && pitch[p] == '#') accidental = 1, ++p;
      else if (p < pitch.size() && pitch[p] == 'b') accidental = -1, ++p;
      if (p >= pitch.size()) continue;
      const int octave = std::atoi(pitch.c_str() + p);
      // Octaves start at C with C4 as 60: Bb4 is 12 * 5 + 11 - 1 = 70.
      out.push_back(Note{beat, len, 12 * (octave + 1) + n + accidental, velocity});
    }
    beat += len;
  }
  return out;
}

ClipPtr Render(const Song& song, int rate) {
  const float secondsPerBeat = 60.0f / std::max(1.0f, song.bpm);
  // The length comes from song.beats alone, not from the notes, so the loop stays exact whatever
  // the release tails do.
  std::vector<float> buf(static_cast<size_t>(song.beats * secondsPerBeat * static_cast<float>(rate)), 0.0f);
  // One generator serves all the tracks, so reordering tracks or notes changes the noise each one
  // gets.
  Noise noise;
  for (const auto& track : song.tracks) {
    for (const auto& n : track.notes) {
      const size_t at = static_cast<size_t>(n.start * secondsPerBeat * static_cast<float>(rate));
      const float f = MidiToHz(static_cast<float>(n.midi));
      AddTone(buf, rate, at, track.wave, f, f, n.length * secondsPerBeat, track.envelope, track.volume * n.velocity,
              track.lowpassHz, true, noise);
    }
  }
  return Finish(song.name, rate, std::move(buf));
}

ClipPtr Effect(std::string name, const std::vector<Layer>& layers, int rate) {
  float end = 0.0f;
  for (const auto& l : layers) end = std::max(end, l.delay + l.seconds + l.envelope.release);
  // The extra frame keeps the buffer from being empty, even with no layers.
  std::vector<float> buf(static_cast<size_t>(end * static_cast<float>(rate)) + 1, 0.0f);
  Noise noise;
  for (const auto& l : layers)
    AddTone(buf, rate, static_cast<size_t>(l.delay * static_cast<float>(rate)), l.wave, l.fromHz, l.toHz, l.seconds,
            l.envelope, l.volume, l.lowpassHz, false, noise);
  return Finish(std::move(name), rate, std::move(buf));
}

}  // namespace pp::audio::synth
