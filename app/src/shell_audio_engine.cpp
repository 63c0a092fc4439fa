/*
 * Plays the shell's music through the world's audio system and passes volume and mixer settings
 * on. An id is resolved to a built-in sound or a file in the audio folder, and the clip is cached.
 * Starting it gives the caller a handle that stands for the playing voice until StopMusic drops
 * it, so several pieces can play at once.
 */
#include "shell_audio_engine.h"

#include "pp/audio/audio_system.h"
#include "pp/audio/sounds.h"
#include "pp/core/log.h"

namespace pp::app {

namespace {
// Music voices are not owned by a source object; one owner id keeps them apart.
constexpr uint64_t kMusicOwner = ~0ull;
// Music sits below the effects (the mix is clipped at full scale); the fader's decibels
// scale it from here.
constexpr float kMusicVolume = 0.6f;
}  // namespace

ShellAudioEngine::ShellAudioEngine(World& world, std::filesystem::path audioFolder)
    : world_(world), folder_(std::move(audioFolder)) {}

void ShellAudioEngine::SetMixerParameter(std::string_view name, float value) {
  // A refused name is exposed with this value, so callers need not register parameters first.
  if (!music_->SetFloat(name, value)) {
    music_->ExposeParameter(std::string(name), value);
  }
}

void ShellAudioEngine::SetGlobalVolume(float volume) { audio::Audio(world_).SetGlobalVolume(volume); }

audio::ClipPtr ShellAudioEngine::Resolve(std::string_view id) {
  if (auto it = clips_.find(id); it != clips_.end()) return it->second;
  audio::ClipPtr clip;
  if (id == "menu_tune") clip = audio::sounds::MenuTune();
  else if (id == "room_music") clip = audio::sounds::RoomMusic();
  else if (id == "pop") clip = audio::sounds::Pop();
  else if (id == "splash") clip = audio::sounds::Splash();
  else if (id == "chime") clip = audio::sounds::Chime();
  else if (id == "whoosh") clip = audio::sounds::Whoosh();
  else {
    // Ids are plain names: anything that could leave the audio folder is refused.
    const std::string name(id);
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos) {
      log::Warning("music clip id '", name, "' is not a plain name");
      return nullptr;
    }
    std::string errors;
    // The .ogg file wins when both exist. Errors are gathered so that the warning can give the
    // reason for each.
    for (const char* ext : {".ogg", ".wav"}) {
      const auto load = audio::LoadClip(folder_ / (name + ext));
      if (load.clip) {
        clip = load.clip;
        break;
      }
      errors += (errors.empty() ? "" : "; ") + load.error;
    }
    if (!clip) {
      log::Warning("music clip '", name, "' not found: ", errors);
      return nullptr;
    }
  }
  // Reached with a clip only: a failed id is not remembered and is looked up again next time.
  clips_.emplace(std::string(id), clip);
  return clip;
}

int ShellAudioEngine::StartMusic(std::string_view id) {
  audio::ClipPtr clip = Resolve(id);
  // No voice is started and no handle used up; the caller gets 0.
  if (!clip) return 0;
  auto& sys = audio::Audio(world_);
  audio::PlayRecord r{clip->name, clip, kMusicVolume, 1.0f, world_.time().time(), world_.time().unscaledTime(),
                      world_.time().frameCount(), "music", music_->name(), false, true};
  const uint64_t voice = sys.Play(kMusicOwner, audio::VoiceParams{clip, kMusicVolume, 1.0f, true, music_}, std::move(r));
  const int handle = next_++;
  voices_[handle] = voice;
  return handle;
}

void ShellAudioEngine::StopMusic(int handle) {
  auto it = voices_.find(handle);
  // An unknown handle, such as one already stopped, is ignored.
  if (it == voices_.end()) return;
  audio::Audio(world_).mixer().Stop(it->second);
  voices_.erase(it);
}

}  // namespace pp::app
