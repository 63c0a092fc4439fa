// The guide frame of the upper-body tracking: four bars (right, left, top, bottom) over the
// camera view, each red while a BlazePose world joint lies beyond it, and the static
// `areAllRegionsGreen` the arm calibration waits for. Joints and bars are in world units with
// y UP (QVRTrackingHelper::LatestPositions); each bar's object centre is its limit. The bottom
// bar tests the right hip (joint 23) only; the phone-angle hint shows while a hip is below it.
#pragma once

#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/math/color.h"
#include "pp/render/renderer.h"
#include "pp/vision/blazepose/blazepose_sample.h"

namespace pp::tracking {

class QVR_StickmanRegionBoundChecker : public Behaviour {
 public:
  Ref<SpriteRenderer> topRegion, bottomRegion, leftRegion, rightRegion;
  std::vector<Ref<SpriteRenderer>> allRegions;
  Color overlappingRegionColor = Color::Hex(0xff6b6b);
  Color correctPositionColor = Color::Hex(0x7bd389);
  Ref<Object> adjustPhoneAngleText;

  /// False at the first image of `allRegions` showing the overlap colour.
  static inline bool areAllRegionsGreen = false;

  void OnUpdate() override;
  void Check(const vision::blazepose::WorldJoints* joints);
};

/// Moves the two hand markers to the index knuckles (left marker: joint 20, right: joint 19)
/// by kinematic moves of their 2D bodies (or their transforms without one) and the face marker
/// to the nose.
class QVRHandBlobController : public Behaviour {
 public:
  Ref<Object> leftHand, rightHand, face;
  void OnUpdate() override;
};

}  // namespace pp::tracking
