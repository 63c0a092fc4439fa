/*
 * Translates model operators into nodes of an XNNPACK subgraph. DefineNode picks a function by
 * operator code; that function checks operand counts and shapes, gets value ids for its tensors
 * from the ValueMap and defines the node. There are two kinds of refusal: false means the node was
 * not defined here, while a ModelError means the model itself is inconsistent, such as an output
 * shape that doesn't fit. Tensors are defined on first use and their ids kept, so operators that
 * share a tensor are connected through the same id.
 */
#include "xnn_nodes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "op_codes.h"
#include "shapes.h"

namespace pp::tflite::detail {

// Returns the subgraph value for tensor `t`, defining it on first use. Type and quantization
// choose the XNNPACK datatype; a combination without a branch yields XNN_INVALID_VALUE_ID, which
// callers turn into false.
uint32_t ValueMap::Value(int t, bool channelwiseBias) {
  auto it = ids_.find(t);
  if (it != ids_.end()) return it->second;
  const TensorDef& d = g_.def(t);
  std::vector<size_t> dims(d.shape.begin(), d.shape.end());
  // A constant is handed over by pointer, without a copy, so the graph's data must stay in place
  // as long as the subgraph and the runtimes made from it.
  const void* data = g_.isConstant(t) ? g_.constData(t) : nullptr;
  // Constants get no external id and no flags; for the others the two callbacks decide whether the
  // tensor is visible outside the subgraph.
  const uint32_t ext = data ? XNN_INVALID_VALUE_ID : externalOf_(t);
  const uint32_t flags = data ? 0 : flagsOf_(t);
  uint32_t id = XNN_INVALID_VALUE_ID;
  // Starts as a failure, so types that no branch below handles end in the error return.
  xnn_status st = xnn_status_invalid_parameter;
  const auto& q = d.quantization;
  if (d.type == TensorType::Float32 && !q.quantized()) {
    st = xnn_define_tensor_value(sg_, xnn_datatype_fp32, dims.size(), dims.data(), data, ext, flags, &id);
  } else if ((d.type == TensorType::Int8 || d.type == TensorType::UInt8) && q.quantized()) {
    // One scale means per-tensor quantization, for which a zero point is passed along. The
    // per-channel form below has no zero point argument, so it is limited to constant int8 data
    // whose zero points are all 0.
    if (q.scales.size() == 1) {
      st = xnn_define_quantized_tensor_value(sg_, d.type == TensorType::Int8 ? xnn_datatype_qint8 : xnn_datatype_quint8,
                                             static_cast<int32_t>(q.zeroPoint()), q.scale(), dims.size(), dims.data(),
                                             data, ext, flags, &id);
    } else if (d.type == TensorType::Int8 && data &&
               std::all_of(q.zeroPoints.begin(), q.zeroPoints.end(), [](int64_t z) { return z == 0; })) {
      st = xnn_define_channelwise_quantized_tensor_value(sg_, xnn_datatype_qcint8, q.scales.data(), dims.size(),
                                                         static_cast<size_t>(q.axis), dims.data(), data, ext, flags,
                                                         &id);
    }
  } else if (d.type == TensorType::Int32 && q.quantized() && data) {
    if (q.scales.size() == 1 && !channelwiseBias) {
      st = xnn_define_quantized_tensor_value(sg_, xnn_datatype_qint32, 0, q.scale(), dims.size(), dims.data(), data,
                                             ext, flags, &id);
    } else {
      st = xnn_define_channelwise_quantized_tensor_value(sg_, xnn_datatype_qcint32, q.scales.data(), dims.size(), 0,
                                                         dims.data(), data, ext, flags, &id);
    }
  }
  // Failures are not remembered; a later request for the same tensor tries again.
  if (st != xnn_status_success) return XNN_INVALID_VALUE_ID;
  ids_[t] = id;
  return id;
}

// Defines a second view of a float constant under other dimensions. The id is not stored in ids_,
// so Value still returns the tensor in its own shape. The product of `dims` must equal the element
// count, which the caller checks.
uint32_t ValueMap::Reshaped(int t, std::vector<size_t> dims) {
  if (!g_.isConstant(t) || g_.def(t).type != TensorType::Float32 || g_.def(t).quantization.quantized())
    return XNN_INVALID_VALUE_ID;
  uint32_t id = XNN_INVALID_VALUE_ID;
  if (xnn_define_tensor_value(sg_, xnn_datatype_fp32, dims.size(), dims.data(), g_.constData(t), XNN_INVALID_VALUE_ID,
                              0, &id) != xnn_status_success)
    return XNN_INVALID_VALUE_ID;
  return id;
}

namespace {

// The operator being defined and the subgraph it goes into. Accessors mirror the reference
// kernels' builder; In(i) is -1 for a missing or optional input (the callers check).
class NodeBuilder {
 public:
  // Holds references only, so a builder must not outlive the graph and the value map; DefineNode
  // makes one on its stack for each operator.
  NodeBuilder(Graph& g, size_t opIndex, ValueMap& vm, xnn_subgraph_t sg)
      : g_(g), op_(g.model.ops[opIndex]), o_(op_.options), what_(g.describeOp(opIndex)), vm_(vm), sg_(sg) {}

  // For models that are wrong in themselves. Cases that are merely not handled here return false
  // instead.
  [[noreturn]] void Fail(const std::string& why) const { throw ModelError(what_ + ": " + why); }
  int In(size_t i) const { return i < op_.inputs.size() ? op_.inputs[i] : -1; }
  /// The first output; DefineNode has checked that there is one.
  int Out() const { return op_.outputs[0]; }
  const TensorDef& D(int t) const { return g_.def(t); }
  // Maps a missing input to the invalid id, so that one test with All catches both missing and
  // undefinable tensors.
  uint32_t V(int t) { return t < 0 ? XNN_INVALID_VALUE_ID : vm_.Value(t); }

  Graph& g_;
  const OpDef& op_;
  const OpOptions& o_;
  std::string what_;
  ValueMap& vm_;
  xnn_subgraph_t sg_;
};

bool All(std::initializer_list<uint32_t> ids) {
  for (uint32_t id : ids)
    if (id == XNN_INVALID_VALUE_ID) return false;
  return true;
}
bool Ok(xnn_status s) { return s == xnn_status_success; }

// CONV_2D and DEPTHWISE_CONV_2D with a constant filter.
bool Convolution(NodeBuilder& n) {
  const int out = n.Out();
  if (n.op_.inputs.size() < 2 || n.op_.inputs.size() > 3 || n.op_.outputs.size() != 1 || n.In(0) < 0 || n.In(1) < 0)
    return false;
  const auto& xs = n.D(n.In(0)).shape;
  const auto& ws = n.D(n.In(1)).shape;
  if (xs.size() != 4 || ws.size() != 4) n.Fail("input and filter must be 4-D");
  // The filter must be known when the subgraph is built; a computed one is left undefined here.
  if (!n.g_.isConstant(n.In(1))) return false;
  const bool dw = n.op_.code == kDepthwiseConv2D;
  const int cin = xs[3];
  // Filter layouts differ: [1, h, w, cout] for depthwise and [cout, h, w, cin] for the ordinary
  // convolution.
  const int cout = dw ? ws[3] : ws[0];
  // The test for cin == 0 comes before the remainder, which would otherwise divide by zero.
  if (dw ? (ws[0] != 1 || cin == 0 || cout % cin != 0) : (ws[3] != cin))
    n.Fail("filter shape " + ShapeText(ws) + " does not match the input " + ShapeText(xs));
  if (n.In(2) >= 0 && n.D(n.In(2)).elementCount != static_cast<size_t>(cout))
    n.Fail("bias size does not match the filter");
  const auto h = ComputeWindow(xs[1], ws[1], n.o_.strideH, n.o_.dilationH, n.o_.padding, n.what_);
  const auto w = ComputeWindow(xs[2], ws[2], n.o_.strideW, n.o_.dilationW, n.o_.padding, n.what_);
  RequireShape(n.D(out), {xs[0], h.out, w.out, cout}, n.what_);
  const auto [lo, hi] = ActivationRange(n.o_.activation, n.what_);
  const uint32_t x = n.V(n.In(0)), y = n.V(out), f = n.V(n.In(1));
  // The bias must match the filter's kind of quantization: once either has more than one scale, it
  // is requested as a channelwise value.
  const uint32_t bias =
      n.In(2) >= 0 ? (n.D(n.In(2)).quantization.scales.size() > 1 || n.D(n.In(1)).quantization.scales.size() > 1
                          ? n.vm_.Value(n.In(2), true)
                          : n.V(n.In(2)))
                   : XNN_INVALID_VALUE_ID;
  // An invalid bias id is fine only when the operator has no bias; otherwise the bias would be
  // dropped silently.
  if (!All({x, y, f}) || (n.In(2) >= 0 && bias == XNN_INVALID_VALUE_ID)) return false;
  if (dw) {
    // XNNPACK takes padding as top, right, bottom, left, hence the mix of h and w. The depth
    // multiplier is cout / cin: 16 input and 32 output channels give 2.
    return Ok(xnn_define_depthwise_convolution_2d(n.sg_, h.padBefore, w.padAfter, h.padAfter, w.padBefore, ws[1], ws[2],
                                                  n.o_.strideH, n.o_.strideW, n.o_.dilationH, n.o_.dilationW,
                                                  cout / cin, cin, lo, hi, x, f, bias, y, 0));
  }
  return Ok(xnn_define_convolution_2d(n.sg_, h.padBefore, w.padAfter, h.padAfter, w.padBefore, ws[1], ws[2],
                                      n.o_.strideH, n.o_.strideW, n.o_.dilationH, n.o_.dilationW, 1, cin, cout, lo, hi,
                                      x, f, bias, y, 0));
}

// ADD, MUL, SUB and DIV with broadcasting.
bool Arithmetic(NodeBuilder& n) {
  const int out = n.Out();
  if (n.op_.inputs.size() != 2 || n.op_.outputs.size() != 1 || n.In(0) < 0 || n.In(1) < 0) return false;
  // The output must have exactly the broadcast shape of the inputs; XNNPACK then does the
  // broadcasting itself.
  RequireShape(n.D(out), BroadcastShape(n.D(n.In(0)).shape, n.D(n.In(1)).shape, n.what_), n.what_);
  if (n.D(out).shape.size() > XNN_MAX_TENSOR_DIMS) return false;
  const auto [lo, hi] = ActivationRange(n.o_.activation, n.what_);
  const uint32_t a = n.V(n.In(0)), b = n.V(n.In(1)), y = n.V(out);
  if (!All({a, b, y})) return false;
  switch (n.op_.code) {
    case kAdd:
      return Ok(xnn_define_add2(n.sg_, lo, hi, a, b, y, 0));
    case kMul:
      return Ok(xnn_define_multiply2(n.sg_, lo, hi, a, b, y, 0));
    case kSub:
      return Ok(xnn_define_subtract(n.sg_, lo, hi, a, b, y, 0));
    // Reached by DIV alone, because DefineNode sends only four codes here.
    default:
      return Ok(xnn_define_divide(n.sg_, lo, hi, a, b, y, 0));
  }
}

// MAX_POOL_2D.
bool MaxPool(NodeBuilder& n) {
  const int out = n.Out();
  if (n.op_.inputs.size() != 1 || n.op_.outputs.size() != 1 || n.In(0) < 0) return false;
  const auto& xs = n.D(n.In(0)).shape;
  if (xs.size() != 4) n.Fail("input must be 4-D");
  // The window size comes from the operator's options, as pooling has no filter tensor; dilation
  // is fixed at 1.
  const auto h = ComputeWindow(xs[1], n.o_.filterH, n.o_.strideH, 1, n.o_.padding, n.what_);
  const auto w = ComputeWindow(xs[2], n.o_.filterW, n.o_.strideW, 1, n.o_.padding, n.what_);
  RequireShape(n.D(out), {xs[0], h.out, w.out, xs[3]}, n.what_);
  const auto [lo, hi] = ActivationRange(n.o_.activation, n.what_);
  const uint32_t x = n.V(n.In(0)), y = n.V(out);
  if (!All({x, y})) return false;
  return Ok(xnn_define_max_pooling_2d(n.sg_, h.padBefore, w.padAfter, h.padAfter, w.padBefore, n.o_.filterH,
                                      n.o_.filterW, n.o_.strideH, n.o_.strideW, 1, 1, lo, hi, x, y, 0));
}

// PAD with constant paddings (zero fill).
bool Pad(NodeBuilder& n) {
  const int out = n.Out();
  if (n.op_.inputs.size() != 2 || n.op_.outputs.size() != 1 || n.In(0) < 0 || n.In(1) < 0) return false;
  if (!n.g_.isConstant(n.In(1))) return false;
  const auto& xs = n.D(n.In(0)).shape;
  const TensorDef& pd = n.D(n.In(1));
  if (pd.type != TensorType::Int32 || pd.elementCount != 2 * xs.size()) n.Fail("paddings must be int32 [rank, 2]");
  std::vector<int32_t> pads(pd.elementCount);
  // Copied out as raw bytes; entries 2k and 2k + 1 are the padding before and after dimension k.
  std::memcpy(pads.data(), n.g_.constData(n.In(1)), pads.size() * 4);
  std::vector<int> want(xs.size());
  size_t pre[XNN_MAX_TENSOR_DIMS] = {}, post[XNN_MAX_TENSOR_DIMS] = {};
  // Has to come before the loop, which writes to the fixed-size arrays `pre` and `post`.
  if (xs.size() > XNN_MAX_TENSOR_DIMS) return false;
  for (size_t k = 0; k < xs.size(); ++k) {
    // The upper bound also keeps the sizes computed below in a sensible range before they are
    // compared with the output shape.
    if (pads[2 * k] < 0 || pads[2 * k + 1] < 0 || pads[2 * k] > 65536 || pads[2 * k + 1] > 65536) n.Fail("bad padding");
    pre[k] = static_cast<size_t>(pads[2 * k]);
    post[k] = static_cast<size_t>(pads[2 * k + 1]);
    // An input [1, 56, 56, 16] with paddings 0,0, 1,1, 2,2, 0,0 must give [1, 58, 60, 16].
    want[k] = xs[k] + pads[2 * k] + pads[2 * k + 1];
  }
  RequireShape(n.D(out), want, n.what_);
  const uint32_t x = n.V(n.In(0)), y = n.V(out);
  if (!All({x, y})) return false;
  return Ok(xnn_define_static_constant_pad(n.sg_, pre, post, 0.0f, x, y, 0));
}

// RESHAPE to the output tensor's shape.
bool Reshape(NodeBuilder& n) {
  const int out = n.Out();
  if (n.op_.inputs.empty() || n.op_.inputs.size() > 2 || n.op_.outputs.size() != 1 || n.In(0) < 0) return false;
  if (n.D(n.In(0)).elementCount != n.D(out).elementCount)
    n.Fail("cannot reshape " + ShapeText(n.D(n.In(0)).shape) + " to " + ShapeText(n.D(out).shape));
  if (n.D(out).shape.size() > XNN_MAX_TENSOR_DIMS) return false;
  const uint32_t x = n.V(n.In(0)), y = n.V(out);
  if (!All({x, y})) return false;
  // The target comes from the output tensor. A second input, if there is one, is accepted but
  // never read.
  std::vector<size_t> dims(n.D(out).shape.begin(), n.D(out).shape.end());
  return Ok(xnn_define_static_reshape(n.sg_, dims.size(), dims.data(), x, y, 0));
}

// RESIZE_BILINEAR to a constant size.
bool ResizeBilinear(NodeBuilder& n) {
  const int out = n.Out();
  if (n.op_.inputs.size() != 2 || n.op_.outputs.size() != 1 || n.In(0) < 0 || n.In(1) < 0 || !n.g_.isConstant(n.In(1)))
    return false;
  const auto& xs = n.D(n.In(0)).shape;
  const TensorDef& sd = n.D(n.In(1));
  if (xs.size() != 4 || sd.type != TensorType::Int32 || sd.elementCount != 2)
    n.Fail("needs a 4-D input and an int32[2] size");
  int32_t size[2];
  std::memcpy(size, n.g_.constData(n.In(1)), 8);
  if (size[0] < 1 || size[1] < 1 || size[0] > 16384 || size[1] > 16384) n.Fail("bad output size");
  RequireShape(n.D(out), {xs[0], size[0], size[1], xs[3]}, n.what_);
  // This pair of options has no flag to express it in the choice below, so the operator is not
  // defined here.
  if (n.o_.alignCorners && n.o_.halfPixelCenters) return false;
  // XNNPACK's default is half-pixel centers, so that option needs no flag; with neither option
  // set, the legacy mode gives plain scaling from the corner.
  const uint32_t flags =
      n.o_.alignCorners ? XNN_FLAG_ALIGN_CORNERS : (n.o_.halfPixelCenters ? 0 : XNN_FLAG_TENSORFLOW_LEGACY_MODE);
  const uint32_t x = n.V(n.In(0)), y = n.V(out);
  if (!All({x, y})) return false;
  return Ok(xnn_define_static_resize_bilinear_2d(n.sg_, static_cast<size_t>(size[0]), static_cast<size_t>(size[1]), x,
                                                 y, flags));
}

// DEPTH_TO_SPACE.
bool DepthToSpace(NodeBuilder& n) {
  const int out = n.Out();
  if (n.op_.inputs.size() != 1 || n.op_.outputs.size() != 1 || n.In(0) < 0) return false;
  const auto& xs = n.D(n.In(0)).shape;
  const int bs = n.o_.blockSize;
  // The range test on the block size runs before the remainder, so the divisor is at least 1 and
  // at most 64 * 64 = 4096.
  if (xs.size() != 4 || bs < 1 || bs > 64 || xs[3] % (bs * bs) != 0) n.Fail("bad block size or input shape");
  // With block size 2, [1, 8, 8, 16] becomes [1, 16, 16, 4]: channels shrink by the square, rows
  // and columns grow by the factor.
  RequireShape(n.D(out), {xs[0], xs[1] * bs, xs[2] * bs, xs[3] / (bs * bs)}, n.what_);
  const uint32_t x = n.V(n.In(0)), y = n.V(out);
  if (!All({x, y})) return false;
  return Ok(xnn_define_depth_to_space(n.sg_, x, y, static_cast<uint32_t>(bs), 0));
}

// PRELU with constant per-channel slopes.
bool Prelu(NodeBuilder& n) {
  const int out = n.Out();
  if (n.op_.inputs.size() != 2 || n.op_.outputs.size() != 1 || n.In(0) < 0 || n.In(1) < 0) return false;
  const auto& xs = n.D(n.In(0)).shape;
  RequireShape(n.D(out), xs, n.what_);
  // One slope per channel is required. Slopes that also vary over rows or columns have more
  // elements and return false.
  if (xs.empty() || n.D(n.In(1)).elementCount != static_cast<size_t>(xs.back())) return false;
  const uint32_t x = n.V(n.In(0)), y = n.V(out);
  // Slopes stored as, say, [1, 1, C] are presented as a flat [C]. Reshaped also rejects slopes
  // that are not float constants, so no separate test is needed.
  const uint32_t slope = n.vm_.Reshaped(n.In(1), {static_cast<size_t>(xs.back())});
  if (!All({x, y, slope})) return false;
  return Ok(xnn_define_prelu(n.sg_, x, slope, y, 0));
}

// One-input element-wise operators: activations and float/8-bit conversions.
bool Elementwise(NodeBuilder& n) {
  const int out = n.Out();
  if (n.op_.inputs.size() != 1 || n.op_.outputs.size() != 1 || n.In(0) < 0) return false;
  RequireShape(n.D(out), n.D(n.In(0)).shape, n.what_);
  const uint32_t x = n.V(n.In(0)), y = n.V(out);
  if (!All({x, y})) return false;
  switch (n.op_.code) {
    case kRelu:
      // An infinite upper bound turns the clamp into a plain ReLU.
      return Ok(xnn_define_clamp(n.sg_, 0.0f, std::numeric_limits<float>::infinity(), x, y, 0));
    case kRelu6:
      return Ok(xnn_define_clamp(n.sg_, 0.0f, 6.0f, x, y, 0));
    case kLogistic:
      return Ok(xnn_define_sigmoid(n.sg_, x, y, 0));
    case kSqrt:
      return Ok(xnn_define_square_root(n.sg_, x, y, 0));
    case kHardSwish:
      return Ok(xnn_define_hardswish(n.sg_, x, y, 0));
    default: {
      // XNNPACK converts only between float and 8-bit.
      const bool q = n.op_.code == kQuantize;
      // The float side is the input for QUANTIZE and the output for DEQUANTIZE. A QUANTIZE from
      // one 8-bit scale to another has no float side and returns false.
      if ((q ? n.D(n.In(0)) : n.D(out)).type != TensorType::Float32) return false;
      return Ok(xnn_define_convert(n.sg_, x, y, 0));
    }
  }
}

}  // namespace

// Returns true once the node is in the subgraph. After false, values that were requested on the
// way may already be defined in `sg` and recorded in `vm`, though no node was added for the
// operator. A ModelError from the shape checks passes through to the caller.
bool DefineNode(Graph& g, size_t opIndex, ValueMap& vm, xnn_subgraph_t sg) {
  const OpDef& op = g.model.ops[opIndex];
  // Makes sure of a first output, which the functions below read through Out() before their own
  // count checks.
  if (op.outputs.empty()) return false;
  for (int t : op.outputs)
    if (g.isConstant(t)) return false;  // reported by the reference builder
  NodeBuilder n(g, opIndex, vm, sg);
  switch (op.code) {
    case kConv2D:
    case kDepthwiseConv2D:
      return Convolution(n);
    case kAdd:
    case kMul:
    case kSub:
    case kDiv:
      return Arithmetic(n);
    case kMaxPool2D:
      return MaxPool(n);
    case kPad:
      return Pad(n);
    case kReshape:
      return Reshape(n);
    case kResizeBilinear:
      return ResizeBilinear(n);
    case kDepthToSpace:
      return DepthToSpace(n);
    case kPrelu:
      return Prelu(n);
    case kRelu:
    case kRelu6:
    case kLogistic:
    case kSqrt:
    case kHardSwish:
    case kQuantize:
    case kDequantize:
      return Elementwise(n);
    default:
      return false;
  }
}

}  // namespace pp::tflite::detail
