/*
 * Starts and stops SDL's audio subsystem and SDL_mixer for the whole process, on either the real
 * driver or the silent dummy one. mode_ tracks the open mixer, while subsystem_ and
 * dummySubsystem_ track the SDL layer beneath it, which EnsureRealSubsystem can start with no
 * mixer on top. OpenDevice closes a dummy mixer before opening the real one, whereas
 * EnsureForDecoding accepts whichever mixer is already open.
 */
#include "sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace pp::audio::detail {

namespace {
constexpr int kRate = 44100;
constexpr int kChunkFrames = 1024;  // 23 ms at 44.1 kHz
}  // namespace

SdlAudio& SdlAudio::Get() {
  static SdlAudio instance;
  return instance;
}

SdlAudio::~SdlAudio() {
  std::lock_guard lock(mutex_);
  CloseMixer();
}

bool SdlAudio::OpenMixer(bool dummy, std::string* error) {
  // SDL picks its driver when the subsystem starts, so changing between dummy and real means
  // stopping it first.
  if (subsystem_ && dummySubsystem_ != dummy) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
  if (!subsystem_) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, dummy ? "dummy" : nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (error) *error = SDL_GetError();
      return false;
    }
    subsystem_ = true;
    dummySubsystem_ = dummy;
  }
  Mix_Init(MIX_INIT_OGG);
  // No format changes allowed: SDL converts to the device, the mixer always sees float stereo.
  if (Mix_OpenAudioDevice(kRate, AUDIO_F32SYS, 2, kChunkFrames, nullptr, 0) != 0) {
    if (error) *error = Mix_GetError();
    // A failed open undoes the subsystem as well, so the next attempt starts from a clean state
    // with mode_ still None.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  mode_ = dummy ? Mode::Dummy : Mode::Device;
  return true;
}

void SdlAudio::CloseMixer() {
  if (mode_ != Mode::None) {
    // The hook goes before the device closes, so the audio thread can no longer call into the mix
    // during shutdown.
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    mode_ = Mode::None;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

bool SdlAudio::EnsureForDecoding(std::string* error) {
  if (mode_ != Mode::None) return true;
  return OpenMixer(true, error);
}

bool SdlAudio::OpenDevice(std::string* error) {
  if (mode_ == Mode::Device) return true;
  CloseMixer();
  return OpenMixer(false, error);
}

void SdlAudio::CloseDevice() {
  if (mode_ == Mode::Device) CloseMixer();
}

bool SdlAudio::EnsureRealSubsystem(std::string* error) {
  if (subsystem_ && !dummySubsystem_) return true;
  // A running dummy subsystem is reported as an error instead of being restarted, which would pull
  // it from under a mixer opened for decoding.
  if (subsystem_) {
    if (error) *error = "the audio subsystem runs on the silent driver";
    return false;
  }
  SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  dummySubsystem_ = false;
  return true;
}

}  // namespace pp::audio::detail
