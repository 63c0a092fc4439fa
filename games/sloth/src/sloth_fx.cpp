/*
 * Builds the game's effect packs from synthesized or shared sounds and particle bursts, and hands
 * out one common set. The first call to SlothFx runs Make, and later calls return the same packs.
 * Some packs are sound alone, one is particles alone and two combine both.
 */
#include "pp/games/sloth/sloth_fx.h"

#include <memory>

#include "pp/audio/sounds.h"
#include "pp/audio/synth.h"
#include "pp/fx/bursts.h"

namespace pp::games::sloth {

namespace {

using audio::synth::Envelope;
using audio::synth::Layer;
using audio::synth::Wave;

// The countdown beeps share this shape and length and differ just in clip name and pitch, so they
// are heard as one series.
audio::ClipPtr Beep(const char* name, float hz) {
  return audio::synth::Effect(name, {Layer{Wave::Triangle, hz, hz, 0.22f, 0.0f, Envelope{0.005f, 0.12f, 0.4f, 0.08f}, 0.5f, 0.0f}});
}

SlothFxPacks Make() {
  const Color sunny = Color::Hex(0xffc93c), pink = Color::Hex(0xff7aa2), ocean = Color::Hex(0x4cc9f0),
              grape = Color::Hex(0x9d79f2), leaf = Color::Hex(0x7bd389), cream = Color::Hex(0xfff4e0),
              wood = Color::Hex(0xe0a96d);
  // Drawn in front of the board on the default layer.
  const fx::BurstStyle look{.lifetime = {0.45f, 0.9f}, .radius = 0.25f, .endSizeMultiplier = 0.4f};
  using fx::MakeBurst;
  using fx::MakePack;
  SlothFxPacks p;
  p.shoot = MakePack("SlothShoot",
                     audio::synth::Effect("sloth_shoot", {Layer{Wave::Sine, 420.0f, 900.0f, 0.09f, 0.0f, Envelope{0.002f, 0.06f, 0.3f, 0.03f}, 0.5f, 0.0f},
                                                          Layer{Wave::Noise, 1.0f, 1.0f, 0.03f, 0.0f, Envelope{0.001f, 0.02f, 0.0f, 0.01f}, 0.15f, 3000.0f}}),
                     true);
  p.bounce = MakePack("NutBounce",
                      audio::synth::Effect("nut_bounce", {Layer{Wave::Sine, 1300.0f, 700.0f, 0.04f, 0.0f, Envelope{0.001f, 0.03f, 0.0f, 0.02f}, 0.22f, 0.0f}}),
                      true);
  p.toyCollect = MakePack("ToyCollect", audio::sounds::Chime(), false);
  // The sparkles have no sound of their own. The chime is a separate pack, so either can be
  // triggered without the other.
  p.toySparkles = MakePack("ToySparkles", nullptr, false,
                           MakeBurst("ToySparkles", look, {ParticleShape::Star, sunny, pink, 18, {1.5f, 3.5f}, {0.16f, 0.3f}, 1.0f}));
  p.curtain = MakePack("CurtainSwoosh", audio::sounds::Whoosh(), false);
  // The pitch climbs as the number falls, from 523.25 Hz at three to 659.25 Hz at one (the notes
  // C5, D5 and E5), so the end of the countdown sounds more urgent.
  p.countDown3 = MakePack("CountDown3", Beep("count_3", 523.25f), false);
  p.countDown2 = MakePack("CountDown2", Beep("count_2", 587.33f), false);
  p.countDown1 = MakePack("CountDown1", Beep("count_1", 659.25f), false);
  p.shatter = MakePack("Shatter",
                       audio::synth::Effect("shatter", {Layer{Wave::Noise, 1.0f, 1.0f, 0.18f, 0.0f, Envelope{0.001f, 0.1f, 0.2f, 0.08f}, 0.45f, 6000.0f},
                                                        Layer{Wave::Sine, 2400.0f, 1800.0f, 0.12f, 0.0f, Envelope{0.001f, 0.1f, 0.0f, 0.05f}, 0.2f, 0.0f},
                                                        Layer{Wave::Sine, 3100.0f, 2600.0f, 0.1f, 0.04f, Envelope{0.001f, 0.08f, 0.0f, 0.05f}, 0.15f, 0.0f}}),
                       true, MakeBurst("ShatterBits", look, {ParticleShape::Disc, ocean, wood, 14, {2.0f, 4.0f}, {0.1f, 0.2f}, 6.0f}));
  // The boom sets its noise over a deep tone of 160 and 50 Hz, where the shatter uses tones of
  // 1800 Hz and above, so the two can be told apart by ear.
  p.boom = MakePack("ConfettiBoom",
                    audio::synth::Effect("confetti_boom", {Layer{Wave::Noise, 1.0f, 1.0f, 0.35f, 0.0f, Envelope{0.002f, 0.2f, 0.3f, 0.15f}, 0.6f, 1500.0f},
                                                           Layer{Wave::Sine, 160.0f, 50.0f, 0.3f, 0.0f, Envelope{0.002f, 0.2f, 0.2f, 0.1f}, 0.6f, 0.0f}}),
                    false, MakeBurst("Confetti", look, {ParticleShape::Star, grape, sunny, 40, {3.0f, 6.5f}, {0.14f, 0.3f}, 3.0f}));
  (void)leaf;
  (void)cream;
  return p;
}

}  // namespace

const SlothFxPacks& SlothFx() {
  // A local static is initialized on the first call and exactly once, so nothing is synthesized at
  // program start. The reference stays valid until the program ends.
  static const SlothFxPacks packs = Make();
  return packs;
}

}  // namespace pp::games::sloth
