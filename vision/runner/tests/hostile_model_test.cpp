// Small models built in memory: correct results on the happy path, and broken or hostile files
// that must fail with a ModelError naming what is wrong (and never crash, under ASan too).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "model_test_support.h"
#include "pp/core/log.h"
#include "pp/vision/tflite.h"
#include "tiny_model.h"

namespace pp::tflite {
namespace {

using testing::AddModel;
using testing::BuildModel;
using testing::ConvModel;
using testing::DequantizeModel;
using testing::TinyModel;

// Takes a model from parsing through allocation to one Invoke and returns the text of the
// ModelError, or an empty string when all three steps pass. Only ModelError is caught: another
// exception type escapes and fails the calling test, which the byte-flipping tests below depend
// on.
std::string LoadError(const std::vector<uint8_t>& bytes) {
  try {
    Interpreter interpreter(bytes);
    interpreter.AllocateTensors();
    interpreter.Invoke();
  } catch (const ModelError& e) {
    return e.what();
  }
  return {};
}

TEST(TinyModels, AddRunsOnXnnpack) {
  Interpreter interpreter(BuildModel(AddModel()), {.threads = 2});
  interpreter.AllocateTensors();
  // The sums alone would not show which back end ran, because a reference kernel could produce
  // them too; the count pins the ADD to XNNPACK.
  EXPECT_EQ(interpreter.xnnpackOperatorCount(), 1);
  const float a[] = {1, 2, 3, 4}, b[] = {10, 20, 30, 40};
  std::memcpy(interpreter.Input(0).data(), a, sizeof a);
  std::memcpy(interpreter.Input(1).data(), b, sizeof b);
  interpreter.Invoke();
  const auto sum = interpreter.Output(0).As<float>();
  EXPECT_EQ(std::vector<float>(sum.begin(), sum.end()), (std::vector<float>{11, 22, 33, 44}));
  EXPECT_EQ(interpreter.Output(0).name(), "sum");
}

// A resize is accepted only as a no-op here. A different shape is a ModelError, whereas an input
// index past the two inputs is a caller mistake and gives std::out_of_range.
TEST(TinyModels, InputsKeepTheirShape) {
  Interpreter interpreter(BuildModel(AddModel()));
  interpreter.ResizeInputTensor(0, {1, 2, 2, 1});  // its own shape: accepted
  EXPECT_THROW(interpreter.ResizeInputTensor(1, {1, 4, 4, 1}), ModelError);
  EXPECT_THROW(interpreter.ResizeInputTensor(2, {1, 2, 2, 1}), std::out_of_range);
}

TEST(TinyModels, DequantizeReportsQuantisationAndUsesIt) {
  Interpreter interpreter(BuildModel(DequantizeModel()));
  const Tensor& q = interpreter.Input(0);
  EXPECT_EQ(q.type(), TensorType::Int8);
  ASSERT_TRUE(q.quantization().quantized());
  EXPECT_FLOAT_EQ(q.quantization().scale(), 0.5f);
  EXPECT_EQ(q.quantization().zeroPoint(), 3);
  EXPECT_FALSE(interpreter.Output(0).quantization().quantized());
  interpreter.AllocateTensors();
  // With scale 0.5 and zero point 3 the real value is 0.5 * (q - 3): 3 gives 0, 5 gives 1, -1
  // gives -2 and 127 gives 62.
  const int8_t in[] = {3, 5, -1, 127};
  interpreter.Input(0).CopyFrom(std::as_bytes(std::span(in)));
  interpreter.Invoke();
  const auto f = interpreter.Output(0).As<float>();
  EXPECT_EQ(std::vector<float>(f.begin(), f.end()), (std::vector<float>{0, 1, -2, 62}));
}

TEST(TinyModels, ConvWithConstantWeights) {
  Interpreter interpreter(BuildModel(ConvModel()));
  interpreter.AllocateTensors();
  // The first pixel (1, 2) gives 1 + 0.5, 2 - 1 and 1 + 2 + 2, which are the leading 1.5, 1, 5 of
  // the expected values.
  const float x[] = {1, 2, 3, 4, 5, 6, 7, 8};  // 4 pixels of 2 channels
  std::memcpy(interpreter.Input(0).data(), x, sizeof x);
  interpreter.Invoke();
  const auto y = interpreter.Output(0).As<float>();
  // Per pixel (c0, c1): (c0 + 0.5, c1 - 1, c0 + c1 + 2).
  EXPECT_EQ(std::vector<float>(y.begin(), y.end()),
            (std::vector<float>{1.5f, 1, 5, 3.5f, 3, 9, 5.5f, 5, 13, 7.5f, 7, 17}));
}

// A 1x1 convolution with 80 % zero weights runs on the sparse kernel. 39 pixels make one full
// block of 32 and a partial one; 20 input and 12 output channels leave channels outside the
// 8x8 tiles of the vector transposes; 150 input channels take three passes of 64 channels.
TEST(TinyModels, SparseOneByOneConvolutionMatchesADirectSum) {
  for (const int kIn : {20, 150}) {
  SCOPED_TRACE(kIn);
  constexpr int kOut = 12, kPixels = 39;
  std::vector<float> w(kOut * kIn), bias(kOut);
  for (int o = 0; o < kOut; ++o) {
    bias[o] = 0.25f * static_cast<float>(o % 3) - 0.2f;
    // One weight in five may be non-zero, and each output channel shifts the pattern. Channel 1
    // has them at inputs 3, 8, 13 and 18 (7 + 3 = 10 divides by 5), with values 0.2, 0.7, 1.2 and
    // 1.7 when there are 20 inputs.
    for (int i = 0; i < kIn; ++i) w[o * kIn + i] = (o * 7 + i) % 5 == 0 ? 0.1f * static_cast<float>(i - o) : 0.0f;
  }
  TinyModel m = ConvModel();
  // Buffers 1 and 2 hold the filter and the bias of ConvModel. Their bytes and the tensor shapes
  // below have to change together, since a buffer whose size disagrees with its shape is rejected
  // at load.
  m.buffers[1].data.assign(reinterpret_cast<const uint8_t*>(w.data()),
                           reinterpret_cast<const uint8_t*>(w.data() + w.size()));
  m.buffers[2].data.assign(reinterpret_cast<const uint8_t*>(bias.data()),
                           reinterpret_cast<const uint8_t*>(bias.data() + bias.size()));
  m.tensors[0].shape = {1, 3, 13, kIn};
  // Output channels come first in the filter shape, which matches the w[o * kIn + i] layout used
  // to fill it and to check it.
  m.tensors[1].shape = {kOut, 1, 1, kIn};
  m.tensors[2].shape = {kOut};
  m.tensors[3].shape = {1, 3, 13, kOut};
  // Recomputes each output with a plain dense sum, zeros included. The tolerance allows for
  // rounding, as a kernel may add the terms in another order. It reads the input tensor after
  // Invoke, so the input must still hold the values from fill.
  auto check = [&](Interpreter& interpreter) {
    const auto x = interpreter.Input(0).As<float>();
    const auto y = interpreter.Output(0).As<float>();
    for (int p = 0; p < kPixels; ++p)
      for (int o = 0; o < kOut; ++o) {
        float want = bias[o];
        for (int i = 0; i < kIn; ++i) want += w[o * kIn + i] * x[static_cast<size_t>(p * kIn + i)];
        ASSERT_NEAR(y[static_cast<size_t>(p * kOut + o)], want, 1e-4f) << "pixel " << p << " channel " << o;
      }
  };
  auto fill = [](Interpreter& interpreter, size_t seed) {
    auto x = interpreter.Input(0).As<float>();
    // Gives whole numbers from -5 to 5. With seed 0 the first two are -5 and 37 % 11 - 5 = -1;
    // another seed shifts the sequence.
    for (size_t k = 0; k < x.size(); ++k) x[k] = static_cast<float>((k * 37 + seed) % 11) - 5.0f;
  };
  for (int threads : {1, 2}) {
    Interpreter interpreter(BuildModel(m), {.threads = threads});
    interpreter.AllocateTensors();
    // A dense kernel would pass the numeric check as well, so the count is what proves that the
    // sparse path was chosen.
    EXPECT_EQ(interpreter.sparseOperatorCount(), 1);
    fill(interpreter, 0);
    interpreter.Invoke();
    check(interpreter);
  }
  // Two interpreters on one shared pool, also invoked from two threads at once (they take
  // turns on the workers).
  const auto pool = std::make_shared<ThreadPool>(2);
  // The second interpreter asks for one thread but also gets the pool; the pool decides, hence the
  // two threads expected below.
  Interpreter a(BuildModel(m), {.pool = pool}), b(BuildModel(m), {.threads = 1, .pool = pool});
  EXPECT_EQ(b.threads(), 2);
  for (Interpreter* i : {&a, &b}) i->AllocateTensors();
  // Different seeds give the two interpreters different results, so data leaking from one to the
  // other through the shared pool would show up in the checks.
  fill(a, 1);
  fill(b, 2);
  std::thread other([&] {
    for (int k = 0; k < 20; ++k) b.Invoke();
  });
  for (int k = 0; k < 20; ++k) a.Invoke();
  // The join has to come before the checks, which read the output of b while the other thread
  // could still be writing it.
  other.join();
  check(a);
  check(b);
  }
}

TEST(TinyModels, AConstantOutputIsHandedOutAsACopy) {
  TinyModel m = ConvModel();
  // Tensor 1 is the constant 3x1x1x2 filter, so no operator writes this output. Its rows (1,0),
  // (0,1) and (1,1) must still be readable through Output.
  m.outputs = {3, 1};  // the result and the weights
  Interpreter interpreter(BuildModel(m));
  interpreter.AllocateTensors();
  interpreter.Invoke();
  const auto w = interpreter.Output(1).As<float>();
  EXPECT_EQ(std::vector<float>(w.begin(), w.end()), (std::vector<float>{1, 0, 0, 1, 1, 1}));
}

TEST(TinyModels, GpuDelegateRequestWarnsOnceAndRunsOnTheCpu) {
  // The capture has to exist before the first interpreter is built, or a warning raised there
  // would be missed.
  LogCapture capture;
  Interpreter first(BuildModel(AddModel()), {.useGpuDelegate = true});
  Interpreter second(BuildModel(AddModel()), {.useGpuDelegate = true});
  second.AllocateTensors();
  second.Invoke();
  // Once per process: an earlier test may already have produced the warning.
  EXPECT_LE(capture.Count(LogLevel::Warning), 1);
}

// The two worked examples of the format notes, run through DENSIFY and an ADD of zeros.
std::vector<float> Densified(const TinyModel& m) {
  Interpreter interpreter(BuildModel(m));
  interpreter.AllocateTensors();
  for (float& f : interpreter.Input(0).As<float>()) f = 0.0f;
  interpreter.Invoke();
  const auto y = interpreter.Output(0).As<float>();
  return {y.begin(), y.end()};
}

// In the first case row 0 owns block column 0 and row 1 owns block column 1; the last level walks
// the two cells in a block, so 1, 2 land in columns 0-1 and 3, 4 in columns 2-3. In the second,
// the outer level walks three columns: segments 0, 1, 1, 2 give column 0 one entry (row 0), column
// 1 none and column 2 one entry (row 1).
TEST(TinyModels, DensifyExpandsBlockSparseAndColumnMajorStorage) {
  using testing::DensifyModel;
  using L = testing::TinySparseLevel;
  // D = [2,4] with 1x2 blocks on dimension 1.
  EXPECT_EQ(Densified(DensifyModel({1, 2, 3, 4}, {0, 1, 2}, {1},
                                   {L{0, 2, {}, {}}, L{1, 0, {0, 1, 2}, {0, 1}}, L{0, 2, {}, {}}})),
            (std::vector<float>{1, 2, 0, 0, 0, 0, 3, 4}));
  // D = [2,3] stored column-major.
  EXPECT_EQ(Densified(DensifyModel({5, 6}, {1, 0}, {}, {L{0, 3, {}, {}}, L{1, 0, {0, 1, 1, 2}, {0, 1}}}, {2, 3})),
            (std::vector<float>{5, 0, 0, 0, 0, 6}));
}

TEST(HostileFiles, BadSparseStorageFails) {
  using testing::DensifyModel;
  using L = testing::TinySparseLevel;
  struct Case {
    TinyModel model;
    const char* message;
  };
  // Each case breaks one rule of the storage. In order: a segment end of 9 with two indices; two
  // segment bounds where two rows need three; column 7 in a narrower tensor; three values for two
  // positions, then one value for two; dimension 1 listed twice; one level for two dimensions; a
  // block on dimension 5.
  const Case cases[] = {
      {DensifyModel({1, 2}, {0, 1}, {}, {L{0, 2, {}, {}}, L{1, 0, {0, 1, 9}, {0, 1}}}), "bad segments"},
      {DensifyModel({1, 2}, {0, 1}, {}, {L{0, 2, {}, {}}, L{1, 0, {0, 1}, {0}}}), "segment index out of range"},
      {DensifyModel({1, 2}, {0, 1}, {}, {L{0, 2, {}, {}}, L{1, 0, {0, 1, 2}, {0, 7}}}), "outside the dense shape"},
      {DensifyModel({1, 2, 3}, {0, 1}, {}, {L{0, 2, {}, {}}, L{1, 0, {0, 1, 2}, {0, 1}}}), "stored values unused"},
      {DensifyModel({1}, {0, 1}, {}, {L{0, 2, {}, {}}, L{1, 0, {0, 1, 2}, {0, 1}}}), "more positions than stored"},
      {DensifyModel({1, 2}, {1, 1}, {}, {L{0, 2, {}, {}}, L{1, 0, {0, 1, 2}, {0, 1}}}), "not a permutation"},
      {DensifyModel({1, 2}, {0}, {}, {L{0, 2, {}, {}}}), "level count"},
      {DensifyModel({1, 2}, {0, 1, 2}, {5}, {L{0, 2, {}, {}}, L{1, 0, {0, 1, 2}, {0, 1}}, L{0, 2, {}, {}}}),
       "block_map out of range"},
  };
  for (const auto& c : cases) {
    const std::string error = LoadError(BuildModel(c.model));
    EXPECT_NE(error.find(c.message), std::string::npos) << "expected '" << c.message << "', got '" << error << "'";
    // The error must also name the sparse tensor, so that a bad file can be traced to the tensor
    // at fault.
    EXPECT_NE(error.find("w_sparse"), std::string::npos) << error;
  }
}

struct Hostile {
  // Becomes the test name, so it must be unique and use only letters, digits and underscores. Its
  // first letter also selects the base model.
  const char* label;
  std::function<void(TinyModel&)> mutate;
  const char* message;  // fragment of the expected error
};

class HostileModelTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileModelTest, FailsWithAClearError) {
  // Labels starting with 'c' mutate ConvModel, all others AddModel. A new case for the addition
  // must therefore not begin with 'c'.
  TinyModel m = GetParam().label[0] == 'c' ? ConvModel() : AddModel();
  // The mutation edits the description before it is serialised, so the file itself is well formed
  // and only the chosen property is wrong.
  GetParam().mutate(m);
  const std::string error = LoadError(BuildModel(m));
  ASSERT_FALSE(error.empty()) << "loaded without error";
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileModelTest,
    ::testing::Values(
        Hostile{"buffer_index", [](TinyModel& m) { m.tensors[0].buffer = 99; }, "buffer index 99 out of range"},
        Hostile{"opcode_index", [](TinyModel& m) { m.ops[0].opcode = 5; }, "opcode index 5 out of range"},
        Hostile{"op_input_index", [](TinyModel& m) { m.ops[0].inputs[1] = 1000; }, "tensor index 1000 out of range"},
        Hostile{"graph_output_index", [](TinyModel& m) { m.outputs = {-3}; }, "tensor index -3 out of range"},
        Hostile{"huge_shape",
                [](TinyModel& m) {
                  // Each dimension fits in 32 bits, but the product is 2^60 elements, far beyond
                  // what a 32-bit count can hold.
                  m.tensors[0].shape = {1 << 20, 1 << 20, 1 << 20};
                },
                "shape too large"},
        Hostile{"negative_dim",
                [](TinyModel& m) {
                  m.tensors[1].shape = {1, -2, 2, 1};
                },
                "negative dimension"},
        Hostile{"output_shape",
                [](TinyModel& m) {
                  m.tensors[2].shape = {1, 4, 4, 1};
                },
                "expected [1,2,2,1]"},
        Hostile{"no_broadcast",
                [](TinyModel& m) {
                  // Heights 3 and 2 differ and neither is 1, so the inputs cannot be stretched to
                  // a common shape.
                  m.tensors[1].shape = {1, 3, 2, 1};
                },
                "do not broadcast"},
        Hostile{"unknown_op", [](TinyModel& m) { m.codes[0] = 200; }, "OP_200"},
        Hostile{"unwritten_input", [](TinyModel& m) { m.inputs = {0}; }, "before anything writes it"},
        Hostile{"written_twice", [](TinyModel& m) { m.ops.push_back(m.ops[0]); }, "written twice"},
        Hostile{"bad_type", [](TinyModel& m) { m.tensors[0].type = 42; }, "unsupported type"},
        Hostile{"conv_weights_size", [](TinyModel& m) { m.buffers[1].data.resize(20); }, "buffer holds 20 bytes"},
        Hostile{"conv_offset_outside",
                [](TinyModel& m) {
                  // Without inline data the buffer is described by offset and size. The 24 bytes
                  // are right for six float weights; only the position, 1 GiB into a tiny file, is
                  // wrong.
                  m.buffers[1].data.clear();
                  m.buffers[1].offset = 1u << 30;
                  m.buffers[1].size = 24;
                },
                "data outside the file"},
        Hostile{"conv_filter_channels",
                [](TinyModel& m) {
                  // 2 * 3 is still six weights, so the buffer size matches and the load gets as
                  // far as comparing 3 filter channels with the 2 of the input.
                  m.tensors[1].shape = {2, 1, 1, 3};
                },
                "does not match the input"},
        Hostile{"conv_zero_stride", [](TinyModel& m) { m.ops[0].convStride = 0; }, "bad window"},
        Hostile{"conv_bias_size",
                [](TinyModel& m) {
                  // Shape and data shrink together to two floats, which keeps the buffer
                  // consistent and leaves the mismatch with three output channels as the error.
                  m.tensors[2].shape = {2};
                  m.buffers[2].data.resize(8);
                },
                "bias size"},
        Hostile{"conv_writes_constant", [](TinyModel& m) { m.ops[0].outputs = {1}; }, "writes to constant"},
        Hostile{"conv_bad_scale",
                [](TinyModel& m) {
                  m.tensors[0].scale = {-1.0f};
                  m.tensors[0].zeroPoint = {0};
                },
                "scale must be positive"}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.label); });

TEST(HostileFiles, NotAModel) {
  EXPECT_NE(LoadError({}).find("too short"), std::string::npos);
  // 64 bytes are enough to get past the length check, so the missing file identifier is what gets
  // reported.
  const std::vector<uint8_t> junk(64, 0x41);
  EXPECT_NE(LoadError(junk).find("TFL3"), std::string::npos);
  std::vector<uint8_t> badRoot = BuildModel(AddModel());
  const uint32_t far = 0x7ffffff0u;
  // A FlatBuffer starts with the offset of its root table, followed by the identifier. Overwriting
  // just the first four bytes keeps the identifier valid, so the offset check is reached.
  std::memcpy(badRoot.data(), &far, 4);
  EXPECT_NE(LoadError(badRoot).find("root offset"), std::string::npos);
}

// Every byte of a small model flipped in a few ways: each variant either fails with a
// ModelError or loads and runs; nothing else may happen (ASan catches stray accesses).
TEST(HostileFiles, EveryByteOfASmallModelFlipped) {
  const auto good = BuildModel(ConvModel());
  int failures = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    // The masks flip the lowest bit, the highest bit and all bits: 0x05 becomes 0x04, 0x85 and
    // 0xfa. This gives small changes, sign changes and large jumps in offsets and sizes.
    for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xff}}) {
      auto bytes = good;
      bytes[i] ^= mask;
      failures += LoadError(bytes).empty() ? 0 : 1;
    }
  }
  // Guards against a test that proves nothing: if no variant failed, the flips would not be
  // reaching the checks.
  EXPECT_GT(failures, 0);
}

TEST(HostileFiles, TruncatedRealModelFails) {
  PP_REQUIRE_MODEL(model, "movenet_single_pose_lightning_ptq.tflite");
  const auto bytes = testing::ReadBytes(model);
  // The cuts range from an empty file, through one too short for root offset and identifier, to a
  // file missing only its last byte.
  for (size_t cut : {size_t{0}, size_t{7}, size_t{100}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_FALSE(LoadError(part).empty()) << "truncated to " << cut << " bytes";
  }
}

TEST(HostileFiles, RandomBitFlipsInARealModel) {
  PP_REQUIRE_MODEL(model, "face_detection_short_range.tflite");
  const auto good = testing::ReadBytes(model);
  // The fixed seed makes the flips the same on each run, so a failing round can be reproduced.
  std::mt19937 rng(7);
  // The tables and vectors sit at the start and the end of the file; weights fill the middle.
  for (int round = 0; round < 60; ++round) {
    auto bytes = good;
    for (int k = 0; k < 4; ++k) {
      // Picks one of the first 4096 bytes or one of the last 8192. The model must be at least 8192
      // bytes long, or the subtraction would wrap around.
      const size_t region = rng() % 2 ? rng() % 4096 : good.size() - 1 - rng() % 8192;
      bytes[region] ^= static_cast<uint8_t>(1u << (rng() % 8));
    }
    (void)LoadError(bytes);
  }
}

}  // namespace
}  // namespace pp::tflite
