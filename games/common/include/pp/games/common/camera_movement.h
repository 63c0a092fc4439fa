// Whether the camera itself moves: on a laptop or desktop the "stop moving the device" hint
// means the computer was bumped, its lid tilted or the webcam on the screen turned. Then the
// whole picture shifts between two frames, not only the child in it. Each frame is shrunk to
// 64 x 48 grey values; 4 x 4 blocks each find the shift (up to 3 small pixels, about 30 camera
// pixels at 640 wide) that matches the previous frame best, brightness removed; the camera
// moved when most blocks with texture agree on one shift away from zero.
#pragma once

#include <memory>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"
#include "pp/image/image.h"

namespace pp::vision {
class WebCamInput;
}
namespace pp::shell::onboarding {
class QVROnboardingUIManager;
}

namespace pp::games::common {

struct MovementFrame {
  static constexpr int kWidth = 64, kHeight = 48;
  std::vector<float> luma;  // kWidth x kHeight, row by row
};

/// The frame's grey values at 64 x 48 (each a mean of 4 x 4 samples of its area).
MovementFrame ShrinkForMovement(const Image& frame);

struct ShiftVote {
  int dx = 0, dy = 0;  // the shift most blocks agree on (small pixels)
  int agreeing = 0;    // blocks that moved by about that shift
  int textured = 0;    // blocks with enough texture to tell
  bool moved = false;
};
ShiftVote CompareFrames(const MovementFrame& previous, const MovementFrame& current);

/// Feeds the camera frames to the comparison and drives the "stop moving" hint: in after two
/// moved frames among the last four, out after `stillSeconds` (real time) without one.
class CameraMovementWatch final : public Behaviour {
 public:
  Ref<vision::WebCamInput> input;
  Ref<shell::onboarding::QVROnboardingUIManager> manager;
  double stillSeconds = 1.0;

  bool moving() const { return moving_; }
  void Feed(const Image& frame);

  void OnEnable() override;
  void OnUpdate() override;

 private:
  std::unique_ptr<MovementFrame> previous_;
  unsigned recent_ = 0;  // the last comparisons, one bit each (1: moved)
  bool moving_ = false;
  double lastMove_ = 0.0;
};

}  // namespace pp::games::common
