// XNNPACK side of the execution plan: tensor values and node definitions of one subgraph.
// Each operator family has its own definition function (as the reference kernels do); every
// one checks the operator's shapes and parameters before defining it.
#pragma once

#include <xnnpack.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "graph.h"

namespace pp::tflite::detail {

// Defines XNNPACK values for tensors on demand. `externalOf` decides whether a tensor is
// exchanged with the rest of the plan (and with which id) or private to the subgraph.
class ValueMap {
 public:
  ValueMap(Graph& g, xnn_subgraph_t sg, std::function<uint32_t(int)> externalOf, std::function<uint32_t(int)> flagsOf)
      : g_(g), sg_(sg), externalOf_(std::move(externalOf)), flagsOf_(std::move(flagsOf)) {}

  // Returns XNN_INVALID_VALUE_ID when the tensor cannot be expressed in XNNPACK.
  uint32_t Value(int t, bool channelwiseBias = false);

  // Defines a constant with a different shape view of the same data (PRELU slopes).
  uint32_t Reshaped(int t, std::vector<size_t> dims);

 private:
  Graph& g_;
  xnn_subgraph_t sg_;
  std::function<uint32_t(int)> externalOf_;
  std::function<uint32_t(int)> flagsOf_;
  std::map<int, uint32_t> ids_;
};

/// Checks an operator's shapes and defines it in `sg`. Returns false when XNNPACK cannot run it
/// (the reference kernels then take it); throws ModelError when the operator is malformed in a
/// way no back end could run.
bool DefineNode(Graph& g, size_t opIndex, ValueMap& vm, xnn_subgraph_t sg);

}  // namespace pp::tflite::detail
