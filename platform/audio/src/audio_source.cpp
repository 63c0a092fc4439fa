/*
 * Settings are kept here and the sound itself lives in the world's mixer. Setters store a value
 * and Push it to the voice that Play started, whose id is in voice_. Play and PlayOneShot both go
 * through AudioSystem::Play, which records the request and starts a voice under owner_. Stop,
 * Pause and teardown address that owner key, so they cover one-shots too.
 */
#include "pp/audio/audio_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "pp/audio/audio_system.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/world.h"

namespace pp::audio {

// Counting starts at 1 and the counter is atomic, so sources built on different threads still get
// distinct keys.
uint64_t AudioSource::NextOwner() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

void AudioSource::SetVolume(float v) {
  // std::clamp would let NaN through, so non-finite input leaves the old value in place.
  if (!std::isfinite(v)) return;
  volume_ = std::clamp(v, 0.0f, 1.0f);
  Push();
}
void AudioSource::SetPitch(float p) {
  if (!std::isfinite(p)) return;
  pitch_ = std::clamp(p, -3.0f, 3.0f);
  Push();
}
void AudioSource::SetLoop(bool l) {
  loop_ = l;
  Push();
}
void AudioSource::SetMute(bool m) {
  mute_ = m;
  Push();
}

void AudioSource::Push() {
  // Without a Play voice nothing is sent, so setting up a source does not create an audio system.
  if (voice_) Audio(world()).mixer().SetParams(voice_, Effective(), pitch_, loop_);
}

void AudioSource::Play() {
  AudioSystem& sys = Audio(world());
  if (voice_) sys.mixer().Stop(voice_);
  // Cleared before the clip check, so a Play without a clip does not leave the stopped voice's id
  // behind.
  voice_ = 0;
  if (!clip) {
    log::Warning("audio source on '", object().name(), "' has no clip to play");
    return;
  }
  // The record takes volume_ while the voice takes Effective(): a muted source at 0.5 is recorded
  // as 0.5 but sounds at 0.
  PlayRecord r{clip->name, clip, volume_, pitch_, world().time().time(), world().time().unscaledTime(),
               world().time().frameCount(), object().name(), output ? output->name() : std::string(), false, loop_};
  voice_ = sys.Play(owner_, VoiceParams{clip, Effective(), pitch_, loop_, output}, std::move(r));
}

void AudioSource::PlayOneShot(const ClipPtr& c, float volumeScale) {
  if (!c) {
    log::Warning("audio source on '", object().name(), "': one-shot without a clip");
    return;
  }
  // The scale has no upper limit, so volume 0.5 with scale 3 gives 1.5; negative scales give 0 and
  // non-finite ones count as 1.
  const float scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f;
  const float v = volume_ * scale;
  PlayRecord r{c->name, c, v, pitch_, world().time().time(), world().time().unscaledTime(),
               world().time().frameCount(), object().name(), output ? output->name() : std::string(), true, false};
  // The returned id is dropped, which is why later volume, pitch and mute changes do not reach a
  // one-shot.
  Audio(world()).Play(owner_, VoiceParams{c, mute_ ? 0.0f : v, pitch_, false, output}, std::move(r));
}

void AudioSource::Stop() {
  Audio(world()).mixer().StopOwner(owner_);
  voice_ = 0;
}
void AudioSource::Pause() { Audio(world()).mixer().SetPaused(owner_, true); }
void AudioSource::UnPause() { Audio(world()).mixer().SetPaused(owner_, false); }

bool AudioSource::isPlaying() const {
  auto* sys = world().GetSystem<AudioSystem>();
  return sys && voice_ && sys->mixer().IsPlaying(voice_);
}
bool AudioSource::isPlayingAny() const {
  auto* sys = world().GetSystem<AudioSystem>();
  return sys && sys->mixer().OwnerPlaying(owner_);
}
double AudioSource::time() const {
  auto* sys = world().GetSystem<AudioSystem>();
  return sys && voice_ ? sys->mixer().Position(voice_) : 0.0;
}

void AudioSource::OnSetUp() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnTearDown() {
  // Looks the system up instead of calling Audio(), which would add one during teardown.
  if (auto* sys = world().GetSystem<AudioSystem>()) sys->mixer().StopOwner(owner_);
  voice_ = 0;
}

}  // namespace pp::audio
