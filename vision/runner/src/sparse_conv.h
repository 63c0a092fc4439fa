// 1x1 convolution with mostly-zero float weights (the pose detector's DENSIFY layers store about
// 75 % zeros). The XNNPACK release in use runs sparse kernels only on graphs it can switch to
// NCHW, which that model is not, so these layers run here: weights kept as compressed rows per
// output channel; 32 pixels at a time are transposed to channel-major order (8x8 register tiles),
// so each stored weight is four vector multiply-adds, and the result block is transposed back.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "graph.h"
#include "kernels.h"

struct pthreadpool;

namespace pp::tflite::detail {

/// True when operator `op` is a float 1x1 stride-1 CONV_2D whose constant weights are at most
/// `maxDensity` non-zero and large enough for the sparse kernel to beat the dense one.
bool IsSparseConvCandidate(const Graph& graph, size_t op, double maxDensity = 0.4);

/// The kernel; checks shapes like every other kernel (throws ModelError).
Kernel MakeSparseConv(Graph& graph, size_t op, pthreadpool* pool);

/// An inverted-residual chain run as one step: sparse 1x1 expansion, optional zero PAD of rows
/// and columns, depthwise convolution (multiplier 1), sparse 1x1 projection. Output rows are
/// produced a few at a time, so the expanded activations stay in cache instead of memory.
struct FusedChain {
  size_t expand = 0, depthwise = 0, project = 0;
  std::optional<size_t> pad;
  int padTop = 0, padLeft = 0;
};

/// The chain starting at sparse 1x1 convolution `expandOp`, or nothing (also when its image is
/// too small to split over `threads`). `onlyReader(t, k)`: operator k is the one operator
/// reading tensor t, and t is no model output.
std::optional<FusedChain> FindFusedChain(const Graph& graph, size_t expandOp, size_t threads,
                                         const std::function<bool(int tensor, size_t reader)>& onlyReader);

/// The chain's kernel; checks shapes like every other kernel (throws ModelError).
Kernel MakeFusedChain(Graph& graph, const FusedChain& chain, pthreadpool* pool);

}  // namespace pp::tflite::detail
