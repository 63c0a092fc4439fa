// The game's own sounds, synthesised on first use and shared afterwards (thread-safe).
#pragma once

#include "pp/audio/clip.h"

namespace pp::audio::sounds {

/// Cheerful looping menu tune (C major, 112 bpm, about 17 s).
ClipPtr MenuTune();
/// Calm looping pet-room music (F major, 88 bpm, about 22 s).
ClipPtr RoomMusic();
ClipPtr Pop();
ClipPtr Splash();
ClipPtr Chime();
ClipPtr Whoosh();

}  // namespace pp::audio::sounds
