// The pet room's sounds, synthesised on first use like the rest of the game's sound kit
// (pp/audio/sounds.h), and the effect packs the pet plays.
#pragma once

#include "pp/audio/clip.h"
#include "pp/fx/fx.h"
#include "pp/pet/pet_animation.h"

namespace pp::pet_sounds {

audio::ClipPtr Crunch();     // a bite: two dry crunches
audio::ClipPtr Gulp();       // a swallow: a falling bubble
audio::ClipPtr Lap(int i);   // a lap of water (0..2, three pitches)
audio::ClipPtr Stroke(int i);  // a soft brush of fur (0..1)
audio::ClipPtr Purr();       // a looping purr / content rumble, about 1.2 s
audio::ClipPtr Scrub(int i);   // a squeaky soap rub (0..2)
audio::ClipPtr Boing();      // play: a springy hop with a bell on top
audio::ClipPtr Meow();       // the cat's welcome
audio::ClipPtr Woof();       // the dog's welcome
audio::ClipPtr Sparkle();    // happy twinkle (affection, clean-up)
audio::ClipPtr PumpFill(int i);  // air filling the balloon, about 4 s (0..1)

/// The packs of one pet. Particle templates use the room's palette.
struct PetPacks {
  FXPackPtr welcome, eat, affection, playItemEating, playItem, pattingStart, balloonHit, balloonPlay, drink, drinkParticles,
      waterSplash, poopCleanup, continuousPatting, stroke,
      celebration,  // the game-over pet's joy: its voice and a twinkle (sound only)
      balloonPop, pumpFinish, dropGlitter;
  std::vector<FXPackPtr> scrub;
};
const PetPacks& Packs(PetKind kind);

}  // namespace pp::pet_sounds
