#include "pp/navigation/music.h"

#include <algorithm>
#include <cmath>

#include "pp/core/log.h"
#include "pp/math/easing.h"
#include "pp/navigation/playground_scene_manager.h"
#include "pp/audio/audio_source.h"
#include "pp/core/object.h"

namespace pp {

namespace {
constexpr float kSilentAmplitude = 0.00001f;  // -100 dB: log10 of 0 is not defined
// Music sits below the effects (the mix is clipped at full scale); the fader's decibels scale
// it from here.
constexpr float kMusicVolume = 0.6f;

/// Starts `clip` looping on a source of `obj` that plays through the music group. Every scene
/// with music requests a fade-in shortly after it starts, so a new tune starts at the
/// fade-in's start level: left at the level the previous scene's music had, it would sound
/// at full volume until the fade-in begins and then drop to silence.
void PlayLooping(Object& obj, const audio::ClipPtr& clip) {
  if (!clip) {
    log::Warning("'", obj.name(), "': no music clip set");
    return;
  }
  if (MusicFader* fader = MusicFader::instance()) fader->SilenceForFadeIn();
  auto& source = obj.AddComponent<audio::AudioSource>();
  source.clip = clip;
  source.output = MusicMixerGroup();
  source.SetLoop(true);
  source.SetVolume(kMusicVolume);
  source.Play();
}
}  // namespace

audio::MixerGroupPtr MusicMixerGroup() {
  static const audio::MixerGroupPtr group = std::make_shared<audio::AudioMixerGroup>("Music");
  return group;
}

void MusicFader::OnEnable() {
  if (isDuplicate()) return;
  WhileEnabled(PlaygroundSceneManager::onMusicFadeInRequested.Subscribe([this] { FadeIn(); }));
  WhileEnabled(PlaygroundSceneManager::onMusicFadeOutRequested.Subscribe([this] { FadeOut(); }));
}

void MusicFader::FadeIn() { StartFade(kSilentAmplitude, musicDefaultVolume, 2.0f * PlaygroundSceneManager::fadeDuration); }

void MusicFader::SilenceForFadeIn() {
  fade_.Kill();
  fading_ = false;
  Apply(kSilentAmplitude);
}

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
  if (!mixer) return;
  if (!mixer->SetFloat(volumeParameter, db)) log::Warning("music mixer '", mixer->name(), "' has no parameter '", volumeParameter, "'");
}

void MenuMusicBehaviour::OnSingletonSetUp() { PlayLooping(object(), clip); }

void MenuMusicBehaviour::OnEnable() {
  if (isDuplicate()) return;
  WhileEnabled(MenuActions::onMusicDestroyRequested.Subscribe([this] { object().Destroy(); }));
}

void MenuMusicBehaviour::OnStart() {
  if (isDuplicate()) return;
  PlaygroundSceneManager::TriggerMusicFadeIn();
}

void SceneMusic::OnSetUp() { PlayLooping(object(), clip); }

}  // namespace pp
