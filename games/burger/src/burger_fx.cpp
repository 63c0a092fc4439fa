// The burger builder's sounds (synthesised once, like the game's other effects) and effect
// packs: tray touch, letting go, grabbing, placing, chomping with crumbs, and the monster's
// reactions (licking its lips, yuck, flame and frost breath, a small and a long burp).
#include "burger_fx.h"

#include <memory>

#include "pp/audio/sounds.h"
#include "pp/audio/synth.h"
#include "pp/core/object.h"
#include "pp/render/particles.h"

namespace pp::games::burger {

namespace {

using audio::synth::Envelope;
using audio::synth::Layer;
using audio::synth::Wave;

audio::ClipPtr Chomp() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "chomp", {Layer{Wave::Noise, 1, 1, 0.09f, 0, Envelope{0.002f, 0.06f, 0.2f, 0.04f}, 0.7f, 1400.0f},
                Layer{Wave::Sine, 180, 90, 0.08f, 0, Envelope{0.002f, 0.05f, 0.3f, 0.04f}, 0.6f, 0.0f},
                Layer{Wave::Noise, 1, 1, 0.06f, 0.13f, Envelope{0.002f, 0.04f, 0.1f, 0.03f}, 0.4f, 2200.0f}});
  return c;
}
audio::ClipPtr Burp(float seconds) {
  auto make = [](float s) {
    return audio::synth::Effect(
        s > 0.5f ? "long_burp" : "burp",
        {Layer{Wave::Saw, 130, 75, s, 0, Envelope{0.02f, 0.1f, 0.8f, 0.08f}, 0.45f, 700.0f},
         Layer{Wave::Noise, 1, 1, s, 0, Envelope{0.02f, 0.1f, 0.5f, 0.08f}, 0.2f, 500.0f}});
  };
  static const audio::ClipPtr small = make(0.35f), big = make(0.9f);
  return seconds > 0.5f ? big : small;
}
audio::ClipPtr Yuck() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "yuck", {Layer{Wave::Square, 320, 140, 0.45f, 0, Envelope{0.01f, 0.1f, 0.6f, 0.1f}, 0.25f, 1200.0f},
               Layer{Wave::Square, 300, 120, 0.3f, 0.12f, Envelope{0.01f, 0.1f, 0.5f, 0.1f}, 0.15f, 900.0f}});
  return c;
}
audio::ClipPtr Slurp() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "slurp", {Layer{Wave::Sine, 300, 1100, 0.3f, 0, Envelope{0.01f, 0.1f, 0.6f, 0.08f}, 0.45f, 0.0f},
                Layer{Wave::Noise, 1, 1, 0.2f, 0.05f, Envelope{0.02f, 0.1f, 0.3f, 0.05f}, 0.15f, 3000.0f}});
  return c;
}
audio::ClipPtr Flame() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "flame", {Layer{Wave::Noise, 1, 1, 0.8f, 0, Envelope{0.05f, 0.2f, 0.7f, 0.3f}, 0.6f, 700.0f},
                Layer{Wave::Saw, 90, 60, 0.8f, 0, Envelope{0.05f, 0.2f, 0.5f, 0.3f}, 0.15f, 400.0f}});
  return c;
}
audio::ClipPtr Frost() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "frost", {Layer{Wave::Noise, 1, 1, 0.7f, 0, Envelope{0.05f, 0.2f, 0.5f, 0.3f}, 0.35f, 5000.0f},
                Layer{Wave::Sine, 2600, 3400, 0.5f, 0.1f, Envelope{0.01f, 0.4f, 0.0f, 0.1f}, 0.12f, 0.0f},
                Layer{Wave::Sine, 3100, 3900, 0.4f, 0.3f, Envelope{0.01f, 0.3f, 0.0f, 0.1f}, 0.1f, 0.0f}});
  return c;
}

struct BurstDef {
  const char* name;
  ParticleShape shape = ParticleShape::Disc;
  Color a = Color::White(), b = Color::White();
  int count = 10;
  FloatRange speed{1.0f, 2.0f}, size{0.12f, 0.22f}, lifetime{0.45f, 0.8f};
  float gravity = 1.0f, direction = 90.0f, arc = 140.0f, radius = 0.2f, duration = 0.2f, rate = 0.0f;
};

std::shared_ptr<const Template> Burst(const BurstDef& d, int layer) {
  auto t = std::make_shared<Template>();
  t->name = d.name;
  t->build = [d, layer](Object& root) {
    root.SetLayer(layer);
    auto& p = root.AddComponent<ParticleSystem>();
    p.duration = d.duration;
    if (d.rate > 0) p.rateOverTime = d.rate;
    else p.bursts = {{0.0f, d.count}};
    p.startLifetime = d.lifetime;
    p.startSpeed = d.speed;
    p.startSize = d.size;
    p.startColorA = d.a;
    p.startColorB = d.b;
    p.gravity = d.gravity;
    p.drag = 0.8f;
    p.direction = d.direction;
    p.arcDegrees = d.arc;
    p.radius = d.radius;
    p.shape = d.shape;
    p.endSizeMultiplier = 0.5f;
    p.sortingOrder = 60;
    p.stopAction = ParticleStopAction::Destroy;
  };
  return t;
}

FXPackPtr Pack(const char* name, audio::ClipPtr clip, bool vary, std::shared_ptr<const Template> particles = nullptr) {
  auto p = std::make_shared<QVR_FXPack>();
  p->name = name;
  if (clip) p->clips.push_back(std::move(clip));
  p->randomizePitch = vary;
  p->randomizeVolume = vary;
  p->particleFX = std::move(particles);
  return p;
}

}  // namespace

BurgerFxPacks MakeBurgerFxPacks(int layer) {
  const Color crust = Color::Hex(0xf2b45c), crumb = Color::Hex(0xd98b3a), sunny = Color::Hex(0xffc93c),
              pink = Color::Hex(0xff7aa2), leaf = Color::Hex(0x7bd389), slime = Color::Hex(0xa8d86e),
              flame = Color::Hex(0xff6b2c), ice = Color::Hex(0xbfeaff), ocean = Color::Hex(0x4cc9f0),
              cloud = Color::Hex(0xeaf7ff);
  BurgerFxPacks p;
  p.overlap = Pack("BurgerTrayTouch", audio::sounds::Pop(), true);
  p.palmExit = Pack("BurgerLetGo", audio::sounds::Whoosh(), true);
  p.grab = Pack("BurgerGrab", audio::sounds::Chime(), false,
                Burst({.name = "GrabSparkles", .shape = ParticleShape::Star, .a = sunny, .b = Color::White(), .count = 8,
                       .arc = 360.0f},
                      layer));
  p.place = Pack("BurgerPlace", audio::sounds::Pop(), true,
                 Burst({.name = "PlacePuff", .a = Color::White(), .b = cloud, .count = 8, .speed = {1.0f, 2.0f},
                        .gravity = 0.5f, .direction = 0.0f, .arc = 360.0f, .radius = 0.6f},
                       layer));
  p.eatSound = Pack("BurgerChomp", Chomp(), true);
  for (int i = 0; i < 5; ++i)
    p.eat.push_back(Pack(i < 4 ? "BurgerBite" : "BurgerGone", nullptr, false,
                         Burst({.name = "Crumbs", .a = crust, .b = crumb, .count = i < 4 ? 10 : 22, .speed = {1.5f, 3.0f},
                                .size = {0.1f, 0.2f}, .gravity = 6.0f, .direction = 270.0f, .arc = 200.0f},
                               layer)));
  p.monster.lickLips = Pack("MonsterLickLips", Slurp(), false,
                            Burst({.name = "Hearts", .shape = ParticleShape::Star, .a = pink, .b = sunny, .count = 14,
                                   .speed = {1.5f, 3.0f}, .size = {0.2f, 0.34f}, .lifetime = {0.8f, 1.3f},
                                   .gravity = -0.5f, .arc = 160.0f, .radius = 1.0f},
                                  layer));
  p.monster.disgusted = Pack("MonsterDisgusted", Yuck(), false,
                             Burst({.name = "YuckBubbles", .a = slime, .b = leaf, .count = 16, .speed = {0.8f, 1.8f},
                                    .size = {0.2f, 0.4f}, .lifetime = {0.9f, 1.5f}, .gravity = -1.0f, .radius = 1.2f},
                                   layer));
  p.monster.flameBreath = Pack("MonsterFlameBreath", Flame(), false,
                               Burst({.name = "Flames", .a = flame, .b = sunny, .speed = {4.0f, 6.0f}, .size = {0.3f, 0.6f},
                                      .lifetime = {0.4f, 0.7f}, .gravity = -2.0f, .direction = 270.0f, .arc = 40.0f,
                                      .radius = 0.3f, .duration = 1.0f, .rate = 70.0f},
                                     layer));
  p.monster.coldBreath = Pack("MonsterColdBreath", Frost(), false,
                              Burst({.name = "Frost", .shape = ParticleShape::Star, .a = ice, .b = ocean,
                                     .speed = {3.0f, 5.0f}, .size = {0.2f, 0.4f}, .lifetime = {0.6f, 1.0f},
                                     .gravity = 1.0f, .direction = 270.0f, .arc = 50.0f, .radius = 0.3f,
                                     .duration = 1.0f, .rate = 50.0f},
                                    layer));
  p.monster.burp = Pack("MonsterBurp", Burp(0.35f), false,
                        Burst({.name = "BurpPuff", .a = Color::White(), .b = cloud, .count = 6, .speed = {0.8f, 1.4f},
                               .size = {0.3f, 0.5f}, .gravity = -0.5f},
                              layer));
  p.monster.longBurp = Pack("MonsterLongBurp", Burp(0.9f), false,
                            Burst({.name = "BigBurpPuff", .a = Color::White(), .b = cloud, .count = 16,
                                   .speed = {1.0f, 2.0f}, .size = {0.4f, 0.7f}, .lifetime = {0.8f, 1.4f},
                                   .gravity = -0.6f},
                                  layer));
  return p;
}

}  // namespace pp::games::burger
