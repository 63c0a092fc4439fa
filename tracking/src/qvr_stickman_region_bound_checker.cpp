/*
 * Checks the published BlazePose joints against the border bars, colours each bar and condenses
 * the colours into areAllRegionsGreen, which QVRTomatoCalibration requires before it calibrates.
 * The hand blob controller places markers on the same joints, which QVRTrackingHelper must have
 * published first.
 */
#include "pp/tracking/qvr_stickman_region_bound_checker.h"

#include "pp/core/object.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/tracking/qvr_tracking_helper.h"

namespace pp::tracking {
namespace {

// One joint beyond the limit is enough to colour the bar, so the walk stops there; a missing bar
// is skipped.
template <class Pred>
void Colour(SpriteRenderer* bar, const vision::blazepose::WorldJoints& joints, Pred crosses, Color beyond, Color inside) {
  if (!bar) return;
  for (const Vec3& j : joints) {
    if (crosses(j)) {
      bar->color = beyond;
      return;
    }
  }
  bar->color = inside;
}

void MoveMarker(Object* marker, Vec3 to) {
  if (!marker) return;
  // A marker with a rigid body is moved through physics; one without is placed directly and keeps
  // its own z.
  if (auto* body = marker->GetComponent<physics2d::Rigidbody2D>()) {
    body->MovePosition({to.x, to.y});
    return;
  }
  const Vec3 p = marker->transform().position();
  marker->transform().SetPosition({to.x, to.y, p.z});
}

}  // namespace

void QVR_StickmanRegionBoundChecker::OnUpdate() { Check(QVRTrackingHelper::LatestPositions.get()); }

void QVR_StickmanRegionBoundChecker::Check(const vision::blazepose::WorldJoints* joints) {
  if (joints) {
    const Color red = overlappingRegionColor, green = correctPositionColor;
    if (auto* bar = rightRegion.get()) {
      // The bar's own position is the limit. With the bar at x 4, a joint at 4.2 crosses it and
      // one at exactly 4 does not.
      const float limit = bar->transform().position().x;
      Colour(bar, *joints, [limit](Vec3 j) { return j.x > limit; }, red, green);
    }
    if (auto* bar = leftRegion.get()) {
      const float limit = bar->transform().position().x;
      Colour(bar, *joints, [limit](Vec3 j) { return j.x < limit; }, red, green);
    }
    if (auto* bar = topRegion.get()) {
      const float limit = bar->transform().position().y;
      Colour(bar, *joints, [limit](Vec3 j) { return j.y > limit; }, red, green);
    }
    const float rightHip = (*joints)[static_cast<size_t>(BodyPoint::RIGHT_HIP)].y;
    const float leftHip = (*joints)[static_cast<size_t>(BodyPoint::LEFT_HIP)].y;
    if (auto* bar = bottomRegion.get()) {
      const float limit = bar->transform().position().y;
      bar->color = rightHip < limit ? red : green;
      if (Object* hint = adjustPhoneAngleText.get()) hint->SetActive(rightHip < limit || leftHip < limit);
    }
  }
  // Runs without a pose too, on the colours the bars already have. The first bar in the
  // overlapping colour settles the result; if no bar exists, the flag keeps its previous value.
  for (const auto& region : allRegions) {
    const SpriteRenderer* image = region.get();
    if (!image) continue;
    if (image->color == overlappingRegionColor) {
      areAllRegionsGreen = false;
      return;
    }
    areAllRegionsGreen = true;
  }
}

void QVRHandBlobController::OnUpdate() {
  // Joint() would return the origin without a pose, so the markers stay where they are instead of
  // jumping there.
  if (!QVRTrackingHelper::LatestPositions) return;
  MoveMarker(leftHand.get(), QVRTrackingHelper::Joint(BodyPoint::LEFT_INDEX_KNUCKLE));
  MoveMarker(rightHand.get(), QVRTrackingHelper::Joint(BodyPoint::RIGHT_INDEX_KNUCKLE));
  if (Object* f = face.get()) {
    const Vec3 n = QVRTrackingHelper::Joint(BodyPoint::NOSE);
    f->transform().SetPosition({n.x, n.y, f->transform().position().z});
  }
}

}  // namespace pp::tracking
