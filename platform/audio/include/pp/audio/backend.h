// Where the mixed sound goes. The silent backend produces nothing and records every play,
// which is what tests and headless runs use; the device backend (SDL_mixer) pulls samples
// from the mixer on SDL's audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pp/audio/clip.h"

namespace pp::audio {

class VoiceMixer;

/// One started sound, as the sources asked for it.
struct PlayRecord {
  std::string clip;    // clip name
  ClipPtr clipData;
  float volume = 1.0f;  // the source's volume times the one-shot scale
  float pitch = 1.0f;
  double time = 0.0;      // scaled world time at the play
  double realTime = 0.0;  // real world time
  uint64_t frame = 0;
  std::string source;  // name of the source's object
  std::string group;   // mixer group, empty for none
  bool oneShot = false;
  bool loop = false;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string_view name() const = 0;
  /// True when the backend consumes voices itself on its own thread; otherwise the audio
  /// system advances voice positions with each frame's real time.
  virtual bool pullsSamples() const = 0;
  /// Called once by the audio system that owns the backend.
  virtual void Attach(VoiceMixer&) {}
  virtual void Detach() {}
  virtual void OnPlay(const PlayRecord&) {}
};

/// Keeps the latest kMaxRecords plays (a long headless run must not grow without bound);
/// older ones are dropped a block at a time and counted.
class SilentBackend final : public AudioBackend {
 public:
  static constexpr size_t kMaxRecords = 100000;

  std::string_view name() const override { return "silent"; }
  bool pullsSamples() const override { return false; }
  void OnPlay(const PlayRecord& r) override {
    if (plays_.size() >= kMaxRecords) {
      const size_t drop = kMaxRecords / 10;
      plays_.erase(plays_.begin(), plays_.begin() + static_cast<std::ptrdiff_t>(drop));
      dropped_ += drop;
    }
    plays_.push_back(r);
  }

  const std::vector<PlayRecord>& plays() const { return plays_; }
  /// Plays no longer in plays().
  size_t dropped() const { return dropped_; }
  void Clear() {
    plays_.clear();
    dropped_ = 0;
  }

 private:
  std::vector<PlayRecord> plays_;
  size_t dropped_ = 0;
};

/// Opens the default audio output through SDL_mixer (44.1 kHz, stereo, float). Null with
/// `why` set when there is no device.
std::unique_ptr<AudioBackend> OpenDeviceBackend(std::string* why = nullptr);
/// The device when one opens, else the silent backend with one log line saying why.
std::unique_ptr<AudioBackend> OpenBestBackend();

}  // namespace pp::audio
