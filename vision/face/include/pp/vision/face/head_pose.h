// Head rotation and mouth opening from the 468 face-mesh landmarks of one frame.
//
// Landmarks as the face driver gives them: x, y in 0..1 of the square picture (y from the
// top), z in units of x (smaller = nearer the camera). Angles in degrees, measured in the
// picture as shown:
//   roll  : positive when the head leans so that its top moves to the picture's left;
//   pitch : positive when the head tilts back (chin up, looking up), 0 facing the camera;
//   yaw   : positive when the nose turns towards the picture's right.
// Only landmarks on the face's midline and the line between the cheeks are used, the cheeks
// by their place relative to the midline: the result does not depend on whether the landmark
// labels are those of the person or of their mirror image (the crop of a mirrored view).
#pragma once

#include <optional>
#include <span>

#include "pp/math/vec.h"

namespace pp::vision::face {

struct HeadPose {
  float rollDegrees = 0.0f;
  float pitchDegrees = 0.0f;
  float yawDegrees = 0.0f;
  /// Gap between the inner lips (landmarks 13 and 14) over the face height (10 to 152): about
  /// 0.01 closed, 0.1 and more wide open.
  float mouthOpening = 0.0f;
};

/// None for fewer than 468 landmarks or a degenerate face (all points on one spot).
std::optional<HeadPose> EstimateHeadPose(std::span<const Vec3> landmarks);

}  // namespace pp::vision::face
