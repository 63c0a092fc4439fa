// BuiltinOperator codes of the .tflite format that this runner knows by name.
#pragma once

namespace pp::tflite::detail {

enum BuiltinCode : int {
  kAdd = 0,
  kAveragePool2D = 1,
  kConcatenation = 2,
  kConv2D = 3,
  kDepthwiseConv2D = 4,
  kDepthToSpace = 5,
  kDequantize = 6,
  kFullyConnected = 9,
  kLogistic = 14,
  kMaxPool2D = 17,
  kMul = 18,
  kRelu = 19,
  kRelu6 = 21,
  kReshape = 22,
  kResizeBilinear = 23,
  kSoftmax = 25,
  kTanh = 28,
  kCustom = 32,
  kPad = 34,
  kTranspose = 39,
  kMean = 40,
  kSub = 41,
  kDiv = 42,
  kStridedSlice = 45,
  kCast = 53,
  kPrelu = 54,
  kArgMax = 56,
  kSlice = 65,
  kSqrt = 75,
  kPack = 83,
  kUnpack = 88,
  kFloorDiv = 90,
  kGatherNd = 107,
  kQuantize = 114,
  kHardSwish = 117,
  kDensify = 124,
};

}  // namespace pp::tflite::detail
