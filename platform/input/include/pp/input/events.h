// Platform events as the window (or a test) reports them. Positions are screen pixels with the
// origin at the BOTTOM-left corner and y up, like every screen position in the engine.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "pp/math/vec.h"

namespace pp {

enum class Key {
  Unknown,
  Escape,  // also the system "back" action
  Enter,
  Space,
  Tab,
  Backspace,
  Left,
  Right,
  Up,
  Down,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

/// Mouse buttons: 0 left, 1 right, 2 middle.
struct MouseDown {
  int button = 0;
  Vec2 position;
};
struct MouseUp {
  int button = 0;
  Vec2 position;
};
struct MouseMove {
  Vec2 position;
};
/// Wheel steps; positive y scrolls up (content moves down).
struct MouseWheel {
  Vec2 delta;
};
/// `touchId` is the device's id for one finger, stable while it touches.
struct TouchDown {
  int64_t touchId = 0;
  Vec2 position;
};
struct TouchMove {
  int64_t touchId = 0;
  Vec2 position;
};
struct TouchUp {
  int64_t touchId = 0;
  Vec2 position;
  bool canceled = false;
};
struct KeyDown {
  Key key = Key::Unknown;
  bool repeat = false;
};
struct KeyUp {
  Key key = Key::Unknown;
};
struct TextInput {
  std::string text;  // UTF-8
};
struct WindowResized {
  int width = 0;
  int height = 0;
};
struct FocusChanged {
  bool focused = true;
};
struct QuitRequested {};

using PlatformEvent = std::variant<MouseDown, MouseUp, MouseMove, MouseWheel, TouchDown, TouchMove, TouchUp, KeyDown,
                                   KeyUp, TextInput, WindowResized, FocusChanged, QuitRequested>;

}  // namespace pp
