// The software mixer: every sounding voice, resampled by its pitch (linear interpolation),
// scaled by its volume, its group's gain and the global volume, summed into 44.1 kHz stereo
// float frames. Thread-safe: the frame loop starts and changes voices, the audio thread
// renders them.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "pp/audio/clip.h"
#include "pp/audio/mixer_group.h"

namespace pp::audio {

struct VoiceParams {
  ClipPtr clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  MixerGroupPtr group;
};

class VoiceMixer {
 public:
  static constexpr int kSampleRate = 44100;

  /// Starts a voice; returns its id (0 when the clip is empty).
  uint64_t Start(uint64_t owner, VoiceParams params);
  void Stop(uint64_t voice);
  void StopOwner(uint64_t owner);
  void SetParams(uint64_t voice, float volume, float pitch, bool loop);
  void SetPaused(uint64_t owner, bool paused);
  bool IsPlaying(uint64_t voice) const;
  bool OwnerPlaying(uint64_t owner) const;
  /// Seconds into the voice's clip (at pitch 1), 0 when it is not playing.
  double Position(uint64_t voice) const;
  size_t voiceCount() const;

  void SetGlobalVolume(float v);
  float globalVolume() const;

  /// Mixes `frames` stereo frames into `out` (overwritten), advancing every voice.
  void Render(float* out, int frames);
  /// Advances every voice by `seconds` without producing sound (silent output).
  void Advance(double seconds);

 private:
  struct Voice {
    uint64_t id;
    uint64_t owner;
    VoiceParams p;
    double pos = 0.0;  // frames into the clip
    bool paused = false;
    bool done = false;
  };
  void Sweep();

  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  uint64_t nextId_ = 1;
  float global_ = 1.0f;
};

}  // namespace pp::audio
