#include "model.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "op_codes.h"

namespace pp::tflite::detail {
namespace {

using flatbuffers::Table;
using flatbuffers::Vector;
template <class T>
using OffsetVector = Vector<flatbuffers::Offset<T>>;

constexpr uint16_t Slot(int i) { return static_cast<uint16_t>(4 + 2 * i); }

// Reads fields through a flatbuffers::Verifier: each table's vtable is checked before any field
// is read, each scalar, offset, vector and string before it is used.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes)
      : bytes_(bytes),
        verifier_(bytes.data(), std::min(bytes.size(), size_t(FLATBUFFERS_MAX_BUFFER_SIZE - 1)), 64, 10'000'000) {}

  const Table* Root(const std::string& what) {
    if (bytes_.size() < 8) Fail(what + ": file too short (" + std::to_string(bytes_.size()) + " bytes)");
    if (!flatbuffers::BufferHasIdentifier(bytes_.data(), "TFL3"))
      Fail(what + ": not a TensorFlow Lite model (no TFL3 identifier)");
    if (!verifier_.VerifyOffset(0)) Fail(what + ": root offset out of range");
    auto* t = flatbuffers::GetRoot<Table>(bytes_.data());
    CheckTable(t, what);
    return t;
  }

  template <class T>
  T Scalar(const Table* t, int slot, T fallback, const std::string& what) {
    if (!t->VerifyField<T>(verifier_, Slot(slot), sizeof(T))) Fail(what + ": field out of range");
    return t->GetField<T>(Slot(slot), fallback);
  }

  const Table* SubTable(const Table* t, int slot, const std::string& what) {
    if (!t->VerifyOffset(verifier_, Slot(slot))) Fail(what + ": offset out of range");
    auto* sub = t->GetPointer<const Table*>(Slot(slot));
    if (sub) CheckTable(sub, what);
    return sub;
  }

  template <class T>
  const Vector<T>* Vec(const Table* t, int slot, const std::string& what) {
    if (!t->VerifyOffset(verifier_, Slot(slot))) Fail(what + ": offset out of range");
    auto* v = t->GetPointer<const Vector<T>*>(Slot(slot));
    if (v && !verifier_.VerifyVector(v)) Fail(what + ": vector out of range");
    return v;
  }

  // Elements of a scalar vector, copied (the file does not always align 8-byte elements).
  template <class T>
  std::vector<T> Values(const Table* t, int slot, const std::string& what) {
    auto* v = Vec<T>(t, slot, what);
    std::vector<T> out;
    if (!v) return out;
    out.resize(v->size());
    if (!out.empty()) std::memcpy(out.data(), v->Data(), out.size() * sizeof(T));
    return out;
  }

  const OffsetVector<Table>* Tables(const Table* t, int slot, const std::string& what) {
    return Vec<flatbuffers::Offset<Table>>(t, slot, what);
  }

  const Table* TableAt(const OffsetVector<Table>* v, size_t i, const std::string& what) {
    const uint8_t* elem = reinterpret_cast<const uint8_t*>(v->Data()) + i * sizeof(uint32_t);
    if (!verifier_.VerifyOffset(static_cast<size_t>(elem - bytes_.data()))) Fail(what + ": offset out of range");
    auto* t = v->Get(static_cast<flatbuffers::uoffset_t>(i));
    CheckTable(t, what);
    return t;
  }

  std::string String(const Table* t, int slot, const std::string& what) {
    if (!t->VerifyOffset(verifier_, Slot(slot))) Fail(what + ": offset out of range");
    auto* s = t->GetPointer<const flatbuffers::String*>(Slot(slot));
    if (!s) return {};
    if (!verifier_.VerifyString(s)) Fail(what + ": string out of range");
    return s->str();
  }

  [[noreturn]] static void Fail(const std::string& message) { throw ModelError(message); }

  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  void CheckTable(const Table* t, const std::string& what) {
    if (!t->VerifyTableStart(verifier_)) Fail(what + ": table out of range");
    verifier_.EndTable();
  }

  std::span<const uint8_t> bytes_;
  flatbuffers::Verifier verifier_;
};

size_t CheckedElementCount(const std::vector<int>& shape, const std::string& what) {
  size_t n = 1;
  for (int d : shape) {
    if (d < 0) Reader::Fail(what + ": negative dimension " + std::to_string(d));
    if (d != 0 && n > kMaxTensorElements / static_cast<size_t>(d)) Reader::Fail(what + ": shape too large");
    n *= static_cast<size_t>(d);
  }
  return n;
}

std::string ShapeText(const std::vector<int>& shape) {
  std::string s = "[";
  for (size_t i = 0; i < shape.size(); ++i) s += (i ? "," : "") + std::to_string(shape[i]);
  return s + "]";
}

std::vector<int32_t> IndexVector(Reader& r, const Table* level, int typeSlot, const std::string& what) {
  const auto type = r.Scalar<uint8_t>(level, typeSlot, 0, what);
  const Table* t = r.SubTable(level, typeSlot + 1, what);
  if (!t) return {};
  std::vector<int32_t> out;
  switch (type) {
    case 1:
      out = r.Values<int32_t>(t, 0, what);
      break;
    case 2: {
      auto v = r.Values<uint16_t>(t, 0, what);
      out.assign(v.begin(), v.end());
      break;
    }
    case 3: {
      auto v = r.Values<uint8_t>(t, 0, what);
      out.assign(v.begin(), v.end());
      break;
    }
    default:
      Reader::Fail(what + ": unknown sparse index vector type " + std::to_string(type));
  }
  return out;
}

void ReadSparsity(Reader& r, const Table* sp, TensorDef& t, const std::string& what) {
  t.hasSparsity = true;
  t.sparsity.traversalOrder = r.Values<int32_t>(sp, 0, what + " traversal_order");
  t.sparsity.blockMap = r.Values<int32_t>(sp, 1, what + " block_map");
  auto* levels = r.Tables(sp, 2, what + " dim_metadata");
  if (!levels) Reader::Fail(what + ": sparse tensor without dim_metadata");
  for (size_t i = 0; i < levels->size(); ++i) {
    const std::string lw = what + " dim_metadata[" + std::to_string(i) + "]";
    const Table* l = r.TableAt(levels, i, lw);
    SparseLevel level;
    const int8_t format = r.Scalar<int8_t>(l, 0, 0, lw);
    if (format != 0 && format != 1) Reader::Fail(lw + ": unknown format " + std::to_string(format));
    level.csr = format == 1;
    level.denseSize = r.Scalar<int32_t>(l, 1, 0, lw);
    if (level.csr) {
      level.segments = IndexVector(r, l, 2, lw + " array_segments");
      level.indices = IndexVector(r, l, 4, lw + " array_indices");
    }
    t.sparsity.levels.push_back(std::move(level));
  }
}

void ReadQuantization(Reader& r, const Table* q, TensorDef& t, const std::string& what) {
  const auto detailsType = r.Scalar<uint8_t>(q, 4, 0, what);
  if (detailsType != 0) Reader::Fail(what + ": unsupported quantization details type " + std::to_string(detailsType));
  auto scales = r.Values<float>(q, 2, what + " scale");
  auto zeros = r.Values<int64_t>(q, 3, what + " zero_point");
  if (scales.empty()) return;  // not quantised
  const int axis = r.Scalar<int32_t>(q, 6, 0, what);
  if (zeros.empty()) zeros.assign(scales.size(), 0);
  if (zeros.size() != scales.size())
    Reader::Fail(what + ": " + std::to_string(scales.size()) + " scales but " + std::to_string(zeros.size()) +
                 " zero points");
  if (scales.size() > 1) {
    if (axis < 0 || static_cast<size_t>(axis) >= t.shape.size() ||
        static_cast<size_t>(t.shape[static_cast<size_t>(axis)]) != scales.size())
      Reader::Fail(what + ": per-axis quantization does not match the shape " + ShapeText(t.shape));
  }
  for (float s : scales)
    if (!(s > 0.0f) || !std::isfinite(s)) Reader::Fail(what + ": quantization scale must be positive and finite");
  for (int64_t z : zeros)
    if (z < std::numeric_limits<int32_t>::min() || z > std::numeric_limits<int32_t>::max())
      Reader::Fail(what + ": zero point out of range");
  t.quantization.axis = scales.size() > 1 ? axis : 0;
  t.quantization.scales = std::move(scales);
  t.quantization.zeroPoints = std::move(zeros);
}

void ReadOptions(Reader& r, const Table* o, int code, OpOptions& opt, const std::string& what) {
  if (!o) return;
  auto i32 = [&](int slot, int32_t d) { return r.Scalar<int32_t>(o, slot, d, what + " options"); };
  auto i8 = [&](int slot, int8_t d) { return static_cast<int>(r.Scalar<int8_t>(o, slot, d, what + " options")); };
  auto b = [&](int slot) { return r.Scalar<uint8_t>(o, slot, 0, what + " options") != 0; };
  switch (code) {
    case kConv2D:
      opt.padding = i8(0, 0);
      opt.strideW = i32(1, 0);
      opt.strideH = i32(2, 0);
      opt.activation = i8(3, 0);
      opt.dilationW = i32(4, 1);
      opt.dilationH = i32(5, 1);
      break;
    case kDepthwiseConv2D:
      opt.padding = i8(0, 0);
      opt.strideW = i32(1, 0);
      opt.strideH = i32(2, 0);
      opt.count = i32(3, 0);  // depth multiplier
      opt.activation = i8(4, 0);
      opt.dilationW = i32(5, 1);
      opt.dilationH = i32(6, 1);
      break;
    case kMaxPool2D:
    case kAveragePool2D:
      opt.padding = i8(0, 0);
      opt.strideW = i32(1, 0);
      opt.strideH = i32(2, 0);
      opt.filterW = i32(3, 0);
      opt.filterH = i32(4, 0);
      opt.activation = i8(5, 0);
      break;
    case kConcatenation:
      opt.axis = i32(0, 0);
      opt.activation = i8(1, 0);
      break;
    case kAdd:
    case kMul:
    case kSub:
    case kDiv:
    case kFullyConnected:
      opt.activation = i8(0, 0);
      break;
    case kResizeBilinear:
      opt.alignCorners = b(2);
      opt.halfPixelCenters = b(3);
      break;
    case kReshape: {
      auto* v = r.Vec<int32_t>(o, 0, what + " new_shape");
      if (v) {
        opt.hasNewShape = true;
        opt.newShape = r.Values<int32_t>(o, 0, what + " new_shape");
      }
      break;
    }
    case kArgMax:
      opt.outputType = i8(0, 0);
      break;
    case kPack:
    case kUnpack:
      opt.count = i32(0, 0);
      opt.axis = i32(1, 0);
      break;
    case kDepthToSpace:
      opt.blockSize = i32(0, 0);
      break;
    default:
      break;
  }
}

}  // namespace

Model ParseModel(std::span<const uint8_t> bytes) {
  Reader r(bytes);
  const Table* root = r.Root("model");
  Model m;

  // Operator codes.
  std::vector<std::pair<int, std::string>> codes;
  if (auto* oc = r.Tables(root, 1, "operator_codes")) {
    for (size_t i = 0; i < oc->size(); ++i) {
      const std::string what = "operator_codes[" + std::to_string(i) + "]";
      const Table* c = r.TableAt(oc, i, what);
      const int code = std::max<int>(r.Scalar<int8_t>(c, 0, 0, what), r.Scalar<int32_t>(c, 3, 0, what));
      std::string name = code == kCustom ? r.String(c, 1, what) : BuiltinName(code);
      if (code == kCustom && name.empty()) name = "CUSTOM";
      codes.emplace_back(code, std::move(name));
    }
  }

  // Buffers: kept as spans into the file (Buffer.offset counts from the first byte of the file).
  std::vector<std::span<const uint8_t>> buffers;
  if (auto* bv = r.Tables(root, 4, "buffers")) {
    buffers.reserve(bv->size());
    for (size_t i = 0; i < bv->size(); ++i) {
      const std::string what = "buffers[" + std::to_string(i) + "]";
      const Table* b = r.TableAt(bv, i, what);
      const uint64_t offset = r.Scalar<uint64_t>(b, 1, 0, what);
      const uint64_t size = r.Scalar<uint64_t>(b, 2, 0, what);
      if (offset > 1) {
        if (offset > bytes.size() || size > bytes.size() - offset) Reader::Fail(what + ": data outside the file");
        buffers.emplace_back(bytes.data() + offset, static_cast<size_t>(size));
      } else if (auto* d = r.Vec<uint8_t>(b, 0, what + " data")) {
        buffers.emplace_back(d->Data(), d->size());
      } else {
        buffers.emplace_back();
      }
    }
  }

  auto* subgraphs = r.Tables(root, 2, "subgraphs");
  if (!subgraphs || subgraphs->size() == 0) Reader::Fail("model: no subgraph");
  if (subgraphs->size() > 1)
    Reader::Fail("model: " + std::to_string(subgraphs->size()) + " subgraphs; only single-graph models are supported");
  const Table* g = r.TableAt(subgraphs, 0, "subgraphs[0]");

  auto* tensors = r.Tables(g, 0, "tensors");
  const size_t tensorCount = tensors ? tensors->size() : 0;
  for (size_t i = 0; i < tensorCount; ++i) {
    std::string what = "tensor " + std::to_string(i);
    const Table* t = r.TableAt(tensors, i, what);
    TensorDef def;
    def.name = r.String(t, 3, what + " name");
    what += " '" + def.name + "'";
    def.shape = r.Values<int32_t>(t, 0, what + " shape");
    if (def.shape.size() > 8) Reader::Fail(what + ": rank " + std::to_string(def.shape.size()) + " is too high");
    def.elementCount = CheckedElementCount(def.shape, what);
    const int8_t type = r.Scalar<int8_t>(t, 1, 0, what);
    def.type = static_cast<TensorType>(type);
    if (TensorTypeSize(def.type) == 0) Reader::Fail(what + ": unsupported type " + TensorTypeName(def.type));
    if (r.Scalar<uint8_t>(t, 5, 0, what) != 0) Reader::Fail(what + ": variable tensors are not supported");
    if (r.Scalar<uint32_t>(t, 10, 0, what) != 0) Reader::Fail(what + ": external buffers are not supported");
    const uint32_t buffer = r.Scalar<uint32_t>(t, 2, 0, what);
    if (buffer >= buffers.size() && !(buffer == 0 && buffers.empty()))
      Reader::Fail(what + ": buffer index " + std::to_string(buffer) + " out of range");
    if (const Table* q = r.SubTable(t, 4, what + " quantization")) ReadQuantization(r, q, def, what);
    if (const Table* sp = r.SubTable(t, 6, what + " sparsity")) ReadSparsity(r, sp, def, what);
    if (!buffers.empty() && !buffers[buffer].empty()) {
      def.data = buffers[buffer].data();
      def.dataSize = buffers[buffer].size();
      const size_t want = def.elementCount * TensorTypeSize(def.type);
      if (!def.hasSparsity && def.dataSize != want)
        Reader::Fail(what + ": buffer holds " + std::to_string(def.dataSize) + " bytes, the shape " +
                     ShapeText(def.shape) + " needs " + std::to_string(want));
      if (def.hasSparsity && def.dataSize % TensorTypeSize(def.type) != 0)
        Reader::Fail(what + ": sparse values are not a whole number of elements");
    } else if (def.hasSparsity) {
      Reader::Fail(what + ": sparse tensor without values");
    }
    m.tensors.push_back(std::move(def));
  }

  auto checkIndices = [&](const std::vector<int32_t>& v, bool allowMissing, const std::string& what) {
    for (int32_t idx : v) {
      if (allowMissing && idx == -1) continue;
      if (idx < 0 || static_cast<size_t>(idx) >= tensorCount)
        Reader::Fail(what + ": tensor index " + std::to_string(idx) + " out of range (" + std::to_string(tensorCount) +
                     " tensors)");
    }
  };
  m.inputs = r.Values<int32_t>(g, 1, "subgraph inputs");
  m.outputs = r.Values<int32_t>(g, 2, "subgraph outputs");
  checkIndices(m.inputs, false, "subgraph inputs");
  checkIndices(m.outputs, false, "subgraph outputs");

  if (auto* ops = r.Tables(g, 3, "operators")) {
    for (size_t i = 0; i < ops->size(); ++i) {
      std::string what = "operator " + std::to_string(i);
      const Table* o = r.TableAt(ops, i, what);
      OpDef op;
      const uint32_t opcode = r.Scalar<uint32_t>(o, 0, 0, what);
      if (opcode >= codes.size())
        Reader::Fail(what + ": opcode index " + std::to_string(opcode) + " out of range (" +
                     std::to_string(codes.size()) + " codes)");
      op.code = codes[opcode].first;
      op.name = codes[opcode].second;
      what += " (" + op.name + ")";
      op.inputs = r.Values<int32_t>(o, 1, what + " inputs");
      op.outputs = r.Values<int32_t>(o, 2, what + " outputs");
      checkIndices(op.inputs, true, what + " inputs");
      checkIndices(op.outputs, false, what + " outputs");
      r.Scalar<uint8_t>(o, 3, 0, what);
      ReadOptions(r, r.SubTable(o, 4, what + " options"), op.code, op.options, what);
      m.ops.push_back(std::move(op));
    }
  }
  return m;
}

std::string BuiltinName(int code) {
  static const std::map<int, const char*> names = {
      {kAdd, "ADD"},
      {kAveragePool2D, "AVERAGE_POOL_2D"},
      {kConcatenation, "CONCATENATION"},
      {kConv2D, "CONV_2D"},
      {kDepthwiseConv2D, "DEPTHWISE_CONV_2D"},
      {kDepthToSpace, "DEPTH_TO_SPACE"},
      {kDequantize, "DEQUANTIZE"},
      {kFullyConnected, "FULLY_CONNECTED"},
      {kLogistic, "LOGISTIC"},
      {kMaxPool2D, "MAX_POOL_2D"},
      {kMul, "MUL"},
      {kRelu, "RELU"},
      {kRelu6, "RELU6"},
      {kReshape, "RESHAPE"},
      {kResizeBilinear, "RESIZE_BILINEAR"},
      {kSoftmax, "SOFTMAX"},
      {kTanh, "TANH"},
      {kCustom, "CUSTOM"},
      {kPad, "PAD"},
      {kTranspose, "TRANSPOSE"},
      {kMean, "MEAN"},
      {kSub, "SUB"},
      {kDiv, "DIV"},
      {kStridedSlice, "STRIDED_SLICE"},
      {kCast, "CAST"},
      {kPrelu, "PRELU"},
      {kArgMax, "ARG_MAX"},
      {kSlice, "SLICE"},
      {kSqrt, "SQRT"},
      {kPack, "PACK"},
      {kUnpack, "UNPACK"},
      {kFloorDiv, "FLOOR_DIV"},
      {kGatherNd, "GATHER_ND"},
      {kQuantize, "QUANTIZE"},
      {kHardSwish, "HARD_SWISH"},
      {kDensify, "DENSIFY"},
  };
  auto it = names.find(code);
  return it != names.end() ? it->second : "OP_" + std::to_string(code);
}

}  // namespace pp::tflite::detail
