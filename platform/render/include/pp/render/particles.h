// Particle emitters: bursts and continuous emission, simulated on the frame loop in scaled
// time, drawn as tinted sprites or soft discs. A reusable effect is a pp::Template whose
// tree holds ParticleSystems; PlayEffect instantiates it, applies an optional colour
// override, plays it and removes the object when every emitter has finished.
#pragma once

#include <optional>
#include <vector>

#include "pp/core/world.h"
#include "pp/render/renderer.h"

namespace pp {

struct FloatRange {
  float min = 0.0f;
  float max = 0.0f;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}  // NOLINT: a constant reads naturally
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

struct ParticleBurst {
  float time = 0.0f;  // seconds after the emitter starts (each loop)
  int count = 10;
};

enum class ParticleShape { Disc, Star, Sprite };
enum class ParticleStopAction { None, Disable, Destroy };

class ParticleSystem : public Renderer {
 public:
  struct Particle {
    Vec2 position;  // world units
    Vec2 velocity;  // world units per second
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 0.1f;      // world units (diameter)
    float rotation = 0.0f;  // degrees
    float angularVelocity = 0.0f;
    Color color;
  };

  // --- main -------------------------------------------------------------------------
  float duration = 1.0f;  // seconds of one emission cycle
  bool looping = false;
  bool playOnAwake = true;
  int maxParticles = 500;
  FloatRange startLifetime{0.6f, 1.0f};
  FloatRange startSpeed{2.0f, 4.0f};
  FloatRange startSize{0.15f, 0.3f};
  FloatRange startRotation{0.0f, 360.0f};
  FloatRange angularVelocity{0.0f, 0.0f};  // degrees per second
  /// Each particle's start colour is picked between these two.
  Color startColorA = Color::White();
  Color startColorB = Color::White();
  /// Multiplied onto the start colour over the particle's life.
  Color endColorMultiplier = Color(1, 1, 1, 0);
  float endSizeMultiplier = 1.0f;
  float gravity = 0.0f;  // world units per second squared, downwards
  float drag = 0.0f;     // fraction of speed lost per second
  // --- emission ---------------------------------------------------------------------
  float rateOverTime = 0.0f;  // particles per second
  std::vector<ParticleBurst> bursts;
  // --- shape ------------------------------------------------------------------------
  float radius = 0.0f;        // spawn within this circle
  float arcDegrees = 360.0f;  // directions spread around `direction`
  float direction = 90.0f;    // degrees, 90 = up
  // --- look -------------------------------------------------------------------------
  ParticleShape shape = ParticleShape::Disc;
  SpritePtr sprite;  // for ParticleShape::Sprite
  ParticleStopAction stopAction = ParticleStopAction::None;

  void Play();
  /// Stops emitting; live particles finish their lives.
  void Stop();
  void Clear() { particles_.clear(); }
  /// Emits `count` particles now.
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  /// Playing or still showing particles.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Replaces both start colours (alpha included) until cleared.
  void SetColorOverride(std::optional<Color> c) { colorOverride_ = c; }

  void OnStart() override;
  void OnUpdate() override;
  void Draw(Painter& painter, const Affine2& worldToFrame) override;

 private:
  void Simulate(float dt);
  std::vector<Particle> particles_;
  std::optional<Color> colorOverride_;
  bool playing_ = false;
  bool finishedHandled_ = false;
  float elapsed_ = 0.0f;
  float emitAccumulator_ = 0.0f;
  size_t nextBurst_ = 0;
};

/// Instantiates `effect` at `position`, overrides its emitters' colour when given, plays
/// them and destroys the object once all have finished.
Object& PlayEffect(World& world, const Template& effect, Vec3 position, std::optional<Color> color = std::nullopt);

/// A ready-made confetti burst (rounded stars and discs in the game palette).
Template ConfettiBurstEffect();

}  // namespace pp
