// What the MoveNet driver needs from its model wrapper, split so that the heavy part can run
// on a worker thread:
//   PrepareInput  frame loop: resize the frame into the model input size (Fill crop) and take
//                 the pixel copy the worker reads;
//   RunPrepared   any one thread at a time, after PrepareInput: pixels -> uint8 tensor,
//                 inference, decoding into `out` (17 keypoints, the caller's buffer);
//   Invoke        both, inline, into the wrapper's own results.
// The wrapper never touches a buffer it did not get in the current call, so the driver can
// decode into a back buffer while the frame loop reads the front one.
#pragma once

#include <span>

#include "pp/image/render_texture.h"
#include "pp/vision/keypoint.h"
#include "pp/vision/texture_resizer.h"

namespace pp::vision {

class MoveNetModel {
 public:
  virtual ~MoveNetModel() = default;
  virtual void PrepareInput(const RenderTexture& texture) = 0;
  virtual void RunPrepared(std::span<KeypointResult> out) = 0;
  virtual void Invoke(const RenderTexture& texture) = 0;
  virtual std::span<const KeypointResult> GetResults() const = 0;
  /// The resize material of the model input (to show the camera picture the same way).
  virtual const ResizeMaterial& transformMat() const = 0;
};

}  // namespace pp::vision
