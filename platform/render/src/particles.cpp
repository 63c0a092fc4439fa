/*
 * Simulates and draws short-lived particles released by an emitter. Play rewinds the emission
 * clock; each update then moves and expires the living particles before new ones are released from
 * timed bursts and a steady rate. Particles live in world space, and Draw derives their colour and
 * size from age without changing them. PlayEffect starts every emitter of an instantiated template
 * and adds a watcher that destroys the tree once all have finished. A ready-made confetti template
 * ends the code.
 */
#include "pp/render/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pp/core/object.h"

namespace pp {

namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

// A fixed value draws no random number, so it does not advance the world's shared random sequence.
float Pick(Random& r, FloatRange range) { return range.min == range.max ? range.min : r.Range(range.min, range.max); }
}  // namespace

// Particles that are still alive stay; only the emission state starts over.
void ParticleSystem::Play() {
  playing_ = true;
  finishedHandled_ = false;
  elapsed_ = 0.0f;
  emitAccumulator_ = 0.0f;
  nextBurst_ = 0;
  // Simulate walks the bursts with a single index and stops at the first one that is not due, so
  // they must be in time order.
  std::sort(bursts.begin(), bursts.end(), [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
}

// Ends emission only: living particles go on moving until their lifetime runs out.
void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::OnStart() {
  if (playOnAwake && !playing_ && particles_.empty()) Play();
}

void ParticleSystem::Emit(int count) {
  Random& rnd = world().random();
  const Vec2 origin = transform().position().xy();
  // Particles over the limit are dropped, not postponed.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    Particle p;
    // The arc is centred on `direction`: 90 with an arc of 60 gives angles from 60 to 120 degrees.
    const float a = (direction + rnd.Range(-0.5f, 0.5f) * arcDegrees) * kDeg;
    const Vec2 dir{std::cos(a), std::sin(a)};
    Vec2 offset{};
    if (radius > 0) {
      // The square root spreads births evenly over the disc's area; a plain random radius would
      // crowd them at the centre. A value of 0.25 gives half the radius, which encloses a quarter
      // of the area.
      const float r = radius * std::sqrt(rnd.Value());
      const float t = rnd.Range(0.0f, 2.0f * std::numbers::pi_v<float>);
      offset = {r * std::cos(t), r * std::sin(t)};
    }
    p.position = origin + offset;
    p.velocity = dir * Pick(rnd, startSpeed);
    // The lower bound keeps the lifetime above zero, because Draw divides by it.
    p.lifetime = std::max(0.01f, Pick(rnd, startLifetime));
    p.size = Pick(rnd, startSize);
    p.rotation = Pick(rnd, startRotation);
    p.angularVelocity = Pick(rnd, angularVelocity);
    p.color = colorOverride_ ? *colorOverride_ : Color::Lerp(startColorA, startColorB, rnd.Value());
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  for (Particle& p : particles_) {
    p.age += dt;
    // World y points up, so positive gravity lowers the velocity. Velocity is updated before
    // position, so the move already uses the new speed.
    p.velocity.y -= gravity * dt;
    // Clamped at zero so that a long step stops the particle instead of reversing it. With drag
    // 1.2 and a step of 0.05 the factor is 0.94.
    if (drag > 0) p.velocity *= std::max(0.0f, 1.0f - drag * dt);
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (playing_) {
    elapsed_ += dt;
    // A loop, because one long step may pass several bursts.
    while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= elapsed_) {
      Emit(bursts[nextBurst_].count);
      ++nextBurst_;
    }
    if (rateOverTime > 0) {
      emitAccumulator_ += rateOverTime * dt;
      const int n = static_cast<int>(emitAccumulator_);
      // The fraction is carried over so that low rates still emit: at 10 per second and steps of
      // 0.016, each step adds 0.16, the seventh reaches 1.12, releases one particle and keeps
      // 0.12.
      emitAccumulator_ -= static_cast<float>(n);
      Emit(n);
    }
    if (elapsed_ >= duration) {
      if (looping) {
        // The overshoot is kept so that cycles do not drift: with a duration of 2, a time of 2.3
        // becomes 0.3, and bursts due by then fire at once. The minimum avoids fmod by zero, which
        // would give NaN.
        elapsed_ = std::fmod(elapsed_, std::max(duration, 1e-3f));
        nextBurst_ = 0;
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= elapsed_) {
          Emit(bursts[nextBurst_].count);
          ++nextBurst_;
        }
      } else {
        playing_ = false;
      }
    }
  }
}

void ParticleSystem::OnUpdate() {
  Simulate(time().deltaTime());
  // The flag makes the stop action run once; Play clears it.
  if (!isAlive() && !finishedHandled_ && stopAction != ParticleStopAction::None) {
    finishedHandled_ = true;
    if (stopAction == ParticleStopAction::Destroy)
      world().Destroy(object());
    else
      object().SetActive(false);
  }
}

namespace {
void StarPath(std::vector<Vec2>& pts, Vec2 c, float outer, float rotDeg) {
  pts.clear();
  const float inner = outer * 0.5f;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart alternate between the outer and inner radius, starting with a
    // tip at 90 degrees, straight up in world space.
    const float a = (rotDeg + 90.0f + i * 36.0f) * kDeg;
    const float r = (i % 2 == 0) ? outer : inner;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
}
}  // namespace

void ParticleSystem::Draw(Painter& painter, const Affine2& worldToFrame) {
  if (particles_.empty()) return;
  // Replaces the painter's map, and it stays in place after this method returns.
  painter.SetTransform(worldToFrame);
  std::vector<Vec2> pts;
  for (const Particle& p : particles_) {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    const Color c = p.color * Color::Lerp(Color::White(), endColorMultiplier, t);
    // Goes linearly from full size to the end multiplier: with 0.6, a particle at half its life is
    // drawn at 0.8 of its size.
    const float size = p.size * (1.0f + (endSizeMultiplier - 1.0f) * t);
    if (c.a <= 0.0f || size <= 0.0f) continue;
    switch (shape) {
      case ParticleShape::Disc:
        painter.FillCircle(p.position, size * 0.5f, c);
        break;
      case ParticleShape::Star:
        StarPath(pts, p.position, size * 0.5f, p.rotation);
        painter.FillPolygon(pts, c);
        break;
      case ParticleShape::Sprite:
        if (!sprite) break;
        painter.Save();
        // Read from the right: flip, rotate, then move. The flip turns the picture upright, as its
        // rows run downwards while world y runs upwards. Save and Restore keep one particle's map
        // from reaching the next.
        painter.Transform(Affine2::Translate(p.position.x, p.position.y) * Affine2::Rotate(p.rotation * kDeg) *
                          Affine2::Scale(1, -1));
        painter.DrawSprite(*sprite, {-size * 0.5f, -size * 0.5f, size, size}, c);
        painter.Restore();
        break;
    }
  }
}

Object& PlayEffect(World& world, const Template& effect, Vec3 position, std::optional<Color> color) {
  Object& root = world.Instantiate(effect, position);
  std::vector<ParticleSystem*> systems;
  root.GetComponentsInChildren(systems, true);
  for (ParticleSystem* ps : systems) {
    if (color) ps->SetColorOverride(color);
    // An emitter that finishes early must not remove or disable an object the others still need;
    // the watcher below takes over that job.
    ps->stopAction = ParticleStopAction::None;
    ps->playOnAwake = false;
    ps->Play();
  }
  // One watcher removes the whole tree when every emitter is done.
  struct Reaper : Behaviour {
    std::vector<Ref<ParticleSystem>> systems;
    void OnLateUpdate() override {
      for (auto& s : systems)
        if (s && s->isAlive()) return;
      world().Destroy(object());
    }
  };
  auto& reaper = root.AddComponent<Reaper>();
  for (ParticleSystem* ps : systems) reaper.systems.emplace_back(ps);
  return root;
}

Template ConfettiBurstEffect() {
  return Template{"ConfettiBurst", [](Object& root) {
                    auto& stars = root.AddComponent<ParticleSystem>();
                    stars.shape = ParticleShape::Star;
                    stars.duration = 0.2f;
                    stars.bursts = {{0.0f, 28}};
                    stars.startSpeed = {3.0f, 7.0f};
                    stars.startLifetime = {0.9f, 1.4f};
                    stars.startSize = {0.25f, 0.5f};
                    stars.angularVelocity = {-180.0f, 180.0f};
                    stars.gravity = 6.0f;
                    stars.drag = 1.2f;
                    stars.startColorA = Color::Hex(0xffc93c);
                    stars.startColorB = Color::Hex(0xff7aa2);
                    stars.endColorMultiplier = Color(1, 1, 1, 0);
                    stars.endSizeMultiplier = 0.6f;
                    stars.sortingOrder = 100;
                    auto& dots = root.AddComponent<ParticleSystem>();
                    dots.shape = ParticleShape::Disc;
                    dots.duration = 0.2f;
                    dots.bursts = {{0.0f, 22}};
                    dots.startSpeed = {2.0f, 6.0f};
                    dots.startLifetime = {0.7f, 1.2f};
                    dots.startSize = {0.12f, 0.28f};
                    dots.gravity = 5.0f;
                    dots.drag = 1.0f;
                    dots.startColorA = Color::Hex(0x4cc9f0);
                    dots.startColorB = Color::Hex(0x7bd389);
                    dots.endColorMultiplier = Color(1, 1, 1, 0);
                    dots.sortingOrder = 100;
                  }};
}

}  // namespace pp
