// The interpreter: folds constant expansions (fp16 and sparse weights), splits the operators
// into runs that XNNPACK executes as one subgraph each and single operators that run on the
// reference kernels, and owns every buffer. Tensors used only inside one XNNPACK run are
// XNNPACK's own (it plans their memory); every other tensor has a buffer here.
#include <pthreadpool.h>
#include <xnnpack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "graph.h"
#include "op_codes.h"
#include "pp/core/log.h"
#include "pp/vision/tflite.h"
#include "sparse_conv.h"

namespace pp::tflite {

std::string TensorTypeName(TensorType type) {
  switch (type) {
    case TensorType::Float32:
      return "FLOAT32";
    case TensorType::Float16:
      return "FLOAT16";
    case TensorType::Int32:
      return "INT32";
    case TensorType::UInt8:
      return "UINT8";
    case TensorType::Int64:
      return "INT64";
    case TensorType::String:
      return "STRING";
    case TensorType::Bool:
      return "BOOL";
    case TensorType::Int16:
      return "INT16";
    case TensorType::Complex64:
      return "COMPLEX64";
    case TensorType::Int8:
      return "INT8";
    case TensorType::Float64:
      return "FLOAT64";
  }
  return "UNKNOWN(" + std::to_string(static_cast<int>(type)) + ")";
}

size_t TensorTypeSize(TensorType type) {
  switch (type) {
    case TensorType::Float32:
    case TensorType::Int32:
      return 4;
    case TensorType::Float16:
    case TensorType::Int16:
      return 2;
    case TensorType::UInt8:
    case TensorType::Int8:
    case TensorType::Bool:
      return 1;
    case TensorType::Int64:
    case TensorType::Float64:
    case TensorType::Complex64:
      return 8;
    default:
      return 0;
  }
}

size_t Tensor::elementCount() const {
  size_t n = 1;
  for (int d : shape_) n *= static_cast<size_t>(d);
  return n;
}

void Tensor::CheckView(size_t elementSize) const {
  if (!data_) throw ModelError("tensor '" + name_ + "' has no memory before AllocateTensors");
  if (elementSize != TensorTypeSize(type_))
    throw ModelError("tensor '" + name_ + "' of type " + TensorTypeName(type_) + " viewed with elements of " +
                     std::to_string(elementSize) + " bytes");
}

void Tensor::CopyFrom(std::span<const std::byte> bytes) {
  if (!data_) throw ModelError("tensor '" + name_ + "' has no memory before AllocateTensors");
  if (bytes.size() != byteSize())
    throw ModelError("tensor '" + name_ + "' takes " + std::to_string(byteSize()) + " bytes, got " +
                     std::to_string(bytes.size()));
  std::memcpy(data_, bytes.data(), bytes.size());
}

using namespace detail;

namespace {

void InitializeXnnpack() {
  static std::once_flag once;
  static xnn_status status = xnn_status_uninitialized;
  std::call_once(once, [] { status = xnn_initialize(nullptr); });
  if (status != xnn_status_success) throw ModelError("XNNPACK could not be initialised (unsupported processor?)");
}

void WarnNoGpuOnce() {
  static std::atomic<bool> warned{false};
  if (!warned.exchange(true)) log::Warning("tflite: no GPU delegate is available on this platform; running on the CPU");
}

struct XnnSegment {
  size_t firstOp = 0, endOp = 0;
  xnn_runtime_t runtime = nullptr;
  std::vector<xnn_external_value> externals;
};

// Defines XNNPACK values for tensors on demand. `externalOf` decides whether a tensor is
// exchanged with the rest of the plan (and with which id) or private to the subgraph.
class ValueMap {
 public:
  ValueMap(Graph& g, xnn_subgraph_t sg, std::function<uint32_t(int)> externalOf, std::function<uint32_t(int)> flagsOf)
      : g_(g), sg_(sg), externalOf_(std::move(externalOf)), flagsOf_(std::move(flagsOf)) {}

  // Returns XNN_INVALID_VALUE_ID when the tensor cannot be expressed in XNNPACK.
  uint32_t Value(int t, bool channelwiseBias = false, float biasScaleUnused = 0.0f) {
    (void)biasScaleUnused;
    auto it = ids_.find(t);
    if (it != ids_.end()) return it->second;
    const TensorDef& d = g_.def(t);
    std::vector<size_t> dims(d.shape.begin(), d.shape.end());
    const void* data = g_.isConstant(t) ? g_.constData(t) : nullptr;
    const uint32_t ext = data ? XNN_INVALID_VALUE_ID : externalOf_(t);
    const uint32_t flags = data ? 0 : flagsOf_(t);
    uint32_t id = XNN_INVALID_VALUE_ID;
    xnn_status st = xnn_status_invalid_parameter;
    const auto& q = d.quantization;
    if (d.type == TensorType::Float32 && !q.quantized()) {
      st = xnn_define_tensor_value(sg_, xnn_datatype_fp32, dims.size(), dims.data(), data, ext, flags, &id);
    } else if ((d.type == TensorType::Int8 || d.type == TensorType::UInt8) && q.quantized()) {
      if (q.scales.size() == 1) {
        st = xnn_define_quantized_tensor_value(
            sg_, d.type == TensorType::Int8 ? xnn_datatype_qint8 : xnn_datatype_quint8,
            static_cast<int32_t>(q.zeroPoint()), q.scale(), dims.size(), dims.data(), data, ext, flags, &id);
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
    if (st != xnn_status_success) return XNN_INVALID_VALUE_ID;
    ids_[t] = id;
    return id;
  }

  // Defines a constant with a different shape view of the same data (PRELU slopes).
  uint32_t Reshaped(int t, std::vector<size_t> dims) {
    if (!g_.isConstant(t) || g_.def(t).type != TensorType::Float32 || g_.def(t).quantization.quantized())
      return XNN_INVALID_VALUE_ID;
    uint32_t id = XNN_INVALID_VALUE_ID;
    if (xnn_define_tensor_value(sg_, xnn_datatype_fp32, dims.size(), dims.data(), g_.constData(t), XNN_INVALID_VALUE_ID,
                                0, &id) != xnn_status_success)
      return XNN_INVALID_VALUE_ID;
    return id;
  }

 private:
  Graph& g_;
  xnn_subgraph_t sg_;
  std::function<uint32_t(int)> externalOf_;
  std::function<uint32_t(int)> flagsOf_;
  std::map<int, uint32_t> ids_;
};

// Checks an operator's shapes and defines it in `sg`. Returns false when XNNPACK cannot run it
// (the reference kernels then take it); throws ModelError when the operator is malformed in a
// way no back end could run.
bool DefineNode(Graph& g, size_t opIndex, ValueMap& vm, xnn_subgraph_t sg) {
  const OpDef& op = g.model.ops[opIndex];
  const std::string what = g.describeOp(opIndex);
  const OpOptions& o = op.options;
  auto in = [&](size_t i) -> int { return i < op.inputs.size() ? op.inputs[i] : -1; };
  auto D = [&](int t) -> const TensorDef& { return g.def(t); };
  auto fail = [&](const std::string& why) -> bool { throw ModelError(what + ": " + why); };
  if (op.outputs.empty()) return false;
  for (int t : op.outputs)
    if (g.isConstant(t)) return false;  // reported by the reference builder
  const int out = op.outputs[0];
  auto V = [&](int t) { return t < 0 ? XNN_INVALID_VALUE_ID : vm.Value(t); };
  auto all = [](std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids)
      if (id == XNN_INVALID_VALUE_ID) return false;
    return true;
  };
  auto ok = [](xnn_status s) { return s == xnn_status_success; };

  switch (op.code) {
    case kConv2D:
    case kDepthwiseConv2D: {
      if (op.inputs.size() < 2 || op.inputs.size() > 3 || op.outputs.size() != 1 || in(0) < 0 || in(1) < 0)
        return false;
      const auto& xs = D(in(0)).shape;
      const auto& ws = D(in(1)).shape;
      if (xs.size() != 4 || ws.size() != 4) fail("input and filter must be 4-D");
      if (!g.isConstant(in(1))) return false;
      const bool dw = op.code == kDepthwiseConv2D;
      const int cin = xs[3];
      const int cout = dw ? ws[3] : ws[0];
      if (dw ? (ws[0] != 1 || cin == 0 || cout % cin != 0) : (ws[3] != cin))
        fail("filter shape " + ShapeText(ws) + " does not match the input " + ShapeText(xs));
      if (in(2) >= 0 && D(in(2)).elementCount != static_cast<size_t>(cout)) fail("bias size does not match the filter");
      const auto h = ComputeWindow(xs[1], ws[1], o.strideH, o.dilationH, o.padding, what);
      const auto w = ComputeWindow(xs[2], ws[2], o.strideW, o.dilationW, o.padding, what);
      RequireShape(D(out), {xs[0], h.out, w.out, cout}, what);
      const auto [lo, hi] = ActivationRange(o.activation, what);
      const uint32_t x = V(in(0)), y = V(out), f = V(in(1));
      const uint32_t bias = in(2) >= 0
                                ? (D(in(2)).quantization.scales.size() > 1 || D(in(1)).quantization.scales.size() > 1
                                       ? vm.Value(in(2), true)
                                       : V(in(2)))
                                : XNN_INVALID_VALUE_ID;
      if (!all({x, y, f}) || (in(2) >= 0 && bias == XNN_INVALID_VALUE_ID)) return false;
      if (dw) {
        return ok(xnn_define_depthwise_convolution_2d(sg, h.padBefore, w.padAfter, h.padAfter, w.padBefore, ws[1],
                                                      ws[2], o.strideH, o.strideW, o.dilationH, o.dilationW, cout / cin,
                                                      cin, lo, hi, x, f, bias, y, 0));
      }
      return ok(xnn_define_convolution_2d(sg, h.padBefore, w.padAfter, h.padAfter, w.padBefore, ws[1], ws[2], o.strideH,
                                          o.strideW, o.dilationH, o.dilationW, 1, cin, cout, lo, hi, x, f, bias, y, 0));
    }
    case kAdd:
    case kMul:
    case kSub:
    case kDiv: {
      if (op.inputs.size() != 2 || op.outputs.size() != 1 || in(0) < 0 || in(1) < 0) return false;
      RequireShape(D(out), BroadcastShape(D(in(0)).shape, D(in(1)).shape, what), what);
      if (D(out).shape.size() > XNN_MAX_TENSOR_DIMS) return false;
      const auto [lo, hi] = ActivationRange(o.activation, what);
      const uint32_t a = V(in(0)), b = V(in(1)), y = V(out);
      if (!all({a, b, y})) return false;
      switch (op.code) {
        case kAdd:
          return ok(xnn_define_add2(sg, lo, hi, a, b, y, 0));
        case kMul:
          return ok(xnn_define_multiply2(sg, lo, hi, a, b, y, 0));
        case kSub:
          return ok(xnn_define_subtract(sg, lo, hi, a, b, y, 0));
        default:
          return ok(xnn_define_divide(sg, lo, hi, a, b, y, 0));
      }
    }
    case kMaxPool2D: {
      if (op.inputs.size() != 1 || op.outputs.size() != 1 || in(0) < 0) return false;
      const auto& xs = D(in(0)).shape;
      if (xs.size() != 4) fail("input must be 4-D");
      const auto h = ComputeWindow(xs[1], o.filterH, o.strideH, 1, o.padding, what);
      const auto w = ComputeWindow(xs[2], o.filterW, o.strideW, 1, o.padding, what);
      RequireShape(D(out), {xs[0], h.out, w.out, xs[3]}, what);
      const auto [lo, hi] = ActivationRange(o.activation, what);
      const uint32_t x = V(in(0)), y = V(out);
      if (!all({x, y})) return false;
      return ok(xnn_define_max_pooling_2d(sg, h.padBefore, w.padAfter, h.padAfter, w.padBefore, o.filterH, o.filterW,
                                          o.strideH, o.strideW, 1, 1, lo, hi, x, y, 0));
    }
    case kPad: {
      if (op.inputs.size() != 2 || op.outputs.size() != 1 || in(0) < 0 || in(1) < 0) return false;
      if (!g.isConstant(in(1))) return false;
      const auto& xs = D(in(0)).shape;
      const TensorDef& pd = D(in(1));
      if (pd.type != TensorType::Int32 || pd.elementCount != 2 * xs.size()) fail("paddings must be int32 [rank, 2]");
      std::vector<int32_t> pads(pd.elementCount);
      std::memcpy(pads.data(), g.constData(in(1)), pads.size() * 4);
      std::vector<int> want(xs.size());
      size_t pre[XNN_MAX_TENSOR_DIMS] = {}, post[XNN_MAX_TENSOR_DIMS] = {};
      if (xs.size() > XNN_MAX_TENSOR_DIMS) return false;
      for (size_t k = 0; k < xs.size(); ++k) {
        if (pads[2 * k] < 0 || pads[2 * k + 1] < 0 || pads[2 * k] > 65536 || pads[2 * k + 1] > 65536)
          fail("bad padding");
        pre[k] = static_cast<size_t>(pads[2 * k]);
        post[k] = static_cast<size_t>(pads[2 * k + 1]);
        want[k] = xs[k] + pads[2 * k] + pads[2 * k + 1];
      }
      RequireShape(D(out), want, what);
      const uint32_t x = V(in(0)), y = V(out);
      if (!all({x, y})) return false;
      return ok(xnn_define_static_constant_pad(sg, pre, post, 0.0f, x, y, 0));
    }
    case kReshape: {
      if (op.inputs.empty() || op.inputs.size() > 2 || op.outputs.size() != 1 || in(0) < 0) return false;
      if (D(in(0)).elementCount != D(out).elementCount)
        fail("cannot reshape " + ShapeText(D(in(0)).shape) + " to " + ShapeText(D(out).shape));
      if (D(out).shape.size() > XNN_MAX_TENSOR_DIMS) return false;
      const uint32_t x = V(in(0)), y = V(out);
      if (!all({x, y})) return false;
      std::vector<size_t> dims(D(out).shape.begin(), D(out).shape.end());
      return ok(xnn_define_static_reshape(sg, dims.size(), dims.data(), x, y, 0));
    }
    case kResizeBilinear: {
      if (op.inputs.size() != 2 || op.outputs.size() != 1 || in(0) < 0 || in(1) < 0 || !g.isConstant(in(1)))
        return false;
      const auto& xs = D(in(0)).shape;
      const TensorDef& sd = D(in(1));
      if (xs.size() != 4 || sd.type != TensorType::Int32 || sd.elementCount != 2)
        fail("needs a 4-D input and an int32[2] size");
      int32_t size[2];
      std::memcpy(size, g.constData(in(1)), 8);
      if (size[0] < 1 || size[1] < 1 || size[0] > 16384 || size[1] > 16384) fail("bad output size");
      RequireShape(D(out), {xs[0], size[0], size[1], xs[3]}, what);
      if (o.alignCorners && o.halfPixelCenters) return false;
      const uint32_t flags =
          o.alignCorners ? XNN_FLAG_ALIGN_CORNERS : (o.halfPixelCenters ? 0 : XNN_FLAG_TENSORFLOW_LEGACY_MODE);
      const uint32_t x = V(in(0)), y = V(out);
      if (!all({x, y})) return false;
      return ok(xnn_define_static_resize_bilinear_2d(sg, static_cast<size_t>(size[0]), static_cast<size_t>(size[1]), x,
                                                     y, flags));
    }
    case kDepthToSpace: {
      if (op.inputs.size() != 1 || op.outputs.size() != 1 || in(0) < 0) return false;
      const auto& xs = D(in(0)).shape;
      const int bs = o.blockSize;
      if (xs.size() != 4 || bs < 1 || bs > 64 || xs[3] % (bs * bs) != 0) fail("bad block size or input shape");
      RequireShape(D(out), {xs[0], xs[1] * bs, xs[2] * bs, xs[3] / (bs * bs)}, what);
      const uint32_t x = V(in(0)), y = V(out);
      if (!all({x, y})) return false;
      return ok(xnn_define_depth_to_space(sg, x, y, static_cast<uint32_t>(bs), 0));
    }
    case kPrelu: {
      if (op.inputs.size() != 2 || op.outputs.size() != 1 || in(0) < 0 || in(1) < 0) return false;
      const auto& xs = D(in(0)).shape;
      RequireShape(D(out), xs, what);
      if (xs.empty() || D(in(1)).elementCount != static_cast<size_t>(xs.back())) return false;
      const uint32_t x = V(in(0)), y = V(out);
      const uint32_t slope = vm.Reshaped(in(1), {static_cast<size_t>(xs.back())});
      if (!all({x, y, slope})) return false;
      return ok(xnn_define_prelu(sg, x, slope, y, 0));
    }
    case kRelu:
    case kRelu6:
    case kLogistic:
    case kSqrt:
    case kHardSwish:
    case kQuantize:
    case kDequantize: {
      if (op.inputs.size() != 1 || op.outputs.size() != 1 || in(0) < 0) return false;
      RequireShape(D(out), D(in(0)).shape, what);
      const uint32_t x = V(in(0)), y = V(out);
      if (!all({x, y})) return false;
      switch (op.code) {
        case kRelu:
          return ok(xnn_define_clamp(sg, 0.0f, std::numeric_limits<float>::infinity(), x, y, 0));
        case kRelu6:
          return ok(xnn_define_clamp(sg, 0.0f, 6.0f, x, y, 0));
        case kLogistic:
          return ok(xnn_define_sigmoid(sg, x, y, 0));
        case kSqrt:
          return ok(xnn_define_square_root(sg, x, y, 0));
        case kHardSwish:
          return ok(xnn_define_hardswish(sg, x, y, 0));
        default: {
          // XNNPACK converts only between float and 8-bit.
          const bool q = op.code == kQuantize;
          if ((q ? D(in(0)) : D(out)).type != TensorType::Float32) return false;
          return ok(xnn_define_convert(sg, x, y, 0));
        }
      }
    }
    default:
      return false;
  }
}

}  // namespace

struct Interpreter::Impl {
  std::vector<uint8_t> bytes;  // the model file; the parsed model points into it
  Graph graph;
  InterpreterOptions options;
  std::vector<Tensor> inputs, outputs;
  std::vector<bool> folded;     // operator evaluated at load (constant expansion)
  std::vector<bool> useXnn;     // operator runs inside an XNNPACK subgraph
  std::vector<bool> useSparse;  // operator runs on the sparse 1x1 convolution
  struct Step {
    bool xnn = false;
    size_t segment = 0;
    size_t op = 0;
    Kernel kernel;
  };
  std::vector<XnnSegment> segments;
  std::vector<Step> steps;
  pthreadpool_t pool = nullptr;
  bool allocated = false;
  int xnnOps = 0, refOps = 0, sparseOps = 0;

  ~Impl() {
    for (auto& s : segments)
      if (s.runtime) xnn_delete_runtime(s.runtime);
    if (pool) pthreadpool_destroy(pool);
  }

  void FoldConstants();
  void CheckDataFlow();
  void Plan();
  void BuildSegment(XnnSegment& seg, uint32_t flags);
};

void Interpreter::Impl::FoldConstants() {
  Model& m = graph.model;
  graph.slots.resize(m.tensors.size());
  // Constant data gets an aligned copy; sparse tensors are expanded (DENSIFY then reads them).
  for (size_t t = 0; t < m.tensors.size(); ++t) {
    TensorDef& d = m.tensors[t];
    if (!d.data) continue;
    Slot& s = graph.slots[t];
    if (d.hasSparsity) {
      auto dense = Densify(d);
      s.owned = AllocateAligned(dense.size());
      std::memcpy(s.owned.get(), dense.data(), dense.size());
    } else {
      s.owned = AllocateAligned(d.dataSize);
      std::memcpy(s.owned.get(), d.data, d.dataSize);
    }
    s.constant = s.owned.get();
  }
  folded.assign(m.ops.size(), false);
  for (size_t i = 0; i < m.ops.size(); ++i) {
    const OpDef& op = m.ops[i];
    if ((op.code != kDensify && op.code != kDequantize) || op.inputs.size() != 1 || op.outputs.size() != 1) continue;
    const int x = op.inputs[0], y = op.outputs[0];
    if (x < 0 || !graph.isConstant(x) || graph.isConstant(y)) continue;
    const TensorDef& dx = graph.def(x);
    const TensorDef& dy = graph.def(y);
    const std::string what = graph.describeOp(i);
    if (dx.shape != dy.shape) throw ModelError(what + ": input and output shapes differ");
    Slot& s = graph.slots[static_cast<size_t>(y)];
    if (op.code == kDensify) {
      if (dx.type != dy.type) throw ModelError(what + ": input and output types differ");
      const size_t bytes = dy.elementCount * TensorTypeSize(dy.type);
      s.owned = AllocateAligned(bytes);
      std::memcpy(s.owned.get(), graph.constData(x), bytes);
    } else {
      if (dy.type != TensorType::Float32) throw ModelError(what + ": output must be FLOAT32");
      s.owned = AllocateAligned(dy.elementCount * 4);
      auto* f = reinterpret_cast<float*>(s.owned.get());
      const uint8_t* src = graph.constData(x);
      const auto& q = dx.quantization;
      if (dx.type == TensorType::Float16) {
        for (size_t k = 0; k < dy.elementCount; ++k) {
          uint16_t h;
          std::memcpy(&h, src + 2 * k, 2);
          f[k] = HalfToFloat(h);
        }
      } else if ((dx.type == TensorType::Int8 || dx.type == TensorType::UInt8) && q.quantized()) {
        size_t inner = 1, axisLen = 1;
        if (q.scales.size() > 1) {
          axisLen = static_cast<size_t>(dx.shape[static_cast<size_t>(q.axis)]);
          for (size_t k = static_cast<size_t>(q.axis) + 1; k < dx.shape.size(); ++k)
            inner *= static_cast<size_t>(dx.shape[k]);
        }
        for (size_t k = 0; k < dy.elementCount; ++k) {
          const size_t c = q.scales.size() > 1 ? (k / inner) % axisLen : 0;
          const int v = dx.type == TensorType::Int8 ? static_cast<int8_t>(src[k]) : src[k];
          f[k] = q.scales[c] * static_cast<float>(v - q.zeroPoints[c]);
        }
      } else {
        throw ModelError(what + ": cannot dequantize " + TensorTypeName(dx.type));
      }
    }
    s.constant = s.owned.get();
    folded[i] = true;
  }
}

void Interpreter::Impl::CheckDataFlow() {
  Model& m = graph.model;
  std::vector<bool> ready(m.tensors.size(), false);
  for (size_t t = 0; t < m.tensors.size(); ++t) ready[t] = graph.isConstant(static_cast<int>(t));
  for (int t : m.inputs) {
    if (graph.isConstant(t)) throw ModelError("model input " + graph.describe(t) + " is constant");
    ready[static_cast<size_t>(t)] = true;
  }
  for (size_t i = 0; i < m.ops.size(); ++i) {
    if (folded[i]) continue;
    const OpDef& op = m.ops[i];
    for (int t : op.inputs)
      if (t >= 0 && !ready[static_cast<size_t>(t)])
        throw ModelError(graph.describeOp(i) + ": reads " + graph.describe(t) + " before anything writes it");
    for (int t : op.outputs) {
      if (graph.isConstant(t)) throw ModelError(graph.describeOp(i) + ": writes to constant " + graph.describe(t));
      if (ready[static_cast<size_t>(t)])
        throw ModelError(graph.describeOp(i) + ": " + graph.describe(t) + " is written twice");
      ready[static_cast<size_t>(t)] = true;
    }
  }
  for (int t : m.outputs)
    if (!ready[static_cast<size_t>(t)]) throw ModelError("model output " + graph.describe(t) + " is never written");
}

void Interpreter::Impl::Plan() {
  Model& m = graph.model;
  useXnn.assign(m.ops.size(), false);
  useSparse.assign(m.ops.size(), false);
  // Probe each operator alone: XNNPACK takes it if it accepts the node definition.
  for (size_t i = 0; i < m.ops.size(); ++i) {
    if (folded[i]) continue;
    if (IsSparseConvCandidate(graph, i)) {
      useSparse[i] = true;
      continue;
    }
    xnn_subgraph_t sg = nullptr;
    if (xnn_create_subgraph(static_cast<uint32_t>(m.tensors.size()), 0, &sg) != xnn_status_success)
      throw ModelError("XNNPACK: cannot create a subgraph");
    ValueMap vm(
        graph, sg, [](int t) { return static_cast<uint32_t>(t); },
        [](int) { return uint32_t{XNN_VALUE_FLAG_EXTERNAL_INPUT}; });
    bool accepted = false;
    try {
      accepted = DefineNode(graph, i, vm, sg);
    } catch (...) {
      xnn_delete_subgraph(sg);
      throw;
    }
    // Some limits (quantisation scale ratios, for example) are checked only when the operator is
    // created, so the probe builds a runtime too.
    if (accepted) {
      xnn_runtime_t rt = nullptr;
      accepted = xnn_create_runtime_v2(sg, nullptr, 0, &rt) == xnn_status_success;
      if (rt) xnn_delete_runtime(rt);
    }
    xnn_delete_subgraph(sg);
    useXnn[i] = accepted;
  }
  // Consumers and producers, to find the tensors that cross a segment boundary.
  std::vector<std::vector<size_t>> users(m.tensors.size());
  for (size_t i = 0; i < m.ops.size(); ++i) {
    if (folded[i]) continue;
    for (int t : m.ops[i].inputs)
      if (t >= 0) users[static_cast<size_t>(t)].push_back(i);
    for (int t : m.ops[i].outputs) users[static_cast<size_t>(t)].push_back(i);
  }
  std::set<int> graphIo(m.inputs.begin(), m.inputs.end());
  graphIo.insert(m.outputs.begin(), m.outputs.end());

  const uint32_t flags = std::any_of(m.ops.begin(), m.ops.end(), [](const OpDef& op) { return op.code == kDensify; })
                             ? XNN_FLAG_HINT_SPARSE_INFERENCE
                             : 0;
  size_t i = 0;
  while (i < m.ops.size()) {
    if (folded[i]) {
      ++i;
      continue;
    }
    if (!useXnn[i]) {
      Step s;
      s.op = i;
      if (useSparse[i]) {
        s.kernel = MakeSparseConv(graph, i, pool);
        ++sparseOps;
      } else {
        s.kernel = MakeReferenceKernel(graph, i);
        ++refOps;
      }
      steps.push_back(std::move(s));
      ++i;
      continue;
    }
    XnnSegment seg;
    seg.firstOp = i;
    size_t j = i;
    while (j < m.ops.size() && (folded[j] || useXnn[j])) ++j;
    seg.endOp = j;
    // Tensors that cross the boundary get buffers here and become XNNPACK external values.
    std::map<int, uint32_t> external;
    std::map<int, uint32_t> extFlags;
    for (size_t k = seg.firstOp; k < seg.endOp; ++k) {
      if (folded[k]) continue;
      auto consider = [&](int t, bool isOutput) {
        if (t < 0 || graph.isConstant(t)) return;
        // Graph inputs and outputs, and results nobody reads (XNNPACK gives those no memory),
        // live here; so does everything exchanged with another step.
        bool crosses = graphIo.count(t) > 0 || users[static_cast<size_t>(t)].size() < 2;
        for (size_t u : users[static_cast<size_t>(t)])
          if (u < seg.firstOp || u >= seg.endOp) crosses = true;
        if (!crosses) return;
        if (!external.count(t)) external[t] = static_cast<uint32_t>(external.size());
        extFlags[t] |= isOutput ? XNN_VALUE_FLAG_EXTERNAL_OUTPUT : XNN_VALUE_FLAG_EXTERNAL_INPUT;
      };
      for (int t : m.ops[k].inputs) consider(t, false);
      for (int t : m.ops[k].outputs) consider(t, true);
    }
    // A value both produced and read inside the segment is only an output to XNNPACK.
    for (auto& [t, f] : extFlags)
      if (f & XNN_VALUE_FLAG_EXTERNAL_OUTPUT) f = XNN_VALUE_FLAG_EXTERNAL_OUTPUT;
    xnn_subgraph_t sg = nullptr;
    if (xnn_create_subgraph(static_cast<uint32_t>(external.size()), 0, &sg) != xnn_status_success)
      throw ModelError("XNNPACK: cannot create a subgraph");
    ValueMap vm(
        graph, sg,
        [&](int t) {
          auto it = external.find(t);
          return it == external.end() ? XNN_INVALID_VALUE_ID : it->second;
        },
        [&](int t) {
          auto it = extFlags.find(t);
          return it == extFlags.end() ? uint32_t{0} : it->second;
        });
    for (size_t k = seg.firstOp; k < seg.endOp; ++k) {
      if (folded[k]) continue;
      bool okNode = false;
      try {
        okNode = DefineNode(graph, k, vm, sg);
      } catch (...) {
        xnn_delete_subgraph(sg);
        throw;
      }
      if (!okNode) {
        xnn_delete_subgraph(sg);
        throw ModelError(graph.describeOp(k) + ": XNNPACK rejected the operator in its subgraph");
      }
      ++xnnOps;
    }
    xnn_status st = xnn_create_runtime_v2(sg, pool, flags, &seg.runtime);
    xnn_delete_subgraph(sg);
    if (st != xnn_status_success)
      throw ModelError(graph.describeOp(seg.firstOp) + ": XNNPACK cannot prepare operators " +
                       std::to_string(seg.firstOp) + "-" + std::to_string(seg.endOp - 1) + " (status " +
                       std::to_string(static_cast<int>(st)) + ")");
    for (auto& [t, id] : external) seg.externals.push_back({id, graph.buffer(t)});
    st = xnn_setup_runtime(seg.runtime, seg.externals.size(), seg.externals.data());
    if (st != xnn_status_success) {
      xnn_delete_runtime(seg.runtime);
      seg.runtime = nullptr;
      throw ModelError(graph.describeOp(seg.firstOp) + ": XNNPACK setup failed (status " +
                       std::to_string(static_cast<int>(st)) + ")");
    }
    Step s;
    s.xnn = true;
    s.segment = segments.size();
    segments.push_back(std::move(seg));
    steps.push_back(std::move(s));
    i = j;
  }
}

Interpreter::Interpreter(std::span<const uint8_t> modelBytes, const InterpreterOptions& options)
    : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  impl_->options.threads = std::clamp(options.threads, 1, 64);
  if (options.useGpuDelegate) WarnNoGpuOnce();
  impl_->bytes.assign(modelBytes.begin(), modelBytes.end());
  impl_->graph.model = ParseModel(impl_->bytes);
  impl_->FoldConstants();
  impl_->CheckDataFlow();
  auto makeTensor = [&](int t) {
    const TensorDef& d = impl_->graph.def(t);
    Tensor tensor;
    tensor.name_ = d.name;
    tensor.type_ = d.type;
    tensor.shape_ = d.shape;
    tensor.quantization_ = d.quantization;
    return tensor;
  };
  for (int t : impl_->graph.model.inputs) impl_->inputs.push_back(makeTensor(t));
  for (int t : impl_->graph.model.outputs) impl_->outputs.push_back(makeTensor(t));
}

Interpreter::~Interpreter() = default;

void Interpreter::ResizeInputTensor(int index, const std::vector<int>& shape) {
  const Tensor& t = Input(index);
  if (shape != t.shape())
    throw ModelError("input '" + t.name() + "' has the fixed shape " + ShapeText(t.shape()) + "; cannot resize to " +
                     ShapeText(shape));
}

void Interpreter::AllocateTensors() {
  Impl& m = *impl_;
  if (m.allocated) return;
  InitializeXnnpack();
  if (m.options.threads > 1 && !m.pool) m.pool = pthreadpool_create(static_cast<size_t>(m.options.threads));
  m.Plan();
  for (size_t k = 0; k < m.inputs.size(); ++k) m.inputs[k].data_ = m.graph.buffer(m.graph.model.inputs[k]);
  for (size_t k = 0; k < m.outputs.size(); ++k) {
    const int t = m.graph.model.outputs[k];
    m.outputs[k].data_ = m.graph.buffer(t);
    // A constant output (legal, if odd) is handed out as a copy.
    if (m.graph.isConstant(t)) std::memcpy(m.outputs[k].data_, m.graph.constData(t), m.outputs[k].byteSize());
  }
  m.allocated = true;
}

void Interpreter::Invoke() {
  Impl& m = *impl_;
  if (!m.allocated) throw ModelError("Invoke before AllocateTensors");
  for (auto& step : m.steps) {
    if (step.xnn) {
      const auto& seg = m.segments[step.segment];
      const xnn_status st = xnn_invoke_runtime(seg.runtime);
      if (st != xnn_status_success)
        throw ModelError(m.graph.describeOp(seg.firstOp) + ": XNNPACK run failed (status " +
                         std::to_string(static_cast<int>(st)) + ")");
    } else {
      step.kernel();
    }
  }
}

int Interpreter::inputCount() const { return static_cast<int>(impl_->inputs.size()); }
int Interpreter::outputCount() const { return static_cast<int>(impl_->outputs.size()); }
Tensor& Interpreter::Input(int index) { return impl_->inputs.at(static_cast<size_t>(index)); }
Tensor& Interpreter::Output(int index) { return impl_->outputs.at(static_cast<size_t>(index)); }
const Tensor& Interpreter::Input(int index) const { return impl_->inputs.at(static_cast<size_t>(index)); }
const Tensor& Interpreter::Output(int index) const { return impl_->outputs.at(static_cast<size_t>(index)); }

std::vector<std::string> Interpreter::operatorNames() const {
  std::vector<std::string> names;
  for (const auto& op : impl_->graph.model.ops) names.push_back(op.name);
  return names;
}
int Interpreter::xnnpackOperatorCount() const { return impl_->xnnOps; }
int Interpreter::referenceOperatorCount() const { return impl_->refOps; }
int Interpreter::sparseOperatorCount() const { return impl_->sparseOps; }
int Interpreter::threads() const { return impl_->options.threads; }

}  // namespace pp::tflite
