// Markers that follow the published MoveNet joints, and the frame-rate meter.
#pragma once

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"

namespace pp {
class Object;
}

namespace pp::vision {

/// Places its face sprite (this object when none is set) at (nose.x, -(nose.y + 0.2), 0).
class QVRSmileyFaceMovenet : public Behaviour {
 public:
  Ref<Object> face;
  void OnUpdate() override;
};

/// Places the two foot sprites at the feet the same way; both are shown only while
/// legConfidenceScore > 0.2.
class QVRSpriteFollowFeets : public Behaviour {
 public:
  Ref<Object> leftFoot;
  Ref<Object> rightFoot;
  void OnUpdate() override;
};

/// Smoothed frame time and frames per second.
class QVRMovenetOptimizerBasedOnFPS : public Behaviour {
 public:
  float avg = 0.0f;           // seconds
  float displayValue = 0.0f;  // frames per second
  int targetedFrameRateOnThisDevice = 30;

  void OnStart() override;
  void OnUpdate() override;

 private:
  Routine Cycle();
};

}  // namespace pp::vision
