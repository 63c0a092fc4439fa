#include "pp/vision/face/head_pose.h"

#include <cmath>

#include "pp/vision/face/face_mesh_builder.h"

namespace pp::vision::face {

namespace {

constexpr float kDeg = 57.2957795f;
constexpr size_t kTop = 10, kChin = 152, kRightCheek = 234, kLeftCheek = 454, kUpperLip = 13, kLowerLip = 14;

float Length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The canonical model's own tilt of the chin-to-forehead line (its forehead leans back a
// little): an upright face reads pitch 0.
float CanonicalPitch() {
  const auto v = FaceMeshBuilder::CanonicalVertices();
  const Vec3 u = v[kTop] - v[kChin];  // canonical: y up, z towards the viewer
  return std::atan2(-u.z, u.y) * kDeg;
}

}  // namespace

std::optional<HeadPose> EstimateHeadPose(std::span<const Vec3> landmarks) {
  if (landmarks.size() < static_cast<size_t>(FaceMeshBuilder::kVertexCount)) return std::nullopt;
  // Picture units with y up and z towards the viewer.
  auto at = [&](size_t i) { return Vec3{landmarks[i].x, -landmarks[i].y, -landmarks[i].z}; };
  const Vec3 up = at(kTop) - at(kChin);
  const float upLength = Length(up);
  const float inPlane = std::hypot(up.x, up.y);
  if (!(upLength > 1e-6f) || !(inPlane > 1e-6f)) return std::nullopt;
  // The cheek line stays level in the picture whatever the pitch and yaw: its angle is the
  // roll. It runs from the picture's left cheek to the right one of an upright face: turned
  // so that the midline points 90 degrees counter-clockwise from it.
  Vec3 cheeks = at(kLeftCheek) - at(kRightCheek);
  if (cheeks.x * up.y - cheeks.y * up.x < 0.0f) cheeks = -cheeks;
  const float cheekPlane = std::hypot(cheeks.x, cheeks.y);
  if (!(cheekPlane > 1e-6f)) return std::nullopt;
  HeadPose pose;
  const float c = cheeks.x / cheekPlane, s = cheeks.y / cheekPlane;  // cos, sin of the roll
  pose.rollDegrees = std::atan2(s, c) * kDeg;
  // Undo the roll about the view axis, then read pitch from the midline's depth and yaw from
  // the cheek line's depth.
  auto unroll = [&](Vec3 p) { return Vec3{c * p.x + s * p.y, -s * p.x + c * p.y, p.z}; };
  const Vec3 u = unroll(up);
  static const float canonicalPitch = CanonicalPitch();
  pose.pitchDegrees = std::atan2(-u.z, u.y) * kDeg - canonicalPitch;
  const Vec3 level = unroll(cheeks);
  pose.yawDegrees = std::atan2(-level.z, level.x) * kDeg;
  pose.mouthOpening = Length(at(kUpperLip) - at(kLowerLip)) / upLength;
  return pose;
}

}  // namespace pp::vision::face
