// TensorFlow Lite model runner. Reads a `.tflite` file (FlatBuffers) and runs it on the CPU:
// XNNPACK executes the operators it supports (fp32, and 8-bit where it serves), reference kernels
// of our own run the rest. fp16 and sparse (DENSIFY) weights are expanded once at load.
//
// Model bytes are untrusted: every offset, length, index and shape is checked at construction.
// A file that cannot be run throws `ModelError` with a message naming the operator or tensor.
//
// Usage (one thread at a time per interpreter; separate interpreters may run concurrently):
//   pp::tflite::Interpreter interpreter(bytes, {.threads = 2});
//   interpreter.AllocateTensors();
//   std::memcpy(interpreter.Input(0).data(), pixels, interpreter.Input(0).byteSize());
//   interpreter.Invoke();
//   auto scores = interpreter.Output(0).As<float>();
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct pthreadpool;

namespace pp::tflite {

/// A model that cannot be loaded or run; the message names the operator or tensor at fault.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Element types, numbered as in the file format (TensorType).
enum class TensorType : int8_t {
  Float32 = 0,
  Float16 = 1,
  Int32 = 2,
  UInt8 = 3,
  Int64 = 4,
  String = 5,
  Bool = 6,
  Int16 = 7,
  Complex64 = 8,
  Int8 = 9,
  Float64 = 10,
};

/// "FLOAT32", "INT8", ... ("UNKNOWN(n)" for other values).
std::string TensorTypeName(TensorType type);
/// Bytes per element (0 for types without a fixed size).
size_t TensorTypeSize(TensorType type);

/// Affine quantisation: real = scale * (q - zeroPoint). Per-axis tensors carry one entry per
/// index along `axis`; `scale()`/`zeroPoint()` return the first entry. Not quantised when empty.
struct Quantization {
  std::vector<float> scales;
  std::vector<int64_t> zeroPoints;
  int axis = 0;

  bool quantized() const { return !scales.empty(); }
  float scale() const { return scales.empty() ? 0.0f : scales.front(); }
  int64_t zeroPoint() const { return zeroPoints.empty() ? 0 : zeroPoints.front(); }
};

/// An input or output tensor of a model. The memory is owned by the interpreter and stays at
/// the same address from AllocateTensors until the interpreter is destroyed. Data is
/// little-endian, row-major over `shape()` (NHWC for images).
class Tensor {
 public:
  const std::string& name() const { return name_; }
  TensorType type() const { return type_; }
  const std::vector<int>& shape() const { return shape_; }
  const Quantization& quantization() const { return quantization_; }
  size_t elementCount() const;
  size_t byteSize() const { return elementCount() * TensorTypeSize(type_); }

  /// Null before AllocateTensors.
  void* data() { return data_; }
  const void* data() const { return data_; }
  /// Typed view; throws ModelError when sizeof(T) does not match the element size or the
  /// tensor has no memory yet.
  template <class T>
  std::span<T> As() {
    CheckView(sizeof(T));
    return {static_cast<T*>(data_), elementCount()};
  }
  template <class T>
  std::span<const T> As() const {
    CheckView(sizeof(T));
    return {static_cast<const T*>(data_), elementCount()};
  }
  /// Copies `bytes` in; throws ModelError unless the size equals byteSize().
  void CopyFrom(std::span<const std::byte> bytes);

 private:
  friend class Interpreter;
  void CheckView(size_t elementSize) const;
  std::string name_;
  TensorType type_ = TensorType::Float32;
  std::vector<int> shape_;
  Quantization quantization_;
  void* data_ = nullptr;
};

/// Inference workers that several interpreters can share, for models that run one after the
/// other on one thread (a detector and the landmark model after it): one set of workers, where
/// a pool per model would leave the idle pool's workers spinning beside the busy one's. Calls
/// from different threads take turns on it.
class ThreadPool {
 public:
  /// `threads` workers including the calling thread (at least 1; 1 runs everything inline).
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  int threads() const { return threads_; }

 private:
  friend class Interpreter;
  int threads_ = 1;
  ::pthreadpool* pool_ = nullptr;
};

struct InterpreterOptions {
  /// Worker threads for inference (1 = the calling thread only). Values below 1 mean 1.
  int threads = 1;
  /// When set, inference runs on this shared pool with its thread count (`threads` unused).
  std::shared_ptr<ThreadPool> pool = nullptr;
  /// Ask for a GPU delegate. None exists on this platform: the first request logs a warning
  /// once per process and inference runs on the CPU with `threads`.
  bool useGpuDelegate = false;
};

class Interpreter {
 public:
  /// Parses, checks and prepares the model (the bytes are copied). Throws ModelError.
  Interpreter(std::span<const uint8_t> modelBytes, const InterpreterOptions& options = {});
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  /// Shapes are fixed by the file: resizing an input to its current shape is accepted (and does
  /// nothing); any other shape throws ModelError. Must come before AllocateTensors.
  void ResizeInputTensor(int index, const std::vector<int>& shape);
  /// Allocates every tensor's memory and builds the execution plan. Idempotent. Throws
  /// ModelError when a kernel cannot be prepared.
  void AllocateTensors();
  /// Runs the graph once on the current inputs. Throws ModelError if AllocateTensors has not
  /// run or a kernel meets invalid data (for example an index input out of range).
  void Invoke();

  int inputCount() const;
  int outputCount() const;
  /// Throws std::out_of_range for a bad index.
  Tensor& Input(int index);
  Tensor& Output(int index);
  const Tensor& Input(int index) const;
  const Tensor& Output(int index) const;

  /// Operator names in execution order ("CONV_2D", ...), as stored in the file.
  std::vector<std::string> operatorNames() const;
  /// How many operators XNNPACK runs, and how many the reference kernels (after AllocateTensors).
  int xnnpackOperatorCount() const;
  int referenceOperatorCount() const;
  /// 1x1 convolutions with mostly-zero weights, run on the runner's own sparse kernel.
  int sparseOperatorCount() const;
  /// Expansion, depthwise and projection chains run as one step each (their two 1x1 layers are
  /// among the sparse ones, their depthwise and PAD operators no longer on XNNPACK).
  int fusedChainCount() const;
  int threads() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pp::tflite
