#include "sparse_conv.h"

#include <immintrin.h>
#include <pthreadpool.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "op_codes.h"
#include "shapes.h"

namespace pp::tflite::detail {
namespace {

constexpr size_t kBlock = 32;  // pixels per block: four AVX registers, eight SSE registers
constexpr int kMinSparseChannels = 8;
// Input channels per pass over a block: the transposed chunk (64 x 32 floats, 8 KB) and the
// block's outputs stay in the first-level cache also for the wide layers (1152 channels would
// make the transposed block 147 KB and every weight a second-level cache read).
constexpr size_t kChunk = 64;

struct SparseWeights {
  size_t cin = 0, cout = 0, chunks = 1;
  // Non-zero weights chunk by chunk, output channel by output channel: chunk c of output o is
  // [start[c * cout + o], start[c * cout + o + 1]).
  std::vector<uint32_t> start;
  std::vector<uint32_t> column;  // input channel of each non-zero weight
  std::vector<float> value;
  std::vector<float> bias;  // cout entries (zeros when the model has none)
  float lo = -std::numeric_limits<float>::infinity(), hi = std::numeric_limits<float>::infinity();
};

struct Job {
  const SparseWeights* w;
  const float* in;
  float* out;
  size_t pixels;
};

// Per-thread scratch: the transposed input block [cin][kBlock], the output block [cout][kBlock]
// and a padded pixel-major copy [kBlock][max(cin, cout)] for partial blocks.
float* Scratch(size_t floats) {
  thread_local std::vector<float> buffer;
  if (buffer.size() < floats + 16) buffer.resize(floats + 16);
  auto* p = buffer.data();
  return p + ((64 - reinterpret_cast<uintptr_t>(p) % 64) % 64) / sizeof(float);
}

void LoadBlock(const Job& job, size_t p0, size_t n, float* xt) {
  const size_t cin = job.w->cin;
  for (size_t p = 0; p < n; ++p) {
    const float* src = job.in + (p0 + p) * cin;
    for (size_t i = 0; i < cin; ++i) xt[i * kBlock + p] = src[i];
  }
  for (size_t p = n; p < kBlock; ++p)
    for (size_t i = 0; i < cin; ++i) xt[i * kBlock + p] = 0.0f;
}

void StoreBlock(const Job& job, size_t p0, size_t n, const float* yt) {
  const size_t cout = job.w->cout;
  for (size_t p = 0; p < n; ++p) {
    float* dst = job.out + (p0 + p) * cout;
    for (size_t o = 0; o < cout; ++o) dst[o] = yt[o * kBlock + p];
  }
}

// In-register transpose of an 8x8 float tile.
__attribute__((target("avx2,fma"))) inline void Transpose8x8(__m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// 8x8 tiles through registers between pixel-major rows (`stride` floats apart) and the
// channel-major block; leftover channels one value at a time.
__attribute__((target("avx2,fma"))) void ToChannelMajor(const float* rows, size_t stride, size_t channels, float* xt) {
  const size_t tiled = channels / 8 * 8;
  for (size_t pp = 0; pp < kBlock; pp += 8)
    for (size_t i0 = 0; i0 < tiled; i0 += 8) {
      __m256 r[8];
      for (size_t k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(rows + (pp + k) * stride + i0);
      Transpose8x8(r);
      for (size_t k = 0; k < 8; ++k) _mm256_store_ps(xt + (i0 + k) * kBlock + pp, r[k]);
    }
  for (size_t p = 0; p < kBlock; ++p)
    for (size_t i = tiled; i < channels; ++i) xt[i * kBlock + p] = rows[p * stride + i];
}

__attribute__((target("avx2,fma"))) void ToPixelMajor(const float* yt, size_t channels, float* rows, size_t stride) {
  const size_t tiled = channels / 8 * 8;
  for (size_t pp = 0; pp < kBlock; pp += 8)
    for (size_t o0 = 0; o0 < tiled; o0 += 8) {
      __m256 r[8];
      for (size_t k = 0; k < 8; ++k) r[k] = _mm256_load_ps(yt + (o0 + k) * kBlock + pp);
      Transpose8x8(r);
      for (size_t k = 0; k < 8; ++k) _mm256_storeu_ps(rows + (pp + k) * stride + o0, r[k]);
    }
  for (size_t p = 0; p < kBlock; ++p)
    for (size_t o = tiled; o < channels; ++o) rows[p * stride + o] = yt[o * kBlock + p];
}

// Chunk by chunk over the input channels; the partial sums wait in the output block.
__attribute__((target("avx2,fma"))) void MultiplyAvx2(const SparseWeights& w, const float* xt, float* yt) {
  const __m256 lo = _mm256_set1_ps(w.lo), hi = _mm256_set1_ps(w.hi);
  for (size_t c = 0; c < w.chunks; ++c) {
    const uint32_t* start = w.start.data() + c * w.cout;
    for (size_t o = 0; o < w.cout; ++o) {
      float* dst = yt + o * kBlock;
      __m256 a0, a1, a2, a3;
      if (c == 0) {
        a0 = a1 = a2 = a3 = _mm256_set1_ps(w.bias[o]);
      } else {
        a0 = _mm256_load_ps(dst), a1 = _mm256_load_ps(dst + 8), a2 = _mm256_load_ps(dst + 16), a3 = _mm256_load_ps(dst + 24);
      }
      for (uint32_t k = start[o], end = start[o + 1]; k < end; ++k) {
        const __m256 v = _mm256_broadcast_ss(&w.value[k]);
        const float* x = xt + static_cast<size_t>(w.column[k]) * kBlock;
        a0 = _mm256_fmadd_ps(v, _mm256_load_ps(x), a0);
        a1 = _mm256_fmadd_ps(v, _mm256_load_ps(x + 8), a1);
        a2 = _mm256_fmadd_ps(v, _mm256_load_ps(x + 16), a2);
        a3 = _mm256_fmadd_ps(v, _mm256_load_ps(x + 24), a3);
      }
      if (c + 1 == w.chunks) {
        a0 = _mm256_min_ps(_mm256_max_ps(a0, lo), hi), a1 = _mm256_min_ps(_mm256_max_ps(a1, lo), hi);
        a2 = _mm256_min_ps(_mm256_max_ps(a2, lo), hi), a3 = _mm256_min_ps(_mm256_max_ps(a3, lo), hi);
      }
      _mm256_store_ps(dst, a0);
      _mm256_store_ps(dst + 8, a1);
      _mm256_store_ps(dst + 16, a2);
      _mm256_store_ps(dst + 24, a3);
    }
  }
}

__attribute__((target("avx2,fma"))) void BlockAvx2(void* ctx, size_t block) {
  const Job& job = *static_cast<const Job*>(ctx);
  const SparseWeights& w = *job.w;
  const size_t p0 = block * kBlock, n = std::min(kBlock, job.pixels - p0);
  const size_t wide = std::max(w.cin, w.cout);
  float* xt = Scratch((w.cin + w.cout + wide) * kBlock);
  float* yt = xt + w.cin * kBlock;
  float* pad = yt + w.cout * kBlock;
  if (n == kBlock) {
    ToChannelMajor(job.in + p0 * w.cin, w.cin, w.cin, xt);
  } else {
    // A partial block goes through a zero-padded copy of its pixels.
    std::memcpy(pad, job.in + p0 * w.cin, n * w.cin * sizeof(float));
    std::memset(pad + n * w.cin, 0, (kBlock - n) * w.cin * sizeof(float));
    ToChannelMajor(pad, w.cin, w.cin, xt);
  }
  MultiplyAvx2(w, xt, yt);
  if (n == kBlock) {
    ToPixelMajor(yt, w.cout, job.out + p0 * w.cout, w.cout);
  } else {
    ToPixelMajor(yt, w.cout, pad, w.cout);
    std::memcpy(job.out + p0 * w.cout, pad, n * w.cout * sizeof(float));
  }
}

void BlockBaseline(void* ctx, size_t block) {
  const Job& job = *static_cast<const Job*>(ctx);
  const SparseWeights& w = *job.w;
  const size_t p0 = block * kBlock, n = std::min(kBlock, job.pixels - p0);
  float* xt = Scratch((w.cin + w.cout) * kBlock);
  float* yt = xt + w.cin * kBlock;
  LoadBlock(job, p0, n, xt);
  const __m128 lo = _mm_set1_ps(w.lo), hi = _mm_set1_ps(w.hi);
  for (size_t c = 0; c < w.chunks; ++c) {
    const bool first = c == 0, last = c + 1 == w.chunks;
    const uint32_t* start = w.start.data() + c * w.cout;
    for (size_t o = 0; o < w.cout; ++o) {
      float* dst = yt + o * kBlock;
      __m128 a[kBlock / 4];
      for (size_t r = 0; r < kBlock / 4; ++r) a[r] = first ? _mm_set1_ps(w.bias[o]) : _mm_load_ps(dst + 4 * r);
      for (uint32_t k = start[o]; k < start[o + 1]; ++k) {
        const __m128 v = _mm_set1_ps(w.value[k]);
        const float* x = xt + static_cast<size_t>(w.column[k]) * kBlock;
        for (size_t r = 0; r < kBlock / 4; ++r) a[r] = _mm_add_ps(a[r], _mm_mul_ps(v, _mm_load_ps(x + 4 * r)));
      }
      for (size_t r = 0; r < kBlock / 4; ++r) _mm_store_ps(dst + 4 * r, last ? _mm_min_ps(_mm_max_ps(a[r], lo), hi) : a[r]);
    }
  }
  StoreBlock(job, p0, n, yt);
}

bool HasAvx2() {
  static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return yes;
}

}  // namespace

bool IsSparseConvCandidate(const Graph& g, size_t opIndex, double maxDensity) {
  const OpDef& op = g.model.ops[opIndex];
  if (op.code != kConv2D || op.inputs.size() < 2 || op.inputs.size() > 3 || op.outputs.size() != 1) return false;
  const int x = op.inputs[0], f = op.inputs[1];
  if (x < 0 || f < 0 || !g.isConstant(f) || g.isConstant(x) || g.isConstant(op.outputs[0])) return false;
  const TensorDef& dx = g.def(x);
  const TensorDef& df = g.def(f);
  const TensorDef& dy = g.def(op.outputs[0]);
  for (const TensorDef* d : {&dx, &df, &dy})
    if (d->type != TensorType::Float32 || d->quantization.quantized()) return false;
  if (dx.shape.size() != 4 || df.shape.size() != 4 || df.shape[1] != 1 || df.shape[2] != 1 ||
      df.shape[3] != dx.shape[3])
    return false;
  const OpOptions& o = op.options;
  if (o.strideW != 1 || o.strideH != 1 || o.dilationW != 1 || o.dilationH != 1) return false;
  if (o.activation != 0 && o.activation != 1 && o.activation != 3) return false;
  if (op.inputs.size() == 3 && op.inputs[2] >= 0 &&
      (!g.isConstant(op.inputs[2]) || g.def(op.inputs[2]).type != TensorType::Float32 ||
       g.def(op.inputs[2]).elementCount != static_cast<size_t>(df.shape[0])))
    return false;
  // Transposing a block costs about cin + cout steps per pixel; the multiply-adds only win
  // over XNNPACK's dense kernels when there are many weights per channel.
  if (df.shape[3] < kMinSparseChannels || df.shape[0] < kMinSparseChannels) return false;
  const auto* w = reinterpret_cast<const float*>(g.constData(f));
  size_t nonzero = 0;
  for (size_t k = 0; k < df.elementCount; ++k) nonzero += w[k] != 0.0f;
  return static_cast<double>(nonzero) <= maxDensity * static_cast<double>(df.elementCount);
}

Kernel MakeSparseConv(Graph& g, size_t opIndex, pthreadpool* pool) {
  const OpDef& op = g.model.ops[opIndex];
  const std::string what = g.describeOp(opIndex);
  const int x = op.inputs[0], f = op.inputs[1], y = op.outputs[0];
  const int bias = op.inputs.size() == 3 ? op.inputs[2] : -1;
  const auto& xs = g.def(x).shape;
  const auto& fs = g.def(f).shape;
  RequireShape(g.def(y), {xs[0], xs[1], xs[2], fs[0]}, what);
  auto w = std::make_shared<SparseWeights>();
  w->cin = static_cast<size_t>(fs[3]);
  w->cout = static_cast<size_t>(fs[0]);
  const auto* dense = reinterpret_cast<const float*>(g.constData(f));
  w->chunks = (w->cin + kChunk - 1) / kChunk;
  w->start.push_back(0);
  for (size_t c = 0; c < w->chunks; ++c)
    for (size_t o = 0; o < w->cout; ++o) {
      for (size_t i = c * kChunk; i < std::min(w->cin, (c + 1) * kChunk); ++i) {
        const float v = dense[o * w->cin + i];
        if (v == 0.0f) continue;
        w->column.push_back(static_cast<uint32_t>(i));
        w->value.push_back(v);
      }
      w->start.push_back(static_cast<uint32_t>(w->value.size()));
    }
  w->bias.assign(w->cout, 0.0f);
  if (bias >= 0) std::memcpy(w->bias.data(), g.constData(bias), w->cout * sizeof(float));
  const auto [lo, hi] = ActivationRange(op.options.activation, what);
  w->lo = lo;
  w->hi = hi;
  const size_t pixels = static_cast<size_t>(xs[0]) * static_cast<size_t>(xs[1]) * static_cast<size_t>(xs[2]);
  return [&g, w, x, y, pixels, pool]() {
    Job job{w.get(), reinterpret_cast<const float*>(g.read(x)), reinterpret_cast<float*>(g.buffer(y)), pixels};
    const size_t blocks = (pixels + kBlock - 1) / kBlock;
    const pthreadpool_task_1d_t task = HasAvx2() ? BlockAvx2 : BlockBaseline;
    if (pool) {
      pthreadpool_parallelize_1d(pool, task, &job, blocks, 0);
    } else {
      for (size_t b = 0; b < blocks; ++b) task(&job, b);
    }
  };
}

}  // namespace pp::tflite::detail
