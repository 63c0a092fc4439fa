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

#include "densify.h"
#include "graph.h"
#include "kernels.h"
#include "op_codes.h"
#include "pp/core/log.h"
#include "pp/vision/tflite.h"
#include "shapes.h"
#include "sparse_conv.h"
#include "xnn_nodes.h"

namespace pp::tflite {

// Has no default case, so a compiler that checks switches can point out a missing enumerator. A
// number outside the enum falls through to the UNKNOWN text.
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
    // Strings and unknown values have no fixed size. The 0 makes byteSize() 0 and makes CheckView
    // refuse a typed view, since no sizeof(T) is 0.
    default:
      return 0;
  }
}

// The product starts at 1, so a scalar with an empty shape has one element, while a zero dimension
// gives 0. For example [1, 224, 224, 3] gives 150528.
size_t Tensor::elementCount() const {
  size_t n = 1;
  for (int d : shape_) n *= static_cast<size_t>(d);
  return n;
}

// Compares element sizes, not types: a one-byte T can view both an Int8 and a UInt8 tensor, and
// the caller picks the signedness.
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

// The status is static as well as the flag, so when the single initialisation fails, later callers
// also get the exception instead of going on without XNNPACK.
void InitializeXnnpack() {
  static std::once_flag once;
  static xnn_status status = xnn_status_uninitialized;
  std::call_once(once, [] { status = xnn_initialize(nullptr); });
  if (status != xnn_status_success) throw ModelError("XNNPACK could not be initialised (unsupported processor?)");
}

void WarnNoGpuOnce() {
  static std::atomic<bool> warned{false};
  // exchange returns the previous value, so exactly one caller sees false and logs, even when
  // several interpreters are constructed at once.
  if (!warned.exchange(true)) log::Warning("tflite: no GPU delegate is available on this platform; running on the CPU");
}

// Covers the operators [firstOp, endOp). The struct has no destructor, so copying or moving it
// just copies the runtime handle; Impl's destructor deletes the runtimes held in `segments`.
struct XnnSegment {
  size_t firstOp = 0, endOp = 0;
  xnn_runtime_t runtime = nullptr;
  std::vector<xnn_external_value> externals;
};

}  // namespace

struct Interpreter::Impl {
  std::vector<uint8_t> bytes;  // the model file; the parsed model points into it
  Graph graph;
  InterpreterOptions options;
  // Public descriptions in the model's own input and output order. Their data pointers stay null
  // until AllocateTensors points them at graph buffers.
  std::vector<Tensor> inputs, outputs;
  std::vector<bool> folded;     // operator evaluated at load (constant expansion)
  std::vector<bool> useXnn;     // operator runs inside an XNNPACK subgraph
  std::vector<bool> useSparse;  // operator runs on the sparse 1x1 convolution
  std::vector<bool> fusedAway;  // operator runs inside the fused chain of an earlier one
  std::map<size_t, FusedChain> chains;  // by expansion operator
  /// Not a step of its own: folded at load or part of a fused chain.
  bool skipped(size_t op) const { return folded[op] || fusedAway[op]; }
  // When `xnn` is set, `segment` indexes `segments` and the other fields are unused; otherwise
  // `kernel` is run and `op` tells which operator it came from.
  struct Step {
    bool xnn = false;
    size_t segment = 0;
    size_t op = 0;
    Kernel kernel;
  };
  std::vector<XnnSegment> segments;
  std::vector<Step> steps;
  pthreadpool_t pool = nullptr;  // own pool, or the shared one's
  bool ownPool = false;
  bool allocated = false;
  // Counted while the plan is built, so they read 0 before AllocateTensors.
  int xnnOps = 0, refOps = 0, sparseOps = 0, fusedChains = 0;

  ~Impl() {
    // Runtimes go before the pool they were created with. The graph's buffers and a shared pool
    // held through `options` are members, so they outlive this body.
    for (auto& s : segments)
      if (s.runtime) xnn_delete_runtime(s.runtime);
    if (pool && ownPool) pthreadpool_destroy(pool);
  }

  // What every segment of one plan needs to know about the whole graph.
  struct SegmentContext {
    std::vector<std::vector<size_t>> users;  // per tensor: operators that read or write it
    std::set<int> graphIo;                   // model inputs and outputs
    uint32_t runtimeFlags = 0;               // sparse-inference hint for models with DENSIFY
  };
  // Tensors of one segment exchanged with the rest of the plan: XNNPACK external id and flags.
  struct SegmentBoundary {
    std::map<int, uint32_t> external;
    std::map<int, uint32_t> flags;
  };

  void FoldConstants();
  void CheckDataFlow();
  /// Splits the operators into steps: runs of XNNPACK operators become one segment each, every
  /// other operator one reference or sparse kernel.
  void Plan();
  /// Decides per operator whether XNNPACK accepts it alone (useXnn) or the sparse 1x1
  /// convolution takes it (useSparse).
  void ProbeOperators();
  /// Finds the inverted-residual chains that run fused (see FindFusedChain).
  void FindChains();
  SegmentContext MakeSegmentContext() const;
  void AddKernelStep(size_t op);
  /// Operators [firstOp, endOp) as one XNNPACK runtime.
  void AddSegment(size_t firstOp, size_t endOp, const SegmentContext& context);
  SegmentBoundary FindBoundary(const XnnSegment& seg, const SegmentContext& context) const;
  void BuildSegment(XnnSegment& seg, const SegmentBoundary& boundary, uint32_t runtimeFlags);
};

// Works in two passes: first stored tensor data becomes aligned constants, then DENSIFY and
// DEQUANTIZE operators with a constant input are computed once and marked folded. Since the output
// becomes constant at once, a DENSIFY followed by a DEQUANTIZE of its result folds completely,
// provided they come in that order.
void Interpreter::Impl::FoldConstants() {
  Model& m = graph.model;
  graph.slots.resize(m.tensors.size());
  // Constant data gets an aligned copy; sparse tensors are expanded (DENSIFY then reads them).
  for (size_t t = 0; t < m.tensors.size(); ++t) {
    TensorDef& d = m.tensors[t];
    // Tensors without stored data are left non-constant; they get a runtime buffer later if one is
    // needed.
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
    // An operator whose input is computed at run time is not folded and goes through planning like
    // the rest. An output that already has constant data is not overwritten here; CheckDataFlow
    // rejects it.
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
      // A sparse input was already expanded in the first pass, so DENSIFY comes down to a copy.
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
        // Per-axis quantisation: `inner` is the number of elements after the axis, so k / inner %
        // axisLen recovers the index along it. With shape [2, 3, 4] and axis 1, inner is 4 and
        // axisLen 3; element 17 gives 17 / 4 = 4 and 4 % 3 = 1, so it uses scale 1.
        size_t inner = 1, axisLen = 1;
        if (q.scales.size() > 1) {
          axisLen = static_cast<size_t>(dx.shape[static_cast<size_t>(q.axis)]);
          for (size_t k = static_cast<size_t>(q.axis) + 1; k < dx.shape.size(); ++k)
            inner *= static_cast<size_t>(dx.shape[k]);
        }
        for (size_t k = 0; k < dy.elementCount; ++k) {
          const size_t c = q.scales.size() > 1 ? (k / inner) % axisLen : 0;
          // The same byte means different numbers by type: 0xFF is -1 as Int8 and 255 as UInt8.
          // With scale 0.5 and zero point 3, a stored 7 becomes 0.5 * (7 - 3) = 2.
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

// Proves that running the operators in file order is valid: a tensor is ready before it is read,
// and it has a single writer. Plan keeps this order and does no sorting of its own. Needs `folded`
// and the constants from FoldConstants, because results of folded operators count as ready from
// the start.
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
    // A negative index marks an optional input that was left out, so there is nothing to wait for.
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

// Turns the operator list into `steps`, keeping file order. If operators 0, 1 and 3 suit XNNPACK
// and 2 does not, the result is segment [0, 2), a kernel step for 2 and segment [3, 4). The probes
// and chains must be settled first, because skipped() and useXnn steer the loop.
void Interpreter::Impl::Plan() {
  ProbeOperators();
  FindChains();
  const SegmentContext context = MakeSegmentContext();
  const size_t count = graph.model.ops.size();
  size_t i = 0;
  while (i < count) {
    if (skipped(i)) {
      ++i;
      continue;
    }
    if (!useXnn[i]) {
      AddKernelStep(i);
      ++i;
      continue;
    }
    // The longest run of XNNPACK operators (folded ones inside it are skipped) is one segment.
    size_t j = i;
    while (j < count && (skipped(j) || useXnn[j])) ++j;
    // Operator i itself is an unskipped XNNPACK one, so the segment holds at least one node and j
    // is greater than i, which keeps the loop moving.
    AddSegment(i, j, context);
    i = j;
  }
}

void Interpreter::Impl::ProbeOperators() {
  Model& m = graph.model;
  useXnn.assign(m.ops.size(), false);
  useSparse.assign(m.ops.size(), false);
  fusedAway.assign(m.ops.size(), false);
  // Probe each operator alone: XNNPACK takes it if it accepts the node definition.
  for (size_t i = 0; i < m.ops.size(); ++i) {
    if (folded[i]) continue;
    // The sparse kernel has priority: a candidate is not offered to XNNPACK at all.
    if (IsSparseConvCandidate(graph, i)) {
      useSparse[i] = true;
      continue;
    }
    xnn_subgraph_t sg = nullptr;
    if (xnn_create_subgraph(static_cast<uint32_t>(m.tensors.size()), 0, &sg) != xnn_status_success)
      throw ModelError("XNNPACK: cannot create a subgraph");
    // Within the probe a tensor's own index serves as its external id, which is why the subgraph
    // reserves as many ids as the model has tensors. The real segments use compact ids from
    // FindBoundary instead.
    ValueMap vm(
        graph, sg, [](int t) { return static_cast<uint32_t>(t); },
        [](int) { return uint32_t{XNN_VALUE_FLAG_EXTERNAL_INPUT}; });
    bool accepted = false;
    try {
      accepted = DefineNode(graph, i, vm, sg);
    } catch (...) {
      // The subgraph is a plain C handle, so it has to be released by hand before the exception
      // travels on.
      xnn_delete_subgraph(sg);
      throw;
    }
    // Some limits (quantisation scale ratios, for example) are checked only when the operator is
    // created, so the probe builds a runtime too.
    if (accepted) {
      xnn_runtime_t rt = nullptr;
      // This runtime is a test and is deleted straight away, so it gets no thread pool and no
      // flags. A refusal here is not an error; the operator goes to a reference kernel.
      accepted = xnn_create_runtime_v2(sg, nullptr, 0, &rt) == xnn_status_success;
      if (rt) xnn_delete_runtime(rt);
    }
    xnn_delete_subgraph(sg);
    useXnn[i] = accepted;
  }
}

// Looks for chains starting at sparse operators and marks their later members as fused away, so
// that the chain becomes a single step at the position of its first operator. Runs after
// ProbeOperators, whose `useSparse` it reads.
void Interpreter::Impl::FindChains() {
  const Model& m = graph.model;
  std::vector<std::vector<size_t>> readers(m.tensors.size());
  for (size_t i = 0; i < m.ops.size(); ++i) {
    if (folded[i]) continue;
    // Operators are visited in order, so comparing with the last entry is enough to list an
    // operator once even if it reads the same tensor twice, as in x + x.
    for (int t : m.ops[i].inputs)
      if (t >= 0 && (readers[static_cast<size_t>(t)].empty() || readers[static_cast<size_t>(t)].back() != i))
        readers[static_cast<size_t>(t)].push_back(i);
  }
  const std::set<int> outputs(m.outputs.begin(), m.outputs.end());
  // True when operator k is the sole reader of t and t is not a model output, so nobody outside
  // the chain depends on that intermediate result.
  auto onlyReader = [&](int t, size_t k) {
    return readers[static_cast<size_t>(t)] == std::vector<size_t>{k} && !outputs.count(t);
  };
  for (size_t i = 0; i < m.ops.size(); ++i) {
    // An operator already absorbed by an earlier chain must not start another, or it would run
    // twice.
    if (!useSparse[i] || fusedAway[i]) continue;
    const auto chain = FindFusedChain(graph, i, static_cast<size_t>(options.threads), onlyReader);
    if (!chain) continue;
    for (size_t k : {chain->depthwise, chain->project}) fusedAway[k] = true;
    if (chain->pad) fusedAway[*chain->pad] = true;
    chains[i] = *chain;
  }
}

Interpreter::Impl::SegmentContext Interpreter::Impl::MakeSegmentContext() const {
  const Model& m = graph.model;
  SegmentContext c;
  // Consumers and producers, to find the tensors that cross a segment boundary.
  c.users.resize(m.tensors.size());
  for (size_t i = 0; i < m.ops.size(); ++i) {
    if (skipped(i)) continue;
    for (int t : m.ops[i].inputs)
      if (t >= 0) c.users[static_cast<size_t>(t)].push_back(i);
    for (int t : m.ops[i].outputs) c.users[static_cast<size_t>(t)].push_back(i);
  }
  // Tensors the caller can see count as crossing a boundary wherever they are used, so they end up
  // in buffers the caller can reach.
  c.graphIo.insert(m.inputs.begin(), m.inputs.end());
  c.graphIo.insert(m.outputs.begin(), m.outputs.end());
  // Folding marks DENSIFY operators but leaves them in the list, so they are still found here
  // after their work was done at load.
  c.runtimeFlags = std::any_of(m.ops.begin(), m.ops.end(), [](const OpDef& op) { return op.code == kDensify; })
                       ? XNN_FLAG_HINT_SPARSE_INFERENCE
                       : 0;
  return c;
}

void Interpreter::Impl::AddKernelStep(size_t op) {
  Step s;
  s.op = op;
  // Chains are tested first because the operator that starts one also has useSparse set, and would
  // otherwise become a lone sparse convolution with the rest of its chain missing.
  if (auto chain = chains.find(op); chain != chains.end()) {
    s.kernel = MakeFusedChain(graph, chain->second, pool);
    // A chain contains two 1x1 layers, its expansion and its projection, and both count as sparse
    // operators.
    sparseOps += 2;
    ++fusedChains;
  } else if (useSparse[op]) {
    s.kernel = MakeSparseConv(graph, op, pool);
    ++sparseOps;
  } else {
    s.kernel = MakeReferenceKernel(graph, op);
    ++refOps;
  }
  steps.push_back(std::move(s));
}

void Interpreter::Impl::AddSegment(size_t firstOp, size_t endOp, const SegmentContext& context) {
  XnnSegment seg;
  seg.firstOp = firstOp;
  seg.endOp = endOp;
  const SegmentBoundary boundary = FindBoundary(seg, context);
  BuildSegment(seg, boundary, context.runtimeFlags);
  Step s;
  s.xnn = true;
  // An index rather than a pointer, since `segments` may move its elements as it grows.
  s.segment = segments.size();
  segments.push_back(std::move(seg));
  steps.push_back(std::move(s));
}

// Chooses which tensors of the segment need an external id. For a segment [3, 7), a tensor written
// by 4 and read by 5 stays internal to XNNPACK; one more reader at 9 makes it cross and get a
// buffer.
Interpreter::Impl::SegmentBoundary Interpreter::Impl::FindBoundary(const XnnSegment& seg,
                                                                   const SegmentContext& context) const {
  const Model& m = graph.model;
  // Tensors that cross the boundary get buffers here and become XNNPACK external values.
  SegmentBoundary b;
  for (size_t k = seg.firstOp; k < seg.endOp; ++k) {
    if (skipped(k)) continue;
    auto consider = [&](int t, bool isOutput) {
      if (t < 0 || graph.isConstant(t)) return;
      // Graph inputs and outputs, and results nobody reads (XNNPACK gives those no memory),
      // live here; so does everything exchanged with another step.
      const auto& users = context.users[static_cast<size_t>(t)];
      // The list holds writers as well as readers, so a result that nobody reads has just one
      // entry.
      bool crosses = context.graphIo.count(t) > 0 || users.size() < 2;
      for (size_t u : users)
        if (u < seg.firstOp || u >= seg.endOp) crosses = true;
      if (!crosses) return;
      // Ids are dense, starting at 0: the right-hand side of the assignment is evaluated first, so
      // the size does not yet include the new entry. BuildSegment relies on this when it reserves
      // external.size() ids.
      if (!b.external.count(t)) b.external[t] = static_cast<uint32_t>(b.external.size());
      b.flags[t] |= isOutput ? XNN_VALUE_FLAG_EXTERNAL_OUTPUT : XNN_VALUE_FLAG_EXTERNAL_INPUT;
    };
    for (int t : m.ops[k].inputs) consider(t, false);
    for (int t : m.ops[k].outputs) consider(t, true);
  }
  // A value both produced and read inside the segment is only an output to XNNPACK.
  for (auto& [t, f] : b.flags)
    if (f & XNN_VALUE_FLAG_EXTERNAL_OUTPUT) f = XNN_VALUE_FLAG_EXTERNAL_OUTPUT;
  return b;
}

// Defines the nodes, creates the runtime and binds the boundary buffers to it. The binding happens
// once, so Invoke can run the segment repeatedly without another setup.
void Interpreter::Impl::BuildSegment(XnnSegment& seg, const SegmentBoundary& boundary, uint32_t runtimeFlags) {
  xnn_subgraph_t sg = nullptr;
  if (xnn_create_subgraph(static_cast<uint32_t>(boundary.external.size()), 0, &sg) != xnn_status_success)
    throw ModelError("XNNPACK: cannot create a subgraph");
  // A tensor not found in the boundary gets the invalid id and no flags, which makes it a value
  // internal to XNNPACK.
  ValueMap vm(
      graph, sg,
      [&](int t) {
        auto it = boundary.external.find(t);
        return it == boundary.external.end() ? XNN_INVALID_VALUE_ID : it->second;
      },
      [&](int t) {
        auto it = boundary.flags.find(t);
        return it == boundary.flags.end() ? uint32_t{0} : it->second;
      });
  for (size_t k = seg.firstOp; k < seg.endOp; ++k) {
    if (skipped(k)) continue;
    bool okNode = false;
    try {
      okNode = DefineNode(graph, k, vm, sg);
    } catch (...) {
      xnn_delete_subgraph(sg);
      throw;
    }
    // Each operator passed its probe alone, so a refusal at this point is an error and not a
    // reason to fall back to a reference kernel.
    if (!okNode) {
      xnn_delete_subgraph(sg);
      throw ModelError(graph.describeOp(k) + ": XNNPACK rejected the operator in its subgraph");
    }
    ++xnnOps;
  }
  xnn_status st = xnn_create_runtime_v2(sg, pool, runtimeFlags, &seg.runtime);
  // The runtime no longer needs the subgraph, and releasing it before the status check covers
  // success and failure alike.
  xnn_delete_subgraph(sg);
  if (st != xnn_status_success)
    throw ModelError(graph.describeOp(seg.firstOp) + ": XNNPACK cannot prepare operators " +
                     std::to_string(seg.firstOp) + "-" + std::to_string(seg.endOp - 1) + " (status " +
                     std::to_string(static_cast<int>(st)) + ")");
  // buffer() allocates a tensor once and then returns the same address. That is how neighbouring
  // steps exchange data: one step writes the memory that the next one reads.
  for (auto& [t, id] : boundary.external) seg.externals.push_back({id, graph.buffer(t)});
  st = xnn_setup_runtime(seg.runtime, seg.externals.size(), seg.externals.data());
  if (st != xnn_status_success) {
    // The segment is not in `segments` yet, so Impl's destructor would not find this runtime.
    xnn_delete_runtime(seg.runtime);
    seg.runtime = nullptr;
    throw ModelError(graph.describeOp(seg.firstOp) + ": XNNPACK setup failed (status " +
                     std::to_string(static_cast<int>(st)) + ")");
  }
}

// Parses and checks the model without touching XNNPACK; planning and runtime buffers wait for
// AllocateTensors. The order matters: the copy of the bytes must exist before ParseModel, because
// the parsed model points into it, and CheckDataFlow needs the folding results.
Interpreter::Interpreter(std::span<const uint8_t> modelBytes, const InterpreterOptions& options)
    : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  // A shared pool decides the count; otherwise it is kept within 1 to 64, so -2 becomes 1 and 100
  // becomes 64. Storing the options also holds a reference that keeps the shared pool alive.
  impl_->options.threads = options.pool ? options.pool->threads() : std::clamp(options.threads, 1, 64);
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

ThreadPool::ThreadPool(int threads) : threads_(std::clamp(threads, 1, 64)) {
  // With one thread `pool_` stays null, which pthreadpool and XNNPACK take as running on the
  // calling thread.
  if (threads_ > 1) pool_ = pthreadpool_create(static_cast<size_t>(threads_));
  if (threads_ > 1 && !pool_) throw ModelError("cannot start " + std::to_string(threads_) + " inference threads");
}

ThreadPool::~ThreadPool() {
  if (pool_) pthreadpool_destroy(pool_);
}

// A bad index throws std::out_of_range from Input before the shapes are compared.
void Interpreter::ResizeInputTensor(int index, const std::vector<int>& shape) {
  const Tensor& t = Input(index);
  if (shape != t.shape())
    throw ModelError("input '" + t.name() + "' has the fixed shape " + ShapeText(t.shape()) + "; cannot resize to " +
                     ShapeText(shape));
}

// XNNPACK and the pool must be ready before Plan, since the probes need the library and the
// runtimes and sparse kernels are created with the pool. Later calls return at once, so tensor
// addresses handed out stay valid.
void Interpreter::AllocateTensors() {
  Impl& m = *impl_;
  if (m.allocated) return;
  InitializeXnnpack();
  if (m.options.pool) {
    m.pool = m.options.pool->pool_;
  } else if (m.options.threads > 1 && !m.pool) {
    m.pool = pthreadpool_create(static_cast<size_t>(m.options.threads));
    // Only a pool created here may be destroyed by Impl; a shared one belongs to its ThreadPool.
    // If creation returns null, inference runs on the calling thread.
    m.ownPool = m.pool != nullptr;
  }
  m.Plan();
  // These are the same buffers the steps were bound to during Plan. An input that no operator
  // reads gets its memory here.
  for (size_t k = 0; k < m.inputs.size(); ++k) m.inputs[k].data_ = m.graph.buffer(m.graph.model.inputs[k]);
  for (size_t k = 0; k < m.outputs.size(); ++k) {
    const int t = m.graph.model.outputs[k];
    m.outputs[k].data_ = m.graph.buffer(t);
    // A constant output (legal, if odd) is handed out as a copy.
    if (m.graph.isConstant(t)) std::memcpy(m.outputs[k].data_, m.graph.constData(t), m.outputs[k].byteSize());
  }
  m.allocated = true;
}

// Runs the steps in plan order on the calling thread, with any parallel work inside a step. An
// exception stops the run midway, so the outputs may then mix new and earlier values.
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
// A negative index becomes a huge unsigned number in the cast, so at() rejects it just like one
// past the end.
Tensor& Interpreter::Input(int index) { return impl_->inputs.at(static_cast<size_t>(index)); }
Tensor& Interpreter::Output(int index) { return impl_->outputs.at(static_cast<size_t>(index)); }
const Tensor& Interpreter::Input(int index) const { return impl_->inputs.at(static_cast<size_t>(index)); }
const Tensor& Interpreter::Output(int index) const { return impl_->outputs.at(static_cast<size_t>(index)); }

// Lists the file's operators, including folded and fused ones, so it can be longer than the number
// of steps run.
std::vector<std::string> Interpreter::operatorNames() const {
  std::vector<std::string> names;
  for (const auto& op : impl_->graph.model.ops) names.push_back(op.name);
  return names;
}
int Interpreter::xnnpackOperatorCount() const { return impl_->xnnOps; }
int Interpreter::referenceOperatorCount() const { return impl_->refOps; }
int Interpreter::sparseOperatorCount() const { return impl_->sparseOps; }
int Interpreter::fusedChainCount() const { return impl_->fusedChains; }
// The count in effect after clamping or taken from the shared pool, not necessarily the one asked
// for.
int Interpreter::threads() const { return impl_->options.threads; }

}  // namespace pp::tflite
