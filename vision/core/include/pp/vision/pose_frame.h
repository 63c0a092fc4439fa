// Frames between vision stages: what a camera frame was (its id, time and geometry) and what a
// pose model made of it, as plain values. Drivers produce them; everything after the model
// (published statics, overlays, movement recordings) reads them, never the pixels.
#pragma once

#include <array>
#include <cstdint>

#include "pp/vision/keypoint.h"

namespace pp::vision {

/// One camera frame as the drivers saw it. `width` x `height` are the camera's own pixels
/// before rotation; `rotation` is the clockwise turn (0/90/180/270 degrees) the picture needed
/// to be upright; `mirrorHorizontal` is the front-camera mirror applied by the normalisation,
/// `mirrorVertical` the camera's vertically-mirrored flag.
struct CameraFrameInfo {
  uint64_t id = 0;    // counts camera frames of one WebCamInput (or of a replay), from 1
  double time = 0.0;  // camera time: seconds of the engine's unscaled clock at the frame's arrival
  int width = 0;
  int height = 0;
  int rotation = 0;
  bool mirrorHorizontal = false;
  bool mirrorVertical = false;
  bool operator==(const CameraFrameInfo&) const = default;
};

inline constexpr int kMoveNetFrameKeypoints = 17;

/// The MoveNet driver's result for one camera frame. `keypoints` are the raw model output in
/// model coordinates (x, y in 0..1 of the square model input, y down; score 0..1) of the camera
/// frame `sourceFrameId` (the same frame when inference runs inline; an earlier one while the
/// worker was busy); `filtered` are the same after this frame's Kalman passes.
struct MoveNetFrame {
  CameraFrameInfo camera;
  uint64_t sourceFrameId = 0;
  std::array<KeypointResult, kMoveNetFrameKeypoints> keypoints{};
  std::array<KeypointResult, kMoveNetFrameKeypoints> filtered{};
};

}  // namespace pp::vision
