// Expansion of constant tensors stored compressed: sparse storage and fp16 values.
#pragma once

#include <cstdint>
#include <vector>

#include "model.h"

namespace pp::tflite::detail {

/// Expands sparse storage into the dense tensor (same element type). Throws ModelError.
std::vector<uint8_t> Densify(const TensorDef& t);
float HalfToFloat(uint16_t h);

}  // namespace pp::tflite::detail
