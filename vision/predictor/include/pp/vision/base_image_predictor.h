// The common base of the image model wrappers: loads the model file (FileUtil), builds the
// interpreter, allocates the input tensor array once, and owns one TextureResizer and one
// TextureToTensor.
//
// Input contract: input tensor 0 of shape [1, height, width, channels] (NHWC). T = float for
// float32 models (values from the TextureToTensor float or offset/scale forms), int8_t for
// 8-bit models (raw bytes 0..255; the model reads them as uint8). `resizeOptions` starts as
// { width, height, no rotation, no mirroring, Fill }: frames are cropped to the input's aspect
// and resized to it.
//
// Threads: construct, resize and fetch on the frame loop; the conversion of a fetched copy and
// the interpreter run may happen on one worker at a time.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "pp/image/render_texture.h"
#include "pp/vision/tensor.h"
#include "pp/vision/texture_resizer.h"
#include "pp/vision/texture_to_tensor.h"
#include "pp/vision/tflite.h"

namespace pp::vision {

template <class T>
class BaseImagePredictor {
 public:
  /// Throws (FileError, tflite::ModelError) when the file is missing or not a usable model.
  /// `threads` > 0: inference threads (else one with the GPU delegate asked for, all cores
  /// without). `pool`: run on these shared workers instead (their count wins over `threads`).
  BaseImagePredictor(const std::string& modelPath, bool useGPU, int threads = 0,
                     std::shared_ptr<tflite::ThreadPool> pool = nullptr);
  virtual ~BaseImagePredictor();
  BaseImagePredictor(const BaseImagePredictor&) = delete;
  BaseImagePredictor& operator=(const BaseImagePredictor&) = delete;

  virtual void Invoke(const RenderTexture& texture) = 0;
  void Dispose();

  /// The converted model input for debug display: the fetched pixels when a CPU conversion
  /// ran, else the resizer's output.
  const Image& inputTex() const;
  /// The resize material (to show the camera picture transformed like the model input).
  const ResizeMaterial& transformMat() const { return resizer->material(); }
  const ResizeOptions& ResizeOptionsValue() const { return resizeOptions; }
  void SetResizeOptions(const ResizeOptions& o) { resizeOptions = o; }
  /// How frames are sampled outside their edges (matters for Fit): edge pixels by default.
  WrapMode sourceWrap = WrapMode::Clamp;

  int inputWidth() const { return width; }
  int inputHeight() const { return height; }
  int inputChannels() const { return channels; }
  tflite::Interpreter& model() { return *interpreter; }

 protected:
  void InitInputs();

  // Resize with `resizeOptions`, then the matching conversion into `inputs`.
  void ToTensor(const Image& texture, Tensor3<float>& inputs);
  void ToTensor(const Image& texture, Tensor3<int8_t>& inputs);
  void ToTensor(const Image& texture, Tensor3<float>& inputs, float offset, float scale);
  /// Resizes only when `resize` is true (else `renderTexture` must have the input size).
  void ToTensor(const RenderTexture& renderTexture, Tensor3<float>& inputs, bool resize);
  /// The resize runs now on the calling (frame loop) thread; the conversion on a worker.
  std::future<bool> ToTensorAsync(const Image& texture, Tensor3<float>& inputs);
  std::future<bool> ToTensorAsync(const Image& texture, Tensor3<int8_t>& inputs);

  /// Copies `input0` into input tensor 0.
  void SetInput0();

  std::unique_ptr<tflite::Interpreter> interpreter;
  int width = 0;
  int height = 0;
  int channels = 0;
  Tensor3<T> input0;
  std::unique_ptr<TextureToTensor> tex2tensor;
  std::unique_ptr<TextureResizer> resizer;
  ResizeOptions resizeOptions;
};

extern template class BaseImagePredictor<float>;
extern template class BaseImagePredictor<int8_t>;

}  // namespace pp::vision
