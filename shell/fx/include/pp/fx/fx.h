// Effect packs: a sound (one of several clips, optionally with a random pitch and volume) and
// an optional particle effect, played together at a position through the hub QVR_FXActions by
// the effects manager that survives scene loads. The manager's audio owner has five sources:
// base, background, pitched, second base and second pitched; a pack plays on the first pair
// (base, pitched) or the second (second base, second pitched), on the pitched one of the pair
// when its pitch is random.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pp/audio/audio_source.h"
#include "pp/audio/clip.h"
#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/core/singleton.h"
#include "pp/core/world.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"

namespace pp {

struct QVR_FXPack {
  static constexpr float kMinPitch = 0.85f;
  static constexpr float kMaxPitch = 1.15f;
  static constexpr float kMinVolume = 0.85f;
  static constexpr float kMaxVolume = 1.0f;

  std::string name;
  /// One is chosen uniformly at each play; none: no sound.
  std::vector<audio::ClipPtr> clips;
  bool randomizePitch = false;   // uniform in kMinPitch..kMaxPitch, else 1
  bool randomizeVolume = false;  // uniform in kMinVolume..kMaxVolume, else 1
  /// Particle effect made at the play position (optional); a colour override is handed to
  /// its emitters.
  std::shared_ptr<const Template> particleFX;
};

using FXPackPtr = std::shared_ptr<const QVR_FXPack>;

enum class FXSourcePair { First, Second };

struct FXRequest {
  const QVR_FXPack* pack = nullptr;
  Vec3 position{};
  FXSourcePair pair = FXSourcePair::First;
  std::optional<Color> color{};
};

/// Event hub of effect packs (raised only when someone listens).
struct QVR_FXActions {
  static inline Event<const FXRequest&> onFXPackRequested;

  static void TriggerFXPackAtPosition(const QVR_FXPack& pack, Vec3 position);
  static void TriggerFXPackAtPositionOnSecondSource(const QVR_FXPack& pack, Vec3 position);
  static void TriggerFXPackAtPositionWithColor(const QVR_FXPack& pack, Vec3 position, Color color,
                                               FXSourcePair pair = FXSourcePair::First);
  /// The same for packs held by pointer: a missing pack is a warning and nothing plays.
  static void TriggerFXPackAtPosition(const FXPackPtr& pack, Vec3 position);
  static void TriggerFXPackAtPositionOnSecondSource(const FXPackPtr& pack, Vec3 position);
  static void TriggerFXPackAtPositionWithColor(const FXPackPtr& pack, Vec3 position, Color color,
                                               FXSourcePair pair = FXSourcePair::First);
};

/// Owner of the effect and background sources. Sources not wired by the scene are made as
/// children at set-up ("Base Source", "Background Source", "Pitched Source",
/// "Second Base Source", "Second Pitched Source").
class QVRAudioManager : public Behaviour {
 public:
  Ref<audio::AudioSource> baseSource;
  Ref<audio::AudioSource> backgroundSource;
  Ref<audio::AudioSource> pitchedSource;
  Ref<audio::AudioSource> secondBaseSource;
  Ref<audio::AudioSource> secondPitchedSource;

  /// One-shot on the pair's base source.
  void PlayOneShot(const audio::ClipPtr& clip, float volume, FXSourcePair pair);
  /// One-shot on the pair's pitched source at `pitch` (the one-shot keeps it).
  void PlayPitchedOneShot(const audio::ClipPtr& clip, float volume, float pitch, FXSourcePair pair);
  /// Loops `clip` on the background source (null stops it).
  void PlayBackground(const audio::ClipPtr& clip, float volume = 1.0f);

  void OnSetUp() override;

 private:
  audio::AudioSource* Make(const char* name);
};

/// Plays every requested pack: the sound through the QVRAudioManager on its own object
/// (made when absent), the particle effect at the position. Persistent singleton.
class QVR_FXManager : public PersistentSingleton<QVR_FXManager> {
 public:
  Ref<QVRAudioManager> audioManager;

  void Play(const FXRequest& request);
  void OnEnable() override;

 protected:
  void OnSingletonSetUp() override;
};

/// An object with the manager, its audio owner and the five sources, for scenes to create.
Template MakeFXManagerTemplate();

/// Plays its pack at its position on the second source pair when it is created.
class PlayFXOnAwake : public Behaviour {
 public:
  FXPackPtr pack;
  void OnSetUp() override;
};

/// Plays its pack at its position (first pair) `delay` seconds of scaled time after start.
class ParticleFXOnStart : public Behaviour {
 public:
  FXPackPtr pack;
  float delay = 0.0f;
  void OnStart() override;
};

}  // namespace pp
