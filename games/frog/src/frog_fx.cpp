/*
 * Builds the effect packs of the frog game, each a sound with or without a particle burst. The
 * sounds are synthesised from short lists of layers on the first call and kept in a static, while
 * the packs and bursts are made anew on each call for the render layer asked for. The caller gets
 * the packs as one struct and hands them to whatever plays them; nothing is played here.
 */
#include "pp/games/frog/frog_fx.h"

#include <memory>

#include "pp/audio/sounds.h"
#include "pp/audio/synth.h"
#include "pp/fx/bursts.h"

namespace pp::games::frog {

namespace {

using audio::synth::Envelope;
using audio::synth::Layer;
using audio::synth::Wave;

// The name labels the clip, and the layers together make up one sound.
audio::ClipPtr Sound(const char* name, std::vector<Layer> layers) { return audio::synth::Effect(name, layers); }

}  // namespace

// The layer reaches only the bursts. Packs made without one, such as the tongue, eating, grab and
// countdown packs, come out the same for any layer.
FrogFxPacks MakeFrogFxPacks(int layer) {
  const Color white = Color::White(), ocean = Color::Hex(0x4cc9f0), sky = Color::Hex(0xbde8ff),
              pink = Color::Hex(0xff7aa2), sunny = Color::Hex(0xffc93c), leaf = Color::Hex(0x7bd389);
  // Built once: the synthesiser's clips are shared by every game.
  static const auto clips = [] {
    // Holds just the clips synthesised here; the bubble pop takes its sound from the shared
    // audio::sounds instead.
    struct Clips {
      audio::ClipPtr blubDown, splashUp, sparkle, thwip, gulp, yuck, plip, tick3, tick2, tick1;
    } c;
    // This initialiser runs once, so nothing in it may depend on the layer argument: a later call
    // with another value would still get the clips of the first.
    c.blubDown = Sound("frog_submerge", {Layer{Wave::Sine, 520, 160, 0.22f, 0, Envelope{0.005f, 0.08f, 0.5f, 0.08f}, 0.6f, 0},
                                         Layer{Wave::Sine, 380, 120, 0.16f, 0.1f, Envelope{0.005f, 0.06f, 0.4f, 0.06f}, 0.45f, 0}});
    c.splashUp = Sound("frog_emerge", {Layer{Wave::Noise, 1, 1, 0.18f, 0, Envelope{0.004f, 0.1f, 0.2f, 0.08f}, 0.35f, 3000},
                                       Layer{Wave::Sine, 220, 620, 0.14f, 0, Envelope{0.005f, 0.06f, 0.5f, 0.05f}, 0.5f, 0}});
    c.sparkle = Sound("frog_soap", {Layer{Wave::Triangle, 1046, 1046, 0.12f, 0, Envelope{0.004f, 0.06f, 0.5f, 0.1f}, 0.45f, 0},
                                    Layer{Wave::Triangle, 1318, 1318, 0.12f, 0.09f, Envelope{0.004f, 0.06f, 0.5f, 0.1f}, 0.45f, 0},
                                    Layer{Wave::Triangle, 1568, 1568, 0.2f, 0.18f, Envelope{0.004f, 0.08f, 0.5f, 0.2f}, 0.45f, 0}});
    c.thwip = Sound("frog_tongue", {Layer{Wave::Triangle, 300, 1400, 0.12f, 0, Envelope{0.002f, 0.05f, 0.4f, 0.04f}, 0.5f, 0},
                                    Layer{Wave::Noise, 1, 1, 0.08f, 0, Envelope{0.002f, 0.04f, 0.2f, 0.03f}, 0.15f, 5000}});
    c.gulp = Sound("frog_gulp", {Layer{Wave::Sine, 300, 140, 0.12f, 0, Envelope{0.004f, 0.05f, 0.6f, 0.05f}, 0.6f, 0},
                                 Layer{Wave::Sine, 260, 110, 0.12f, 0.14f, Envelope{0.004f, 0.05f, 0.6f, 0.05f}, 0.55f, 0}});
    c.yuck = Sound("frog_yuck", {Layer{Wave::Square, 180, 120, 0.32f, 0, Envelope{0.01f, 0.1f, 0.5f, 0.1f}, 0.18f, 900},
                                 Layer{Wave::Triangle, 240, 150, 0.32f, 0, Envelope{0.01f, 0.1f, 0.5f, 0.1f}, 0.3f, 0}});
    c.plip = Sound("frog_grab", {Layer{Wave::Sine, 700, 1100, 0.06f, 0, Envelope{0.002f, 0.03f, 0.4f, 0.03f}, 0.5f, 0}});
    // The three ticks use the same wave and step up from 523 over 587 to 659 as the count goes
    // down, so each number can be told apart by ear.
    c.tick3 = Sound("countdown_3", {Layer{Wave::Triangle, 523, 523, 0.16f, 0, Envelope{0.004f, 0.05f, 0.6f, 0.08f}, 0.5f, 0}});
    c.tick2 = Sound("countdown_2", {Layer{Wave::Triangle, 587, 587, 0.16f, 0, Envelope{0.004f, 0.05f, 0.6f, 0.08f}, 0.5f, 0}});
    c.tick1 = Sound("countdown_1", {Layer{Wave::Triangle, 659, 659, 0.22f, 0, Envelope{0.004f, 0.05f, 0.6f, 0.12f}, 0.5f, 0}});
    return c;
  }();
  // Shared by all the bursts below, so a change here alters every one of them; shape, colours, and
  // the other figures are given burst by burst.
  const fx::BurstStyle look{.layer = layer, .lifetime = {0.45f, 0.85f}, .radius = 0.15f};
  using fx::MakeBurst;
  using fx::MakePack;
  FrogFxPacks p;
  p.submerge = MakePack("FrogSubmerge", clips.blubDown, true,
                        MakeBurst("Ripples", look, {ParticleShape::Disc, white, sky, 8, {0.6f, 1.2f}, {0.1f, 0.18f}, 0.5f, 90, 160}));
  p.emerge = MakePack("FrogEmerge", clips.splashUp, true,
                      MakeBurst("Splash", look, {ParticleShape::Disc, ocean, white, 14, {1.5f, 2.8f}, {0.08f, 0.16f}, 6.0f, 90, 120}));
  // Stars are kept for the soap reward; the other bursts use discs.
  p.soapReceived = MakePack("FrogSoap", clips.sparkle, false,
                            MakeBurst("SoapSparkles", look, {ParticleShape::Star, sunny, pink, 16, {1.5f, 3.0f}, {0.16f, 0.28f}, 0.5f, 90, 360}));
  p.tongueShoot = MakePack("FrogTongue", clips.thwip, true);
  p.eat = MakePack("FrogEat", clips.gulp, true);
  // Has its own burst, whereas the plain eating pack is sound only.
  p.eatBad = MakePack("FrogEatBad", clips.yuck, false,
                      MakeBurst("Stink", look, {ParticleShape::Disc, leaf, Color::Hex(0xc9ccd6), 8, {0.5f, 1.0f}, {0.14f, 0.24f}, -0.8f, 90, 120}));
  p.tongueGrab = MakePack("FrogGrab", clips.plip, true);
  p.bubblePop = MakePack("BubblePop", audio::sounds::Pop(), true,
                         MakeBurst("BubbleDrops", look, {ParticleShape::Disc, white, sky, 12, {1.2f, 2.4f}, {0.06f, 0.12f}, 2.0f, 90, 360}));
  // One pack per number, so the caller picks the pack that matches the count.
  p.countDown3 = MakePack("CountDown3", clips.tick3, false);
  p.countDown2 = MakePack("CountDown2", clips.tick2, false);
  p.countDown1 = MakePack("CountDown1", clips.tick1, false);
  return p;
}

}  // namespace pp::games::frog
