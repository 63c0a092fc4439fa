/*
 * Runs float 1x1 convolutions with mostly-zero weights, either alone or fused in pairs around a
 * depthwise convolution. IsSparseConvCandidate and FindFusedChain decide on the graph what may run
 * here; MakeSparseConv and MakeFusedChain rely on those tests having passed. Both builders
 * compress the dense filters once, then return a closure that looks up the tensor buffers on each
 * run and hands index ranges to the thread pool. The 1x1 work ends in RunBlock, which transposes
 * up to 32 pixels, multiplies and transposes back, in an AVX2 or an SSE version. Scratch memory is
 * per thread, so tasks share only read-only plans and write disjoint output ranges.
 */
#include "sparse_conv.h"

#include <immintrin.h>
#include <pthreadpool.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

#include "op_codes.h"
#include "shapes.h"

namespace pp::tflite::detail {
namespace {

// The value is built into MultiplyAvx2 (accumulators a0 to a3) and the 8-wide transpose tiles, so
// it can't be changed here alone. Being a multiple of 8 floats also keeps each channel row of a
// block aligned for the aligned loads and stores.
constexpr size_t kBlock = 32;  // pixels per block: four AVX registers, eight SSE registers
constexpr int kMinSparseChannels = 8;
// Input channels per pass over a block: the transposed chunk (64 x 32 floats, 8 KB) and the
// block's outputs stay in the first-level cache also for the wide layers (1152 channels would
// make the transposed block 147 KB and every weight a second-level cache read).
constexpr size_t kChunk = 64;
// Expansions are fused with their depthwise and projection layers when each thread gets at
// least this many of their pixels: every thread recomputes the expansion rows that its window
// shares with the previous thread's range, which costs more than fusing saves on small images.
constexpr size_t kMinFusedPixelsPerThread = 14 * 14;

// Compressed copy of one filter, filled by BuildWeights and only read afterwards, so threads share
// it without locks. With cin = 130 and kChunk = 64 there are three chunks of 64, 64 and 2 input
// channels, and `start` has 3 * cout + 1 entries.
struct SparseWeights {
  size_t cin = 0, cout = 0, chunks = 1;
  // Non-zero weights chunk by chunk, output channel by output channel: chunk c of output o is
  // [start[c * cout + o], start[c * cout + o + 1]).
  std::vector<uint32_t> start;
  // Counted from channel 0 and not from the chunk's first channel, so the multiply loops can index
  // the whole transposed block with it. Entry k belongs to value[k].
  std::vector<uint32_t> column;  // input channel of each non-zero weight
  std::vector<float> value;
  std::vector<float> bias;  // cout entries (zeros when the model has none)
  float lo = -std::numeric_limits<float>::infinity(), hi = std::numeric_limits<float>::infinity();
};

// Arguments of one run, shared by its tasks. `in` and `out` point at pixel 0; Block adds the
// offset of its own pixels. It holds raw pointers and lives on the stack of the running kernel.
struct Job {
  const SparseWeights* w;
  const float* in;
  float* out;
  size_t pixels;
};

// Per-thread scratch: the transposed input block [cin][kBlock], the output block [cout][kBlock]
// and a padded pixel-major copy [kBlock][max(cin, cout)] for partial blocks.
float* Scratch(size_t floats) {
  // The buffer only grows, and growing may move it: a pointer from an earlier call on the same
  // thread is invalid after a larger request. Contents are whatever the last user left.
  thread_local std::vector<float> buffer;
  if (buffer.size() < floats + 16) buffer.resize(floats + 16);
  auto* p = buffer.data();
  // Moves up to the next 64-byte boundary, as the aligned loads and stores on the blocks need. An
  // address 16 bytes past a boundary skips 48 bytes, which is 12 floats; the 16 spare floats cover
  // the largest skip of 15.
  return p + ((64 - reinterpret_cast<uintptr_t>(p) % 64) % 64) / sizeof(float);
}

// In-register transpose of an 8x8 float tile.
__attribute__((target("avx2,fma"))) inline void Transpose8x8(__m256 r[8]) {
  // Three rounds: unpack interleaves neighbouring rows, shuffle gathers one column from four rows,
  // and the permutes below join the halves. The first two rounds work inside 128-bit lanes, so s0
  // holds column 0 of rows 0 to 3 in its low lane and column 4 in its high lane.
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
  // 0x20 joins the low lanes of both operands and gives columns 0 to 3; 0x31 joins the high lanes
  // and gives columns 4 to 7.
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
  // With 20 channels, 16 go through register tiles and the last 4 through the scalar loop.
  const size_t tiled = channels / 8 * 8;
  for (size_t pp = 0; pp < kBlock; pp += 8)
    for (size_t i0 = 0; i0 < tiled; i0 += 8) {
      __m256 r[8];
      // Reads all kBlock rows whatever the caller has, which is why RunBlockAvx2 pads a short
      // block first. Rows may start at any float, so these loads are unaligned, while the stores
      // need `xt` aligned to 32 bytes.
      for (size_t k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(rows + (pp + k) * stride + i0);
      Transpose8x8(r);
      for (size_t k = 0; k < 8; ++k) _mm256_store_ps(xt + (i0 + k) * kBlock + pp, r[k]);
    }
  for (size_t p = 0; p < kBlock; ++p)
    for (size_t i = tiled; i < channels; ++i) xt[i * kBlock + p] = rows[p * stride + i];
}

// The inverse of ToChannelMajor with the same tiling. It writes all kBlock rows, so `rows` must
// have room for 32 pixels even when fewer are wanted.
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
    // The table's view for this chunk. For the last output channel, start[o + 1] is the first
    // entry of the next chunk, or the closing entry of the table, so the ranges join without gaps.
    const uint32_t* start = w.start.data() + c * w.cout;
    for (size_t o = 0; o < w.cout; ++o) {
      float* dst = yt + o * kBlock;
      __m256 a0, a1, a2, a3;
      // The bias enters once, in the first chunk; later chunks go on from the partial sums stored
      // in `dst`.
      if (c == 0) {
        a0 = a1 = a2 = a3 = _mm256_set1_ps(w.bias[o]);
      } else {
        a0 = _mm256_load_ps(dst), a1 = _mm256_load_ps(dst + 8), a2 = _mm256_load_ps(dst + 16), a3 = _mm256_load_ps(dst + 24);
      }
      for (uint32_t k = start[o], end = start[o + 1]; k < end; ++k) {
        const __m256 v = _mm256_broadcast_ss(&w.value[k]);
        // Channel-major order pays off here: the 32 pixels of one input channel lie side by side,
        // so a single weight is applied to all of them with four multiply-adds.
        const float* x = xt + static_cast<size_t>(w.column[k]) * kBlock;
        a0 = _mm256_fmadd_ps(v, _mm256_load_ps(x), a0);
        a1 = _mm256_fmadd_ps(v, _mm256_load_ps(x + 8), a1);
        a2 = _mm256_fmadd_ps(v, _mm256_load_ps(x + 16), a2);
        a3 = _mm256_fmadd_ps(v, _mm256_load_ps(x + 24), a3);
      }
      // Clamping has to wait for the complete sum. A partial sum of -2 clamped to 0 and followed
      // by +3 would give 3 instead of 1.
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

// One block of up to kBlock pixels: `n` pixel-major input rows (cin floats each) to `n`
// pixel-major output rows (cout floats each).
__attribute__((target("avx2,fma"))) void RunBlockAvx2(const SparseWeights& w, const float* in, size_t n, float* out) {
  // The padded copy holds input pixels first and output pixels later, so it is sized for the wider
  // of the two.
  const size_t wide = std::max(w.cin, w.cout);
  float* xt = Scratch((w.cin + w.cout + wide) * kBlock);
  // Both offsets are multiples of 32 floats (128 bytes), so `yt` and `pad` keep the alignment of
  // `xt`.
  float* yt = xt + w.cin * kBlock;
  float* pad = yt + w.cout * kBlock;
  if (n == kBlock) {
    ToChannelMajor(in, w.cin, w.cin, xt);
  } else {
    // A partial block goes through a zero-padded copy of its pixels.
    std::memcpy(pad, in, n * w.cin * sizeof(float));
    // The padding pixels are computed like the others and then dropped. Zeros keep leftover
    // scratch values out of the arithmetic.
    std::memset(pad + n * w.cin, 0, (kBlock - n) * w.cin * sizeof(float));
    ToChannelMajor(pad, w.cin, w.cin, xt);
  }
  MultiplyAvx2(w, xt, yt);
  if (n == kBlock) {
    ToPixelMajor(yt, w.cout, out, w.cout);
  } else {
    // Going through `pad` keeps the transpose from writing past the n output pixels. In an image
    // of 70 pixels the blocks hold 32, 32 and 6, and the last one copies out just 6 rows.
    ToPixelMajor(yt, w.cout, pad, w.cout);
    std::memcpy(out, pad, n * w.cout * sizeof(float));
  }
}

// Same chunked scheme with eight 4-float registers per output channel, for processors without AVX2
// and FMA. It multiplies and adds in two roundings where the AVX2 version fuses them, so the last
// bits of the results may differ between the two.
void RunBlockBaseline(const SparseWeights& w, const float* in, size_t n, float* out) {
  float* xt = Scratch((w.cin + w.cout) * kBlock);
  float* yt = xt + w.cin * kBlock;
  // Fills short blocks with zeros while transposing, so no padded copy is needed here.
  for (size_t p = 0; p < kBlock; ++p)
    for (size_t i = 0; i < w.cin; ++i) xt[i * kBlock + p] = p < n ? in[p * w.cin + i] : 0.0f;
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
  for (size_t p = 0; p < n; ++p)
    for (size_t o = 0; o < w.cout; ++o) out[p * w.cout + o] = yt[o * kBlock + p];
}

bool HasAvx2() {
  // Both features are required because the functions are compiled for avx2 and fma together. The
  // static keeps the answer after the first call, and its initialization is thread-safe.
  static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return yes;
}

void RunBlock(const SparseWeights& w, const float* in, size_t n, float* out) {
  if (HasAvx2()) {
    RunBlockAvx2(w, in, n, out);
  } else {
    RunBlockBaseline(w, in, n, out);
  }
}

// Thread-pool entry point: turns a block index into a pixel range. Blocks touch disjoint output
// pixels, so they can run in any order. The subtraction can't wrap as long as the caller rounds
// the block count up from `pixels`.
void Block(void* ctx, size_t block) {
  const Job& job = *static_cast<const Job*>(ctx);
  const size_t p0 = block * kBlock;
  RunBlock(*job.w, job.in + p0 * job.w->cin, std::min(kBlock, job.pixels - p0), job.out + p0 * job.w->cout);
}

}  // namespace

bool IsSparseConvCandidate(const Graph& g, size_t opIndex, double maxDensity) {
  const OpDef& op = g.model.ops[opIndex];
  if (op.code != kConv2D || op.inputs.size() < 2 || op.inputs.size() > 3 || op.outputs.size() != 1) return false;
  const int x = op.inputs[0], f = op.inputs[1];
  // The input must be computed at run time, while the filter must be constant because it is
  // compressed when the kernel is built.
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
  // A third input of -1 means no bias. A present one must be a float constant with one entry per
  // output channel, since BuildWeights copies exactly that many floats.
  if (op.inputs.size() == 3 && op.inputs[2] >= 0 &&
      (!g.isConstant(op.inputs[2]) || g.def(op.inputs[2]).type != TensorType::Float32 ||
       g.def(op.inputs[2]).elementCount != static_cast<size_t>(df.shape[0])))
    return false;
  // Transposing a block costs about cin + cout steps per pixel; the multiply-adds only win
  // over XNNPACK's dense kernels when there are many weights per channel.
  if (df.shape[3] < kMinSparseChannels || df.shape[0] < kMinSparseChannels) return false;
  const auto* w = reinterpret_cast<const float*>(g.constData(f));
  size_t nonzero = 0;
  // Negative zero compares equal to zero and counts as zero here, the same test BuildWeights uses
  // to drop weights.
  for (size_t k = 0; k < df.elementCount; ++k) nonzero += w[k] != 0.0f;
  // The limit is inclusive: for a 16 x 64 filter at 0.4 it is 409.6, so 409 non-zero weights pass
  // and 410 do not.
  return static_cast<double>(nonzero) <= maxDensity * static_cast<double>(df.elementCount);
}

namespace {

// Compresses the filter, bias and clamp range of one 1x1 convolution. The operator must have
// passed IsSparseConvCandidate: input count, ranks and constness are taken for granted, and only
// the output shape is checked, with a ModelError on mismatch.
std::shared_ptr<SparseWeights> BuildWeights(Graph& g, size_t opIndex) {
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
  // The loop order defines the layout of `start`: chunk outermost, then output channel, then input
  // channel. The multiply loops walk it in the same order.
  for (size_t c = 0; c < w->chunks; ++c)
    for (size_t o = 0; o < w->cout; ++o) {
      for (size_t i = c * kChunk; i < std::min(w->cin, (c + 1) * kChunk); ++i) {
        const float v = dense[o * w->cin + i];
        if (v == 0.0f) continue;
        w->column.push_back(static_cast<uint32_t>(i));
        w->value.push_back(v);
      }
      // Pushed even when the pair had no non-zero weight. The empty range keeps the index c * cout
      // + o valid, and that output simply keeps its bias or partial sum.
      w->start.push_back(static_cast<uint32_t>(w->value.size()));
    }
  w->bias.assign(w->cout, 0.0f);
  if (bias >= 0) std::memcpy(w->bias.data(), g.constData(bias), w->cout * sizeof(float));
  const auto [lo, hi] = ActivationRange(op.options.activation, what);
  w->lo = lo;
  w->hi = hi;
  return w;
}

}  // namespace

Kernel MakeSparseConv(Graph& g, size_t opIndex, pthreadpool* pool) {
  const OpDef& op = g.model.ops[opIndex];
  const int x = op.inputs[0], y = op.outputs[0];
  const auto& xs = g.def(x).shape;
  auto w = BuildWeights(g, opIndex);
  const size_t pixels = static_cast<size_t>(xs[0]) * static_cast<size_t>(xs[1]) * static_cast<size_t>(xs[2]);
  // The closure shares ownership of the weights but holds the graph by reference and the pool as a
  // plain pointer, so both must outlive the kernel.
  return [&g, w, x, y, pixels, pool]() {
    Job job{w.get(), reinterpret_cast<const float*>(g.read(x)), reinterpret_cast<float*>(g.buffer(y)), pixels};
    const size_t blocks = (pixels + kBlock - 1) / kBlock;
    const pthreadpool_task_1d_t task = Block;
    if (pool) {
      // Returns only when all blocks are done, so the tasks may use the `job` on this stack frame.
      pthreadpool_parallelize_1d(pool, task, &job, blocks, 0);
    } else {
      for (size_t b = 0; b < blocks; ++b) task(&job, b);
    }
  };
}

namespace {

// Expansion -> depthwise -> projection over one range of output rows. The expansion's rows live
// in a ring of `ring` pixels (a multiple of the block and of the row width, so that every block
// and every row is contiguous in it); the depthwise output gathers `group` rows before the
// projection takes them in whole blocks.
struct FusedPlan {
  // Their inner channel counts must agree: expand->cout and project->cin both equal `channels`,
  // because the depthwise step keeps the channel count.
  std::shared_ptr<SparseWeights> expand, project;
  std::vector<float> dwWeights;  // [kh][kw][channels]
  std::vector<float> dwBias;     // channels
  float dwLo = 0, dwHi = 0;
  size_t height = 0, width = 0, channels = 0;  // the expansion's output
  size_t outHeight = 0, outWidth = 0;
  size_t kh = 0, kw = 0, stride = 1;
  ptrdiff_t top = 0, left = 0;  // zero rows and columns before the first real one (PAD + SAME)
  // `ring` is counted in pixels, `group` and `rowsPerTask` in output rows; rowsPerTask is a
  // multiple of group.
  size_t ring = 0, group = 1, rowsPerTask = 1;
};

struct FusedJob {
  const FusedPlan* plan;
  const float* in;
  float* out;
};

float* FusedScratch(size_t floats) {
  // Kept apart from the buffer in Scratch on purpose: FusedTask holds its ring across RunBlock
  // calls, which ask Scratch for memory and may overwrite or move that buffer.
  thread_local std::vector<float> buffer;
  if (buffer.size() < floats + 16) buffer.resize(floats + 16);
  auto* p = buffer.data();
  return p + ((64 - reinterpret_cast<uintptr_t>(p) % 64) % 64) / sizeof(float);
}

// One output row of the depthwise convolution; rows[k] is input row k of the window or null
// where the window lies in the zero padding.
// Pixel by pixel, 32 channels at a time (four independent sums), then 8 at a time.
__attribute__((target("avx2,fma"))) void DepthwiseRowAvx2(const FusedPlan& f, const float* const* rows, float* out) {
  // Must be a multiple of 8. The second channel loop steps by whole registers and would run past
  // the row otherwise; FusedTask sends other counts to the baseline. With 144 channels the first
  // loop covers 128 and the second 16.
  const size_t c = f.channels;
  const __m256 lo = _mm256_set1_ps(f.dwLo), hi = _mm256_set1_ps(f.dwHi);
  const float* bias = f.dwBias.data();
  for (size_t ox = 0; ox < f.outWidth; ++ox) {
    // Input column under the window's first column, negative while the window hangs over the left
    // padding.
    const ptrdiff_t x0 = static_cast<ptrdiff_t>(ox * f.stride) - f.left;
    const size_t kx0 = static_cast<size_t>(std::max<ptrdiff_t>(0, -x0));
    // Window columns [kx0, kx1) lie on real input. With width 14, kw 3, stride 1 and left 1,
    // output 0 has x0 = -1 and uses columns 1 and 2; output 13 has x0 = 12 and uses columns 0 and
    // 1. When the window lies wholly in padding the range is empty and the bias alone is clamped.
    const size_t kx1 = static_cast<size_t>(
        std::clamp<ptrdiff_t>(static_cast<ptrdiff_t>(f.width) - x0, 0, static_cast<ptrdiff_t>(f.kw)));
    float* dst = out + ox * c;
    size_t c0 = 0;
    for (; c0 + 32 <= c; c0 += 32) {
      __m256 a0 = _mm256_loadu_ps(bias + c0), a1 = _mm256_loadu_ps(bias + c0 + 8);
      __m256 a2 = _mm256_loadu_ps(bias + c0 + 16), a3 = _mm256_loadu_ps(bias + c0 + 24);
      for (size_t ky = 0; ky < f.kh; ++ky) {
        // A zero-padding row adds nothing to the sums, so it can be skipped.
        if (!rows[ky]) continue;
        const float* wrow = f.dwWeights.data() + ky * f.kw * c + c0;
        const float* xrow = rows[ky] + static_cast<size_t>(x0 + static_cast<ptrdiff_t>(kx0)) * c + c0;
        for (size_t kx = kx0; kx < kx1; ++kx) {
          const float* wv = wrow + kx * c;
          const float* xv = xrow + (kx - kx0) * c;
          a0 = _mm256_fmadd_ps(_mm256_loadu_ps(wv), _mm256_loadu_ps(xv), a0);
          a1 = _mm256_fmadd_ps(_mm256_loadu_ps(wv + 8), _mm256_loadu_ps(xv + 8), a1);
          a2 = _mm256_fmadd_ps(_mm256_loadu_ps(wv + 16), _mm256_loadu_ps(xv + 16), a2);
          a3 = _mm256_fmadd_ps(_mm256_loadu_ps(wv + 24), _mm256_loadu_ps(xv + 24), a3);
        }
      }
      _mm256_storeu_ps(dst + c0, _mm256_min_ps(_mm256_max_ps(a0, lo), hi));
      _mm256_storeu_ps(dst + c0 + 8, _mm256_min_ps(_mm256_max_ps(a1, lo), hi));
      _mm256_storeu_ps(dst + c0 + 16, _mm256_min_ps(_mm256_max_ps(a2, lo), hi));
      _mm256_storeu_ps(dst + c0 + 24, _mm256_min_ps(_mm256_max_ps(a3, lo), hi));
    }
    for (; c0 < c; c0 += 8) {
      __m256 a0 = _mm256_loadu_ps(bias + c0);
      for (size_t ky = 0; ky < f.kh; ++ky) {
        if (!rows[ky]) continue;
        const float* wrow = f.dwWeights.data() + ky * f.kw * c + c0;
        const float* xrow = rows[ky] + static_cast<size_t>(x0 + static_cast<ptrdiff_t>(kx0)) * c + c0;
        for (size_t kx = kx0; kx < kx1; ++kx)
          a0 = _mm256_fmadd_ps(_mm256_loadu_ps(wrow + kx * c), _mm256_loadu_ps(xrow + (kx - kx0) * c), a0);
      }
      _mm256_storeu_ps(dst + c0, _mm256_min_ps(_mm256_max_ps(a0, lo), hi));
    }
  }
}

// Takes any channel count. It tests each window column against the image instead of working out a
// range up front, and otherwise computes the same sums.
void DepthwiseRowBaseline(const FusedPlan& f, const float* const* rows, float* out) {
  const size_t c = f.channels;
  for (size_t ox = 0; ox < f.outWidth; ++ox) {
    float* dst = out + ox * c;
    for (size_t ch = 0; ch < c; ++ch) dst[ch] = f.dwBias[ch];
    const ptrdiff_t x0 = static_cast<ptrdiff_t>(ox * f.stride) - f.left;
    for (size_t ky = 0; ky < f.kh; ++ky) {
      if (!rows[ky]) continue;
      for (size_t kx = 0; kx < f.kw; ++kx) {
        const ptrdiff_t ix = x0 + static_cast<ptrdiff_t>(kx);
        if (ix < 0 || ix >= static_cast<ptrdiff_t>(f.width)) continue;
        const float* wv = f.dwWeights.data() + (ky * f.kw + kx) * c;
        const float* xv = rows[ky] + static_cast<size_t>(ix) * c;
        for (size_t ch = 0; ch < c; ++ch) dst[ch] += wv[ch] * xv[ch];
      }
    }
    for (size_t ch = 0; ch < c; ++ch) dst[ch] = std::min(std::max(dst[ch], f.dwLo), f.dwHi);
  }
}

// Computes output rows [r0, r1) from start to end on one thread: expands the input blocks a window
// needs, runs the depthwise rows of a group, then projects that group. Nothing is shared with
// other tasks, which is why rows near a range border are expanded twice.
void FusedTask(void* ctx, size_t task) {
  const FusedJob& job = *static_cast<const FusedJob*>(ctx);
  const FusedPlan& f = *job.plan;
  const size_t r0 = task * f.rowsPerTask, r1 = std::min(f.outHeight, r0 + f.rowsPerTask);
  if (r0 >= r1) return;
  const size_t c = f.channels, total = f.height * f.width;
  float* ring = FusedScratch(f.ring * c + f.group * f.outWidth * c);
  // The ring is a multiple of 32 pixels, so the depthwise area behind it is aligned too.
  float* dw = ring + f.ring * c;
  const bool avx2 = HasAvx2() && c % 8 == 0;
  auto firstRow = [&](size_t oy) {
    return std::max<ptrdiff_t>(0, static_cast<ptrdiff_t>(oy * f.stride) - f.top);
  };
  // Expansion pixels [0, done) have been computed; the ring holds the last `ring` of them.
  size_t done = static_cast<size_t>(firstRow(r0)) * f.width / kBlock * kBlock;
  std::vector<const float*> rows(f.kh);
  for (size_t g0 = r0; g0 < r1; g0 += f.group) {
    const size_t g1 = std::min(r1, g0 + f.group);
    for (size_t oy = g0; oy < g1; ++oy) {
      const ptrdiff_t y0 = static_cast<ptrdiff_t>(oy * f.stride) - f.top;
      // Expansion pixels needed up to the window's last real row. With width 56, kh 3, stride 1
      // and top 1, output row 0 has y0 = -1 and needs 2 * 56 = 112 pixels, so four blocks run and
      // `done` becomes 128.
      const size_t need = static_cast<size_t>(std::clamp<ptrdiff_t>(y0 + static_cast<ptrdiff_t>(f.kh), 0,
                                                                     static_cast<ptrdiff_t>(f.height))) * f.width;
      // `done` began at a block boundary at or before the first needed row and moves by whole
      // blocks, so each block lands contiguously in the ring. It overshoots `need` by less than
      // one block; the ring has room for that besides the kh rows, so no row of the current window
      // is overwritten.
      for (; done < need; done += kBlock)
        RunBlock(*f.expand, job.in + done * f.expand->cin, std::min(kBlock, total - done), ring + done % f.ring * c);
      for (size_t ky = 0; ky < f.kh; ++ky) {
        const ptrdiff_t y = y0 + static_cast<ptrdiff_t>(ky);
        rows[ky] = y < 0 || y >= static_cast<ptrdiff_t>(f.height) ? nullptr
                                                                  : ring + static_cast<size_t>(y) * f.width % f.ring * c;
      }
      // Rows are placed relative to the group's start, since the next group reuses the same area.
      float* dst = dw + (oy - g0) * f.outWidth * c;
      if (avx2) {
        DepthwiseRowAvx2(f, rows.data(), dst);
      } else {
        DepthwiseRowBaseline(f, rows.data(), dst);
      }
    }
    // Usually a whole number of blocks; a last or shortened group may end in a partial one, which
    // RunBlock handles.
    const size_t pixels = (g1 - g0) * f.outWidth, p0 = g0 * f.outWidth;
    for (size_t p = 0; p < pixels; p += kBlock)
      RunBlock(*f.project, dw + p * c, std::min(kBlock, pixels - p), job.out + (p0 + p) * f.project->cout);
  }
}

bool PlainFloat(const TensorDef& d) { return d.type == TensorType::Float32 && !d.quantization.quantized(); }

}  // namespace

std::optional<FusedChain> FindFusedChain(const Graph& g, size_t expandOp, size_t threads,
                                         const std::function<bool(int tensor, size_t reader)>& onlyReader) {
  const auto& ops = g.model.ops;
  FusedChain chain;
  chain.expand = expandOp;
  const int e = ops[expandOp].outputs[0];
  const auto& es = g.def(e).shape;
  // The batch must be 1 because FusedTask walks the rows of a single image.
  if (es.size() != 4 || es[0] != 1 || es[1] <= 0 || es[2] <= 0 || es[3] <= 0) return std::nullopt;
  // With 4 threads the limit is 4 * 196 = 784 pixels, so a 28 x 28 expansion just qualifies.
  if (static_cast<size_t>(es[1]) * static_cast<size_t>(es[2]) < kMinFusedPixelsPerThread * threads) return std::nullopt;
  // The expansion's reader: a zero PAD of the rows and columns only, or the depthwise directly.
  auto readerOf = [&](int t) -> std::optional<size_t> {
    // Finds the operator that alone reads `t`. This matters because the fused kernel never writes
    // the tensors in between to their graph buffers; another reader would find no data there.
    for (size_t k = 0; k < ops.size(); ++k)
      for (int in : ops[k].inputs)
        if (in == t && onlyReader(t, k)) return k;
    return std::nullopt;
  };
  auto next = readerOf(e);
  if (!next) return std::nullopt;
  int dwIn = e;
  if (ops[*next].code == kPad) {
    const OpDef& pad = ops[*next];
    if (pad.inputs.size() != 2 || pad.inputs[0] != e || pad.outputs.size() != 1 || !g.isConstant(pad.inputs[1]))
      return std::nullopt;
    const TensorDef& pd = g.def(pad.inputs[1]);
    if (pd.type != TensorType::Int32 || pd.shape != std::vector<int>{4, 2}) return std::nullopt;
    const auto* p = reinterpret_cast<const int32_t*>(g.constData(pad.inputs[1]));
    // The pairs are before and after for each dimension in turn: p[0], p[1] for the batch and
    // p[6], p[7] for the channels must be zero, while rows and columns may grow by up to 8 on each
    // side.
    if (p[0] || p[1] || p[6] || p[7] || p[2] < 0 || p[3] < 0 || p[4] < 0 || p[5] < 0 || p[2] > 8 || p[3] > 8 ||
        p[4] > 8 || p[5] > 8)
      return std::nullopt;
    const int po = pad.outputs[0];
    if (!PlainFloat(g.def(po)) || g.def(po).shape != std::vector<int>{es[0], es[1] + p[2] + p[3], es[2] + p[4] + p[5], es[3]})
      return std::nullopt;
    chain.pad = *next;
    // Only top and left are kept, as they shift the window. Bottom and right padding show up in
    // the output size, which MakeFusedChain derives from the PAD's output, and in windows that
    // reach past the image.
    chain.padTop = p[2];
    chain.padLeft = p[4];
    dwIn = po;
    next = readerOf(po);
    if (!next) return std::nullopt;
  }
  const OpDef& dw = ops[*next];
  if (dw.code != kDepthwiseConv2D || dw.inputs.size() < 2 || dw.inputs.size() > 3 || dw.inputs[0] != dwIn ||
      dw.outputs.size() != 1 || dw.inputs[1] < 0 || !g.isConstant(dw.inputs[1]))
    return std::nullopt;
  // Filter layout is [1, kh, kw, channels]. A last dimension equal to the expansion's channels
  // means one output per input channel, the only case the row functions compute.
  const TensorDef& wd = g.def(dw.inputs[1]);
  if (!PlainFloat(wd) || wd.shape.size() != 4 || wd.shape[0] != 1 || wd.shape[3] != es[3] || wd.shape[1] > 7 ||
      wd.shape[2] > 7)
    return std::nullopt;
  if (dw.inputs.size() == 3 && dw.inputs[2] >= 0 &&
      (!g.isConstant(dw.inputs[2]) || !PlainFloat(g.def(dw.inputs[2])) ||
       g.def(dw.inputs[2]).elementCount != static_cast<size_t>(es[3])))
    return std::nullopt;
  const OpOptions& o = dw.options;
  // FusedPlan has a single stride for both axes, so the two must be equal.
  if (o.dilationH != 1 || o.dilationW != 1 || o.strideH != o.strideW || o.strideH < 1 || o.strideH > 2) return std::nullopt;
  if (o.activation != 0 && o.activation != 1 && o.activation != 3) return std::nullopt;
  const int d = dw.outputs[0];
  if (!PlainFloat(g.def(d))) return std::nullopt;
  chain.depthwise = *next;
  next = readerOf(d);
  // The projection has to pass the same density and size test as a sparse layer on its own, with
  // the default density limit.
  if (!next || !IsSparseConvCandidate(g, *next) || ops[*next].inputs[0] != d) return std::nullopt;
  chain.project = *next;
  return chain;
}

// Builds the plan for a chain found by FindFusedChain and returns its kernel. Sizes are worked out
// and checked here, once, so that FusedTask can index without tests of its own.
Kernel MakeFusedChain(Graph& g, const FusedChain& chain, pthreadpool* pool) {
  const auto& ops = g.model.ops;
  const OpDef& dw = ops[chain.depthwise];
  const std::string what = g.describeOp(chain.depthwise);
  auto f = std::make_shared<FusedPlan>();
  f->expand = BuildWeights(g, chain.expand);
  f->project = BuildWeights(g, chain.project);
  const int x = ops[chain.expand].inputs[0], e = ops[chain.expand].outputs[0];
  const int y = ops[chain.project].outputs[0];
  const int dwIn = dw.inputs[0], dwOut = dw.outputs[0];
  const auto& es = g.def(e).shape;
  // The depthwise input's shape, which includes an explicit PAD, sets the window arithmetic. The
  // expansion's own shape `es` sets height and width, the real pixels that exist in the ring.
  const auto& xs = g.def(dwIn).shape;
  const auto& ws = g.def(dw.inputs[1]).shape;
  const auto h = ComputeWindow(xs[1], ws[1], dw.options.strideH, 1, dw.options.padding, what);
  const auto w = ComputeWindow(xs[2], ws[2], dw.options.strideW, 1, dw.options.padding, what);
  if (h.out <= 0 || w.out <= 0) throw ModelError(what + ": empty output " + ShapeText(g.def(dwOut).shape));
  RequireShape(g.def(dwOut), {xs[0], h.out, w.out, es[3]}, what);
  RequireShape(g.def(ops[chain.project].inputs[0]), {xs[0], h.out, w.out, es[3]}, what);
  f->height = static_cast<size_t>(es[1]);
  f->width = static_cast<size_t>(es[2]);
  f->channels = static_cast<size_t>(es[3]);
  f->outHeight = static_cast<size_t>(h.out);
  f->outWidth = static_cast<size_t>(w.out);
  f->kh = static_cast<size_t>(ws[1]);
  f->kw = static_cast<size_t>(ws[2]);
  f->stride = static_cast<size_t>(dw.options.strideH);
  // Explicit and implicit padding add up: a PAD of one row on top with padBefore 0 gives 1.
  f->top = chain.padTop + h.padBefore;
  f->left = chain.padLeft + w.padBefore;
  const auto* wv = reinterpret_cast<const float*>(g.constData(dw.inputs[1]));
  f->dwWeights.assign(wv, wv + f->kh * f->kw * f->channels);
  f->dwBias.assign(f->channels, 0.0f);
  if (dw.inputs.size() == 3 && dw.inputs[2] >= 0)
    std::memcpy(f->dwBias.data(), g.constData(dw.inputs[2]), f->channels * sizeof(float));
  std::tie(f->dwLo, f->dwHi) = ActivationRange(dw.options.activation, what);
  // Ring: a common multiple of the block and the row width holding the window's rows and one block.
  const size_t unit = std::lcm(kBlock, f->width);
  // Rounds up to the common multiple. For width 56 and kh 3 the unit is 224, and 3 * 56 + 32 = 200
  // pixels round up to a ring of 224, or 4 rows.
  f->ring = (f->kh * f->width + kBlock + unit - 1) / unit * unit;
  // Projection groups of whole blocks, unless that leaves a thread without rows (small images).
  const size_t tasks = pool ? std::max<size_t>(1, pthreadpool_get_threads_count(pool)) : 1;
  // Smallest number of rows that fills whole blocks: at width 56 it is 224 / 56 = 4 rows, or 7
  // blocks.
  f->group = std::lcm(kBlock, f->outWidth) / f->outWidth;
  // For a 14 x 14 output the group would be 16 rows, a single group for 4 tasks. It becomes 14 / 4
  // rounded up, 4 rows, and the tasks get 4, 4, 4 and 2 rows.
  if ((f->outHeight + f->group - 1) / f->group < tasks) f->group = (f->outHeight + tasks - 1) / tasks;
  const size_t groups = (f->outHeight + f->group - 1) / f->group;
  // Whole groups per task keep the projection in full blocks: 56 rows in groups of 4 make 14
  // groups, so 4 tasks take 16, 16, 16 and 8 rows.
  f->rowsPerTask = (groups + tasks - 1) / tasks * f->group;
  return [&g, f, x, y, pool]() {
    FusedJob job{f.get(), reinterpret_cast<const float*>(g.read(x)), reinterpret_cast<float*>(g.buffer(y))};
    // Counted again from rowsPerTask, since rounding up can leave fewer tasks than threads.
    const size_t tasks = (f->outHeight + f->rowsPerTask - 1) / f->rowsPerTask;
    if (pool && tasks > 1) {
      pthreadpool_parallelize_1d(pool, FusedTask, &job, tasks, 0);
    } else {
      for (size_t t = 0; t < tasks; ++t) FusedTask(&job, t);
    }
  };
}

}  // namespace pp::tflite::detail
