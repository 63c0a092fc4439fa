// Microphone level and the voice threshold events.
//
// The level is the peak power of the latest capture block (the largest squared sample of
// about 23 ms of sound, 0..1): speech near the device reaches 0.05 to 0.5, a quiet room stays
// under 0.001. The default threshold 0.04 is the settings slider's default
// ("VoiceSensitvityValue").
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"

namespace pp {

/// Event hub of the voice input: raised when the microphone level passes above the
/// threshold and when it falls back under it.
struct VoiceActions {
  static inline Event<> OnVoiceTresholdPassed;
  static inline Event<> OnVoiceUnderTreshold;

  static void TriggerVoiceTresholdPassed() { OnVoiceTresholdPassed.Trigger(); }
  static void TriggerVoiceUnderTreshold() { OnVoiceUnderTreshold.Trigger(); }
};

}  // namespace pp

namespace pp::audio {

class Microphone {
 public:
  virtual ~Microphone() = default;
  /// Latest level, 0..1. Safe from the frame loop while capture runs on SDL's thread.
  virtual float level() const = 0;
  virtual bool capturing() const = 0;
};

/// Level 0 for ever (no device, or voice input off).
class SilentMicrophone final : public Microphone {
 public:
  float level() const override { return 0.0f; }
  bool capturing() const override { return false; }
};

/// A level that tests set.
class ScriptedMicrophone final : public Microphone {
 public:
  void SetLevel(float l) { level_ = l; }
  float level() const override { return level_; }
  bool capturing() const override { return true; }

 private:
  float level_ = 0.0f;
};

/// Opens the default capture device through SDL (mono, 44.1 kHz). Falls back to a silent
/// microphone with one log line when none opens.
std::shared_ptr<Microphone> OpenMicrophone();

/// Watches a microphone each frame and raises VoiceActions on threshold crossings: passed
/// once when the level rises above `threshold`, under once when it falls back to or below
/// it. Starts below. Without a microphone it does nothing.
class VoiceLevelDetector : public Behaviour {
 public:
  std::shared_ptr<Microphone> microphone;
  float threshold = 0.04f;
  /// Reads the threshold from this preference at set-up when set (empty: keep `threshold`).
  std::string thresholdPreference = "VoiceSensitvityValue";

  bool above() const { return above_; }
  float lastLevel() const { return last_; }

  void OnSetUp() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  bool above_ = false;
  float last_ = 0.0f;
};

}  // namespace pp::audio
