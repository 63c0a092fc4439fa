// The body-in-frame check: four guide bars (right, left, top, bottom) drawn over the camera
// view. Every frame each bar is coloured `overlappingRegionColor` when some published joint
// lies beyond it and `correctPositionColor` otherwise, and the static `areAllRegionsGreen`
// says whether no bar of `allRegions` shows the overlap colour.
//
// The bars are world-space sprites in the plane of the camera view; each bar's world position
// (its object's centre) is its limit. Because the published joints' y grows downward in the
// picture while world y grows upward, a joint with y greater than the top bar's y is near the
// bottom of the picture and colours the BOTTOM bar, and one with y less than the bottom bar's
// y colours the TOP bar. This holds when the top and bottom bars sit symmetrically about the
// view's centre line (top y + bottom y = the view's top y + bottom y), which the calibration
// screen guarantees.
#pragma once

#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/math/color.h"
#include "pp/render/renderer.h"
#include "pp/vision/qvr_movenet_body_data.h"

namespace pp::tracking {

class QVRStickmanRegionBoundCheckerMovenet : public Behaviour {
 public:
  // Scene wiring.
  Ref<SpriteRenderer> topRegion;
  Ref<SpriteRenderer> bottomRegion;
  Ref<SpriteRenderer> leftRegion;
  Ref<SpriteRenderer> rightRegion;
  /// The bars' images, in the order they are tested for the overlap colour.
  std::vector<Ref<SpriteRenderer>> allRegions;
  Color overlappingRegionColor = Color::Hex(0xff6b6b);
  Color correctPositionColor = Color::Hex(0x7bd389);

  /// True while no image of `allRegions` shows the overlap colour. Keeps its last value after
  /// the scene ends; the first frame of the next scene with a check writes it again.
  static inline bool areAllRegionsGreen = false;

  void OnUpdate() override;
  /// One frame of the check against `joints` (none: the bars keep their colours).
  void Check(const vision::BodyJoints* joints);
};

}  // namespace pp::tracking
