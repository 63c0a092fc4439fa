// Shared state of one loaded model while its execution plan is built and run: the parsed
// model, and for each tensor either constant data (aligned copies, expanded from fp16 or sparse
// storage where needed) or a runtime buffer. The operator helpers live beside it: shapes.h
// (output shape checks), densify.h (constant expansion), kernels.h (reference kernels).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model.h"

namespace pp::tflite::detail {

struct AlignedFree {
  void operator()(uint8_t* p) const;
};
using AlignedBytes = std::unique_ptr<uint8_t[], AlignedFree>;
/// `size` bytes (plus 16 readable bytes of slack that XNNPACK may over-read), 64-byte aligned, zeroed.
AlignedBytes AllocateAligned(size_t size);

struct Slot {
  AlignedBytes owned;                 // constant data (aligned copy or expansion)
  AlignedBytes runtime;               // buffer of a tensor that lives outside XNNPACK
  const uint8_t* constant = nullptr;  // set for constant tensors
  uint8_t* buffer = nullptr;          // set once `runtime` is allocated
};

class Graph {
 public:
  Model model;
  std::vector<Slot> slots;

  const TensorDef& def(int t) const { return model.tensors[static_cast<size_t>(t)]; }
  bool isConstant(int t) const { return slots[static_cast<size_t>(t)].constant != nullptr; }
  const uint8_t* constData(int t) const { return slots[static_cast<size_t>(t)].constant; }
  /// Runtime buffer of a non-constant tensor (allocated on first use).
  uint8_t* buffer(int t);
  /// Constant or runtime data, for reading.
  const uint8_t* read(int t) { return isConstant(t) ? constData(t) : buffer(t); }
  std::string describe(int t) const;
  /// "operator 12 (CONV_2D)".
  std::string describeOp(size_t op) const;
};

}  // namespace pp::tflite::detail
