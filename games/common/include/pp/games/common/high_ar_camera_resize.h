// Camera size by screen shape: tall screens get a larger orthographic size so the game's
// width still fits. Entries are tried from the tallest ratio down; the first whose ratio
// (height / width) minus 0.01 does not exceed the screen's sets the size, else the default.
#pragma once

#include <utility>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"

namespace pp {
class Camera;
}

namespace pp::games::common {

struct AspectRatioSizeData {
  std::pair<int, int> screenSizeHW{1920, 1080};  // height, width
  float _cameraOrthoSize = 6.0f;
  /// Height / width; 0 when the width is 0.
  float _aspectRatio() const {
    return screenSizeHW.second == 0 ? 0.0f : static_cast<float>(screenSizeHW.first) / static_cast<float>(screenSizeHW.second);
  }
};

class HighARCameraResize final : public Behaviour {
 public:
  Ref<Camera> cameraToResize;
  float defaultCameraSize = 6.0f;
  std::vector<AspectRatioSizeData> aspectRatioSizes;

  /// The size for a screen of `screenRatio` (height / width).
  float SizeFor(float screenRatio) const;
  /// Resizes the camera for the world's screen (on creation; call again after a resize).
  void OnSetUp() override;
};

}  // namespace pp::games::common
