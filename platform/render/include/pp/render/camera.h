// Orthographic 2D camera. Screen coordinates are pixels with the origin at the BOTTOM-left
// corner and y up (input events use the same convention); world y is up too.
#pragma once

#include <cstdint>

#include "pp/core/behaviour.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"
#include "pp/render/painter.h"

namespace pp {

enum class CameraClear { SolidColor, Nothing };

class Camera : public Behaviour {
 public:
  /// Half the visible height in world units.
  float orthographicSize = 5.0f;
  Color backgroundColor = Color::Hex(0x8fd3f4);
  CameraClear clearFlags = CameraClear::SolidColor;
  /// Cameras draw in increasing depth.
  float depth = 0.0f;
  /// Bit i set: objects on layer i are drawn.
  uint32_t cullingMask = 0xffffffffu;

  /// The camera tagged "MainCamera", else the first active camera; nullptr when none.
  static Camera* Main(const World& world);

  /// Uses the world's current screen size.
  Vec2 WorldToScreenPoint(Vec3 world) const;
  /// z of the result is 0 (the 2D plane).
  Vec3 ScreenToWorldPoint(Vec2 screen) const;
  Vec2 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  Vec3 ScreenToWorldPoint(Vec2 screen, Vec2 screenSize) const;
  /// Frame pixels per world unit at this screen height.
  float PixelsPerUnit(float screenHeight) const { return screenHeight / (2.0f * orthographicSize); }
  /// World to frame pixels (top-left origin, y down) for a frame of this size.
  Affine2 WorldToFrame(Vec2 frameSize) const;
  /// Visible world width at this aspect ratio.
  float WorldWidth(Vec2 screenSize) const { return 2.0f * orthographicSize * screenSize.x / screenSize.y; }
};

}  // namespace pp
