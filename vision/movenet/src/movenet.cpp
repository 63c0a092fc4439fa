#include "pp/vision/movenet.h"

#include <cstring>

namespace pp::vision {

MoveNet::MoveNet(const std::string& modelPath) : BaseImagePredictor<int8_t>(modelPath, true) {
  if (interpreter->outputCount() < 1) throw tflite::ModelError("MoveNet: the model has no output");
  const tflite::Tensor& out = interpreter->Output(0);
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

void MoveNet::Invoke(const RenderTexture& texture) {
  ToTensor(texture.image(), input0);
  Run();
}

std::span<const KeypointResult> MoveNet::GetResults() const {
  DecodeMoveNetOutput(outputs0_, results_);
  return results_;
}

void MoveNet::PrepareInput(const RenderTexture& texture) {
  // Frame loop: the resize and the pixel copy the worker will read.
  tex2tensor->FetchToTexture2D(*resizer->Resize(texture.image(), resizeOptions, sourceWrap));
}

void MoveNet::RunPrepared(std::span<KeypointResult> out) {
  TextureToTensor::ConvertPixels(tex2tensor->texture(), input0);
  Run();
  DecodeMoveNetOutput(outputs0_, out);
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
