// Audio clips: decoded PCM held in memory. Samples are 32-bit floats in -1..1, interleaved
// when there are two channels. Clips are shared read-only (ClipPtr) between sources, voices
// and the audio thread, so they are never changed after creation.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pp::audio {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;  // frames per second
  int channels = 1;        // 1 or 2
  std::vector<float> samples;

  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  /// Seconds at pitch 1.
  double length() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

using ClipPtr = std::shared_ptr<const AudioClip>;

struct ClipLoad {
  ClipPtr clip;       // null on failure
  std::string error;  // why it failed
};

/// Decodes a WAV or OGG (Vorbis) file through SDL_mixer into 44.1 kHz stereo. The clip's name
/// is the file's stem. Files over 64 MiB, missing or undecodable files fail with a message;
/// nothing is changed on disk.
ClipLoad LoadClip(const std::filesystem::path& file);

/// Writes 16-bit PCM WAV (replaced atomically). False with `error` set on failure.
bool SaveWav(const AudioClip& clip, const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace pp::audio
