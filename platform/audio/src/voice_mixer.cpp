/*
 * Mixes playing voices into interleaved stereo, resampling each clip by its pitch. Control calls
 * and Render share voices_ under one mutex, so a change takes effect no later than the next
 * rendered block. Stopping or finishing only marks a voice done; Start and Advance later erase
 * marked voices through Sweep. Time moves in one of two ways: Render consumes frames as it
 * produces sound, and Advance moves positions by elapsed seconds with no output.
 */
#include "pp/audio/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace pp::audio {

uint64_t VoiceMixer::Start(uint64_t owner, VoiceParams params) {
  // Returns 0 when there is nothing to play. Refusing empty clips here also keeps the fmod calls
  // in Render and Advance from dividing by a zero length.
  if (!params.clip || params.clip->frames() == 0) return 0;
  std::lock_guard lock(mutex_);
  Sweep();
  const uint64_t id = nextId_++;
  voices_.push_back(Voice{id, owner, std::move(params)});
  return id;
}

void VoiceMixer::Stop(uint64_t voice) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.id == voice) v.done = true;
}

void VoiceMixer::StopOwner(uint64_t owner) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.owner == owner) v.done = true;
}

void VoiceMixer::SetParams(uint64_t voice, float volume, float pitch, bool loop) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.id == voice) {
      v.p.volume = volume;
      v.p.pitch = pitch;
      v.p.loop = loop;
    }
}

void VoiceMixer::SetPaused(uint64_t owner, bool paused) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.owner == owner) v.paused = paused;
}

bool VoiceMixer::IsPlaying(uint64_t voice) const {
  std::lock_guard lock(mutex_);
  for (const auto& v : voices_)
    if (v.id == voice) return !v.done;
  // An id that was swept or never issued counts as not playing.
  return false;
}

bool VoiceMixer::OwnerPlaying(uint64_t owner) const {
  std::lock_guard lock(mutex_);
  for (const auto& v : voices_)
    if (v.owner == owner && !v.done) return true;
  return false;
}

double VoiceMixer::Position(uint64_t voice) const {
  std::lock_guard lock(mutex_);
  // Position is in clip frames, so dividing by the clip's rate gives seconds into the clip,
  // whatever the pitch.
  for (const auto& v : voices_)
    if (v.id == voice && !v.done) return v.pos / v.p.clip->sampleRate;
  return 0.0;
}

size_t VoiceMixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

void VoiceMixer::SetGlobalVolume(float v) {
  std::lock_guard lock(mutex_);
  // A NaN or infinite value leaves the previous volume in place.
  global_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : global_;
}

float VoiceMixer::globalVolume() const {
  std::lock_guard lock(mutex_);
  return global_;
}

// The caller must hold mutex_. Erasing moves elements, so no reference into voices_ may be kept
// across this call.
void VoiceMixer::Sweep() {
  std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

void VoiceMixer::Render(float* out, int frames) {
  std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
  std::lock_guard lock(mutex_);
  for (auto& v : voices_) {
    // A voice with zero or negative pitch stands still like a paused one; it stays in the list and
    // still counts as playing.
    if (v.done || v.paused || v.p.pitch <= 0.0f) continue;
    const AudioClip& c = *v.p.clip;
    const size_t n = c.frames();
    // Clip frames to move per output frame: a 22050 Hz clip at pitch 2 in a 44100 Hz mix steps by
    // 1.
    const double step = static_cast<double>(v.p.pitch) * c.sampleRate / kSampleRate;
    const float gain = v.p.volume * (v.p.group ? v.p.group->gain() : 1.0f) * global_;
    const bool stereo = c.channels == 2;
    for (int f = 0; f < frames; ++f) {
      if (v.pos >= static_cast<double>(n)) {
        if (!v.p.loop) {
          v.done = true;
          break;
        }
        // Keeps the overshoot so the loop stays in time: position 101.5 in a 100-frame clip
        // becomes 1.5.
        v.pos = std::fmod(v.pos, static_cast<double>(n));
      }
      const size_t i = static_cast<size_t>(v.pos);
      // The frame to blend towards. After the last one, a loop blends into frame 0 and a single
      // play holds the last sample, so no read passes the end.
      const size_t j = i + 1 < n ? i + 1 : (v.p.loop ? 0 : i);
      const float frac = static_cast<float>(v.pos - static_cast<double>(i));
      float l, r;
      if (stereo) {
        l = c.samples[2 * i] + (c.samples[2 * j] - c.samples[2 * i]) * frac;
        r = c.samples[2 * i + 1] + (c.samples[2 * j + 1] - c.samples[2 * i + 1]) * frac;
      } else {
        l = r = c.samples[i] + (c.samples[j] - c.samples[i]) * frac;
      }
      out[2 * f] += l * gain;
      out[2 * f + 1] += r * gain;
      v.pos += step;
    }
  }
  // Clamping waits until the voices are summed, so a loud voice can still be offset by another
  // before the limit applies.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void VoiceMixer::Advance(double seconds) {
  if (seconds <= 0.0) return;
  std::lock_guard lock(mutex_);
  for (auto& v : voices_) {
    if (v.done || v.paused || v.p.pitch <= 0.0f) continue;
    const double n = static_cast<double>(v.p.clip->frames());
    // Seconds become clip frames: 0.1 s at pitch 2 and 44100 Hz is 8820.
    v.pos += seconds * v.p.pitch * v.p.clip->sampleRate;
    if (v.pos >= n) {
      if (v.p.loop) v.pos = std::fmod(v.pos, n);
      else v.done = true;
    }
  }
  Sweep();
}

}  // namespace pp::audio
