// Builds small .tflite files in memory for tests: a description of tensors, buffers and
// operators written out with FlatBuffers' raw table API (slots as in the file format).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pp::tflite::testing {

struct TinySparseLevel {
  int8_t format = 0;  // 0 DENSE, 1 SPARSE_CSR
  int denseSize = 0;
  std::vector<int> segments, indices;  // stored as Int32Vector
};

struct TinyTensor {
  std::vector<int> shape;
  int8_t type = 0;  // TensorType
  uint32_t buffer = 0;
  std::string name;
  std::vector<float> scale;
  std::vector<int64_t> zeroPoint;
  // Sparsity (present when `levels` is not empty).
  std::vector<int> traversalOrder, blockMap;
  std::vector<TinySparseLevel> levels;
};

struct TinyOp {
  uint32_t opcode = 0;  // index into TinyModel::codes
  std::vector<int> inputs, outputs;
  // Conv2DOptions (type 1) when stride >= 0: padding, strides (0 is stored as absent).
  int convStride = -1;
  int8_t convPadding = 1;
};

struct TinyBuffer {
  std::vector<uint8_t> data;
  uint64_t offset = 0, size = 0;  // Buffer.offset / Buffer.size (payload outside the FlatBuffer)
};

struct TinyModel {
  std::vector<int> codes;  // builtin operator codes
  std::vector<TinyTensor> tensors;
  std::vector<TinyBuffer> buffers{TinyBuffer{}};  // buffer 0 is the empty sentinel
  std::vector<TinyOp> ops;
  std::vector<int> inputs, outputs;
};

std::vector<uint8_t> BuildModel(const TinyModel& m);

/// out = a + b, float [1,2,2,1] each: inputs 0 and 1, output 2.
TinyModel AddModel();
/// int8 input [4] (scale 0.5, zero point 3) -> DEQUANTIZE -> float output.
TinyModel DequantizeModel();
/// out = input + DENSIFY(w), float [2,4]: `w` is sparse constant tensor 1 (buffer 1), to be
/// filled in by the caller; input 0, output 3.
TinyModel DensifyModel(const std::vector<float>& values, std::vector<int> traversalOrder, std::vector<int> blockMap,
                       std::vector<TinySparseLevel> levels, std::vector<int> denseShape = {2, 4});
/// 1x1 CONV_2D, float input [1,2,2,2] with constant weights [3,1,1,2] and bias [3].
TinyModel ConvModel();

}  // namespace pp::tflite::testing
