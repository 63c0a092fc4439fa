/*
 * Supplies the aligned memory behind a model's tensors, creating runtime buffers on first request,
 * and the names used in error messages.
 */
#include "graph.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace pp::tflite::detail {

void AlignedFree::operator()(uint8_t* p) const { std::free(p); }

AlignedBytes AllocateAligned(size_t size) {
  // aligned_alloc wants a multiple of the alignment, so size plus slack is rounded up: 100 gives
  // 128, and 0 still gives 64.
  const size_t total = (size + 16 + 63) / 64 * 64;
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(64, total));
  if (!p) throw ModelError("out of memory allocating " + std::to_string(size) + " bytes");
  std::memset(p, 0, total);
  return AlignedBytes(p);
}

uint8_t* Graph::buffer(int t) {
  Slot& s = slots[static_cast<size_t>(t)];
  if (!s.buffer) {
    s.runtime = AllocateAligned(def(t).elementCount * TensorTypeSize(def(t).type));
    s.buffer = s.runtime.get();
  }
  return s.buffer;
}

std::string Graph::describe(int t) const { return "tensor " + std::to_string(t) + " '" + def(t).name + "'"; }
std::string Graph::describeOp(size_t op) const {
  return "operator " + std::to_string(op) + " (" + model.ops[op].name + ")";
}

}  // namespace pp::tflite::detail
