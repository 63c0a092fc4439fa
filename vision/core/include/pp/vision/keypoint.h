// One decoded keypoint of a pose model.
#pragma once

namespace pp::vision {

struct KeypointResult {
  float x = 0.0f;           // 0..1 from the left edge of the model input
  float y = 0.0f;           // 0..1 from the top edge
  float confidence = 0.0f;  // 0..1
  bool operator==(const KeypointResult&) const = default;
};

}  // namespace pp::vision
