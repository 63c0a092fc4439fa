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
// scene loads.
#pragma once

#include <string>

#include "pp/core/singleton.h"
#include "pp/tween/tween.h"

namespace pp {

class MusicFader final : public PersistentSingleton<MusicFader> {
 public:
  /// Linear amplitude the fade-in ends at; with 1.0 both fades meet at 0 dB.
  float musicDefaultVolume = 1.0f;
  /// Exposed decibel parameter of the music mixer group.
  std::string volumeParameter = "Volume";

  void FadeIn();
  void FadeOut();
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
  /// Clip id of the looping menu tune (assets/audio/).
  std::string clip = "menu_tune";

  void OnEnable() override;
  void OnStart() override;

 protected:
  void OnSingletonSetUp() override;
  void OnSingletonTearDown() override;

 private:
  int track_ = 0;
};

class SceneMusic final : public Behaviour {
 public:
  std::string clip;
  void OnSetUp() override;
  void OnTearDown() override;

 private:
  int track_ = 0;
};

}  // namespace pp
