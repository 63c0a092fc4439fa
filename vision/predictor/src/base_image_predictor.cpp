/*
 * Prepares an image model once and moves pictures into its first input tensor. The constructor
 * loads the model, lets InitInputs check input 0 and size `input0`, then creates the resizer and
 * converter. For a frame, ToTensor or ToTensorAsync resizes and converts into the tensor passed
 * in, and SetInput0 copies `input0` into the interpreter.
 */
#include "pp/vision/base_image_predictor.h"

#include <cstring>
#include <stdexcept>
#include <thread>

#include "pp/vision/dispose_util.h"
#include "pp/vision/file_util.h"

namespace pp::vision {
namespace {

// Both 8-bit types match int8_t because SetInput0 copies raw bytes without converting them.
template <class T>
constexpr bool TypeFits(tflite::TensorType t) {
  if constexpr (std::is_same_v<T, float>) return t == tflite::TensorType::Float32;
  else return t == tflite::TensorType::UInt8 || t == tflite::TensorType::Int8;
}

}  // namespace

template <class T>
BaseImagePredictor<T>::BaseImagePredictor(const std::string& modelPath, bool useGPU, int threads,
                                          std::shared_ptr<tflite::ThreadPool> pool) {
  tflite::InterpreterOptions options;
  options.useGpuDelegate = useGPU;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. A positive
  // `threads` then overrides this value.
  if (!useGPU) options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (threads > 0) options.threads = threads;
  options.pool = std::move(pool);
  const auto bytes = FileUtil::LoadFile(modelPath);
  // A failure here leaves nothing behind: the interpreter is only kept once it is complete.
  interpreter = std::make_unique<tflite::Interpreter>(bytes, options);
  // Must run before `resizeOptions` is filled below, since it sets `width` and `height`.
  InitInputs();
  tex2tensor = std::make_unique<TextureToTensor>();
  resizer = std::make_unique<TextureResizer>();
  resizeOptions = {width, height, 0.0f, false, false, AspectMode::Fill};
}

template <class T>
BaseImagePredictor<T>::~BaseImagePredictor() = default;

// Takes the sizes from the NHWC shape, height first: [1, 192, 256, 3] gives height 192, width 256,
// channels 3. Shape and type are checked before AllocateTensors, so an unsuitable model is refused
// before its execution plan is built.
template <class T>
void BaseImagePredictor<T>::InitInputs() {
  if (interpreter->inputCount() < 1) throw tflite::ModelError("the model has no input");
  const tflite::Tensor& in = interpreter->Input(0);
  const auto& shape = in.shape();
  if (shape.size() != 4 || shape[0] != 1 || shape[1] <= 0 || shape[2] <= 0 || shape[3] < 3 ||
      shape[1] > kMaxImageSide || shape[2] > kMaxImageSide)
    throw tflite::ModelError("input 0 is not an image tensor [1, height, width, channels]");
  if (!TypeFits<T>(in.type()))
    throw tflite::ModelError("input 0 has type " + tflite::TensorTypeName(in.type()) + ", not the wrapper's");
  height = shape[1];
  width = shape[2];
  channels = shape[3];
  input0 = Tensor3<T>(height, width, channels);
  interpreter->AllocateTensors();
}

// Calling it again does nothing, as each pointer is tested or reset when already null.
// Conversions, SetInput0 and model() dereference these pointers and must not be used afterwards.
template <class T>
void BaseImagePredictor<T>::Dispose() {
  interpreter.reset();
  if (tex2tensor) tex2tensor->Dispose();
  if (resizer) resizer->Dispose();
  DisposeUtil::TryDispose(tex2tensor);
  DisposeUtil::TryDispose(resizer);
}

template <class T>
const Image& BaseImagePredictor<T>::inputTex() const {
  // Static, so the returned reference stays valid when there is no picture yet or after Dispose.
  static const Image none;
  if (tex2tensor && !tex2tensor->texture().empty()) return tex2tensor->texture();
  if (resizer && resizer->texture()) return resizer->texture()->image();
  return none;
}

template <class T>
void BaseImagePredictor<T>::ToTensor(const Image& texture, Tensor3<float>& inputs) {
  tex2tensor->ToTensor(*resizer->Resize(texture, resizeOptions, sourceWrap), inputs);
}

template <class T>
void BaseImagePredictor<T>::ToTensor(const Image& texture, Tensor3<int8_t>& inputs) {
  tex2tensor->ToTensor(*resizer->Resize(texture, resizeOptions, sourceWrap), inputs);
}

template <class T>
void BaseImagePredictor<T>::ToTensor(const Image& texture, Tensor3<float>& inputs, float offset, float scale) {
  tex2tensor->ToTensor(*resizer->Resize(texture, resizeOptions, sourceWrap), inputs, offset, scale);
}

template <class T>
void BaseImagePredictor<T>::ToTensor(const RenderTexture& renderTexture, Tensor3<float>& inputs, bool resize) {
  if (resize)
    tex2tensor->ToTensor(*resizer->Resize(renderTexture.image(), resizeOptions, sourceWrap), inputs);
  else
    tex2tensor->ToTensor(renderTexture, inputs);
}

// The worker writes into `inputs`, so the caller must keep that tensor alive and leave it alone
// until the future is ready.
template <class T>
std::future<bool> BaseImagePredictor<T>::ToTensorAsync(const Image& texture, Tensor3<float>& inputs) {
  return tex2tensor->ToTensorAsync(*resizer->Resize(texture, resizeOptions, sourceWrap), inputs);
}

template <class T>
std::future<bool> BaseImagePredictor<T>::ToTensorAsync(const Image& texture, Tensor3<int8_t>& inputs) {
  return tex2tensor->ToTensorAsync(*resizer->Resize(texture, resizeOptions, sourceWrap), inputs);
}

template <class T>
void BaseImagePredictor<T>::SetInput0() {
  tflite::Tensor& in = interpreter->Input(0);
  // Guards the memcpy: a float input of 192x256x3 needs 147456 * 4 = 589824 bytes on both sides.
  if (in.byteSize() != input0.size() * sizeof(T)) throw tflite::ModelError("input 0 changed size");
  std::memcpy(in.data(), input0.data(), in.byteSize());
}

// The template bodies live in this source file, so a wrapper with another element type needs its
// own instantiation here to link.
template class BaseImagePredictor<float>;
template class BaseImagePredictor<int8_t>;

}  // namespace pp::vision
