/*
 * Ties one backend to one mixer, attaching it at construction and detaching it in the destructor
 * body, while mixer_ still exists.
 */
#include "pp/audio/audio_system.h"

namespace pp::audio {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  if (!backend_) backend_ = std::make_unique<SilentBackend>();
  backend_->Attach(mixer_);
}

AudioSystem::~AudioSystem() { backend_->Detach(); }

void AudioSystem::OnFrameStart(World& world) {
  // A pulling backend already advances voices as it renders; advancing here too would move them
  // twice.
  if (!backend_->pullsSamples()) mixer_.Advance(world.time().unscaledDeltaTime());
}

uint64_t AudioSystem::Play(uint64_t owner, VoiceParams params, PlayRecord record) {
  backend_->OnPlay(record);
  return mixer_.Start(owner, std::move(params));
}

AudioSystem& Audio(World& world) {
  if (auto* s = world.GetSystem<AudioSystem>()) return *s;
  return world.AddSystem<AudioSystem>();
}

}  // namespace pp::audio
