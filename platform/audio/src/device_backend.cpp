/*
 * Plays the voice mixer through SDL_mixer by taking over its music hook. OpenDeviceBackend opens
 * the device and checks its format, Attach installs the hook, and Detach removes it and closes the
 * device. Each of these steps holds the shared SDL lock.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include "pp/audio/backend.h"
#include "pp/audio/voice_mixer.h"
#include "pp/core/log.h"
#include "sdl_audio.h"

namespace pp::audio {

namespace {

// SDL_mixer's music hook hands us the whole output buffer; we fill it from the voice mixer.
void FillFromMixer(void* user, Uint8* stream, int bytes) {
  auto* mixer = static_cast<VoiceMixer*>(user);
  // A stereo float frame is 8 bytes, so an 8192-byte buffer asks for 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(float) * 2);
  mixer->Render(reinterpret_cast<float*>(stream), frames);
}

class DeviceBackend final : public AudioBackend {
 public:
  std::string_view name() const override { return "sdl"; }
  bool pullsSamples() const override { return true; }
  void Attach(VoiceMixer& mixer) override {
    auto& sdl = detail::SdlAudio::Get();
    std::lock_guard lock(sdl.mutex());
    // The hook keeps the mixer's bare address, so the mixer must stay alive and in place until
    // Detach.
    Mix_HookMusic(&FillFromMixer, &mixer);
  }
  void Detach() override {
    auto& sdl = detail::SdlAudio::Get();
    std::lock_guard lock(sdl.mutex());
    // Unhooked before the device closes, so the callback no longer reaches a mixer about to be
    // destroyed.
    Mix_HookMusic(nullptr, nullptr);
    sdl.CloseDevice();
  }
};

}  // namespace

std::unique_ptr<AudioBackend> OpenDeviceBackend(std::string* why) {
  auto& sdl = detail::SdlAudio::Get();
  std::lock_guard lock(sdl.mutex());
  std::string error;
  if (!sdl.OpenDevice(&error)) {
    if (why) *why = error;
    return nullptr;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  // FillFromMixer treats the buffer as stereo floats, so any other sample format or channel count
  // is turned down here.
  if (!Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_F32SYS || channels != 2) {
    sdl.CloseDevice();
    if (why) *why = "the output did not accept 44.1 kHz float stereo";
    return nullptr;
  }
  return std::make_unique<DeviceBackend>();
}

std::unique_ptr<AudioBackend> OpenBestBackend() {
  std::string why;
  if (auto device = OpenDeviceBackend(&why)) return device;
  log::Info("audio: no output device (", why, "); playing silently");
  return std::make_unique<SilentBackend>();
}

}  // namespace pp::audio
