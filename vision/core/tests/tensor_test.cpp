/*
 * Checks that the ways of turning a texture into a height x width x channel tensor agree with one
 * another. The tiled and CPU paths are compared bit for bit on seeded noise, small hand-set
 * pictures pin down the layout and scaling of the value forms, and the asynchronous calls are held
 * against synchronous results. One converter serves a whole test, so its reused buffers are
 * exercised as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pp/vision/texture_to_tensor.h"

namespace pp::vision {
namespace {

RenderTexture Noise(int w, int h, unsigned seed) {
  RenderTexture rt(w, h);
  std::mt19937 rng(seed);
  for (auto& b : rt.mutableImage().bytes()) b = static_cast<uint8_t>(rng());
  return rt;
}

bool BitEqual(const Tensor3<float>& a, const Tensor3<float>& b) {
  // Sizes are compared first so that memcmp stays within both buffers. Comparing bytes is stricter
  // than ==, which treats 0 and -0 as equal.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(TextureToTensor, TiledAndCpuPathsAreBitIdentical) {
  TextureToTensor conv;
  const RenderTexture big = Noise(192, 192, 1);
  Tensor3<float> tiled(192, 192, 3), cpu(192, 192, 3);
  conv.ToTensor(big, tiled);  // multiple of 8: the tiled path
  conv.ToTensorCPU(big, cpu);
  EXPECT_TRUE(BitEqual(tiled, cpu));
  const float* buffer = conv.tensorBuffer().data();
  ASSERT_EQ(conv.tensorBuffer().size(), 192u * 192u * 3u);

  // 190 x 190 is not a multiple of 8: ToTensor takes the CPU path. A crop of the same pixels
  // must give the same numbers as the tiled tensor of the full frame.
  RenderTexture crop(190, 190);
  // Copied row by row because the rows differ in length: the first 190 of 192 pixels, four bytes
  // each.
  for (int y = 0; y < 190; ++y) std::memcpy(crop.mutableImage().row(y), big.image().row(y), 190 * 4);
  Tensor3<float> small(190, 190, 3);
  conv.ToTensor(crop, small);
  for (int y = 0; y < 190; ++y)
    for (int x = 0; x < 190; ++x)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(std::memcmp(&small.at(y, x, k), &tiled.at(y, x, k), sizeof(float)), 0);
  EXPECT_THROW(conv.ToTensorGPU(crop), std::invalid_argument);

  // Buffers are reused, and a four-channel tensor keeps its fourth channel.
  conv.ToTensor(big, tiled);
  // Still the address noted after the first conversion, although a smaller picture and a refused
  // call came in between.
  EXPECT_EQ(conv.tensorBuffer().data(), buffer);
  Tensor3<float> four(192, 192, 4);
  // Pixel values land in 0 to 1, so -1 can only survive if the channel is left untouched.
  four.at(5, 5, 3) = -1.0f;
  conv.ToTensor(big, four);
  EXPECT_EQ(four.at(5, 5, 3), -1.0f);
  EXPECT_EQ(four.at(5, 5, 2), tiled.at(5, 5, 2));
}

TEST(TextureToTensor, LayoutAndValueForms) {
  RenderTexture rt(16, 8);
  rt.mutableImage().set(0, 0, {200, 10, 255, 255});  // top-left
  rt.mutableImage().set(15, 7, {1, 2, 3, 255});     // bottom-right
  TextureToTensor conv;

  Tensor3<float> f(8, 16, 3);
  conv.ToTensor(rt, f);
  EXPECT_FLOAT_EQ(f.at(0, 0, 0), 200.0f / 255.0f);
  EXPECT_FLOAT_EQ(f.at(0, 0, 1), 10.0f / 255.0f);
  EXPECT_FLOAT_EQ(f.at(0, 0, 2), 1.0f);
  EXPECT_FLOAT_EQ(f.at(7, 15, 2), 3.0f / 255.0f);

  Tensor3<int8_t> q(8, 16, 3);
  conv.ToTensor(rt, q);
  // The int8 form keeps the raw byte: 200 is stored as -56 and reads as 200 again after the cast.
  EXPECT_EQ(static_cast<uint8_t>(q.at(0, 0, 0)), 200);
  EXPECT_EQ(static_cast<uint8_t>(q.at(0, 0, 2)), 255);
  EXPECT_EQ(q.at(7, 15, 0), 1);

  Tensor3<float> n(8, 16, 3);
  conv.ToTensor(rt, n, 127.5f, 1.0f / 127.5f);
  // The offset and scale apply to byte values from 0 to 255, not to the 0 to 1 form; 255 becomes
  // exactly 1.
  EXPECT_FLOAT_EQ(n.at(0, 0, 0), (200.0f - 127.5f) / 127.5f);
  EXPECT_FLOAT_EQ(n.at(0, 0, 2), 1.0f);

  std::vector<float> handed;
  conv.ToTensor(rt, handed);
  // The vector was passed in empty; the call gives it its size.
  ASSERT_EQ(handed.size(), 16u * 8u * 3u);
  EXPECT_FLOAT_EQ(handed[0], 200.0f / 255.0f);

  // It holds the same 384 values as the right shape, so only a check of each dimension can refuse
  // it.
  Tensor3<float> wrong(16, 8, 3);  // rows and columns swapped
  EXPECT_THROW(conv.ToTensor(rt, wrong), std::invalid_argument);
  Tensor3<int8_t> twoChannels(8, 16, 2);
  EXPECT_THROW(conv.ToTensor(rt, twoChannels), std::invalid_argument);
}

TEST(TextureToTensor, AsyncConversionMatchesAndUsesAPixelCopy) {
  RenderTexture rt = Noise(24, 16, 3);
  TextureToTensor conv;
  Tensor3<float> sync(16, 24, 3), async(16, 24, 3);
  Tensor3<int8_t> qsync(16, 24, 3), qasync(16, 24, 3);
  conv.ToTensorCPU(rt, sync);
  conv.ToTensor(rt, qsync);
  auto f = conv.ToTensorAsync(rt, async);
  // get() waits for the conversion; the tensor must not be read before it returns.
  EXPECT_TRUE(f.get());
  EXPECT_TRUE(BitEqual(sync, async));
  auto fq = conv.ToTensorAsync(rt, qasync);
  rt.mutableImage().Fill({0, 0, 0, 0});  // the conversion reads the copy taken at the call
  EXPECT_TRUE(fq.get());
  EXPECT_TRUE(qsync == qasync);
}

}  // namespace
}  // namespace pp::vision
