// The game-facing side of the MoveNet body-part lookup: whether the driver has published
// joints yet, the joint of a body part, and the three confidences the leg inputs read.
//
// Joints are world units in the plane of the camera view; y GROWS as the body part moves down
// in the picture (see MoveNetSinglePoseSample). Left and right name the picture's sides as the
// child sees them in the mirrored view. Frame-loop thread only.
#pragma once

#include "pp/math/vec.h"
#include "pp/vision/qvr_movenet_body_data.h"

namespace pp::tracking {

using vision::QVRBodyPart;

struct BodyPositions {
  /// True once a driver (live or replayed) has created the published joints.
  static bool Exist();
  /// The lookup's instance when there is one, else the published joints; (0, 0) before any.
  static Vec2 Get(QVRBodyPart part);
  /// Mean of the two ankle confidences, 0..1.
  static float LegConfidence();
  /// The picture's left knee (the model's right knee) and right knee, 0..1.
  static float LeftKneeConfidence();
  static float RightKneeConfidence();
};

}  // namespace pp::tracking
