// MoveNet single-pose output: 17 keypoints in the model's order, the skeleton's 16
// connections, and the decoding of output tensor 0.
//
// Output contract: tensor 0 of shape [1, 1, 17, 3], float32; row j = (y, x, score) of
// keypoint j, y and x in 0..1 of the model input (y from the top edge, x from the left edge),
// score 0..1.
#pragma once

#include <array>
#include <span>
#include <utility>

#include "pp/vision/keypoint.h"

namespace pp::vision {

enum class MoveNetPart : int {
  NOSE = 0,
  LEFT_EYE = 1,
  RIGHT_EYE = 2,
  LEFT_EAR = 3,
  RIGHT_EAR = 4,
  LEFT_SHOULDER = 5,
  RIGHT_SHOULDER = 6,
  LEFT_ELBOW = 7,
  RIGHT_ELBOW = 8,
  LEFT_WRIST = 9,
  RIGHT_WRIST = 10,
  LEFT_HIP = 11,
  RIGHT_HIP = 12,
  LEFT_KNEE = 13,
  RIGHT_KNEE = 14,
  LEFT_ANKLE = 15,
  RIGHT_ANKLE = 16,
};

inline constexpr int kMoveNetKeypointCount = 17;

/// "NOSE", "LEFT_EYE", ... in output order.
inline constexpr std::array<const char*, kMoveNetKeypointCount> kMoveNetPartNames = {
    "NOSE",       "LEFT_EYE",    "RIGHT_EYE", "LEFT_EAR",   "RIGHT_EAR",  "LEFT_SHOULDER",
    "RIGHT_SHOULDER", "LEFT_ELBOW", "RIGHT_ELBOW", "LEFT_WRIST", "RIGHT_WRIST", "LEFT_HIP",
    "RIGHT_HIP",  "LEFT_KNEE",   "RIGHT_KNEE", "LEFT_ANKLE", "RIGHT_ANKLE"};

/// Keypoint pairs of the skeleton; rows 0-3 are the face (never drawn).
inline constexpr std::array<std::pair<int, int>, 16> kMoveNetConnections = {{
    {3, 1}, {1, 0}, {0, 2}, {2, 4},                    // face
    {11, 5}, {7, 5}, {7, 9}, {11, 13}, {13, 15},       // left side
    {12, 6}, {8, 6}, {8, 10}, {12, 14}, {14, 16},      // right side
    {5, 6}, {11, 12},                                  // shoulders, hips
}};

/// Decodes output rows (y, x, score) into `results`: one per keypoint, min of both counts.
void DecodeMoveNetOutput(std::span<const float> output, std::span<KeypointResult> results);

}  // namespace pp::vision
