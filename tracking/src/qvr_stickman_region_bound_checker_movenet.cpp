/*
 * Checks the MoveNet joints against the border bars and condenses the bar colours into
 * areAllRegionsGreen. Check first recolours the bars from the joints, then reads the colours back
 * from allRegions, so the order of the two steps matters.
 */
#include "pp/tracking/qvr_stickman_region_bound_checker_movenet.h"

#include "pp/core/object.h"
#include "pp/vision/movenet_single_pose_sample.h"

namespace pp::tracking {

namespace {

/// Colours `bar` with `beyond` when `crosses` holds for some joint (first one stops the walk),
/// else with `inside`. A missing bar is skipped.
template <class Pred>
void TestLimit(SpriteRenderer* bar, const vision::BodyJoints& joints, Pred crosses, Color beyond, Color inside) {
  if (!bar) return;
  for (const Vec2& j : joints) {
    if (crosses(j)) {
      bar->color = beyond;
      return;
    }
  }
  bar->color = inside;
}

}  // namespace

void QVRStickmanRegionBoundCheckerMovenet::OnUpdate() { Check(vision::MoveNetSinglePoseSample::bodyJoints.get()); }

void QVRStickmanRegionBoundCheckerMovenet::Check(const vision::BodyJoints* joints) {
  // Without a pose the colours stay as they were, and the flag below is worked out from them
  // again.
  if (joints) {
    const Color red = overlappingRegionColor, green = correctPositionColor;
    if (auto* bar = rightRegion.get()) {
      // The bar's position is the limit: at x 4, a joint at 4.2 lies beyond and one at exactly 4
      // still counts as inside.
      const float limit = bar->transform().position().x;
      TestLimit(bar, *joints, [limit](Vec2 j) { return j.x > limit; }, red, green);
    }
    if (auto* bar = leftRegion.get()) {
      const float limit = bar->transform().position().x;
      TestLimit(bar, *joints, [limit](Vec2 j) { return j.x < limit; }, red, green);
    }
    if (auto* top = topRegion.get()) {
      const float limit = top->transform().position().y;
      TestLimit(bottomRegion.get(), *joints, [limit](Vec2 j) { return j.y > limit; }, red, green);
    }
    if (auto* bottom = bottomRegion.get()) {
      const float limit = bottom->transform().position().y;
      TestLimit(topRegion.get(), *joints, [limit](Vec2 j) { return j.y < limit; }, red, green);
    }
  }
  for (const auto& region : allRegions) {
    const SpriteRenderer* image = region.get();
    if (!image) continue;
    // One bar in the overlapping colour is enough for false. Missing images are skipped, and if
    // none exists the flag keeps its previous value.
    if (image->color == overlappingRegionColor) {
      areAllRegionsGreen = false;
      return;
    }
    areAllRegionsGreen = true;
  }
}

}  // namespace pp::tracking
