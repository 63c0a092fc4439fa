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
  fade_.Kill();
  fading_ = true;
  Apply(from);
  fade_ = tween::To(world(), std::function<float()>([this] { return amplitude_; }),
                    std::function<void(float)>([this](float a) { Apply(a); }), to, seconds)
              .SetEase(Ease::InOutQuint)
              .SetTimeKind(TimeKind::Real)
              .SetTarget(*this)
              .OnComplete([this] { fading_ = false; });
}

void MusicFader::OnSingletonTearDown() { fade_.Kill(); }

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
