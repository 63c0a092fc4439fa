// Music that accompanies scene changes.
//
// MusicFader (persistent singleton) answers the music fade requests of PlaygroundSceneManager
// by tweening a linear amplitude a and writing 20 * log10(a) decibels to the music mixer
// group's exposed parameter "Volume" on every update:
//   fade-in:  a from 0.00001 to musicDefaultVolume over 2 * fadeDuration (0.85 s)
//   fade-out: a from clamp(10^(musicDefaultVolume / 20), 0.0001, 1) to 0.00001 over fadeDuration
// both with quintic ease-in-out. A new request replaces a running fade. The fades run in real
// time, so music still fades out when a game leaves while paused at time scale 0.
//
// MenuMusicBehaviour (persistent singleton, placed in the menu scenes) plays the menu tune,
// requests a fade-in on start, and destroys its object on MenuActions.onMusicDestroyRequested.
// A copy placed in a scene that is entered while one survives removes itself, so the tune
// plays on between the menu and character selection.
//
// SceneMusic plays a looping clip while its object lives (room music); it does not survive
// scene loads. A tune that starts playing starts at the fade-in's start level (silence), so
// the fade-in its scene requests rises from there without a burst at the previous level.
//
// All music plays through one mixer group, MusicMixerGroup() ("Music"), whose exposed
// "Volume" the fader writes.
#pragma once

#include <string>

#include "pp/audio/clip.h"
#include "pp/audio/mixer_group.h"
#include "pp/core/singleton.h"
#include "pp/tween/tween.h"

namespace pp {

/// The mixer group of the game's music (shared by every world of the process).
audio::MixerGroupPtr MusicMixerGroup();

class MusicFader final : public PersistentSingleton<MusicFader> {
 public:
  /// Linear amplitude the fade-in ends at; with 1.0 both fades meet at 0 dB.
  float musicDefaultVolume = 1.0f;
  /// The mixer whose exposed decibel parameter `volumeParameter` is faded.
  audio::MixerGroupPtr mixer = MusicMixerGroup();
  std::string volumeParameter = "Volume";

  void FadeIn();
  void FadeOut();
  /// Stops any fade at the fade-in's start level (silence): a new tune starts there and the
  /// fade-in its scene requests raises it without a jump.
  void SilenceForFadeIn();
  /// Linear amplitude last written.
  float amplitude() const { return amplitude_; }
  bool fading() const { return fading_; }

  void OnEnable() override;

 protected:
  void OnSingletonTearDown() override;

 private:
  void StartFade(float from, float to, float seconds);
  void Apply(float amplitude);
  float amplitude_ = 1.0f;
  bool fading_ = false;
  tween::Tween fade_;
};

class MenuMusicBehaviour final : public PersistentSingleton<MenuMusicBehaviour> {
 public:
  /// The looping menu tune (the scene sets it).
  audio::ClipPtr clip;

  void OnEnable() override;
  void OnStart() override;

 protected:
  void OnSingletonSetUp() override;
};

class SceneMusic final : public Behaviour {
 public:
  audio::ClipPtr clip;
  void OnSetUp() override;
};

}  // namespace pp
