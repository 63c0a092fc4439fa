// What the shell changes in the audio engine: parameters of the music mixer group (the
// exposed "Volume" is in decibels), the global volume, and the looping music tracks.
//
// Install one per world (`world.AddSystem<ShellAudio>()`). It always keeps the latest values,
// so headless runs and tests can read them; an attached Engine (not owned, must outlive the
// system or be detached) receives every change and makes it audible.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pp/core/world.h"

namespace pp {

class ShellAudio final : public System {
 public:
  class Engine {
   public:
    virtual ~Engine() = default;
    virtual void SetMixerParameter(std::string_view name, float value) = 0;
    virtual void SetGlobalVolume(float volume) = 0;
    /// Starts `clip` looping on the music mixer group; returns a handle for StopMusic.
    virtual int StartMusic(std::string_view clip) = 0;
    virtual void StopMusic(int handle) = 0;
  };

  struct Track {
    int id;
    std::string clip;
    int engineHandle;
  };

  /// The world's ShellAudio, or null when none was installed.
  static ShellAudio* Of(World& world) { return world.GetSystem<ShellAudio>(); }

  void AttachEngine(Engine* engine) { engine_ = engine; }

  void SetMixerParameter(std::string_view name, float value);
  /// The last value set, or `fallback`.
  float mixerParameter(std::string_view name, float fallback = 0.0f) const;
  bool hasMixerParameter(std::string_view name) const { return mixer_.find(name) != mixer_.end(); }
  /// Every value the parameter took, in order (kept for the last 4096 changes).
  const std::vector<float>& mixerHistory(std::string_view name) const;

  void SetGlobalVolume(float volume);
  float globalVolume() const { return globalVolume_; }

  int StartMusic(std::string clip);
  void StopMusic(int id);
  const std::vector<Track>& playing() const { return tracks_; }
  bool IsPlaying(std::string_view clip) const;

 private:
  Engine* engine_ = nullptr;
  std::map<std::string, float, std::less<>> mixer_;
  std::map<std::string, std::vector<float>, std::less<>> history_;
  float globalVolume_ = 1.0f;
  std::vector<Track> tracks_;
  int nextId_ = 1;
};

}  // namespace pp
