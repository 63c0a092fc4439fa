// The checked, plain form of a .tflite file: tensors, operators and constant data of the main
// subgraph. Every offset, length and index has been verified against the file by ParseModel;
// the pointers point into the caller's bytes, which must outlive the Model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pp/vision/tflite.h"

namespace flatbuffers {
class Table;
}

namespace pp::tflite::detail {

/// One level of a sparse tensor's storage (SPARSE_CSR levels carry segments and indices).
struct SparseLevel {
  bool csr = false;
  int denseSize = 0;
  std::vector<int32_t> segments;
  std::vector<int32_t> indices;
};

struct SparsityDef {
  std::vector<int> traversalOrder;
  std::vector<int> blockMap;
  std::vector<SparseLevel> levels;
};

struct TensorDef {
  std::string name;
  TensorType type = TensorType::Float32;
  std::vector<int> shape;  // every dimension >= 0, element count bounded
  Quantization quantization;
  /// Constant payload from the file (nullptr when the tensor is computed or fed).
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  bool hasSparsity = false;
  SparsityDef sparsity;
  size_t elementCount = 0;
};

/// Operator options, read from the options table at load (only the fields the kernels use).
struct OpOptions {
  int padding = 0;  // 0 = SAME, 1 = VALID
  int strideW = 1, strideH = 1;
  int dilationW = 1, dilationH = 1;
  int filterW = 0, filterH = 0;
  int activation = 0;  // ActivationFunctionType
  int axis = 0;
  int count = 0;  // PACK values_count, UNPACK num
  int blockSize = 0;
  bool alignCorners = false;
  bool halfPixelCenters = false;
  int outputType = -1;  // ARG_MAX output type, -1 when absent
  std::vector<int> newShape;
  bool hasNewShape = false;
};

struct OpDef {
  int code = 0;
  std::string name;         // "CONV_2D", or the custom code for CUSTOM
  std::vector<int> inputs;  // -1 = optional input not given
  std::vector<int> outputs;
  OpOptions options;
};

struct Model {
  std::vector<TensorDef> tensors;
  std::vector<OpDef> ops;
  std::vector<int> inputs;
  std::vector<int> outputs;
};

/// Parses and checks `bytes` (at least 16-byte aligned). Throws ModelError.
Model ParseModel(std::span<const uint8_t> bytes);

/// "CONV_2D" for a builtin code, "OP_<n>" for codes this runner has no name for.
std::string BuiltinName(int code);

/// Upper bound on elements in one tensor (and on the product of any shape we accept).
inline constexpr size_t kMaxTensorElements = size_t{1} << 28;

}  // namespace pp::tflite::detail
