// The burger builder's sounds (synthesised once, like the game's other effects) and effect
// packs: tray touch, letting go, grabbing, placing, chomping with crumbs, and the monster's
// reactions (licking its lips, yuck, flame and frost breath, a small and a long burp).
#include "burger_fx.h"

#include <memory>

#include "pp/audio/sounds.h"
#include "pp/audio/synth.h"
#include "pp/fx/bursts.h"

namespace pp::games::burger {

namespace {

using audio::synth::Envelope;
using audio::synth::Layer;
using audio::synth::Wave;

// The static local is built on the first call and shared by later ones, so new packs don't
// synthesise the sound again. The other sounds below work the same way.
audio::ClipPtr Chomp() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "chomp", {Layer{Wave::Noise, 1, 1, 0.09f, 0, Envelope{0.002f, 0.06f, 0.2f, 0.04f}, 0.7f, 1400.0f},
                Layer{Wave::Sine, 180, 90, 0.08f, 0, Envelope{0.002f, 0.05f, 0.3f, 0.04f}, 0.6f, 0.0f},
                Layer{Wave::Noise, 1, 1, 0.06f, 0.13f, Envelope{0.002f, 0.04f, 0.1f, 0.03f}, 0.4f, 2200.0f}});
  return c;
}
// The argument picks one of two ready clips and doesn't set the length: 0.35 gives the small one,
// and 0.6 would give the 0.9 second one.
audio::ClipPtr Burp(float seconds) {
  // Both layers last s seconds, and the clip's name follows from the same 0.5 limit that the
  // return below uses.
  auto make = [](float s) {
    return audio::synth::Effect(
        s > 0.5f ? "long_burp" : "burp",
        {Layer{Wave::Saw, 130, 75, s, 0, Envelope{0.02f, 0.1f, 0.8f, 0.08f}, 0.45f, 700.0f},
         Layer{Wave::Noise, 1, 1, s, 0, Envelope{0.02f, 0.1f, 0.5f, 0.08f}, 0.2f, 500.0f}});
  };
  // Both are made on the first call, whichever is asked for.
  static const audio::ClipPtr small = make(0.35f), big = make(0.9f);
  return seconds > 0.5f ? big : small;
}
// Two square-wave layers, the second shorter and quieter, so it colours the first without covering
// it.
audio::ClipPtr Yuck() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "yuck", {Layer{Wave::Square, 320, 140, 0.45f, 0, Envelope{0.01f, 0.1f, 0.6f, 0.1f}, 0.25f, 1200.0f},
               Layer{Wave::Square, 300, 120, 0.3f, 0.12f, Envelope{0.01f, 0.1f, 0.5f, 0.1f}, 0.15f, 900.0f}});
  return c;
}
// A sine layer carries the sound, with a shorter noise layer mixed in lower.
audio::ClipPtr Slurp() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "slurp", {Layer{Wave::Sine, 300, 1100, 0.3f, 0, Envelope{0.01f, 0.1f, 0.6f, 0.08f}, 0.45f, 0.0f},
                Layer{Wave::Noise, 1, 1, 0.2f, 0.05f, Envelope{0.02f, 0.1f, 0.3f, 0.05f}, 0.15f, 3000.0f}});
  return c;
}
// Mostly noise, with a weak saw layer of the same 0.8 second length below it.
audio::ClipPtr Flame() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "flame", {Layer{Wave::Noise, 1, 1, 0.8f, 0, Envelope{0.05f, 0.2f, 0.7f, 0.3f}, 0.6f, 700.0f},
                Layer{Wave::Saw, 90, 60, 0.8f, 0, Envelope{0.05f, 0.2f, 0.5f, 0.3f}, 0.15f, 400.0f}});
  return c;
}
// The noise layer runs longest at 0.7 seconds; two quieter sine layers are placed over it.
audio::ClipPtr Frost() {
  static const audio::ClipPtr c = audio::synth::Effect(
      "frost", {Layer{Wave::Noise, 1, 1, 0.7f, 0, Envelope{0.05f, 0.2f, 0.5f, 0.3f}, 0.35f, 5000.0f},
                Layer{Wave::Sine, 2600, 3400, 0.5f, 0.1f, Envelope{0.01f, 0.4f, 0.0f, 0.1f}, 0.12f, 0.0f},
                Layer{Wave::Sine, 3100, 3900, 0.4f, 0.3f, Envelope{0.01f, 0.3f, 0.0f, 0.1f}, 0.1f, 0.0f}});
  return c;
}

}  // namespace

// Each call makes new packs, but the clips behind them are shared. Sounds that belong to one
// moment go into the same pack as their particles, while chomping keeps them apart.
BurgerFxPacks MakeBurgerFxPacks(int layer) {
  const Color crust = Color::Hex(0xf2b45c), crumb = Color::Hex(0xd98b3a), sunny = Color::Hex(0xffc93c),
              pink = Color::Hex(0xff7aa2), leaf = Color::Hex(0x7bd389), slime = Color::Hex(0xa8d86e),
              flame = Color::Hex(0xff6b2c), ice = Color::Hex(0xbfeaff), ocean = Color::Hex(0x4cc9f0),
              cloud = Color::Hex(0xeaf7ff);
  // Every burst below is made with this style, so this one value puts them all on the caller's
  // layer.
  const fx::BurstStyle look{.layer = layer};
  using fx::MakeBurst;
  using fx::MakePack;
  BurgerFxPacks p;
  // Touching a tray and letting go have sound alone, without a burst.
  p.overlap = MakePack("BurgerTrayTouch", audio::sounds::Pop(), true);
  p.palmExit = MakePack("BurgerLetGo", audio::sounds::Whoosh(), true);
  // The designated initialisers have to follow the order in which the fields are declared, so a
  // new setting must be slotted in at its place.
  p.grab = MakePack("BurgerGrab", audio::sounds::Chime(), false,
                    MakeBurst("GrabSparkles", look, {.shape = ParticleShape::Star, .a = sunny, .b = Color::White(),
                                                     .count = 8, .arc = 360.0f}));
  // An arc of 360 sends the puff out on all sides of the spot where the ingredient lands.
  p.place = MakePack("BurgerPlace", audio::sounds::Pop(), true,
                     MakeBurst("PlacePuff", look, {.a = Color::White(), .b = cloud, .count = 8, .speed = {1.0f, 2.0f},
                                                   .gravity = 0.5f, .direction = 0.0f, .arc = 360.0f, .radius = 0.6f}));
  // Kept apart from the crumbs because ChompLoop plays it with each bite, whichever crumb pack
  // goes with it.
  p.eatSound = MakePack("BurgerChomp", Chomp(), true);
  // The index is the bite number: 0 to 3 throw 10 crumbs each, and 4 throws 22 when the burger is
  // gone. ChompLoop asks for the last one as eatVFX[4], so the count and order here must match it.
  // The clip is null, as eatSound already supplies the chomp.
  for (int i = 0; i < 5; ++i)
    p.eat.push_back(MakePack(i < 4 ? "BurgerBite" : "BurgerGone", nullptr, false,
                             MakeBurst("Crumbs", look, {.a = crust, .b = crumb, .count = i < 4 ? 10 : 22,
                                                        .speed = {1.5f, 3.0f}, .size = {0.1f, 0.2f}, .gravity = 6.0f,
                                                        .direction = 270.0f, .arc = 200.0f})));
  // Gravity is negative here, the opposite of the crumbs, so these drift up instead of falling.
  // The shape is a star, whatever the burst's name.
  p.monster.lickLips = MakePack("MonsterLickLips", Slurp(), false,
                                MakeBurst("Hearts", look, {.shape = ParticleShape::Star, .a = pink, .b = sunny, .count = 14,
                                                           .speed = {1.5f, 3.0f}, .size = {0.2f, 0.34f}, .gravity = -0.5f,
                                                           .arc = 160.0f, .lifetime = FloatRange{0.8f, 1.3f}, .radius = 1.0f}));
  // A longer lifetime and a wider radius than the crumbs have spread the bubbles around the
  // monster and let them linger.
  p.monster.disgusted = MakePack("MonsterDisgusted", Yuck(), false,
                                 MakeBurst("YuckBubbles", look, {.a = slime, .b = leaf, .count = 16, .speed = {0.8f, 1.8f},
                                                                 .size = {0.2f, 0.4f}, .gravity = -1.0f, .arc = 140.0f,
                                                                 .lifetime = FloatRange{0.9f, 1.5f}, .radius = 1.2f}));
  // Uses a rate over a duration instead of a count: 70 over 1.0 comes to about 70 particles
  // released as a stream. The narrow arc of 40 keeps them together as a jet, in the same direction
  // as the crumbs.
  p.monster.flameBreath = MakePack("MonsterFlameBreath", Flame(), false,
                                   MakeBurst("Flames", look, {.a = flame, .b = sunny, .speed = {4.0f, 6.0f},
                                                              .size = {0.3f, 0.6f}, .gravity = -2.0f, .direction = 270.0f,
                                                              .arc = 40.0f, .duration = 1.0f, .lifetime = FloatRange{0.4f, 0.7f},
                                                              .rate = 70.0f, .radius = 0.3f}));
  // Built like the flames, but slower, with a wider arc and a rate of 50, so it is thinner and
  // more spread out.
  p.monster.coldBreath = MakePack("MonsterColdBreath", Frost(), false,
                                  MakeBurst("Frost", look, {.shape = ParticleShape::Star, .a = ice, .b = ocean,
                                                            .speed = {3.0f, 5.0f}, .size = {0.2f, 0.4f}, .gravity = 1.0f,
                                                            .direction = 270.0f, .arc = 50.0f, .duration = 1.0f,
                                                            .lifetime = FloatRange{0.6f, 1.0f}, .rate = 50.0f, .radius = 0.3f}));
  // 0.35 is below Burp's limit and selects the small clip, matched with just 6 particles.
  p.monster.burp = MakePack("MonsterBurp", Burp(0.35f), false,
                            MakeBurst("BurpPuff", look, {.a = Color::White(), .b = cloud, .count = 6, .speed = {0.8f, 1.4f},
                                                         .size = {0.3f, 0.5f}, .gravity = -0.5f, .arc = 140.0f}));
  // 0.9 is over the limit and selects the long clip; 16 larger particles go with it.
  p.monster.longBurp = MakePack("MonsterLongBurp", Burp(0.9f), false,
                                MakeBurst("BigBurpPuff", look, {.a = Color::White(), .b = cloud, .count = 16,
                                                                .speed = {1.0f, 2.0f}, .size = {0.4f, 0.7f},
                                                                .gravity = -0.6f, .arc = 140.0f,
                                                                .lifetime = FloatRange{0.8f, 1.4f}}));
  return p;
}

}  // namespace pp::games::burger
