#include "sparse_conv.h"

#include <immintrin.h>
#include <pthreadpool.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "op_codes.h"

namespace pp::tflite::detail {
namespace {

constexpr size_t kBlock = 16;  // pixels per block: two AVX registers, four SSE registers
constexpr int kMinSparseChannels = 8;

struct SparseWeights {
  size_t cin = 0, cout = 0;
  std::vector<uint32_t> rowStart;  // cout + 1 entries into `column` / `value`
  std::vector<uint32_t> column;    // input channel of each non-zero weight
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

// Per-thread scratch: the transposed input block [cin][kBlock] and output block [cout][kBlock].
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

__attribute__((target("avx2,fma"))) void BlockAvx2(void* ctx, size_t block) {
  const Job& job = *static_cast<const Job*>(ctx);
  const SparseWeights& w = *job.w;
  const size_t p0 = block * kBlock, n = std::min(kBlock, job.pixels - p0);
  float* xt = Scratch((w.cin + w.cout) * kBlock);
  float* yt = xt + w.cin * kBlock;
  LoadBlock(job, p0, n, xt);
  const __m256 lo = _mm256_set1_ps(w.lo), hi = _mm256_set1_ps(w.hi);
  for (size_t o = 0; o < w.cout; ++o) {
    __m256 a0 = _mm256_set1_ps(w.bias[o]), a1 = a0;
    for (uint32_t k = w.rowStart[o]; k < w.rowStart[o + 1]; ++k) {
      const __m256 v = _mm256_broadcast_ss(&w.value[k]);
      const float* x = xt + static_cast<size_t>(w.column[k]) * kBlock;
      a0 = _mm256_fmadd_ps(v, _mm256_load_ps(x), a0);
      a1 = _mm256_fmadd_ps(v, _mm256_load_ps(x + 8), a1);
    }
    _mm256_store_ps(yt + o * kBlock, _mm256_min_ps(_mm256_max_ps(a0, lo), hi));
    _mm256_store_ps(yt + o * kBlock + 8, _mm256_min_ps(_mm256_max_ps(a1, lo), hi));
  }
  StoreBlock(job, p0, n, yt);
}

void BlockBaseline(void* ctx, size_t block) {
  const Job& job = *static_cast<const Job*>(ctx);
  const SparseWeights& w = *job.w;
  const size_t p0 = block * kBlock, n = std::min(kBlock, job.pixels - p0);
  float* xt = Scratch((w.cin + w.cout) * kBlock);
  float* yt = xt + w.cin * kBlock;
  LoadBlock(job, p0, n, xt);
  const __m128 lo = _mm_set1_ps(w.lo), hi = _mm_set1_ps(w.hi);
  for (size_t o = 0; o < w.cout; ++o) {
    __m128 a[4];
    for (auto& r : a) r = _mm_set1_ps(w.bias[o]);
    for (uint32_t k = w.rowStart[o]; k < w.rowStart[o + 1]; ++k) {
      const __m128 v = _mm_set1_ps(w.value[k]);
      const float* x = xt + static_cast<size_t>(w.column[k]) * kBlock;
      for (int r = 0; r < 4; ++r) a[r] = _mm_add_ps(a[r], _mm_mul_ps(v, _mm_load_ps(x + 4 * r)));
    }
    for (int r = 0; r < 4; ++r) _mm_store_ps(yt + o * kBlock + 4 * r, _mm_min_ps(_mm_max_ps(a[r], lo), hi));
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
  w->rowStart.push_back(0);
  for (size_t o = 0; o < w->cout; ++o) {
    for (size_t i = 0; i < w->cin; ++i) {
      const float v = dense[o * w->cin + i];
      if (v == 0.0f) continue;
      w->column.push_back(static_cast<uint32_t>(i));
      w->value.push_back(v);
    }
    w->rowStart.push_back(static_cast<uint32_t>(w->value.size()));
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
