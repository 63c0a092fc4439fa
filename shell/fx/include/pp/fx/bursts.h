// Builders for the games' effect packs: a one-shot particle effect (a burst, a few bursts
// spread over time, or a short stream) in a game's look, and a pack of one sound with it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "pp/audio/clip.h"
#include "pp/core/world.h"
#include "pp/fx/fx.h"
#include "pp/math/color.h"
#include "pp/render/particles.h"

namespace pp::fx {

/// What all of one game's bursts share.
struct BurstStyle {
  std::optional<int> layer{};        // object layer (a game layer follows the game camera); none: default
  FloatRange lifetime{0.45f, 0.8f};  // seconds, unless the burst has its own
  float radius = 0.2f;               // spawn circle (world units), unless the burst has its own
  float endSizeMultiplier = 0.5f;
  int sortingOrder = 60;
};

/// One effect. Fields are in the order most bursts name them.
struct Burst {
  ParticleShape shape = ParticleShape::Disc;
  Color a = Color::White(), b = Color::White();  // start colours
  int count = 10;                                // particles per burst
  FloatRange speed{1.0f, 2.0f};                  // world units per second
  FloatRange size{0.12f, 0.22f};                 // world units
  float gravity = 1.0f;                          // world units per second squared, downwards
  float direction = 90.0f;                       // degrees, 90 = up
  float arc = 360.0f;                            // degrees spread around `direction`
  float duration = 0.2f;                         // seconds of emission
  std::optional<FloatRange> lifetime{};          // seconds; none: the style's
  int burstsOver = 1;                            // bursts spread evenly over `duration` (a trail)
  float rate = 0.0f;                             // > 0: a stream of this many per second, no bursts
  std::optional<float> radius{};                 // none: the style's
};

/// The effect as a template (played by an effect pack); it destroys itself when done.
std::shared_ptr<const Template> MakeBurst(std::string name, const BurstStyle& style, const Burst& burst);

/// A pack of `clip` (none: silent) and `particles` (none: sound only); `vary` randomises the
/// clip's pitch and volume.
FXPackPtr MakePack(std::string name, audio::ClipPtr clip, bool vary,
                   std::shared_ptr<const Template> particles = nullptr);

}  // namespace pp::fx
