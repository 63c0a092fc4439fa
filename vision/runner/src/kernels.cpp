// Reference kernels: the operators XNNPACK does not run (index arithmetic, gathers, packing,
// concatenation, casts) and fallbacks for element types XNNPACK rejects. Quantised data is
// computed in float and requantised with round-half-away-from-zero, as TensorFlow Lite does.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "densify.h"
#include "kernels.h"
#include "op_codes.h"
#include "shapes.h"

namespace pp::tflite::detail {

namespace {

// Element access as double for the generic kernels (exact for every type up to int32).
double Load(TensorType type, const uint8_t* p, size_t i) {
  // Values are copied out with memcpy because the byte pointer promises neither alignment nor the
  // element's own type. The index i counts elements, so each case scales it by its own width.
  switch (type) {
    case TensorType::Float32: {
      float v;
      std::memcpy(&v, p + 4 * i, 4);
      return v;
    }
    case TensorType::Int32: {
      int32_t v;
      std::memcpy(&v, p + 4 * i, 4);
      return v;
    }
    case TensorType::Int64: {
      int64_t v;
      std::memcpy(&v, p + 8 * i, 8);
      // Doubles hold integers exactly only up to 2^53, so larger Int64 values are rounded here.
      return static_cast<double>(v);
    }
    case TensorType::UInt8:
      return p[i];
    case TensorType::Int8:
      return static_cast<int8_t>(p[i]);
    case TensorType::Bool:
      return p[i] != 0;
    case TensorType::Int16: {
      int16_t v;
      std::memcpy(&v, p + 2 * i, 2);
      return v;
    }
    case TensorType::Float16: {
      uint16_t v;
      std::memcpy(&v, p + 2 * i, 2);
      return HalfToFloat(v);
    }
    default:
      // A type with no case reads as 0 and raises no error, so kernels check the accepted types
      // while they are being built.
      return 0;
  }
}

// Converts a double to an integer type, clamping to its range. In-range values are truncated
// towards zero, 2.7 to 2 and -2.7 to -2, so a caller that wants rounding must round first.
template <class T>
T Saturate(double v) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it, so it is
  // mapped to 0 first.
  if (std::isnan(v)) return T(0);
  if (v <= double(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  // The comparison must include equality. For int64_t, double(max) rounds up to 2^63, which does
  // not fit the type, so a plain greater-than would let 2^63 through to an undefined cast.
  if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

void Store(TensorType type, uint8_t* p, size_t i, double v) {
  switch (type) {
    case TensorType::Float32: {
      float f = static_cast<float>(v);
      std::memcpy(p + 4 * i, &f, 4);
      break;
    }
    case TensorType::Int32: {
      int32_t x = Saturate<int32_t>(v);
      std::memcpy(p + 4 * i, &x, 4);
      break;
    }
    case TensorType::Int64: {
      int64_t x = Saturate<int64_t>(v);
      std::memcpy(p + 8 * i, &x, 8);
      break;
    }
    case TensorType::UInt8:
      p[i] = Saturate<uint8_t>(v);
      break;
    case TensorType::Int8:
      p[i] = static_cast<uint8_t>(Saturate<int8_t>(v));
      break;
    case TensorType::Bool:
      // Any nonzero value is stored as 1.
      p[i] = v != 0;
      break;
    case TensorType::Int16: {
      int16_t x = Saturate<int16_t>(v);
      std::memcpy(p + 2 * i, &x, 2);
      break;
    }
    default:
      break;
  }
}

// Only 8-bit and 16-bit integers count as quantised. An Int32 tensor that carries a scale is still
// read and written as plain integers.
bool IsQuantizedType(const TensorDef& t) {
  return (t.type == TensorType::Int8 || t.type == TensorType::UInt8 || t.type == TensorType::Int16) &&
         t.quantization.quantized();
}

// Real value of element i (dequantised when the tensor is quantised per tensor).
struct Reader {
  TensorType type;
  // Stays null while the kernel is being built; the kernel sets it at the start of each run,
  // before the first element is read.
  const uint8_t* p;
  bool quant;
  double scale, zero;
  double operator()(size_t i) const {
    const double q = Load(type, p, i);
    // With scale 0.5 and zero point 10, a stored 14 reads as 0.5 * (14 - 10) = 2.0.
    return quant ? scale * (q - zero) : q;
  }
};

// Inverse of Reader: takes a real value, requantises it if the tensor is quantised, and leaves
// range clamping to Store.
struct Writer {
  TensorType type;
  uint8_t* p;
  bool quant;
  double scale, zero;
  void operator()(size_t i, double v) const {
    // Rounding comes before the zero point is added, so ties move away from real zero. With scale
    // 0.5 and zero point 10, 1.25 becomes 2.5, then 3, then 13, while -1.25 becomes -2.5, then -3,
    // then 7.
    if (quant) v = std::round(v / scale) + zero;  // std::round rounds half away from zero
    Store(type, p, i, v);
  }
};

// Holds the checks and lookups shared by the kernel factories while one operator is being built.
// The kernels do not keep it: they copy what they need and capture only the Graph by reference, so
// the Graph must outlive every kernel made from it.
class Builder {
 public:
  Builder(Graph& g, size_t op) : g_(g), op_(g.model.ops[op]), what_(g.describeOp(op)) {}

  [[noreturn]] void Fail(const std::string& why) const { throw ModelError(what_ + ": " + why); }

  int In(size_t i) const {
    // A negative tensor index marks an omitted optional input, which is treated here like one past
    // the end of the list.
    if (i >= op_.inputs.size() || op_.inputs[i] < 0) Fail("missing input " + std::to_string(i));
    return op_.inputs[i];
  }
  int Out(size_t i) const {
    if (i >= op_.outputs.size()) Fail("missing output " + std::to_string(i));
    return op_.outputs[i];
  }
  void Arity(size_t minIn, size_t maxIn, size_t outs) const {
    if (op_.inputs.size() < minIn || op_.inputs.size() > maxIn || op_.outputs.size() != outs)
      Fail("expects " + std::to_string(minIn) + (maxIn != minIn ? "-" + std::to_string(maxIn) : "") + " inputs and " +
           std::to_string(outs) + " outputs");
  }
  const TensorDef& D(int t) const { return g_.def(t); }

  // Copies type and quantisation parameters into a Reader without a data pointer. For unquantised
  // tensors the scale is 1 and the zero point 0, though the quant flag already keeps them out of
  // use.
  Reader R(int t) const {
    const TensorDef& d = D(t);
    // Reader and Writer hold a single scale, so a tensor with one scale per channel is refused
    // rather than read with the wrong one.
    if (d.quantization.scales.size() > 1) Fail("per-axis quantised " + g_.describe(t) + " is not supported here");
    const bool q = IsQuantizedType(d);
    return Reader{d.type, nullptr, q, q ? d.quantization.scale() : 1.0, q ? double(d.quantization.zeroPoint()) : 0.0};
  }
  Writer W(int t) const {
    const TensorDef& d = D(t);
    if (d.quantization.scales.size() > 1) Fail("per-axis quantised " + g_.describe(t) + " is not supported here");
    const bool q = IsQuantizedType(d);
    return Writer{d.type, nullptr, q, q ? d.quantization.scale() : 1.0, q ? double(d.quantization.zeroPoint()) : 0.0};
  }
  // Data pointers are fetched when the kernel runs: buffers exist by then.
  const uint8_t* Src(int t) const { return g_.read(t); }
  uint8_t* Dst(int t) const {
    if (g_.isConstant(t)) Fail("writes to constant " + g_.describe(t));
    return g_.buffer(t);
  }

  // Reads a constant integer tensor while the kernel is being built, for parameters such as an
  // axis that decide shapes and loop bounds and so must be known before the run.
  std::vector<int32_t> ConstInts(int t) const {
    if (!g_.isConstant(t)) Fail(g_.describe(t) + " must be constant");
    const TensorDef& d = D(t);
    if (d.type != TensorType::Int32 && d.type != TensorType::Int64) Fail(g_.describe(t) + " must be integer");
    std::vector<int32_t> v(d.elementCount);
    for (size_t i = 0; i < v.size(); ++i) {
      const double x = Load(d.type, g_.constData(t), i);
      // The limit of 2^30 either way keeps the cast to int32_t in range. An Int64 value too big to
      // be exact as a double is far beyond the limit and still fails.
      if (x < -(1 << 30) || x > (1 << 30)) Fail(g_.describe(t) + " value out of range");
      v[i] = static_cast<int32_t>(x);
    }
    return v;
  }

  // Maps a negative axis to its count from the front: for rank 4, -1 becomes 3, while 4 and -5
  // fail. With rank 0 no axis is valid, so callers get at least one dimension after this succeeds.
  int NormAxis(int axis, size_t rank) const {
    const int r = static_cast<int>(rank);
    if (axis < -r || axis >= r) Fail("axis " + std::to_string(axis) + " out of range for rank " + std::to_string(rank));
    return axis < 0 ? axis + r : axis;
  }

  void SupportedType(int t, std::initializer_list<TensorType> ok) const {
    for (TensorType k : ok)
      if (D(t).type == k) return;
    Fail(g_.describe(t) + " of type " + TensorTypeName(D(t).type) + " is not supported");
  }

  Graph& g_;
  const OpDef& op_;
  std::string what_;
};

// Strides of a row-major shape, with 0 for broadcast dimensions when aligned to `rank`.
std::vector<size_t> BroadcastStrides(const std::vector<int>& shape, size_t rank) {
  // Strides count elements, not bytes. Shape [2,1,3] at rank 3 gives [3,0,1], and shape [3] at
  // rank 4 gives [0,0,0,1]. A zero stride makes the operand repeat the same element along that
  // dimension.
  std::vector<size_t> s(rank, 0);
  size_t stride = 1;
  for (size_t k = shape.size(); k-- > 0;) {
    // Shapes are aligned at their last dimension, and missing leading ones keep stride 0. The
    // shape must not have more dimensions than rank, or this subtraction wraps.
    const size_t pos = rank - (shape.size() - k);
    s[pos] = shape[k] == 1 ? 0 : stride;
    stride *= static_cast<size_t>(shape[k]);
  }
  return s;
}

// Elementwise arithmetic with broadcasting. Operands are read as real values, computed in double,
// clamped to the fused activation and written through Writer, so the operands and output may
// differ in type and scale.
Kernel Binary(Builder& b) {
  b.Arity(2, 2, 1);
  const int x = b.In(0), y = b.In(1), z = b.Out(0);
  const auto shape = BroadcastShape(b.D(x).shape, b.D(y).shape, b.what_);
  RequireShape(b.D(z), shape, b.what_);
  const std::initializer_list<TensorType> types = {TensorType::Float32, TensorType::Int32, TensorType::Int8,
                                                   TensorType::UInt8, TensorType::Int64};
  b.SupportedType(x, types);
  b.SupportedType(y, types);
  b.SupportedType(z, types);
  const int code = b.op_.code;
  const auto [lo, hi] = ActivationRange(b.op_.options.activation, b.what_);
  // Decided by the output type: quantised 8-bit outputs divide as real numbers, while Int32 and
  // Int64 outputs truncate and reject a zero divisor.
  const bool integer = b.D(z).type == TensorType::Int32 || b.D(z).type == TensorType::Int64;
  const auto sx = BroadcastStrides(b.D(x).shape, shape.size());
  const auto sy = BroadcastStrides(b.D(y).shape, shape.size());
  Reader rx = b.R(x), ry = b.R(y);
  Writer wz = b.W(z);
  const size_t total = b.D(z).elementCount;
  // Merge neighbouring dimensions that both operands walk alike ([1,192,192,3] - [1,1,1,3]
  // becomes [36864,3] - [1,3]), then run the innermost dimension as a tight loop.
  std::vector<int> dims;
  std::vector<size_t> dx, dy;
  for (size_t k = 0; k < shape.size(); ++k) {
    // A dimension of size 1 adds no steps, and dropping it lets the dimensions on either side
    // merge.
    if (shape[k] == 1) continue;
    // Two neighbours merge only if each operand either advances in both or repeats in both. An
    // operand that advances in one and repeats in the other cannot be described by a single
    // stride.
    if (!dims.empty() && ((dx.back() == 0) == (sx[k] == 0)) && ((dy.back() == 0) == (sy[k] == 0))) {
      dims.back() *= shape[k];
      // The merged dimension takes the inner stride, because the outer one simply continues the
      // same run. For an operand of shape [2,3,4] with strides 12, 4, 1, the result is one
      // dimension of 24 with stride 1.
      dx.back() = sx[k];
      dy.back() = sy[k];
      continue;
    }
    dims.push_back(shape[k]);
    dx.push_back(sx[k]);
    dy.push_back(sy[k]);
  }
  // Scalars and shapes made only of ones leave no dimensions, but the loop below needs an
  // innermost one, so a single step is supplied.
  if (dims.empty()) dims = {1}, dx = {0}, dy = {0};
  return [&g = b.g_, x, y, z, rx, ry, wz, dims, dx, dy, total, code, lo = double(lo), hi = double(hi), integer,
          what = b.what_]() mutable {
    rx.p = g.read(x);
    ry.p = g.read(y);
    wz.p = g.buffer(z);
    const size_t inner = static_cast<size_t>(dims.back());
    const size_t ix1 = dx.back(), iy1 = dy.back();
    std::vector<int> idx(dims.size(), 0);
    // Each pass writes one innermost run, while idx holds the position in the outer dimensions. If
    // a dimension is 0, total is 0 too, so the loop never starts with a step of 0.
    for (size_t base = 0; base < total; base += inner) {
      size_t ix = 0, iy = 0;
      for (size_t k = 0; k + 1 < dims.size(); ++k) {
        ix += dx[k] * static_cast<size_t>(idx[k]);
        iy += dy[k] * static_cast<size_t>(idx[k]);
      }
      for (size_t j = 0; j < inner; ++j, ix += ix1, iy += iy1) {
        const double a = rx(ix), c = ry(iy);
        double v = 0;
        switch (code) {
          case kAdd:
            v = a + c;
            break;
          case kSub:
            v = a - c;
            break;
          case kMul:
            v = a * c;
            break;
          case kDiv:
            // A floating-point zero divisor is allowed and gives infinity or NaN; with an integer
            // output the error appears only when the kernel runs, since the divisor may be
            // computed.
            if (integer && c == 0) throw ModelError(what + ": integer division by zero");
            // Integer division drops the fraction, so -7 / 2 gives -3, where the floor division
            // below gives -4.
            v = integer ? std::trunc(a / c) : a / c;
            break;
          case kFloorDiv:
            if (c == 0 && integer) throw ModelError(what + ": integer division by zero");
            v = std::floor(a / c);
            break;
        }
        // The activation bounds apply to the real value, so the clamp must come before Writer
        // converts it to stored units.
        wz(base + j, std::clamp(v, lo, hi));
      }
      // Advances idx like an odometer: the last outer dimension moves first, and one that reaches
      // its size resets to 0 and carries to the one before. With a single merged dimension the
      // loop does nothing.
      for (size_t k = dims.size() - 1; k-- > 0;) {
        if (++idx[k] < dims[k]) break;
        idx[k] = 0;
      }
    }
  };
}

// Elementwise functions and type conversions. For the conversions the work is done by Reader and
// Writer, and the value passes between them unchanged.
Kernel Unary(Builder& b) {
  b.Arity(1, 1, 1);
  const int x = b.In(0), z = b.Out(0);
  if (b.D(x).elementCount != b.D(z).elementCount) b.Fail("input and output sizes differ");
  if (b.op_.code != kReshape) RequireShape(b.D(z), b.D(x).shape, b.what_);
  const std::initializer_list<TensorType> types = {TensorType::Float32, TensorType::Int32,  TensorType::Int8,
                                                   TensorType::UInt8,   TensorType::Int64,  TensorType::Bool,
                                                   TensorType::Int16,   TensorType::Float16};
  b.SupportedType(x, types);
  b.SupportedType(z, types);
  const int code = b.op_.code;
  Reader rx = b.R(x);
  Writer wz = b.W(z);
  // Clearing the flags also skips Writer's rounding, so a cast of 2.7 to Int32 is truncated to 2
  // by Saturate.
  if (code == kCast) rx.quant = false, wz.quant = false;  // CAST converts stored values
  if (code == kQuantize || code == kDequantize) {
    // A Float16 input is let through without a scale, because Load already expands it to a real
    // value.
    if (code == kDequantize && !rx.quant && b.D(x).type != TensorType::Float16) b.Fail("input is not quantised");
    if (code == kQuantize && !wz.quant) b.Fail("output is not quantised");
  }
  const size_t n = b.D(z).elementCount;
  const TensorType ti = b.D(x).type, to = b.D(z).type;
  // Typed loops for the conversions at the edges of 8-bit models (same arithmetic as below).
  if (code == kCast && ti == TensorType::UInt8 && to == TensorType::Float32) {
    return [&g = b.g_, x, z, n]() {
      const uint8_t* a = g.read(x);
      auto* o = reinterpret_cast<float*>(g.buffer(z));
      for (size_t i = 0; i < n; ++i) o[i] = a[i];
    };
  }
  if (code == kQuantize && wz.quant && to == TensorType::Int8 &&
      (ti == TensorType::Float32 || (ti == TensorType::Int8 && rx.quant))) {
    // Only the scale and zero point of rx and wz are used here; their data pointers stay null, so
    // calling either object in this loop would dereference null.
    return [&g = b.g_, x, z, n, rx, wz, ti]() {
      const uint8_t* a = g.read(x);
      auto* o = reinterpret_cast<int8_t*>(g.buffer(z));
      // Both pointers view the same input bytes, and ti decides which one is read.
      const float* f = reinterpret_cast<const float*>(a);
      const auto* q = reinterpret_cast<const int8_t*>(a);
      for (size_t i = 0; i < n; ++i) {
        const double real = ti == TensorType::Float32 ? double(f[i]) : rx.scale * (double(q[i]) - rx.zero);
        o[i] = Saturate<int8_t>(std::round(real / wz.scale) + wz.zero);
      }
    };
  }
  return [&g = b.g_, x, z, rx, wz, n, code]() mutable {
    rx.p = g.read(x);
    wz.p = g.buffer(z);
    for (size_t i = 0; i < n; ++i) {
      double v = rx(i);
      switch (code) {
        case kLogistic:
          v = 1.0 / (1.0 + std::exp(-v));
          break;
        case kSqrt:
          v = std::sqrt(v);
          break;
        case kRelu:
          v = std::max(v, 0.0);
          break;
        case kRelu6:
          v = std::clamp(v, 0.0, 6.0);
          break;
        case kTanh:
          v = std::tanh(v);
          break;
        default:
          break;  // CAST, QUANTIZE, DEQUANTIZE, RESHAPE
      }
      wz(i, v);
    }
  };
}

// The optional second input is not read: the output tensor's own shape is the target, and only the
// element count and type must match.
Kernel Reshape(Builder& b) {
  if (b.op_.inputs.size() < 1 || b.op_.inputs.size() > 2) b.Fail("expects 1 or 2 inputs");
  const int x = b.In(0), z = b.Out(0);
  if (b.D(x).elementCount != b.D(z).elementCount)
    b.Fail("cannot reshape " + ShapeText(b.D(x).shape) + " to " + ShapeText(b.D(z).shape));
  if (b.D(x).type != b.D(z).type) b.Fail("input and output types differ");
  const size_t bytes = b.D(x).elementCount * TensorTypeSize(b.D(x).type);
  // Bytes are copied without requantising. Unlike memcpy, memmove allows the input and output to
  // overlap.
  return [&g = b.g_, x, z, bytes]() { std::memmove(g.buffer(z), g.read(x), bytes); };
}

Kernel Concatenation(Builder& b) {
  if (b.op_.inputs.empty() || b.op_.outputs.size() != 1) b.Fail("expects inputs and one output");
  const int z = b.Out(0);
  const auto& outShape = b.D(z).shape;
  const int axis = b.NormAxis(b.op_.options.axis, outShape.size());
  if (b.op_.options.activation != 0) b.Fail("fused activation is not supported");
  std::vector<int> shape;
  std::vector<int> ins;
  for (size_t i = 0; i < b.op_.inputs.size(); ++i) {
    const int t = b.In(i);
    const auto& s = b.D(t).shape;
    if (s.size() != outShape.size()) b.Fail("input ranks differ");
    // Empty can only mean that this is the first input, since NormAxis has already failed for rank
    // 0.
    if (shape.empty()) {
      shape = s;
    } else {
      for (size_t k = 0; k < s.size(); ++k)
        if (static_cast<int>(k) != axis && s[k] != shape[k]) b.Fail("input shapes differ off the axis");
      // Lengths add up along the axis only: [1,2,2,3] and [1,2,2,5] on axis 3 give [1,2,2,8].
      shape[static_cast<size_t>(axis)] += s[static_cast<size_t>(axis)];
    }
    ins.push_back(t);
  }
  RequireShape(b.D(z), shape, b.what_);
  // The output is treated as outer rows, each holding one block from every input in order; inner
  // is the number of elements in one step along the axis.
  size_t outer = 1, inner = 1;
  for (int k = 0; k < axis; ++k) outer *= static_cast<size_t>(shape[static_cast<size_t>(k)]);
  for (size_t k = static_cast<size_t>(axis) + 1; k < shape.size(); ++k) inner *= static_cast<size_t>(shape[k]);
  struct Part {
    int t;
    size_t rows;
    Reader r;
    bool same;
  };
  std::vector<Part> parts;
  Writer w = b.W(z);
  for (int t : ins) {
    Reader r = b.R(t);
    // Stored bytes can be copied directly only if type, scale and zero point all match; otherwise
    // the same bytes would stand for different real values, and each element goes through Reader
    // and Writer.
    const bool same =
        b.D(t).type == b.D(z).type && r.quant == w.quant && (!r.quant || (r.scale == w.scale && r.zero == w.zero));
    if (!same) b.SupportedType(t, {TensorType::Float32, TensorType::Int32, TensorType::Int8, TensorType::UInt8});
    parts.push_back({t, static_cast<size_t>(b.D(t).shape[static_cast<size_t>(axis)]) * inner, r, same});
  }
  const size_t elem = TensorTypeSize(b.D(z).type);
  const size_t rowTotal = static_cast<size_t>(shape[static_cast<size_t>(axis)]) * inner;
  return [&g = b.g_, parts, w, z, outer, rowTotal, elem]() mutable {
    w.p = g.buffer(z);
    size_t offset = 0;
    for (auto& part : parts) {
      const uint8_t* src = g.read(part.t);
      part.r.p = src;
      for (size_t o = 0; o < outer; ++o) {
        if (part.same) {
          // Offset is the room taken in each row by earlier inputs. With inputs of 3 and 5
          // elements per row, rowTotal is 8, so row 1 of the second input starts at element 1 * 8
          // + 3 = 11.
          std::memcpy(w.p + (o * rowTotal + offset) * elem, src + o * part.rows * elem, part.rows * elem);
        } else {
          for (size_t i = 0; i < part.rows; ++i) w(o * rowTotal + offset + i, part.r(o * part.rows + i));
        }
      }
      offset += part.rows;
    }
  };
}

// Finds the index of the largest value along one constant axis and drops that axis from the shape.
Kernel ArgMax(Builder& b) {
  b.Arity(2, 2, 1);
  const int x = b.In(0), z = b.Out(0);
  const auto axisV = b.ConstInts(b.In(1));
  if (axisV.size() != 1) b.Fail("axis must have one element");
  const auto& s = b.D(x).shape;
  const int axis = b.NormAxis(axisV[0], s.size());
  std::vector<int> outShape;
  for (size_t k = 0; k < s.size(); ++k)
    if (static_cast<int>(k) != axis) outShape.push_back(s[k]);
  RequireShape(b.D(z), outShape, b.what_);
  b.SupportedType(z, {TensorType::Int32, TensorType::Int64});
  b.SupportedType(x, {TensorType::Float32, TensorType::Int32, TensorType::Int8, TensorType::UInt8});
  // The search starts from element 0 of the axis, so there must be one to read.
  if (s[static_cast<size_t>(axis)] == 0) b.Fail("empty axis");
  size_t outer = 1, inner = 1;
  for (int k = 0; k < axis; ++k) outer *= static_cast<size_t>(s[static_cast<size_t>(k)]);
  for (size_t k = static_cast<size_t>(axis) + 1; k < s.size(); ++k) inner *= static_cast<size_t>(s[k]);
  const size_t len = static_cast<size_t>(s[static_cast<size_t>(axis)]);
  Reader r = b.R(x);
  r.quant = false;  // the order of stored values is the order of real values (scale > 0)
  const TensorType outType = b.D(z).type;
  return [&g = b.g_, x, z, r, outer, inner, len, outType]() mutable {
    r.p = g.read(x);
    uint8_t* out = g.buffer(z);
    for (size_t o = 0; o < outer; ++o)
      for (size_t i = 0; i < inner; ++i) {
        size_t best = 0;
        double bestV = r(o * len * inner + i);
        for (size_t k = 1; k < len; ++k) {
          // For shape [2,3,4] and axis 1, len is 3 and inner is 4, so o = 1, k = 2, i = 3 reads
          // element (1 * 3 + 2) * 4 + 3 = 23, the last one.
          const double v = r((o * len + k) * inner + i);
          // The strict comparison keeps the first index on a tie. A NaN never replaces the current
          // best, but one at index 0 is never replaced either.
          if (v > bestV) bestV = v, best = k;
        }
        Store(outType, out, o * inner + i, static_cast<double>(best));
      }
  };
}

// Each index tuple selects a slice of params, which is copied as raw bytes. The output must
// therefore have the params type, and nothing is requantised.
Kernel GatherNd(Builder& b) {
  b.Arity(2, 2, 1);
  const int p = b.In(0), ix = b.In(1), z = b.Out(0);
  b.SupportedType(ix, {TensorType::Int32, TensorType::Int64});
  const auto& ps = b.D(p).shape;
  const auto& is = b.D(ix).shape;
  if (is.empty()) b.Fail("indices must have rank >= 1");
  const size_t depth = static_cast<size_t>(is.back());
  if (depth > ps.size()) b.Fail("index depth exceeds the params rank");
  std::vector<int> outShape(is.begin(), is.end() - 1);
  // The tuple length is replaced by the params dimensions it does not index: params [4,5,6] with
  // indices [7,2] give output [7,6], made of 7 slices of 6 elements.
  outShape.insert(outShape.end(), ps.begin() + static_cast<long>(depth), ps.end());
  RequireShape(b.D(z), outShape, b.what_);
  if (b.D(p).type != b.D(z).type) b.Fail("params and output types differ");
  size_t slice = 1;
  for (size_t k = depth; k < ps.size(); ++k) slice *= static_cast<size_t>(ps[k]);
  const size_t count = depth ? b.D(ix).elementCount / depth : 0;
  const size_t elem = TensorTypeSize(b.D(p).type);
  const TensorType itype = b.D(ix).type;
  return [&g = b.g_, p, ix, z, ps, depth, slice, count, elem, itype, what = b.what_]() {
    const uint8_t* src = g.read(p);
    const uint8_t* idx = g.read(ix);
    uint8_t* out = g.buffer(z);
    for (size_t n = 0; n < count; ++n) {
      size_t pos = 0;
      for (size_t k = 0; k < depth; ++k) {
        const double v = Load(itype, idx, n * depth + k);
        // Indices may be computed by earlier operators, so they are checked on each run before
        // they form an address. Negative values are rejected, not counted from the end.
        if (v < 0 || v >= ps[k]) throw ModelError(what + ": index " + std::to_string(int64_t(v)) + " out of range");
        // Builds a row-major slice number one dimension at a time: tuple (1,3) in params [4,5,6]
        // gives 1 * 5 + 3 = 8, so the copy starts at element 48.
        pos = pos * static_cast<size_t>(ps[k]) + static_cast<size_t>(v);
      }
      std::memcpy(out + n * slice * elem, src + pos * slice * elem, slice * elem);
    }
  };
}

// Stacks inputs of equal shape along a new axis, interleaving one block from each input per outer
// step.
Kernel Pack(Builder& b) {
  if (b.op_.inputs.empty() || b.op_.outputs.size() != 1) b.Fail("expects inputs and one output");
  const int z = b.Out(0);
  const auto& s = b.D(b.In(0)).shape;
  const int n = static_cast<int>(b.op_.inputs.size());
  // A count of 0 is accepted as unspecified; any other value must equal the number of inputs.
  if (b.op_.options.count != 0 && b.op_.options.count != n) b.Fail("values_count does not match the inputs");
  // The axis refers to the output, which has one more dimension than the inputs, so -1 puts the
  // new axis last.
  const int axis = b.NormAxis(b.op_.options.axis, s.size() + 1);
  std::vector<int> outShape = s;
  outShape.insert(outShape.begin() + axis, n);
  RequireShape(b.D(z), outShape, b.what_);
  std::vector<int> ins;
  for (int i = 0; i < n; ++i) {
    const int t = b.In(static_cast<size_t>(i));
    if (b.D(t).shape != s || b.D(t).type != b.D(z).type) b.Fail("inputs differ in shape or type");
    ins.push_back(t);
  }
  size_t outer = 1, inner = 1;
  for (int k = 0; k < axis; ++k) outer *= static_cast<size_t>(s[static_cast<size_t>(k)]);
  // Starts at axis itself, not one past it, because the inputs do not have the new dimension:
  // their dimension at that position already lies inside the block.
  for (size_t k = static_cast<size_t>(axis); k < s.size(); ++k) inner *= static_cast<size_t>(s[k]);
  const size_t bytes = inner * TensorTypeSize(b.D(z).type);
  return [&g = b.g_, ins, z, outer, bytes]() {
    uint8_t* out = g.buffer(z);
    const size_t n = ins.size();
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* src = g.read(ins[i]);
      // Packing three [2,4] inputs on axis 1 gives [2,3,4] with blocks of 4 elements; row 1 of
      // input 2 lands in block 1 * 3 + 2 = 5.
      for (size_t o = 0; o < outer; ++o) std::memcpy(out + (o * n + i) * bytes, src + o * bytes, bytes);
    }
  };
}

// Reverse of Pack: splits the input along an existing axis, which is removed from each output's
// shape.
Kernel Unpack(Builder& b) {
  if (b.op_.inputs.size() != 1 || b.op_.outputs.empty()) b.Fail("expects one input and outputs");
  const int x = b.In(0);
  const auto& s = b.D(x).shape;
  if (s.empty()) b.Fail("input must have rank >= 1");
  const int axis = b.NormAxis(b.op_.options.axis, s.size());
  const int n = s[static_cast<size_t>(axis)];
  // There must be one output for each position along the axis, as the run loop takes its block
  // spacing from the number of outputs.
  if (static_cast<int>(b.op_.outputs.size()) != n || (b.op_.options.count != 0 && b.op_.options.count != n))
    b.Fail("output count does not match the axis");
  std::vector<int> outShape = s;
  outShape.erase(outShape.begin() + axis);
  std::vector<int> outs;
  for (int i = 0; i < n; ++i) {
    const int t = b.Out(static_cast<size_t>(i));
    RequireShape(b.D(t), outShape, b.what_);
    if (b.D(t).type != b.D(x).type) b.Fail("output type differs");
    outs.push_back(t);
  }
  size_t outer = 1, inner = 1;
  for (int k = 0; k < axis; ++k) outer *= static_cast<size_t>(s[static_cast<size_t>(k)]);
  for (size_t k = static_cast<size_t>(axis) + 1; k < s.size(); ++k) inner *= static_cast<size_t>(s[k]);
  const size_t bytes = inner * TensorTypeSize(b.D(x).type);
  return [&g = b.g_, x, outs, outer, bytes]() {
    const uint8_t* src = g.read(x);
    const size_t n = outs.size();
    for (size_t i = 0; i < n; ++i) {
      uint8_t* out = g.buffer(outs[i]);
      // Uses Pack's block numbering with source and destination swapped: for [2,3,4] on axis 1,
      // row 1 of output 2 is read from block 1 * 3 + 2 = 5.
      for (size_t o = 0; o < outer; ++o) std::memcpy(out + o * bytes, src + (o * n + i) * bytes, bytes);
    }
  };
}

}  // namespace

// Checks one operator and returns the callable that runs it. Shape and type errors are thrown
// here; the callable looks up its buffers on every call and can still throw for bad data, such as
// a zero integer divisor or a gather index out of range.
Kernel MakeReferenceKernel(Graph& graph, size_t op) {
  Builder b(graph, op);
  // Checked once for every operator, because the kernels write through Graph::buffer directly and
  // do not test for constants themselves.
  for (int t : b.op_.outputs)
    if (graph.isConstant(t)) b.Fail("writes to constant " + graph.describe(t));
  switch (b.op_.code) {
    case kAdd:
    case kSub:
    case kMul:
    case kDiv:
    case kFloorDiv:
      return Binary(b);
    case kCast:
    case kQuantize:
    case kDequantize:
    case kLogistic:
    case kSqrt:
    case kRelu:
    case kRelu6:
    case kTanh:
      return Unary(b);
    case kReshape:
      return Reshape(b);
    case kConcatenation:
      return Concatenation(b);
    case kArgMax:
      return ArgMax(b);
    case kGatherNd:
      return GatherNd(b);
    case kPack:
      return Pack(b);
    case kUnpack:
      return Unpack(b);
    default:
      // Fail is marked noreturn, so this branch needs no return value.
      b.Fail("operator is not supported");
  }
}

}  // namespace pp::tflite::detail
