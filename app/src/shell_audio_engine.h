// Makes the shell's audio changes audible: ShellAudio's music tracks play on the "Music"
// mixer group of the world's AudioSystem, its mixer parameters go to that group (decibels),
// its global volume to the listener. Clip ids name the synthesised sounds ("menu_tune",
// "room_music", "pop", "splash", "chime", "whoosh") or a file assets/audio/<id>.ogg or .wav.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "pp/audio/clip.h"
#include "pp/audio/mixer_group.h"
#include "pp/core/world.h"
#include "pp/navigation/shell_audio.h"

namespace pp::app {

class ShellAudioEngine final : public ShellAudio::Engine {
 public:
  ShellAudioEngine(World& world, std::filesystem::path audioFolder);

  void SetMixerParameter(std::string_view name, float value) override;
  void SetGlobalVolume(float volume) override;
  int StartMusic(std::string_view clip) override;
  void StopMusic(int handle) override;

  const audio::MixerGroupPtr& musicGroup() const { return music_; }
  /// The clip for an id (cached), or null with a warning.
  audio::ClipPtr Resolve(std::string_view id);

 private:
  World& world_;
  std::filesystem::path folder_;
  audio::MixerGroupPtr music_ = std::make_shared<audio::AudioMixerGroup>("Music");
  std::map<std::string, audio::ClipPtr, std::less<>> clips_;
  std::map<int, uint64_t> voices_;
  int next_ = 1;
};

}  // namespace pp::app
