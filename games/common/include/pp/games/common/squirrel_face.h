// The cartoon squirrel face that mirrors the child in the head games: a 2D rig of flat vector
// shapes (house style: Ink outlines, shine and blush) drawn around the object. It follows the
// on-screen face (CustomFaceMeshManager on the same object, or `manager`): the features slide
// with the pitch and yaw values (looking up lifts them, looking to a side moves them there),
// the whole face leans with `rollDegrees`, and the mouth opens with expression weight 6 of the
// face's FaceExpressionWeights (0 closed .. 100 wide open).
#pragma once

#include "pp/core/ref.h"
#include "pp/render/renderer.h"
#include "pp/tracking/face_tracking.h"

namespace pp::games {

class SquirrelFace : public Renderer {
 public:
  /// Face radius in world units.
  float radius = 1.0f;
  Ref<tracking::CustomFaceMeshManager> manager;
  Ref<tracking::FaceExpressionWeights> weights;
  /// Lean of the face, degrees counter-clockwise (the head's roll).
  float rollDegrees = 0.0f;

  void Draw(Painter& painter, const Affine2& worldToFrame) override;
};

}  // namespace pp::games
