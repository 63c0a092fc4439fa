// Copies the pixels of a render texture into a Tensor3 (see tensor.h for the layout).
//
// Contract, for a W x H texture and a tensor of H rows, W columns and at least 3 channels
// (anything else throws std::invalid_argument; channels past the third are left alone):
//   float form:        tensor[r, c, k] = byte / 255       (k = 0 red, 1 green, 2 blue)
//   offset/scale form: tensor[r, c, k] = (byte - offset) * scale
//   quantised form:    tensor[r, c, k] = the byte itself, stored in an int8_t; 8-bit models
//                      read it back as uint8 0..255
// where r = 0 is the top row of the picture.
//
// Two float paths give bit-identical tensors: the row-by-row CPU path, and the tiled path
// that stands in for the "TextureToTensor" compute kernel ("TextureToFloatTensor", 8 x 8
// tiles, one element of three floats per pixel in `tensorBuffer`, then read back). ToTensor
// picks the tiled path when width and height are both multiples of 8.
//
// Buffers (`fetchTexture`, `tensorBuffer`) are allocated once and reused; they are
// recreated only when the size changes.
#pragma once

#include <future>
#include <vector>

#include "pp/image/image.h"
#include "pp/image/render_texture.h"
#include "pp/vision/tensor.h"

namespace pp::vision {

class TextureToTensor {
 public:
  /// Tiled path when both sides are multiples of 8, else the CPU path.
  void ToTensor(const RenderTexture& renderTexture, Tensor3<float>& inputs);
  void ToTensorCPU(const RenderTexture& renderTexture, Tensor3<float>& inputs);
  /// The compute-kernel path, run as 8 x 8 tiles on the CPU: fills `tensorBuffer`, then
  /// copies it into `inputs`.
  void ToTensorGPU(const RenderTexture& renderTexture, Tensor3<float>& inputs);
  /// Leaves the result in `tensorBuffer` (width x height elements of r, g, b floats).
  void ToTensorGPU(const RenderTexture& renderTexture);
  /// Tiled conversion, then hands `tensorBuffer` to the caller (swapped, no copy).
  void ToTensor(const RenderTexture& renderTexture, std::vector<float>& buffer);
  /// Quantised copy.
  void ToTensor(const RenderTexture& renderTexture, Tensor3<int8_t>& inputs);
  /// Affine normalisation on the CPU.
  void ToTensor(const RenderTexture& renderTexture, Tensor3<float>& inputs, float offset, float scale);

  /// Copies the pixels now (on the calling thread, which must own the texture), converts on a
  /// worker thread; the future yields true once `inputs` is written. One conversion into the
  /// same tensor at a time: the caller waits for the future before starting the next.
  std::future<bool> ToTensorAsync(const RenderTexture& renderTexture, Tensor3<float>& inputs);
  std::future<bool> ToTensorAsync(const RenderTexture& renderTexture, Tensor3<int8_t>& inputs);

  /// `fetchTexture` holding the render texture's pixels.
  const Image& FetchToTexture2D(const RenderTexture& renderTexture);
  /// The last fetched pixels (empty before the first CPU conversion).
  const Image& texture() const { return fetchTexture_; }
  const std::vector<float>& tensorBuffer() const { return tensorBuffer_; }

  static bool IsSameSize(const RenderTexture& a, const RenderTexture& b) {
    return a.width() == b.width() && a.height() == b.height();
  }

  void Dispose();

  /// The conversion loops on a pixel copy; thread-safe for distinct tensors.
  static void ConvertPixels(const Image& pixels, Tensor3<float>& inputs);
  static void ConvertPixels(const Image& pixels, Tensor3<int8_t>& inputs);

 private:
  Image fetchTexture_;
  Image asyncPixels_;
  std::vector<float> tensorBuffer_;
};

}  // namespace pp::vision
