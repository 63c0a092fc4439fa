/*
 * Picks the main camera and converts between world units and pixels. Screen points have y upwards,
 * while WorldToFrame yields frame pixels with y downwards, hence its negative y scale. With the
 * camera at the origin, 72 pixels per unit and a 720 high view, world y = 1 is screen y 432 and
 * frame y 288.
 */
#include "pp/render/camera.h"

#include "pp/core/object.h"
#include "pp/core/world.h"

namespace pp {

Camera* Camera::Main(const World& world) {
  Camera* first = nullptr;
  for (Camera* c : world.FindObjects<Camera>()) {
    if (!c->enabled()) continue;
    // The first enabled camera with the tag wins at once; an untagged one is only the fallback.
    if (c->object().CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
  const Screen& s = const_cast<Camera*>(this)->world().screen();
  return WorldToScreenPoint(world, {float(s.width), float(s.height)});
}
Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
  const Screen& s = const_cast<Camera*>(this)->world().screen();
  return ScreenToWorldPoint(screen, {float(s.width), float(s.height)});
}

Vec2 Camera::WorldToScreenPoint(Vec3 p, Vec2 size) const {
  const Vec3 c = transform().position();
  const float ppu = PixelsPerUnit(size.y);
  return {(p.x - c.x) * ppu + size.x * 0.5f, (p.y - c.y) * ppu + size.y * 0.5f};
}

Vec3 Camera::ScreenToWorldPoint(Vec2 s, Vec2 size) const {
  const Vec3 c = transform().position();
  const float ppu = PixelsPerUnit(size.y);
  return {(s.x - size.x * 0.5f) / ppu + c.x, (s.y - size.y * 0.5f) / ppu + c.y, 0.0f};
}

Affine2 Camera::WorldToFrame(Vec2 size) const {
  const Vec3 c = transform().position();
  const double ppu = PixelsPerUnit(size.y);
  return {ppu, 0, 0, -ppu, size.x * 0.5 - c.x * ppu, size.y * 0.5 + c.y * ppu};
}

}  // namespace pp
