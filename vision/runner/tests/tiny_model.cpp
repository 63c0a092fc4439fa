/*
 * Turns a TinyModel description into the bytes of a .tflite file, and supplies small ready-made
 * descriptions to start from. The descriptions are plain data that a test may alter before handing
 * them to BuildModel. BuildModel works from the leaves up, since FlatBufferBuilder cannot start a
 * vector, string or table while another table is open. Tensors, buffers, operators and codes refer
 * to each other by position in their lists, and those positions are written without a range check.
 */
#include "tiny_model.h"

#include <flatbuffers/flatbuffers.h>

#include <cstring>

namespace pp::tflite::testing {
namespace {

using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;
using flatbuffers::Table;
// Byte position of field i in a table's vtable. Two 16-bit sizes come first, so field 0 is at 4
// and field 3 at 10.
constexpr uint16_t Slot(int i) { return static_cast<uint16_t>(4 + 2 * i); }

// Copies the values' bytes in host order, so three floats give 12 bytes. The file format is
// little-endian, which the host must be too.
template <class T>
std::vector<uint8_t> Raw(const std::vector<T>& v) {
  std::vector<uint8_t> out(v.size() * sizeof(T));
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!out.empty()) std::memcpy(out.data(), v.data(), out.size());
  return out;
}

// Leaves scale and levels empty, so BuildModel writes neither quantisation nor sparsity unless the
// caller fills them in.
TinyTensor T(std::vector<int> shape, int8_t type, uint32_t buffer, std::string name) {
  TinyTensor t;
  t.shape = std::move(shape);
  t.type = type;
  t.buffer = buffer;
  t.name = std::move(name);
  return t;
}

// The opcode stays 0, the first entry of codes, and convStride stays -1, so no options are
// written.
TinyOp Op(std::vector<int> inputs, std::vector<int> outputs) {
  TinyOp op;
  op.inputs = std::move(inputs);
  op.outputs = std::move(outputs);
  return op;
}

}  // namespace

std::vector<uint8_t> BuildModel(const TinyModel& m) {
  FlatBufferBuilder b;
  std::vector<Offset<Table>> codes;
  for (int c : m.codes) {
    const auto start = b.StartTable();
    // The code is stored twice: a byte field capped at 127 and a full 32-bit field. 124 goes into
    // both as it is, while 150 would give 127 and 150. A value equal to the default, such as ADD's
    // 0, is left out and reads back as 0.
    b.AddElement<int8_t>(Slot(0), static_cast<int8_t>(c < 127 ? c : 127), 0);
    b.AddElement<int32_t>(Slot(3), c, 0);
    codes.push_back(Offset<Table>(b.EndTable(start)));
  }
  std::vector<Offset<Table>> buffers;
  for (const auto& buf : m.buffers) {
    Offset<flatbuffers::Vector<uint8_t>> data;
    if (!buf.data.empty()) {
      // Must come right before CreateVector, as it pads the builder so that the payload starts on
      // a 16-byte boundary.
      b.ForceVectorAlignment(buf.data.size(), 1, 16);
      data = b.CreateVector(buf.data);
    }
    const auto start = b.StartTable();
    if (!buf.data.empty()) b.AddOffset(Slot(0), data);
    b.AddElement<uint64_t>(Slot(1), buf.offset, 0);
    b.AddElement<uint64_t>(Slot(2), buf.size, 0);
    buffers.push_back(Offset<Table>(b.EndTable(start)));
  }
  std::vector<Offset<Table>> tensors;
  for (const auto& t : m.tensors) {
    auto shape = b.CreateVector(t.shape);
    auto name = b.CreateString(t.name);
    Offset<Table> quant;
    // Scale alone decides whether quantisation is written, so a zero point without a scale is
    // dropped.
    if (!t.scale.empty()) {
      auto scale = b.CreateVector(t.scale);
      auto zero = b.CreateVector(t.zeroPoint);
      const auto qs = b.StartTable();
      b.AddOffset(Slot(2), scale);
      b.AddOffset(Slot(3), zero);
      quant = Offset<Table>(b.EndTable(qs));
    }
    Offset<Table> sparsity;
    if (!t.levels.empty()) {
      std::vector<Offset<Table>> levels;
      for (const auto& l : t.levels) {
        Offset<Table> seg, idx;
        // Only a compressed level has segments and indices. They are union values, which must be
        // tables, so each vector is wrapped in a table with one field.
        if (l.format == 1) {
          auto sv = b.CreateVector(l.segments);
          const auto ss = b.StartTable();
          b.AddOffset(Slot(0), sv);
          seg = Offset<Table>(b.EndTable(ss));
          auto iv = b.CreateVector(l.indices);
          const auto is = b.StartTable();
          b.AddOffset(Slot(0), iv);
          idx = Offset<Table>(b.EndTable(is));
        }
        const auto ls = b.StartTable();
        b.AddElement<int8_t>(Slot(0), l.format, 0);
        b.AddElement<int32_t>(Slot(1), l.denseSize, 0);
        if (l.format == 1) {
          // A union takes two fields, a type tag and then the value. Tag 1 says Int32Vector.
          b.AddElement<uint8_t>(Slot(2), 1, 0);
          b.AddOffset(Slot(3), seg);
          b.AddElement<uint8_t>(Slot(4), 1, 0);
          b.AddOffset(Slot(5), idx);
        }
        levels.push_back(Offset<Table>(b.EndTable(ls)));
      }
      auto order = b.CreateVector(t.traversalOrder);
      auto blocks = b.CreateVector(t.blockMap);
      auto lv = b.CreateVector(levels);
      const auto sps = b.StartTable();
      b.AddOffset(Slot(0), order);
      // Without blocks the field stays absent; the empty vector made above is then just
      // unreferenced bytes.
      if (!t.blockMap.empty()) b.AddOffset(Slot(1), blocks);
      b.AddOffset(Slot(2), lv);
      sparsity = Offset<Table>(b.EndTable(sps));
    }
    const auto start = b.StartTable();
    b.AddOffset(Slot(0), shape);
    b.AddElement<int8_t>(Slot(1), t.type, 0);
    // Fields may be added in any order, because the vtable finds them by slot.
    if (!t.levels.empty()) b.AddOffset(Slot(6), sparsity);
    b.AddElement<uint32_t>(Slot(2), t.buffer, 0);
    b.AddOffset(Slot(3), name);
    if (!t.scale.empty()) b.AddOffset(Slot(4), quant);
    tensors.push_back(Offset<Table>(b.EndTable(start)));
  }
  std::vector<Offset<Table>> ops;
  for (const auto& op : m.ops) {
    auto in = b.CreateVector(op.inputs);
    auto out = b.CreateVector(op.outputs);
    Offset<Table> options;
    // A negative stride means no options table. Stride 0 still writes one, but with both stride
    // fields absent, as 0 is their default.
    if (op.convStride >= 0) {
      const auto os = b.StartTable();
      b.AddElement<int8_t>(Slot(0), op.convPadding, 0);
      b.AddElement<int32_t>(Slot(1), op.convStride, 0);
      b.AddElement<int32_t>(Slot(2), op.convStride, 0);
      options = Offset<Table>(b.EndTable(os));
    }
    const auto start = b.StartTable();
    b.AddElement<uint32_t>(Slot(0), op.opcode, 0);
    b.AddOffset(Slot(1), in);
    b.AddOffset(Slot(2), out);
    if (op.convStride >= 0) {
      b.AddElement<uint8_t>(Slot(3), 1, 0);
      b.AddOffset(Slot(4), options);
    }
    ops.push_back(Offset<Table>(b.EndTable(start)));
  }
  auto tv = b.CreateVector(tensors);
  auto iv = b.CreateVector(m.inputs);
  auto ov = b.CreateVector(m.outputs);
  auto opv = b.CreateVector(ops);
  const auto gs = b.StartTable();
  b.AddOffset(Slot(0), tv);
  b.AddOffset(Slot(1), iv);
  b.AddOffset(Slot(2), ov);
  b.AddOffset(Slot(3), opv);
  auto graph = Offset<Table>(b.EndTable(gs));
  auto cv = b.CreateVector(codes);
  auto sv = b.CreateVector(std::vector<Offset<Table>>{graph});
  auto bv = b.CreateVector(buffers);
  const auto ms = b.StartTable();
  b.AddElement<uint32_t>(Slot(0), 3, 0);
  b.AddOffset(Slot(1), cv);
  b.AddOffset(Slot(2), sv);
  b.AddOffset(Slot(4), bv);
  // The identifier lands in bytes 4 to 7 of the file, after the root offset.
  b.Finish(Offset<Table>(b.EndTable(ms)), "TFL3");
  // Copies the bytes out, because the builder frees its memory on return.
  return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

TinyModel AddModel() {
  TinyModel m;
  m.codes = {0};  // ADD
  m.tensors = {T({1, 2, 2, 1}, 0, 0, "a"), T({1, 2, 2, 1}, 0, 0, "b"), T({1, 2, 2, 1}, 0, 0, "sum")};
  m.ops = {Op({0, 1}, {2})};
  m.inputs = {0, 1};
  m.outputs = {2};
  return m;
}

// The real value is (q - 3) * 0.5, so a stored 5 becomes 1.0 and a stored 3 becomes 0.
TinyModel DequantizeModel() {
  TinyModel m;
  m.codes = {6};  // DEQUANTIZE
  m.tensors = {T({4}, 9, 0, "q"), T({4}, 0, 0, "f")};
  m.tensors[0].scale = {0.5f};
  m.tensors[0].zeroPoint = {3};
  m.ops = {Op({0}, {1})};
  m.inputs = {0};
  m.outputs = {1};
  return m;
}

// The values go in as buffer 1, behind the empty sentinel, and hold just the stored elements; the
// levels say where they belong in the dense shape.
TinyModel DensifyModel(const std::vector<float>& values, std::vector<int> traversalOrder, std::vector<int> blockMap,
                       std::vector<TinySparseLevel> levels, std::vector<int> denseShape) {
  TinyModel m;
  m.codes = {124, 0};  // DENSIFY, ADD
  m.buffers.push_back(TinyBuffer{Raw(values), 0, 0});
  m.tensors = {T(denseShape, 0, 0, "x"), T(denseShape, 0, 1, "w_sparse"), T(denseShape, 0, 0, "w"),
               T(denseShape, 0, 0, "y")};
  m.tensors[1].traversalOrder = std::move(traversalOrder);
  m.tensors[1].blockMap = std::move(blockMap);
  m.tensors[1].levels = std::move(levels);
  TinyOp densify = Op({1}, {2});
  TinyOp add = Op({0, 2}, {3});
  // Selects codes[1], ADD; densify keeps the default 0, DENSIFY.
  add.opcode = 1;
  m.ops = {densify, add};
  m.inputs = {0};
  m.outputs = {3};
  return m;
}

// The weight rows are (1,0), (0,1) and (1,1), so a pixel (a,b) gives a+0.5, b-1 and a+b+2. For
// example (2,3) gives 2.5, 2 and 7.
TinyModel ConvModel() {
  TinyModel m;
  m.codes = {3};  // CONV_2D
  m.buffers.push_back(TinyBuffer{Raw(std::vector<float>{1, 0, 0, 1, 1, 1}), 0, 0});
  m.buffers.push_back(TinyBuffer{Raw(std::vector<float>{0.5f, -1, 2}), 0, 0});
  m.tensors = {T({1, 2, 2, 2}, 0, 0, "x"), T({3, 1, 1, 2}, 0, 1, "w"), T({3}, 0, 2, "bias"),
               T({1, 2, 2, 3}, 0, 0, "y")};
  TinyOp op = Op({0, 1, 2}, {3});
  op.convStride = 1;
  m.ops = {op};
  m.inputs = {0};
  m.outputs = {3};
  return m;
}

}  // namespace pp::tflite::testing
