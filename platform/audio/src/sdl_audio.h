// Process-wide SDL audio state shared by clip decoding, the output device and the
// microphone. SDL_mixer decodes only while an output is open, so when no real device is open
// a "dummy" (silent, driverless) one is opened for decoding.
#pragma once

#include <mutex>
#include <string>

namespace pp::audio::detail {

class SdlAudio {
 public:
  static SdlAudio& Get();
  std::mutex& mutex() { return mutex_; }

  /// Caller holds mutex(). Opens the mixer (real device or dummy) if nothing is open.
  bool EnsureForDecoding(std::string* error);
  /// Caller holds mutex(). Replaces a dummy output by the real default device.
  bool OpenDevice(std::string* error);
  /// Caller holds mutex().
  void CloseDevice();
  /// Caller holds mutex(). The audio subsystem on a real driver (for capture).
  bool EnsureRealSubsystem(std::string* error);
  bool deviceOpen() const { return mode_ == Mode::Device; }

  ~SdlAudio();

 private:
  enum class Mode { None, Dummy, Device };
  bool OpenMixer(bool dummy, std::string* error);
  void CloseMixer();
  std::mutex mutex_;
  Mode mode_ = Mode::None;
  bool subsystem_ = false;
  bool dummySubsystem_ = false;
};

}  // namespace pp::audio::detail
