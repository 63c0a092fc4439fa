#include "densify.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace pp::tflite::detail {

float HalfToFloat(uint16_t h) {
  const uint32_t sign = uint32_t(h & 0x8000) << 16;
  uint32_t exp = (h >> 10) & 0x1f;
  uint32_t mant = h & 0x3ff;
  uint32_t bits;
  if (exp == 0) {
    if (mant == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      exp = 127 - 15 + 1;
      while (!(mant & 0x400)) {
        mant <<= 1;
        --exp;
      }
      bits = sign | (exp << 23) | ((mant & 0x3ff) << 13);
    }
  } else if (exp == 31) {
    bits = sign | 0x7f800000u | (mant << 13);
  } else {
    bits = sign | ((exp + 127 - 15) << 23) | (mant << 13);
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

std::vector<uint8_t> Densify(const TensorDef& t) {
  const std::string what = "tensor '" + t.name + "' sparsity";
  const SparsityDef& sp = t.sparsity;
  const size_t n = t.shape.size();
  const size_t levels = sp.traversalOrder.size();
  const size_t blocks = sp.blockMap.size();
  if (levels != n + blocks || sp.levels.size() != levels)
    throw ModelError(what + ": level count does not match the rank");
  // traversal_order must be a permutation of 0..levels-1, block_map entries dimensions < n.
  std::vector<bool> seen(levels, false);
  for (int v : sp.traversalOrder) {
    if (v < 0 || static_cast<size_t>(v) >= levels || seen[static_cast<size_t>(v)])
      throw ModelError(what + ": traversal_order is not a permutation");
    seen[static_cast<size_t>(v)] = true;
  }
  // The first n levels walk the dense dimensions, the rest the blocks.
  for (size_t k = 0; k < levels; ++k)
    if ((static_cast<size_t>(sp.traversalOrder[k]) < n) != (k < n))
      throw ModelError(what + ": traversal_order mixes dimensions and blocks");
  for (int d : sp.blockMap)
    if (d < 0 || static_cast<size_t>(d) >= n) throw ModelError(what + ": block_map out of range");
  std::vector<int> blockSize(blocks, 1);
  for (size_t j = 0; j < blocks; ++j) {
    for (size_t L = n; L < levels; ++L)
      if (static_cast<size_t>(sp.traversalOrder[L]) == n + j) blockSize[j] = sp.levels[L].denseSize;
    if (blockSize[j] < 1) throw ModelError(what + ": bad block size");
  }
  // The size every level must have: a plain dimension its extent (divided by its block size
  // when blocked), a block level its block size. DENSE levels must say exactly that, and CSR
  // indices must stay below it, so the walk never leaves the tensor nor runs longer than it.
  std::vector<int> levelSize(levels, 0);
  for (size_t L = 0; L < levels; ++L) {
    const size_t d = static_cast<size_t>(sp.traversalOrder[L]);
    if (d < n) {
      int size = t.shape[d];
      for (size_t b = 0; b < blocks; ++b)
        if (static_cast<size_t>(sp.blockMap[b]) == d) {
          if (size % blockSize[b] != 0) throw ModelError(what + ": block size does not divide the dimension");
          size /= blockSize[b];
        }
      levelSize[L] = size;
    } else {
      if (sp.levels[L].csr) throw ModelError(what + ": block levels must be dense");
      levelSize[L] = blockSize[d - n];
    }
    if (!sp.levels[L].csr && sp.levels[L].denseSize != levelSize[L])
      throw ModelError(what + ": dense size " + std::to_string(sp.levels[L].denseSize) + " at level " +
                       std::to_string(L) + " does not match the shape");
    for (int32_t idx : sp.levels[L].indices)
      if (idx < 0 || idx >= levelSize[L]) throw ModelError(what + ": index outside the dense shape");
  }

  const size_t elem = TensorTypeSize(t.type);
  const size_t valueCount = t.dataSize / elem;
  std::vector<uint8_t> out(t.elementCount * elem, 0);
  // 64-bit, and checked again at each step, though the level sizes above already bound them.
  std::vector<int64_t> c(levels, 0), o(n, 0);
  size_t next = 0;
  // Depth-first walk; `p` is the position in the parent level.
  std::function<void(size_t, size_t)> walk = [&](size_t L, size_t p) {
    if (L == levels) {
      for (size_t k = 0; k < n; ++k) o[static_cast<size_t>(sp.traversalOrder[k])] = c[k];
      for (size_t k = n; k < levels; ++k) {
        const size_t b = static_cast<size_t>(sp.traversalOrder[k]) - n;
        const size_t d = static_cast<size_t>(sp.blockMap[b]);
        if (o[d] < 0 || o[d] >= t.shape[d]) throw ModelError(what + ": index outside the dense shape");
        o[d] = o[d] * blockSize[b] + c[k];
      }
      size_t pos = 0;
      for (size_t k = 0; k < n; ++k) {
        if (o[k] < 0 || o[k] >= t.shape[k]) throw ModelError(what + ": index outside the dense shape");
        pos = pos * static_cast<size_t>(t.shape[k]) + static_cast<size_t>(o[k]);
      }
      if (next >= valueCount) throw ModelError(what + ": more positions than stored values");
      std::memcpy(out.data() + pos * elem, t.data + next * elem, elem);
      ++next;
      return;
    }
    const SparseLevel& lv = sp.levels[L];
    if (!lv.csr) {
      for (int i = 0; i < lv.denseSize; ++i) {
        c[L] = i;
        walk(L + 1, p * static_cast<size_t>(lv.denseSize) + static_cast<size_t>(i));
      }
    } else {
      if (p + 1 >= lv.segments.size()) throw ModelError(what + ": segment index out of range");
      const int32_t begin = lv.segments[p], end = lv.segments[p + 1];
      if (begin < 0 || end < begin || static_cast<size_t>(end) > lv.indices.size())
        throw ModelError(what + ": bad segments");
      for (int32_t j = begin; j < end; ++j) {
        c[L] = lv.indices[static_cast<size_t>(j)];
        walk(L + 1, static_cast<size_t>(j));
      }
    }
  };
  walk(0, 0);
  if (next != valueCount) throw ModelError(what + ": " + std::to_string(valueCount - next) + " stored values unused");
  return out;
}

}  // namespace pp::tflite::detail
