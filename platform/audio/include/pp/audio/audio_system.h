// The world's audio: a voice mixer, the backend it plays through, the global volume (the
// listener's volume, 0..1) and the sources' voices. Reached with Audio(world), which adds a
// silent system on first use; the app adds one with OpenBestBackend() when a window runs.
// Sound runs in real time: the time scale does not slow or pause it.
#pragma once

#include <memory>

#include "pp/audio/backend.h"
#include "pp/audio/voice_mixer.h"
#include "pp/core/world.h"

namespace pp::audio {

class AudioSystem final : public System {
 public:
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend = std::make_unique<SilentBackend>());
  ~AudioSystem() override;

  void OnFrameStart(World& world) override;

  AudioBackend& backend() { return *backend_; }
  /// The silent backend's records, or null with another backend.
  SilentBackend* silent() { return dynamic_cast<SilentBackend*>(backend_.get()); }
  VoiceMixer& mixer() { return mixer_; }

  /// Clamped to 0..1.
  void SetGlobalVolume(float v) { mixer_.SetGlobalVolume(v); }
  float globalVolume() const { return mixer_.globalVolume(); }

  /// Used by sources: starts a voice and reports the play to the backend.
  uint64_t Play(uint64_t owner, VoiceParams params, PlayRecord record);

 private:
  std::unique_ptr<AudioBackend> backend_;
  VoiceMixer mixer_;
};

/// The world's audio system, created silent on first use.
AudioSystem& Audio(World& world);

}  // namespace pp::audio
