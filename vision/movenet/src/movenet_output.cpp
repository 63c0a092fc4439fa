/*
 * Swaps the first two floats of each output triple while filling a result; the shorter span sets
 * the count.
 */
#include "pp/vision/movenet_output.h"

#include <algorithm>

namespace pp::vision {

void DecodeMoveNetOutput(std::span<const float> output, std::span<KeypointResult> results) {
  const size_t n = std::min(output.size() / 3, results.size());
  for (size_t j = 0; j < n; ++j) results[j] = {output[j * 3 + 1], output[j * 3 + 0], output[j * 3 + 2]};
}

}  // namespace pp::vision
