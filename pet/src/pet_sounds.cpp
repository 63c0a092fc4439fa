/*
 * Builds the pet's sound effects in code and bundles them with particle bursts into effect packs
 * for cats and dogs. The clip functions describe a sound as synthesizer layers, build it on the
 * first call and hand out the same shared clip afterwards; those taking an index pick one of
 * several variants. MakePacks joins these clips, a few general sounds and the Burst templates into
 * a PetPacks set, and Packs keeps one finished set for each kind. Clips and templates are shared
 * between packs, so a change to one reaches its other users too.
 */
#include "pp/pet/pet_sounds.h"

#include <array>

#include "pp/audio/sounds.h"
#include "pp/audio/synth.h"
#include "pp/render/particles.h"

namespace pp::pet_sounds {

namespace {
using audio::synth::Envelope;
using audio::synth::Layer;
using audio::synth::Wave;

// Takes the layers by value so that callers can pass a braced list or, as Purr does, a vector
// filled in a loop.
audio::ClipPtr Fx(const char* name, std::vector<Layer> layers) { return audio::synth::Effect(name, layers); }
}  // namespace

audio::ClipPtr Crunch() {
  // Two bites 0.11 s apart, each a burst of noise over a falling tone. The second pair is quieter
  // (0.45 and 0.3 against 0.55 and 0.35) and a little higher, so it does not sound like a plain
  // repeat. The static is initialised once, even if several threads make the first call together.
  static const auto c = Fx("pet_crunch", {
      Layer{Wave::Noise, 1, 1, 0.05f, 0.0f, Envelope{0.001f, 0.04f, 0.0f, 0.02f}, 0.55f, 2600.0f},
      Layer{Wave::Sine, 220, 120, 0.05f, 0.0f, Envelope{0.001f, 0.04f, 0.0f, 0.02f}, 0.35f, 0.0f},
      Layer{Wave::Noise, 1, 1, 0.05f, 0.11f, Envelope{0.001f, 0.04f, 0.0f, 0.02f}, 0.45f, 3200.0f},
      Layer{Wave::Sine, 240, 130, 0.05f, 0.11f, Envelope{0.001f, 0.04f, 0.0f, 0.02f}, 0.3f, 0.0f}});
  return c;
}

audio::ClipPtr Gulp() {
  // Both tones fall in pitch; the triangle enters 0.02 s after the sine.
  static const auto c = Fx("pet_gulp", {Layer{Wave::Sine, 520, 170, 0.16f, 0.0f, Envelope{0.005f, 0.1f, 0.4f, 0.06f}, 0.7f, 0.0f},
                                        Layer{Wave::Triangle, 260, 90, 0.12f, 0.02f, Envelope{0.005f, 0.08f, 0.3f, 0.05f}, 0.25f, 900.0f}});
  return c;
}

audio::ClipPtr Lap(int i) {
  // The three variants are built together on the first call, whichever index it asks for.
  static const std::array<audio::ClipPtr, 3> c{
      Fx("pet_lap_0", {Layer{Wave::Sine, 420, 900, 0.06f, 0.0f, Envelope{0.002f, 0.04f, 0.2f, 0.03f}, 0.55f, 0.0f},
                       Layer{Wave::Noise, 1, 1, 0.03f, 0.0f, Envelope{0.001f, 0.02f, 0.0f, 0.02f}, 0.12f, 2000.0f}}),
      Fx("pet_lap_1", {Layer{Wave::Sine, 480, 1050, 0.06f, 0.0f, Envelope{0.002f, 0.04f, 0.2f, 0.03f}, 0.55f, 0.0f},
                       Layer{Wave::Noise, 1, 1, 0.03f, 0.0f, Envelope{0.001f, 0.02f, 0.0f, 0.02f}, 0.12f, 2200.0f}}),
      Fx("pet_lap_2", {Layer{Wave::Sine, 380, 820, 0.07f, 0.0f, Envelope{0.002f, 0.05f, 0.2f, 0.03f}, 0.55f, 0.0f},
                       Layer{Wave::Noise, 1, 1, 0.03f, 0.0f, Envelope{0.001f, 0.02f, 0.0f, 0.02f}, 0.12f, 1800.0f}})};
  // The unsigned cast keeps the index in range for a negative i too, though it does not count
  // backwards: 4 gives slot 1, and -1 gives slot 0 because the largest size_t value is divisible
  // by 3.
  return c[static_cast<size_t>(i) % c.size()];
}

audio::ClipPtr Stroke(int i) {
  // Noise without a tone, with a slow attack so that the stroke swells instead of clicking.
  static const std::array<audio::ClipPtr, 2> c{
      Fx("pet_stroke_0", {Layer{Wave::Noise, 1, 1, 0.22f, 0.0f, Envelope{0.08f, 0.1f, 0.5f, 0.1f}, 0.35f, 1100.0f}}),
      Fx("pet_stroke_1", {Layer{Wave::Noise, 1, 1, 0.26f, 0.0f, Envelope{0.1f, 0.1f, 0.5f, 0.12f}, 0.32f, 1400.0f}})};
  return c[static_cast<size_t>(i) % c.size()];
}

audio::ClipPtr Purr() {
  // A purr is a low buzz pulsing about 25 times a second: many short overlapping grains.
  static const auto c = [] {
    // Built in a loop because the 30 layers differ only in start time and level.
    std::vector<Layer> grains;
    for (int i = 0; i < 30; ++i) {
      // Grains start 0.04 s apart, which gives the 25 pulses a second; the last one, i = 29,
      // starts at 1.16 s.
      const float t = 0.04f * static_cast<float>(i);
      // The integer division groups six grains, or 0.24 s, into a breath: i = 0 to 5 gives 0.22, 6
      // to 11 gives 0.30, and 12 is back at 0.22. Thirty grains make five groups, so the clip
      // begins and ends on the quieter level.
      const float v = 0.22f + 0.08f * static_cast<float>((i / 6) % 2);  // in and out breaths
      grains.push_back(Layer{Wave::Saw, 52, 50, 0.035f, t, Envelope{0.008f, 0.02f, 0.5f, 0.01f}, v, 380.0f});
    }
    return Fx("pet_purr", grains);
  }();
  return c;
}

audio::ClipPtr Scrub(int i) {
  // The first variant slides up, the second slides down, and the third is mostly noise with a
  // short high tone after 0.04 s.
  static const std::array<audio::ClipPtr, 3> c{
      Fx("pet_scrub_0", {Layer{Wave::Sine, 1700, 2300, 0.09f, 0.0f, Envelope{0.01f, 0.05f, 0.4f, 0.03f}, 0.3f, 0.0f},
                         Layer{Wave::Noise, 1, 1, 0.12f, 0.0f, Envelope{0.02f, 0.06f, 0.3f, 0.04f}, 0.25f, 3500.0f}}),
      Fx("pet_scrub_1", {Layer{Wave::Sine, 2100, 1600, 0.08f, 0.0f, Envelope{0.01f, 0.05f, 0.4f, 0.03f}, 0.28f, 0.0f},
                         Layer{Wave::Noise, 1, 1, 0.1f, 0.0f, Envelope{0.02f, 0.05f, 0.3f, 0.04f}, 0.25f, 4000.0f}}),
      Fx("pet_scrub_2", {Layer{Wave::Noise, 1, 1, 0.14f, 0.0f, Envelope{0.03f, 0.06f, 0.3f, 0.05f}, 0.3f, 3000.0f},
                         Layer{Wave::Sine, 2600, 2900, 0.05f, 0.04f, Envelope{0.005f, 0.03f, 0.2f, 0.02f}, 0.18f, 0.0f}})};
  return c[static_cast<size_t>(i) % c.size()];
}

audio::ClipPtr Boing() {
  // The sine rises to 720 and the triangle takes over at 720 on its way down, starting at 0.16 s
  // while the sine still has 0.02 s to run. Change the meeting pitch in both layers or the bounce
  // breaks in two.
  static const auto c = Fx("pet_boing", {Layer{Wave::Sine, 180, 720, 0.18f, 0.0f, Envelope{0.005f, 0.1f, 0.5f, 0.08f}, 0.55f, 0.0f},
                                         Layer{Wave::Triangle, 720, 360, 0.16f, 0.16f, Envelope{0.005f, 0.1f, 0.3f, 0.08f}, 0.3f, 0.0f},
                                         Layer{Wave::Sine, 1568, 1568, 0.3f, 0.08f, Envelope{0.002f, 0.3f, 0.0f, 0.05f}, 0.18f, 0.0f}});
  return c;
}

audio::ClipPtr Meow() {
  // The second saw starts at 0.16 s, just as the first ends, and at the same pitch of 820, so the
  // two are heard as one rising and falling cry.
  static const auto c = Fx("pet_meow", {Layer{Wave::Saw, 560, 820, 0.16f, 0.0f, Envelope{0.03f, 0.05f, 0.8f, 0.02f}, 0.28f, 1800.0f},
                                        Layer{Wave::Saw, 820, 520, 0.22f, 0.16f, Envelope{0.01f, 0.08f, 0.6f, 0.1f}, 0.28f, 1500.0f},
                                        Layer{Wave::Sine, 1120, 1040, 0.3f, 0.05f, Envelope{0.05f, 0.1f, 0.5f, 0.1f}, 0.12f, 0.0f}});
  return c;
}

audio::ClipPtr Woof() {
  // Two barks, the second at 0.22 s; the noise layer belongs to the first alone.
  static const auto c = Fx("pet_woof", {Layer{Wave::Square, 210, 150, 0.12f, 0.0f, Envelope{0.005f, 0.06f, 0.5f, 0.05f}, 0.3f, 900.0f},
                                        Layer{Wave::Noise, 1, 1, 0.08f, 0.0f, Envelope{0.002f, 0.05f, 0.2f, 0.03f}, 0.2f, 1200.0f},
                                        Layer{Wave::Square, 230, 160, 0.1f, 0.22f, Envelope{0.005f, 0.05f, 0.5f, 0.05f}, 0.26f, 900.0f}});
  return c;
}

audio::ClipPtr Sparkle() {
  static const auto c = Fx("pet_sparkle", {Layer{Wave::Sine, 1760, 1760, 0.18f, 0.0f, Envelope{0.002f, 0.16f, 0.0f, 0.05f}, 0.25f, 0.0f},
                                           Layer{Wave::Sine, 2217, 2217, 0.18f, 0.07f, Envelope{0.002f, 0.16f, 0.0f, 0.05f}, 0.22f, 0.0f},
                                           Layer{Wave::Sine, 2637, 2637, 0.28f, 0.14f, Envelope{0.002f, 0.26f, 0.0f, 0.05f}, 0.2f, 0.0f}});
  return c;
}

// The 3.8 s layers are sized to fit inside the 4 s pump, so a change to the pump time has to be
// carried over here. Variant 1 sweeps higher, 220 to 640 instead of 180 to 520.
audio::ClipPtr PumpFill(int i) {
  // Air rushing into the balloon for the whole pump (4 s): a hiss that rises, with a squeaky
  // stretch of rubber on top.
  static const std::array<audio::ClipPtr, 2> c{
      Fx("pet_pump_fill_0", {Layer{Wave::Noise, 1, 1, 3.8f, 0.0f, Envelope{0.05f, 0.2f, 0.8f, 0.2f}, 0.18f, 1800.0f},
                             Layer{Wave::Triangle, 180, 520, 3.8f, 0.0f, Envelope{0.1f, 0.2f, 0.7f, 0.2f}, 0.12f, 1200.0f}}),
      Fx("pet_pump_fill_1", {Layer{Wave::Noise, 1, 1, 3.8f, 0.0f, Envelope{0.05f, 0.2f, 0.8f, 0.2f}, 0.18f, 2200.0f},
                             Layer{Wave::Triangle, 220, 640, 3.8f, 0.0f, Envelope{0.1f, 0.2f, 0.7f, 0.2f}, 0.1f, 1400.0f}})};
  return c[static_cast<size_t>(i) % c.size()];
}

namespace {
// Makes a template for a one-shot particle effect; nothing is emitted until its build function
// runs on an object. The default direction and arc serve the hearts, while the other bursts pass
// their own.
std::shared_ptr<const Template> Burst(const char* name, ParticleShape shape, Color a, Color b, int count, FloatRange speed,
                                      FloatRange size, float gravity, float direction = 90.0f, float arc = 120.0f) {
  auto t = std::make_shared<Template>();
  t->name = name;
  // Captures by value, because the template outlives this call and its arguments.
  t->build = [=](Object& root) {
    auto& p = root.AddComponent<ParticleSystem>();
    p.duration = 0.2f;
    p.bursts = {{0.0f, count}};
    p.startLifetime = {0.5f, 0.9f};
    p.startSpeed = speed;
    p.startSize = size;
    p.startColorA = a;
    p.startColorB = b;
    p.gravity = gravity;
    p.drag = 0.8f;
    p.direction = direction;
    p.arcDegrees = arc;
    p.radius = 0.15f;
    p.shape = shape;
    p.endSizeMultiplier = 0.6f;
    p.sortingOrder = 95;
    // The effect cleans up after itself once its particles are done, so whoever spawns it need not
    // keep track of it.
    p.stopAction = ParticleStopAction::Destroy;
  };
  return t;
}

// One flag switches both pitch and volume variation. A pack may have no clips (particles alone) or
// no particles (sound alone).
FXPackPtr Pack(const char* name, std::vector<audio::ClipPtr> clips, bool pitch, std::shared_ptr<const Template> particles = nullptr) {
  auto p = std::make_shared<QVR_FXPack>();
  p->name = name;
  p->clips = std::move(clips);
  p->randomizePitch = pitch;
  p->randomizeVolume = pitch;
  p->particleFX = std::move(particles);
  return p;
}

PetPacks MakePacks(PetKind kind) {
  const Color pink = Color::Hex(0xFF7AA2), sunny = Color::Hex(0xFFC93C), ocean = Color::Hex(0x4CC9F0),
              white = Color::White(), crumb = Color::Hex(0xE0A060);
  auto hearts = Burst("hearts", ParticleShape::Sprite, pink, Color::Hex(0xFF9EBB), 6, {1.0f, 2.0f}, {0.3f, 0.45f}, -0.5f);
  // Hearts are drawn with the shared heart icon.
  auto heartTemplate = std::make_shared<Template>(*hearts);
  // Wraps a copy of the original build function instead of changing the hearts template. The
  // wrapped call has to come first, since it adds the ParticleSystem that the next line looks up
  // and dereferences.
  heartTemplate->build = [build = hearts->build](Object& root) {
    build(root);
    root.GetComponent<ParticleSystem>()->sprite = Assets::GetSprite("icons/heart.svg");
  };
  auto sparkles = Burst("sparkles", ParticleShape::Star, sunny, white, 10, {1.5f, 3.0f}, {0.15f, 0.3f}, 0.0f, 90.0f, 360.0f);
  auto crumbs = Burst("crumbs", ParticleShape::Disc, crumb, sunny, 10, {1.5f, 2.5f}, {0.06f, 0.12f}, 6.0f, 90.0f, 140.0f);
  auto drops = Burst("drops", ParticleShape::Disc, ocean, white, 12, {1.5f, 3.0f}, {0.08f, 0.16f}, 7.0f, 90.0f, 100.0f);
  auto bigSplash = Burst("splash", ParticleShape::Disc, ocean, white, 24, {3.0f, 5.5f}, {0.1f, 0.22f}, 9.0f, 90.0f, 80.0f);
  auto puff = Burst("puff", ParticleShape::Disc, Color::Hex(0xC9CCD6), white, 12, {1.0f, 2.5f}, {0.15f, 0.35f}, -0.5f, 90.0f, 360.0f);
  PetPacks p;
  // The kind matters for the welcome, patting start and celebration voices; the remaining packs
  // are the same for both pets.
  p.welcome = Pack("welcome", {kind == PetKind::Dog ? Woof() : Meow()}, false, heartTemplate);
  p.eat = Pack("eat", {Crunch()}, true, crumbs);
  p.affection = Pack("affection", {Gulp(), Sparkle()}, false, heartTemplate);
  p.playItemEating = Pack("play_item_eating", {}, false, sparkles);
  p.playItem = Pack("play_item", {Boing()}, true);
  p.pattingStart = Pack("patting_start", {kind == PetKind::Dog ? Woof() : Meow()}, true, heartTemplate);
  p.balloonHit = Pack("balloon_hit", {audio::sounds::Whoosh()}, true);
  p.balloonPlay = Pack("balloon_play", {Boing()}, true, sparkles);
  p.drink = Pack("drink", {Lap(0), Lap(1), Lap(2)}, true);
  p.drinkParticles = Pack("drink_particles", {}, false, drops);
  p.waterSplash = Pack("water_splash", {audio::sounds::Splash()}, true, bigSplash);
  p.poopCleanup = Pack("poop_cleanup", {audio::sounds::Pop(), Sparkle()}, true, puff);
  p.continuousPatting = Pack("continuous_patting", {Purr()}, false);
  p.stroke = Pack("stroke", {Stroke(0), Stroke(1)}, false);
  auto confetti = Burst("balloon_pop", ParticleShape::Star, pink, sunny, 16, {2.5f, 4.5f}, {0.12f, 0.26f}, 3.0f, 90.0f, 360.0f);
  p.balloonPop = Pack("balloon_pop", {audio::sounds::Pop()}, true, confetti);
  p.pumpFinish = Pack("pump_finish", {Sparkle()}, true);
  p.dropGlitter = Pack("drop_glitter", {Sparkle()}, true, sparkles);
  p.celebration = Pack("celebration", {kind == PetKind::Dog ? Woof() : Meow(), Sparkle()}, false);
  p.scrub = {Pack("scrub_a", {Scrub(0), Scrub(1)}, false), Pack("scrub_b", {Scrub(2)}, false)};
  return p;
}
}  // namespace

const PetPacks& Packs(PetKind kind) {
  // Both sets are built on the first call and live until the program ends, so the returned
  // reference stays valid. The order here, cat then dog, must match the index below.
  static const std::array<PetPacks, 2> packs{MakePacks(PetKind::Cat), MakePacks(PetKind::Dog)};
  return packs[kind == PetKind::Dog ? 1 : 0];
}

}  // namespace pp::pet_sounds
