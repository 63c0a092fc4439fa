// A sound emitter on an object: its clip played with Play (one voice, restarted by a second
// Play), any number of one-shots on top, volume, pitch, loop, mute and the mixer group.
// Volume, pitch and loop changes reach the Play voice at once; a one-shot keeps the volume and
// pitch it started with (each effect keeps its own random pitch). Stop ends every voice of
// the source; so does its destruction.
#pragma once

#include <cstdint>

#include "pp/audio/clip.h"
#include "pp/audio/mixer_group.h"
#include "pp/core/behaviour.h"

namespace pp::audio {

class AudioSource : public Behaviour {
 public:
  ClipPtr clip;
  MixerGroupPtr output;  // null: straight to the master mix
  bool playOnAwake = false;

  float volume() const { return volume_; }
  /// Clamped to 0..1.
  void SetVolume(float v);
  float pitch() const { return pitch_; }
  /// Clamped to -3..3; 0 and below hold the sound (no reverse play).
  void SetPitch(float p);
  bool loop() const { return loop_; }
  void SetLoop(bool l);
  bool mute() const { return mute_; }
  void SetMute(bool m);

  void Play();
  void PlayOneShot(const ClipPtr& clip, float volumeScale = 1.0f);
  void Stop();
  void Pause();
  void UnPause();
  /// The Play voice is sounding (one-shots are not counted).
  bool isPlaying() const;
  /// Any voice of this source is sounding.
  bool isPlayingAny() const;
  /// Seconds into the Play voice's clip.
  double time() const;

  void OnSetUp() override;
  void OnTearDown() override;

 private:
  float Effective() const { return mute_ ? 0.0f : volume_; }
  void Push();
  static uint64_t NextOwner();

  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool mute_ = false;
  uint64_t voice_ = 0;
  uint64_t owner_ = NextOwner();  // the mixer's key for this source's voices
};

}  // namespace pp::audio
