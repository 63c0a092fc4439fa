/*
 * Runs the pose model on one picture: resize, pixel copy into the input tensor, inference,
 * decoding, and mapping from the crop back to the whole square. Invoke followed by GetResults does
 * this on the calling thread. PrepareInput and RunPrepared split the same path so that inference
 * can run on another thread. Resize records in taskCrop_ the crop it really used, and Uncrop works
 * from that record, so changing crop_ between the two halves does not shift the results.
 */
#include "pp/vision/movenet.h"

#include <cstring>

namespace pp::vision {

MoveNet::MoveNet(const std::string& modelPath) : BaseImagePredictor<int8_t>(modelPath, true) {
  if (interpreter->outputCount() < 1) throw tflite::ModelError("MoveNet: the model has no output");
  const tflite::Tensor& out = interpreter->Output(0);
  // Run copies outputs0_.size() floats without a length check, so the output shape is pinned here.
  if (out.type() != tflite::TensorType::Float32 || out.shape() != std::vector<int>{1, 1, kMoveNetKeypointCount, 3})
    throw tflite::ModelError("MoveNet: output 0 is not [1, 1, 17, 3] float32");
  if (channels != 3) throw tflite::ModelError("MoveNet: input 0 must have 3 channels");
}

void MoveNet::Run() {
  SetInput0();
  interpreter->Invoke();
  const auto out = interpreter->Output(0).As<float>();
  std::memcpy(outputs0_.data(), out.data(), outputs0_.size() * sizeof(float));
}

// With a crop the view still gets the whole square's transform, so the shown picture does not zoom
// with the model's input.
const ResizeMaterial& MoveNet::transformMat() const {
  return crop_ || taskCrop_ ? viewMaterial_ : BaseImagePredictor::transformMat();
}

void MoveNet::Resize(const Image& texture) {
  taskCrop_ = crop_;
  const bool plain = resizeOptions.rotationDegree == 0.0f && !resizeOptions.mirrorHorizontal && !resizeOptions.mirrorVertical;
  if (!crop_ || !plain || !(crop_->size > 0.0f)) {
    // (A crop is only defined for the upright input the driver uses.)
    taskCrop_.reset();
    resizer->Resize(texture, resizeOptions, sourceWrap);
    viewMaterial_ = resizer->material();
    return;
  }
  // The whole square's rectangle in texture space (v from the bottom), then the crop inside it.
  const Vec4 st = TextureResizer::GetTextureST(texture, resizeOptions);
  const Mat4 transform = TextureResizer::GetVertTransform(0.0f, false, false);
  viewMaterial_ = {transform, st};
  const InputCrop c = *crop_;
  // Crop y counts from the top and v from the bottom, hence 1 - y - size. With st (1, 1, 0, 0) and
  // a crop at (0.25, 0.1) of size 0.5, rect is (0.5, 0.5, 0.25, 0.4).
  const Vec4 rect{st.x * c.size, st.y * c.size, st.z + st.x * c.x, st.w + st.y * (1.0f - c.y - c.size)};
  resizer->Resize(texture, resizeOptions.width, resizeOptions.height, true, transform, rect, sourceWrap);
}

void MoveNet::Uncrop(const std::optional<InputCrop>& crop, std::span<KeypointResult> out) {
  if (!crop) return;
  for (KeypointResult& k : out) {
    k.x = crop->x + k.x * crop->size;
    k.y = crop->y + k.y * crop->size;
  }
}

void MoveNet::Invoke(const RenderTexture& texture) {
  Resize(texture.image());
  tex2tensor->ToTensor(*resizer->texture(), input0);
  Run();
}

std::span<const KeypointResult> MoveNet::GetResults() const {
  DecodeMoveNetOutput(outputs0_, results_);
  Uncrop(taskCrop_, results_);
  return results_;
}

void MoveNet::PrepareInput(const RenderTexture& texture) {
  // Frame loop: the resize and the pixel copy the worker will read.
  Resize(texture.image());
  tex2tensor->FetchToTexture2D(*resizer->texture());
}

// Reads the pixels and taskCrop_ left by PrepareInput, which must not run again until this
// returns.
void MoveNet::RunPrepared(std::span<KeypointResult> out) {
  TextureToTensor::ConvertPixels(tex2tensor->texture(), input0);
  Run();
  DecodeMoveNetOutput(outputs0_, out);
  Uncrop(taskCrop_, out);
}

std::future<std::vector<KeypointResult>> MoveNet::InvokeAsync(const RenderTexture& texture) {
  PrepareInput(texture);
  return std::async(std::launch::async, [this] {
    std::vector<KeypointResult> r(kMoveNetKeypointCount);
    RunPrepared(r);
    return r;
  });
}

}  // namespace pp::vision
