// Reference kernels: the operators XNNPACK does not run, prepared once per operator.
#pragma once

#include <cstddef>
#include <functional>

#include "graph.h"

namespace pp::tflite::detail {

/// A prepared reference kernel; runs on the graph's buffers.
using Kernel = std::function<void()>;

/// Builds the reference kernel of operator `op`, checking every shape and parameter. Throws
/// ModelError (naming the operator) when the operator or its types are not supported.
Kernel MakeReferenceKernel(Graph& graph, size_t op);

}  // namespace pp::tflite::detail
