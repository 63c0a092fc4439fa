#include "pp/navigation/music.h"

#include <algorithm>
#include <cmath>

#include "pp/core/log.h"
#include "pp/math/easing.h"
#include "pp/navigation/playground_scene_manager.h"
#include "pp/navigation/shell_audio.h"

namespace pp {

namespace {
constexpr float kSilentAmplitude = 0.00001f;  // -100 dB: log10 of 0 is not defined
}

void MusicFader::OnEnable() {
  if (isDuplicate()) return;
  WhileEnabled(PlaygroundSceneManager::onMusicFadeInRequested.Subscribe([this] { FadeIn(); }));
  WhileEnabled(PlaygroundSceneManager::onMusicFadeOutRequested.Subscribe([this] { FadeOut(); }));
}

void MusicFader::FadeIn() { StartFade(kSilentAmplitude, musicDefaultVolume, 2.0f * PlaygroundSceneManager::fadeDuration); }

void MusicFader::FadeOut() {
  const float start = std::clamp(std::pow(10.0f, musicDefaultVolume / 20.0f), 0.0001f, 1.0f);
  StartFade(start, kSilentAmplitude, PlaygroundSceneManager::fadeDuration);
}

void MusicFader::StartFade(float from, float to, float seconds) {
  from_ = from;
  to_ = to;
  seconds_ = seconds;
  elapsed_ = 0.0f;
  fading_ = true;
  Apply(from_);
}

void MusicFader::OnUpdate() {
  if (!fading_) return;
  elapsed_ += time().unscaledDeltaTime();
  const float t = seconds_ > 0.0f ? std::min(1.0f, elapsed_ / seconds_) : 1.0f;
  Apply(t >= 1.0f ? to_ : from_ + (to_ - from_) * Evaluate(Ease::InOutQuint, t));
  if (t >= 1.0f) fading_ = false;
}

void MusicFader::Apply(float amplitude) {
  amplitude_ = amplitude;
  // A non-positive default volume would make log10 undefined; keep it at the silent floor.
  const float db = 20.0f * std::log10(std::max(amplitude, kSilentAmplitude));
  if (ShellAudio* audio = ShellAudio::Of(world())) audio->SetMixerParameter(volumeParameter, db);
}

void MenuMusicBehaviour::OnSingletonSetUp() {
  if (ShellAudio* audio = ShellAudio::Of(world())) track_ = audio->StartMusic(clip);
}

void MenuMusicBehaviour::OnSingletonTearDown() {
  if (ShellAudio* audio = ShellAudio::Of(world())) audio->StopMusic(track_);
}

void MenuMusicBehaviour::OnEnable() {
  if (isDuplicate()) return;
  WhileEnabled(MenuActions::onMusicDestroyRequested.Subscribe([this] { object().Destroy(); }));
}

void MenuMusicBehaviour::OnStart() {
  if (isDuplicate()) return;
  PlaygroundSceneManager::TriggerMusicFadeIn();
}

void SceneMusic::OnSetUp() {
  if (clip.empty()) {
    log::Warning("'", object().name(), "': no music clip set");
    return;
  }
  if (ShellAudio* audio = ShellAudio::Of(world())) track_ = audio->StartMusic(clip);
}

void SceneMusic::OnTearDown() {
  if (ShellAudio* audio = ShellAudio::Of(world())) audio->StopMusic(track_);
}

}  // namespace pp
