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

#include <optional>
#include <span>

#include "pp/image/render_texture.h"
#include "pp/vision/keypoint.h"
#include "pp/vision/texture_resizer.h"

namespace pp::vision {

/// A square of the model's usual input (the frame's centred square), in that square's 0..1
/// coordinates (x right, y down; it may reach past the square's edges): the model is run on
/// this part of the picture and its keypoints are mapped back into the usual input's
/// coordinates, so everything after the model sees the same frame of reference.
struct InputCrop {
  float x = 0.0f, y = 0.0f, size = 1.0f;  // top-left corner and side
  bool operator==(const InputCrop&) const = default;
};

class MoveNetModel {
 public:
  virtual ~MoveNetModel() = default;
  virtual void PrepareInput(const RenderTexture& texture) = 0;
  virtual void RunPrepared(std::span<KeypointResult> out) = 0;
  virtual void Invoke(const RenderTexture& texture) = 0;
  virtual std::span<const KeypointResult> GetResults() const = 0;
  /// The resize material of the model input (to show the camera picture the same way).
  virtual const ResizeMaterial& transformMat() const = 0;
  /// The part of the picture the next PrepareInput / Invoke uses (none: the whole square).
  virtual void SetCrop(std::optional<InputCrop> crop) { (void)crop; }
};

}  // namespace pp::vision
