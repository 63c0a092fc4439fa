/*
 * Keeps a mixer group's named decibel parameters and turns the one called Volume into a linear
 * gain. SetFloat stores that gain atomically, so code mixing audio can read it without touching
 * the parameter map. A name must go through ExposeParameter before SetFloat or GetFloat accepts
 * it.
 */
#include "pp/audio/mixer_group.h"

#include <cmath>

namespace pp::audio {

AudioMixerGroup::AudioMixerGroup(std::string name) : name_(std::move(name)) { ExposeParameter("Volume", 0.0f); }

void AudioMixerGroup::ExposeParameter(std::string name, float db) {
  params_[std::move(name)] = db;
  // Storing Volume again refreshes gain_ when the exposed name is Volume itself, as in the
  // constructor.
  SetFloat("Volume", params_["Volume"]);
}

bool AudioMixerGroup::SetFloat(std::string_view parameter, float db) {
  auto it = params_.find(parameter);
  if (it == params_.end() || std::isnan(db)) return false;
  it->second = db;
  if (parameter == "Volume") gain_.store(DbToAmplitude(db), std::memory_order_relaxed);
  return true;
}

bool AudioMixerGroup::GetFloat(std::string_view parameter, float& db) const {
  auto it = params_.find(parameter);
  if (it == params_.end()) return false;
  db = it->second;
  return true;
}

float AudioMixerGroup::AmplitudeToDb(float amplitude) {
  // The negated test sends NaN to silence along with zero and negative amplitudes.
  if (!(amplitude > 0.0f)) return kSilenceDb;
  return std::max(kSilenceDb, 20.0f * std::log10(amplitude));
}

float AudioMixerGroup::DbToAmplitude(float db) {
  if (db <= kSilenceDb) return 0.0f;
  // Boost is capped at 20 dB, an amplitude of 10; -20 dB gives 0.1.
  return std::pow(10.0f, std::min(db, 20.0f) / 20.0f);
}

}  // namespace pp::audio
