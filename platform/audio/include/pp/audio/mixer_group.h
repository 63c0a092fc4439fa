// A mixer group: the bus that sources play through, with exposed parameters in decibels.
// Every group exposes "Volume" (0 dB at creation); its gain multiplies the group's voices.
// -80 dB and below are silence. Parameters are set on the frame loop's thread; the gain is
// read by the audio thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace pp::audio {

class AudioMixerGroup {
 public:
  static constexpr float kSilenceDb = -80.0f;

  explicit AudioMixerGroup(std::string name = "Master");

  const std::string& name() const { return name_; }
  /// Adds a parameter (decibels). Exposing "Volume" again only resets its value.
  void ExposeParameter(std::string name, float db = 0.0f);
  /// False (and nothing changes) when no parameter has this name. NaN is refused.
  bool SetFloat(std::string_view parameter, float db);
  /// False when no parameter has this name.
  bool GetFloat(std::string_view parameter, float& db) const;
  /// Linear gain from "Volume".
  float gain() const { return gain_.load(std::memory_order_relaxed); }

  /// 20 * log10(a); amplitudes at or below 0 give kSilenceDb.
  static float AmplitudeToDb(float amplitude);
  static float DbToAmplitude(float db);

 private:
  std::string name_;
  std::map<std::string, float, std::less<>> params_;
  std::atomic<float> gain_{1.0f};
};

using MixerGroupPtr = std::shared_ptr<AudioMixerGroup>;

}  // namespace pp::audio
