// Things in the room the pet deals with: the soap, the bath's splash area, poop and cobwebs.
#pragma once

#include <vector>

#include "pp/audio/audio_source.h"
#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/core/singleton.h"
#include "pp/fx/fx.h"
#include "pp/pet/user_interaction.h"
#include "pp/render/particles.h"

namespace pp {

class Cleanable;

/// On the soap item: rubbing sounds pitched by how fast it moves, bubbles, and dirt flakes
/// while the pet is still dirty.
class Soap final : public Behaviour {
 public:
  Ref<audio::AudioSource> audioSource;
  Ref<ParticleSystem> bubbleParticleSystem;
  Ref<ParticleSystem> dirtParticleSystem;
  /// Squared 2D distance moved per frame (world units) mapped onto the pitch range.
  Vec2 scrubVelocityRange{0.0004f, 0.04f};
  Vec2 scrubPitchRange{0.85f, 1.35f};
  std::vector<FXPackPtr> scrubFX;
  float sfxCooldown = 0.6f;

  void Scrubbing(Cleanable& c);
  void StopScrubbing();
  bool scrubbing() const { return soundCheck_; }
  /// The pitch of the last scrub sound (1 before any).
  float lastPitch() const { return lastPitch_; }
  int scrubSounds() const { return scrubSounds_; }

  void OnSetUp() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  Ref<Cleanable> cleanable_;
  bool wasDirty_ = false;
  bool soundCheck_ = false;
  bool dirtCheck_ = false;
  float _sfxTimer = 0.0f;
  Vec2 previous_{}, current_{};
  float lastPitch_ = 1.0f;
  int scrubSounds_ = 0;
};

/// Over the bath water: falling items make a splash.
class BathSplashTrigger final : public Behaviour {
 public:
  FXPackPtr waterSplashFX;
  /// A toy, food or drink item touched the water while moving at `verticalVelocity` (world
  /// units per second, negative downwards) with its sprite at `sortingOrder`.
  void ItemContact(Object& item, float verticalVelocity, int sortingOrder);
  int splashes() const { return splashes_; }
  void OnTriggerEnter2D(const Contact2D& c) override;

 private:
  int splashes_ = 0;
};

/// Poop or a cobweb: one tap cleans it away.
class TertiaryInteractable final : public Behaviour, public IInteractable {
 public:
  FXPackPtr cleanUpFX;
  bool touchable() const { return touchable_; }
  bool tapped() const { return tapped_; }
  void OnEnable() override { touchable_ = true; }
  void OnTouchDown() override;
  void OnTouchUp() override {}

 private:
  bool touchable_ = false;
  bool tapped_ = false;
};

/// Places poop and cobwebs for each visit (they are not stored).
class TertiartyInteractableManager final : public NonPersistentSingleton<TertiartyInteractableManager> {
 public:
  std::vector<Ref<Object>> poops;
  std::vector<Ref<Object>> cobwebs;

  /// The first active poop; without one the second poop is activated and returned.
  Object* GetActivePoopTransform();

 protected:
  void OnSingletonSetUp() override;
};

}  // namespace pp
