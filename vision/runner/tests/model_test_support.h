// Test helpers for the model runner: the model folder, photos turned into input tensors, and
// outputs of the reference runner (the official runtime's WebAssembly build under Node.js),
// cached in the build tree so that each reference run happens once per input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pp/testsupport/shared_data.h"

namespace pp::tflite::testing {

/// The model file from the model folder (see FileUtil::StreamingAssetsFolder), or nullopt.
std::optional<std::filesystem::path> FindModel(const std::string& file);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

/// The photo resized (bilinear, stretched to fill) to width x height, as RGB bytes.
std::vector<uint8_t> PhotoRgb(const std::filesystem::path& photo, int width, int height);
/// RGB bytes as float32 values in [0, 1], raw little-endian.
std::vector<uint8_t> ToFloatTensor(const std::vector<uint8_t>& rgb);

/// Runs the reference runner on one input; returns one raw byte vector per output, or nullopt
/// with `why` set when Node.js or the runner's packages are missing.
std::optional<std::vector<std::vector<uint8_t>>> ReferenceOutputs(const std::filesystem::path& model,
                                                                  const std::vector<uint8_t>& input, std::string* why);

}  // namespace pp::tflite::testing

/// Declares `var` as the path of model `file`; skips when absent (fails under CI, where setup
/// must have fetched every model).
#define PP_REQUIRE_MODEL(var, file)                                                                    \
  const auto var##_found = ::pp::tflite::testing::FindModel(file);                                     \
  if (!var##_found) {                                                                                  \
    if (::pp::testsupport::RunningUnderCi()) FAIL() << "model missing under CI: " << (file);           \
    GTEST_SKIP() << "model not found: " << (file) << " (run scripts/setup or set PEBBLE_PALS_MODELS)"; \
  }                                                                                                    \
  const std::filesystem::path var = *var##_found
