/*
 * Measures the microphone on SDL's capture thread and turns its level into events on the frame
 * loop. Capture reduces each block to one number in an atomic, which VoiceLevelDetector reads on
 * every update. The detector remembers in above_ which side of the threshold it is on, so passed
 * and under events alternate.
 */
#include "pp/audio/microphone.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "sdl_audio.h"

namespace pp::audio {

namespace {

class SdlMicrophone final : public Microphone {
 public:
  ~SdlMicrophone() override {
    // Closing the device ends the callback while level_ still exists, since members are destroyed
    // after this body.
    if (device_) {
      auto& sdl = detail::SdlAudio::Get();
      std::lock_guard lock(sdl.mutex());
      SDL_CloseAudioDevice(device_);
    }
  }
  bool Open(std::string* why) {
    auto& sdl = detail::SdlAudio::Get();
    std::lock_guard lock(sdl.mutex());
    if (!sdl.EnsureRealSubsystem(why)) return false;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &SdlMicrophone::Capture;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The 1 selects capture, and the final 0 allows no format changes, so SDL converts and Capture
    // can count on mono floats.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device_ == 0) {
      if (why) *why = SDL_GetError();
      return false;
    }
    // SDL opens devices paused; 0 starts the capture.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  float level() const override { return level_.load(std::memory_order_relaxed); }
  bool capturing() const override { return device_ != 0; }

 private:
  static void Capture(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlMicrophone*>(user);
    const float* s = reinterpret_cast<const float*>(stream);
    const int n = bytes / static_cast<int>(sizeof(float));
    float peak = 0.0f;
    // Squaring makes the sign irrelevant: a sample of -0.5 gives 0.25. A NaN sample fails the
    // comparison and leaves peak unchanged.
    for (int i = 0; i < n; ++i) peak = std::max(peak, s[i] * s[i]);
    // Relaxed order is enough because no other data is published with the level.
    self->level_.store(std::min(peak, 1.0f), std::memory_order_relaxed);
  }
  SDL_AudioDeviceID device_ = 0;
  std::atomic<float> level_{0.0f};
};

}  // namespace

std::shared_ptr<Microphone> OpenMicrophone() {
  auto mic = std::make_shared<SdlMicrophone>();
  std::string why;
  if (mic->Open(&why)) return mic;
  log::Info("audio: no microphone (", why, "); voice input stays silent");
  return std::make_shared<SilentMicrophone>();
}

void VoiceLevelDetector::OnSetUp() {
  if (!thresholdPreference.empty() && world().preferences().HasKey(thresholdPreference))
    threshold = world().preferences().GetFloat(thresholdPreference, threshold);
}

void VoiceLevelDetector::OnUpdate() {
  if (!microphone) return;
  last_ = microphone->level();
  // A NaN level would fail both comparisons anyway; returning keeps above_ as it was.
  if (!std::isfinite(last_)) return;
  if (!above_ && last_ > threshold) {
    // Set before the trigger, so a listener that reads above() sees the new state. With threshold
    // 0.04, a level of 0.05 passes and exactly 0.04 falls back under.
    above_ = true;
    VoiceActions::TriggerVoiceTresholdPassed();
  } else if (above_ && last_ <= threshold) {
    above_ = false;
    VoiceActions::TriggerVoiceUnderTreshold();
  }
}

void VoiceLevelDetector::OnDisable() {
  // A detector that stops while the voice is up says so, so no listener stays "open".
  if (above_) {
    above_ = false;
    VoiceActions::TriggerVoiceUnderTreshold();
  }
}

}  // namespace pp::audio
