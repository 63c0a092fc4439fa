// 1x1 convolution with mostly-zero float weights (the pose detector's DENSIFY layers store about
// 75 % zeros). The XNNPACK release in use runs sparse kernels only on graphs it can switch to
// NCHW, which that model is not, so these layers run here: weights kept as compressed rows per
// output channel; 32 pixels at a time are transposed to channel-major order (8x8 register tiles),
// so each stored weight is four vector multiply-adds, and the result block is transposed back.
#pragma once

#include <cstddef>

#include "graph.h"
#include "kernels.h"

struct pthreadpool;

namespace pp::tflite::detail {

/// True when operator `op` is a float 1x1 stride-1 CONV_2D whose constant weights are at most
/// `maxDensity` non-zero and large enough for the sparse kernel to beat the dense one.
bool IsSparseConvCandidate(const Graph& graph, size_t op, double maxDensity = 0.4);

/// The kernel; checks shapes like every other kernel (throws ModelError).
Kernel MakeSparseConv(Graph& graph, size_t op, pthreadpool* pool);

}  // namespace pp::tflite::detail
