/*
 * Draws a stick figure over the tracked body in each late update: lines for the bones and cubes
 * for the main joints, taken from the latest positions in QVRTrackingHelper. Both draw objects
 * exist from OnStart to OnTearDown, and an update without them or without joints returns before
 * drawing.
 */
#include "pp/tracking/upper_body_skeleton.h"

#include <array>
#include <utility>

#include "pp/core/object.h"
#include "pp/tracking/qvr_tracking_helper.h"
#include "pp/vision/primitive_draw.h"

namespace pp::tracking {
namespace {

// Bones between BodyPoint indices: face outline, arms with the hands, trunk, legs with the feet.
constexpr std::array<std::pair<int, int>, 29> kBones = {{
    {8, 5}, {5, 0}, {0, 2}, {2, 7}, {10, 9},                                     // face
    {11, 12}, {11, 13}, {13, 15}, {15, 17}, {15, 19}, {15, 21}, {17, 19},        // screen-left arm
    {12, 14}, {14, 16}, {16, 18}, {16, 20}, {16, 22}, {18, 20},                  // screen-right arm
    {11, 23}, {12, 24}, {23, 24},                                                // trunk
    {23, 25}, {25, 27}, {27, 29}, {29, 31}, {24, 26}, {26, 28}, {28, 30}, {30, 32},  // legs
}};

}  // namespace

UpperBodySkeleton::UpperBodySkeleton() = default;
UpperBodySkeleton::~UpperBodySkeleton() = default;

void UpperBodySkeleton::OnStart() {
  bones_ = std::make_unique<vision::PrimitiveDraw>(world(), nullptr, object().layer());
  bones_->color = boneColor;
  joints_ = std::make_unique<vision::PrimitiveDraw>(world(), nullptr, object().layer());
  joints_->color = jointColor;
}

void UpperBodySkeleton::OnTearDown() {
  bones_.reset();
  joints_.reset();
}

void UpperBodySkeleton::OnLateUpdate() {
  const auto joints = QVRTrackingHelper::LatestPositions;
  if (!joints || !bones_ || !joints_) return;
  // Keeps the tracked x and y but swaps the depth for the component's own z, so the whole figure
  // lies in one plane.
  auto at = [&](int i) {
    const Vec3 p = (*joints)[static_cast<size_t>(i)];
    return Vec3{p.x, p.y, z};
  };
  for (const auto& [a, b] : kBones) bones_->Line(at(a), at(b), thickness);
  bones_->Apply();
  // The finger and foot points get no cube and show only as line ends.
  for (int i : {0, 11, 12, 13, 14, 15, 16, 23, 24, 25, 26, 27, 28}) joints_->Cube(at(i), jointSize);
  joints_->Apply();
}

}  // namespace pp::tracking
