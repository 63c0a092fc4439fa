/*
 * Copies the first three bytes of each 4-byte texture pixel into height x width x channel tensors,
 * as floats or raw bytes. The plain paths first copy the texture into fetchTexture_, the tiled
 * path goes through tensorBuffer_, and the async path takes its own snapshot in asyncPixels_.
 * These buffers are members reused between calls, so calls on one object share them.
 */
#include "pp/vision/texture_to_tensor.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace pp::vision {
namespace {

constexpr int kTile = 8;

// Height and width must match exactly, while channels may exceed three; the extra ones keep
// whatever the tensor already held.
template <class T>
void CheckShape(const Image& img, const Tensor3<T>& t) {
  if (t.height() != img.height() || t.width() != img.width() || t.channels() < 3)
    throw std::invalid_argument("tensor [" + std::to_string(t.height()) + ", " + std::to_string(t.width()) + ", " +
                                std::to_string(t.channels()) + "] does not fit a " + std::to_string(img.width()) +
                                "x" + std::to_string(img.height()) + " texture");
}

// The float conversion of one pixel; both float paths use exactly this expression.
inline float Unit(uint8_t v) { return static_cast<float>(v) / 255.0f; }

}  // namespace

// The returned reference points at the shared fetchTexture_, so the next fetch overwrites it.
const Image& TextureToTensor::FetchToTexture2D(const RenderTexture& renderTexture) {
  const Image& src = renderTexture.image();
  fetchTexture_.Resize(src.width(), src.height());
  if (!src.empty()) std::memcpy(fetchTexture_.data(), src.data(), src.bytes().size());
  return fetchTexture_;
}

void TextureToTensor::ConvertPixels(const Image& px, Tensor3<float>& inputs) {
  CheckShape(px, inputs);
  const int w = px.width(), h = px.height(), ch = inputs.channels();
  for (int r = 0; r < h; ++r) {
    const uint8_t* s = px.row(r);
    float* d = &inputs.at(r, 0, 0);
    // The source steps four bytes and the target ch elements per pixel, which skips the fourth
    // byte and any extra tensor channels.
    for (int c = 0; c < w; ++c, s += 4, d += ch) {
      d[0] = Unit(s[0]);
      d[1] = Unit(s[1]);
      d[2] = Unit(s[2]);
    }
  }
}

void TextureToTensor::ConvertPixels(const Image& px, Tensor3<int8_t>& inputs) {
  CheckShape(px, inputs);
  const int w = px.width(), h = px.height(), ch = inputs.channels();
  for (int r = 0; r < h; ++r) {
    const uint8_t* s = px.row(r);
    int8_t* d = &inputs.at(r, 0, 0);
    for (int c = 0; c < w; ++c, s += 4, d += ch) {
      // The bit pattern is kept, so a byte of 200 reads back as -56 in the int8 tensor.
      std::memcpy(d, s, 3);  // bytes unchanged
    }
  }
}

void TextureToTensor::ToTensor(const RenderTexture& rt, Tensor3<float>& inputs) {
  // A 256 x 256 texture takes the tiled path, 250 x 256 the plain one. Both convert through Unit,
  // so the values agree.
  if (rt.width() % kTile == 0 && rt.height() % kTile == 0)
    ToTensorGPU(rt, inputs);
  else
    ToTensorCPU(rt, inputs);
}

void TextureToTensor::ToTensorCPU(const RenderTexture& rt, Tensor3<float>& inputs) {
  ConvertPixels(FetchToTexture2D(rt), inputs);
}

void TextureToTensor::ToTensorGPU(const RenderTexture& rt) {
  const Image& img = rt.image();
  const int w = img.width(), h = img.height();
  if (w % kTile != 0 || h % kTile != 0)
    throw std::invalid_argument("the tiled conversion needs sides that are multiples of 8");
  const size_t elements = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  if (tensorBuffer_.size() != elements) tensorBuffer_.assign(elements, 0.0f);
  // One "thread group" per 8 x 8 tile; each "thread" writes the element of its own pixel.
  for (int gy = 0; gy < h / kTile; ++gy)
    for (int gx = 0; gx < w / kTile; ++gx)
      for (int ty = 0; ty < kTile; ++ty) {
        const int y = gy * kTile + ty;
        const uint8_t* s = img.row(y) + static_cast<size_t>(gx) * kTile * 4;
        // Tiles are visited out of row order but land in row-major position: at width 16, gx 1 and
        // y 2 the offset is (2 * 16 + 8) * 3 = 120.
        float* d = tensorBuffer_.data() + (static_cast<size_t>(y) * w + static_cast<size_t>(gx) * kTile) * 3;
        for (int tx = 0; tx < kTile; ++tx, s += 4, d += 3) {
          d[0] = Unit(s[0]);
          d[1] = Unit(s[1]);
          d[2] = Unit(s[2]);
        }
      }
}

void TextureToTensor::ToTensorGPU(const RenderTexture& rt, Tensor3<float>& inputs) {
  CheckShape(rt.image(), inputs);
  ToTensorGPU(rt);
  const int w = rt.width(), h = rt.height(), ch = inputs.channels();
  const float* s = tensorBuffer_.data();
  // With exactly three channels the tensor has the same packed layout as tensorBuffer_, so one
  // copy does; otherwise each pixel is placed separately.
  if (ch == 3) {
    std::memcpy(inputs.data(), s, tensorBuffer_.size() * sizeof(float));
    return;
  }
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c, s += 3) std::memcpy(&inputs.at(r, c, 0), s, 3 * sizeof(float));
}

void TextureToTensor::ToTensor(const RenderTexture& rt, std::vector<float>& buffer) {
  ToTensorGPU(rt);
  // The caller receives the result without a copy, and its old storage becomes tensorBuffer_.
  // Leftover contents don't matter, since the next conversion writes every element.
  buffer.swap(tensorBuffer_);
}

void TextureToTensor::ToTensor(const RenderTexture& rt, Tensor3<int8_t>& inputs) {
  ConvertPixels(FetchToTexture2D(rt), inputs);
}

// Works on the 0..255 byte values, not on 0..1: offset 127.5 and scale 1/127.5 map 0 to -1 and 255
// to 1.
void TextureToTensor::ToTensor(const RenderTexture& rt, Tensor3<float>& inputs, float offset, float scale) {
  const Image& px = FetchToTexture2D(rt);
  CheckShape(px, inputs);
  const int w = px.width(), h = px.height(), ch = inputs.channels();
  for (int r = 0; r < h; ++r) {
    const uint8_t* s = px.row(r);
    float* d = &inputs.at(r, 0, 0);
    for (int c = 0; c < w; ++c, s += 4, d += ch) {
      d[0] = (static_cast<float>(s[0]) - offset) * scale;
      d[1] = (static_cast<float>(s[1]) - offset) * scale;
      d[2] = (static_cast<float>(s[2]) - offset) * scale;
    }
  }
}

std::future<bool> TextureToTensor::ToTensorAsync(const RenderTexture& rt, Tensor3<float>& inputs) {
  // Checked on the calling thread, so a bad shape throws here and not from the future.
  CheckShape(rt.image(), inputs);
  // The snapshot lets rt change while the task runs. This object and inputs must outlive the task,
  // and the next async call must wait for it, since both overloads share asyncPixels_.
  asyncPixels_ = rt.image();  // storage reused when the size is unchanged
  // The future's destructor waits for the task, so discarding the result makes the call
  // synchronous.
  return std::async(std::launch::async, [this, &inputs] {
    ConvertPixels(asyncPixels_, inputs);
    return true;
  });
}

std::future<bool> TextureToTensor::ToTensorAsync(const RenderTexture& rt, Tensor3<int8_t>& inputs) {
  CheckShape(rt.image(), inputs);
  asyncPixels_ = rt.image();
  return std::async(std::launch::async, [this, &inputs] {
    ConvertPixels(asyncPixels_, inputs);
    return true;
  });
}

// Must not run while an async conversion is still reading asyncPixels_. The object stays usable,
// as later calls size the buffers again.
void TextureToTensor::Dispose() {
  fetchTexture_ = Image();
  asyncPixels_ = Image();
  tensorBuffer_.clear();
  tensorBuffer_.shrink_to_fit();
}

}  // namespace pp::vision
