/*
 * Supplies model tests with their files, inputs and expected results. Photos are scaled to the
 * input size as RGB bytes and can be turned into float tensors; ReferenceOutputs then feeds such
 * bytes to a Node runner and returns its output tensors. Results are cached on disk under a hash
 * of model and input, so the runner starts only for a new pair.
 */
#include "model_test_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pp/image/image.h"
#include "pp/vision/file_util.h"

namespace pp::tflite::testing {
namespace fs = std::filesystem;

// The configured model folder wins over the shared one. The error_code overload makes an
// unreadable path count as absent instead of throwing.
std::optional<fs::path> FindModel(const std::string& file) {
  std::error_code ec;
  fs::path p = vision::FileUtil::StreamingAssetsFolder() / file;
  if (fs::is_regular_file(p, ec)) return p;
  // The single-pose model also lives in the shared data folder.
  if (auto shared = testsupport::FindSharedFile("models/" + file)) return shared;
  return std::nullopt;
}

// A file that cannot be opened yields an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> PhotoRgb(const fs::path& photo, int width, int height) {
  std::string error;
  auto image = LoadImageFile(photo, &error);
  if (!image) throw std::runtime_error("cannot load " + photo.string() + ": " + error);
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  const float sx = static_cast<float>(image->width()) / static_cast<float>(width);
  const float sy = static_cast<float>(image->height()) / static_cast<float>(height);
  for (int y = 0; y < height; ++y) {
    // Maps pixel centres, not corners: shrinking 4 rows to 2 gives sy = 2, so row 0 samples at 0.5
    // * 2 - 0.5 = 0.5, midway between source rows 0 and 1. When enlarging, the first result can be
    // negative, hence the clamp.
    const float fy =
        std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(image->height() - 1));
    const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, image->height() - 1);
    const float wy = fy - static_cast<float>(y0);
    for (int x = 0; x < width; ++x) {
      const float fx =
          std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f, static_cast<float>(image->width() - 1));
      const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, image->width() - 1);
      const float wx = fx - static_cast<float>(x0);
      const Rgba8 a = image->at(x0, y0), b = image->at(x1, y0), c = image->at(x0, y1), d = image->at(x1, y1);
      // Blends along x, then along y. The differences are computed as int, so they may be
      // negative, and the result stays within 0 to 255.
      auto mix = [&](uint8_t pa, uint8_t pb, uint8_t pc, uint8_t pd) {
        const float top = pa + (pb - pa) * wx, bottom = pc + (pd - pc) * wx;
        return static_cast<uint8_t>(std::lround(top + (bottom - top) * wy));
      };
      uint8_t* out = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
      out[0] = mix(a.r, b.r, c.r, d.r);
      out[1] = mix(a.g, b.g, c.g, d.g);
      out[2] = mix(a.b, b.b, c.b, d.b);
    }
  }
  return rgb;
}

// Scales 0..255 to 0..1 and stores each float as four bytes in host order.
std::vector<uint8_t> ToFloatTensor(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out(rgb.size() * 4);
  for (size_t i = 0; i < rgb.size(); ++i) {
    const float f = static_cast<float>(rgb[i]) / 255.0f;
    std::memcpy(&out[i * 4], &f, 4);
  }
  return out;
}

namespace {

// The start value is a parameter so that hashes can be chained: the result for the model seeds the
// one for the input.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes, uint64_t h = 1469598103934665603ull) {
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Inside single quotes the shell treats only the quote itself specially, so it is closed, escaped
// and reopened: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::optional<std::vector<std::vector<uint8_t>>> ReferenceOutputs(const fs::path& model,
                                                                  const std::vector<uint8_t>& input, std::string* why) {
  const fs::path runner = fs::path(PP_TFLITE_REFERENCE_DIR) / "run.js";
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(PP_TFLITE_REFERENCE_DIR) / "node_modules/@tensorflow/tfjs-tflite/package.json",
                           ec)) {
    *why = "the reference runner is not installed (run scripts/setup)";
    return std::nullopt;
  }
  if (std::system("node --version >/dev/null 2>&1") != 0) {
    *why = "node is not installed";
    return std::nullopt;
  }
  // In the temporary folder, not the build tree: the runner takes seconds a model, its results
  // depend only on the model and the input (the key), and every build tree and CI run on this
  // machine reuses them.
  const fs::path cacheRoot = fs::temp_directory_path() / "tflite-reference-cache";
  std::ostringstream key;
  key << model.stem().string() << "-" << std::hex << Fnv1a(input, Fnv1a(ReadBytes(model)));
  const fs::path dir = cacheRoot / key.str();
  // The marker is written last, so a folder that has it holds a complete set of outputs.
  if (!fs::is_regular_file(dir / "done", ec)) {
    // The process id keeps parallel test processes from writing into the same folder.
    const fs::path tmp = cacheRoot / (key.str() + ".tmp" + std::to_string(::getpid()));
    fs::create_directories(tmp, ec);
    {
      // The inner scope closes the stream, so the input is flushed to disk before the runner reads
      // it.
      std::ofstream in(tmp / "input.bin", std::ios::binary);
      in.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    const std::string cmd = "node " + Quote(runner.string()) + " run " + Quote(model.string()) + " --input " +
                            Quote((tmp / "input.bin").string()) + " --output " + Quote(tmp.string());
    if (std::system(cmd.c_str()) != 0) {
      *why = "the reference runner failed: " + cmd;
      return std::nullopt;
    }
    std::ofstream(tmp / "done") << "ok\n";
    // Clears a leftover folder without a marker, because a rename onto a non-empty folder fails.
    fs::remove_all(dir, ec);
    fs::rename(tmp, dir, ec);
    if (ec) fs::remove_all(tmp, ec);  // another test process won the race; its copy is identical
  }
  std::vector<std::vector<uint8_t>> outs;
  // Outputs are numbered from 0 without gaps; the first missing number ends the list.
  for (int i = 0;; ++i) {
    const fs::path f = dir / ("output_" + std::to_string(i) + ".bin");
    if (!fs::is_regular_file(f, ec)) break;
    outs.push_back(ReadBytes(f));
  }
  return outs;
}

}  // namespace pp::tflite::testing
