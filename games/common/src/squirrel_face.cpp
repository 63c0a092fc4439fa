#include "pp/games/common/squirrel_face.h"

#include <algorithm>
#include <cmath>

namespace pp::games {

namespace {

const Color kInk = Color::Hex(0x3D2C8D);
const Color kFur = Color::Hex(0xC97B4A);
const Color kFurLip = Color::Hex(0xA5603A);
const Color kMuzzle = Color::Hex(0xFFE7C2);
const Color kShine = Color::Hex(0xE9A87C);
const Color kInnerEar = Color::Hex(0xFF7AA2);
const Color kMouth = Color::Hex(0x7A2E4F);
const Color kTongue = Color::Hex(0xFF7AA2);
const Color kTooth = Color::Hex(0xFFFFFF);

// An ellipse of radii (rx, ry) at `c`, tilted by `angle` radians; with an Ink outline of `line`.
void Ellipse(Painter& p, Vec2 c, float rx, float ry, float angle, Color fill, float line) {
  p.Save();
  p.Transform(Affine2::Translate(c.x, c.y) * Affine2::Rotate(angle) * Affine2::Scale(rx, ry));
  if (line > 0.0f) p.FillCircle({0, 0}, 1.0f + line / std::min(rx, ry), kInk);
  p.FillCircle({0, 0}, 1.0f, fill);
  p.Restore();
}

}  // namespace

void SquirrelFace::Draw(Painter& painter, const Affine2& worldToFrame) {
  tracking::CustomFaceMeshManager* m = manager.get();
  if (!m) m = GetComponent<tracking::CustomFaceMeshManager>();
  const tracking::FaceExpressionWeights* w = weights.get();
  if (!w && m) w = m->_customFace.get();
  if (!w) w = GetComponent<tracking::FaceExpressionWeights>();
  // Look: -1..1 across (yaw), 0..1 up (pitch), from the mirrored face's values.
  const float side = m ? std::clamp(2.0f * m->rotationAroundYaxis - 1.0f, -1.0f, 1.0f) : 0.0f;
  const float up = m ? std::clamp(m->rotationAroundXAxis, 0.0f, 1.0f) : 0.0f;
  const float mouth = w ? std::clamp(w->GetBlendShapeWeight(tracking::FaceExpressionWeights::kMouthOpen) / 100.0f, 0.0f, 1.0f) : 0.0f;

  // Drawn in units of the radius, y up, leaning with the roll. Only the position of the object
  // is used: its 3D rotation (the look) is shown by sliding the features instead.
  const Affine2 place = worldToFrame * Affine2::Translate(transform().position().x, transform().position().y);
  painter.Save();
  painter.Transform(place * Affine2::Rotate(rollDegrees * 3.14159265f / 180.0f) * Affine2::Scale(radius, radius));
  const float line = 0.045f;
  const Vec2 look{0.22f * side, 0.2f * (up - 0.3f)};

  // The bushy tail curling up behind the head, on the picture's right.
  Ellipse(painter, {1.05f, -0.1f}, 0.42f, 0.95f, -0.25f, kFurLip, line);
  Ellipse(painter, {1.02f, -0.02f}, 0.3f, 0.8f, -0.25f, kFur, 0.0f);
  Ellipse(painter, {1.28f, 0.72f}, 0.3f, 0.3f, 0.0f, kFurLip, line);
  // Pointed ears behind the head, pink inside, with a tuft on each tip.
  for (const float s : {-1.0f, 1.0f}) {
    const Vec2 outline[] = {{0.3f * s, 0.62f}, {0.68f * s, 1.22f}, {0.86f * s, 0.5f}};
    const Vec2 ear[] = {{0.36f * s, 0.64f}, {0.67f * s, 1.12f}, {0.8f * s, 0.54f}};
    const Vec2 inner[] = {{0.45f * s, 0.66f}, {0.66f * s, 1.0f}, {0.74f * s, 0.6f}};
    painter.FillPolygon(outline, kInk);
    painter.FillPolygon(ear, kFur);
    painter.FillPolygon(inner, kInnerEar);
    painter.Line({0.68f * s, 1.2f}, {0.62f * s, 1.34f}, line * 1.1f, kInk);
    painter.Line({0.68f * s, 1.2f}, {0.78f * s, 1.32f}, line * 1.1f, kInk);
  }
  // Head: a soft lip below, the fur, a shine near the top left.
  Ellipse(painter, {0.0f, -0.04f}, 1.0f, 0.92f, 0.0f, kFurLip, line);
  Ellipse(painter, {0.0f, 0.0f}, 0.98f, 0.88f, 0.0f, kFur, 0.0f);
  Ellipse(painter, {-0.42f, 0.5f}, 0.22f, 0.11f, 0.5f, kShine, 0.0f);
  // Muzzle and cheeks follow the look.
  const Vec2 mz{look.x, -0.32f + look.y};
  Ellipse(painter, mz, 0.5f, 0.4f, 0.0f, kMuzzle, line * 0.6f);
  for (const float s : {-1.0f, 1.0f}) {
    Color blush = kInnerEar;
    blush.a = 0.58f;
    Ellipse(painter, {0.55f * s + look.x * 0.8f, -0.12f + look.y}, 0.17f, 0.1f, 0.0f, blush, 0.0f);
  }
  // Eyes: big, with two white highlights; they close a little while the mouth is wide open.
  const float eyeOpen = 1.0f - 0.35f * mouth;
  for (const float s : {-1.0f, 1.0f}) {
    const Vec2 e{0.34f * s + look.x * 1.1f, 0.2f + look.y * 1.1f};
    Ellipse(painter, e, 0.17f, 0.21f * eyeOpen, 0.0f, kInk, 0.0f);
    Ellipse(painter, {e.x - 0.05f, e.y + 0.07f * eyeOpen}, 0.06f, 0.06f * eyeOpen, 0.0f, Color::White(), 0.0f);
    Ellipse(painter, {e.x + 0.06f, e.y - 0.06f * eyeOpen}, 0.03f, 0.03f * eyeOpen, 0.0f, Color::White(), 0.0f);
  }
  // Nose.
  Ellipse(painter, {mz.x, mz.y + 0.2f}, 0.1f, 0.07f, 0.0f, kInk, 0.0f);
  // Mouth: a smile when closed, an open round mouth with teeth and tongue when open.
  const Vec2 mc{mz.x, mz.y - 0.06f};
  if (mouth < 0.08f) {
    const Vec2 smile[] = {{mc.x - 0.16f, mc.y + 0.02f}, {mc.x - 0.08f, mc.y - 0.05f}, {mc.x, mc.y - 0.02f},
                          {mc.x + 0.08f, mc.y - 0.05f}, {mc.x + 0.16f, mc.y + 0.02f}};
    painter.Polyline(smile, line * 0.9f, kInk);
  } else {
    const float h = 0.04f + 0.2f * mouth;
    Ellipse(painter, {mc.x, mc.y - h * 0.6f}, 0.17f, h, 0.0f, kMouth, line * 0.7f);
    Ellipse(painter, {mc.x, mc.y - h * 1.15f}, 0.1f, h * 0.35f, 0.0f, kTongue, 0.0f);
    painter.FillRect({mc.x - 0.07f, mc.y - 0.06f, 0.14f, 0.06f}, kTooth);
    painter.Line({mc.x, mc.y}, {mc.x, mc.y - 0.06f}, line * 0.4f, kInk);
  }
  painter.Restore();
}

}  // namespace pp::games
