// Shared state of one loaded model while its execution plan is built and run: the parsed
// model, and for each tensor either constant data (aligned copies, expanded from fp16 or sparse
// storage where needed) or a runtime buffer.
#pragma once

#include <cstdint>
#include <functional>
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

/// A prepared reference kernel; runs on the graph's buffers.
using Kernel = std::function<void()>;

/// Builds the reference kernel of operator `op`, checking every shape and parameter. Throws
/// ModelError (naming the operator) when the operator or its types are not supported.
Kernel MakeReferenceKernel(Graph& graph, size_t op);

/// Expands sparse storage into the dense tensor (same element type). Throws ModelError.
std::vector<uint8_t> Densify(const TensorDef& t);
float HalfToFloat(uint16_t h);

/// Output shape checks shared by both back ends.
std::vector<int> BroadcastShape(const std::vector<int>& a, const std::vector<int>& b, const std::string& what);
std::string ShapeText(const std::vector<int>& shape);
void RequireShape(const TensorDef& t, const std::vector<int>& want, const std::string& what);
/// Output size and leading padding of a windowed op along one axis (SAME = 0, VALID = 1).
struct WindowAxis {
  int out = 0;
  int padBefore = 0;
  int padAfter = 0;
};
WindowAxis ComputeWindow(int in, int kernel, int stride, int dilation, int padding, const std::string& what);
/// Clamp range of a fused activation; throws for activations not supported.
std::pair<float, float> ActivationRange(int activation, const std::string& what);

}  // namespace pp::tflite::detail
