/*
 * Keeps the shell's own record of mixer values, volume and music tracks, and passes changes on to
 * an engine when one is set. The getters read the record, so they answer without an engine too.
 */
#include "pp/navigation/shell_audio.h"

#include <algorithm>

namespace pp {

void ShellAudio::SetMixerParameter(std::string_view name, float value) {
  mixer_[std::string(name)] = value;
  auto& h = history_[std::string(name)];
  // Caps the history: at 4096 values the oldest 1024 go, so the new one makes 3073.
  if (h.size() >= 4096) h.erase(h.begin(), h.begin() + 1024);
  h.push_back(value);
  if (engine_) engine_->SetMixerParameter(name, value);
}

float ShellAudio::mixerParameter(std::string_view name, float fallback) const {
  auto it = mixer_.find(name);
  return it == mixer_.end() ? fallback : it->second;
}

const std::vector<float>& ShellAudio::mixerHistory(std::string_view name) const {
  static const std::vector<float> kEmpty;
  auto it = history_.find(name);
  return it == history_.end() ? kEmpty : it->second;
}

void ShellAudio::SetGlobalVolume(float volume) {
  globalVolume_ = std::clamp(volume, 0.0f, 1.0f);
  if (engine_) engine_->SetGlobalVolume(globalVolume_);
}

int ShellAudio::StartMusic(std::string clip) {
  // Without an engine the handle is -1, which StopMusic never passes on; callers get the shell's
  // own id instead.
  const int handle = engine_ ? engine_->StartMusic(clip) : -1;
  tracks_.push_back(Track{nextId_, std::move(clip), handle});
  return nextId_++;
}

void ShellAudio::StopMusic(int id) {
  auto it = std::find_if(tracks_.begin(), tracks_.end(), [id](const Track& t) { return t.id == id; });
  if (it == tracks_.end()) return;
  if (engine_ && it->engineHandle >= 0) engine_->StopMusic(it->engineHandle);
  tracks_.erase(it);
}

bool ShellAudio::IsPlaying(std::string_view clip) const {
  return std::any_of(tracks_.begin(), tracks_.end(), [&](const Track& t) { return t.clip == clip; });
}

}  // namespace pp
