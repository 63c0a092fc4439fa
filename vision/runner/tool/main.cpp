// pebble-pals-model: looks at, runs and times a .tflite model on the project's runner.
//   pebble-pals-model info MODEL
//   pebble-pals-model run MODEL --input FILE... --output DIR [--threads N]
//   pebble-pals-model bench MODEL [--threads N] [--runs K]
// Inputs and outputs are raw little-endian tensors, one file per tensor in model order;
// outputs are written as DIR/output_<index>.bin. MODEL may be relative to the model folder.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <map>
#include <string>
#include <vector>

#include "pp/vision/file_util.h"
#include "pp/vision/tflite.h"

namespace {

using pp::tflite::Interpreter;
using pp::tflite::Tensor;

// The limits and defaults quoted here are written again in main, so change both together.
constexpr const char* kUsage =
    "Usage: pebble-pals-model info MODEL\n"
    "  or:  pebble-pals-model run MODEL --input FILE... --output DIR [--threads N]\n"
    "  or:  pebble-pals-model bench MODEL [--threads N] [--runs K]\n"
    "\n"
    "Inspects, runs and times a TensorFlow Lite model file on the game's model runner.\n"
    "Inputs and outputs are raw little-endian tensors, one file per tensor in model order;\n"
    "outputs are written as DIR/output_<index>.bin. MODEL may be relative to the model folder.\n"
    "\n"
    "Commands:\n"
    "  info MODEL      print the model's operators, inputs and outputs\n"
    "  run MODEL       run the model on raw input tensors and write the outputs to DIR\n"
    "  bench MODEL     time K runs of the model on N threads\n"
    "\n"
    "Options:\n"
    "  --input FILE    a raw input tensor (one per model input, in order)\n"
    "  --output DIR    folder for the raw output tensors\n"
    "  --threads N     threads of the runner, 1 to 64 (default 1)\n"
    "  --runs K        timed runs of bench, 1 to 100000 (default 20)\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong usage.\n";

// Returns the exit status so that main can leave with "return Usage(...)". An empty reason prints
// the help text alone. It goes to stderr, unlike the text for --help.
int Usage(const std::string& why) {
  if (!why.empty()) std::cerr << "pebble-pals-model: " << why << "\n";
  std::cerr << kUsage;
  return 2;
}

/// A raw tensor file named on the command line (not a model: its errors say so).
std::vector<uint8_t> LoadInput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read input file " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// One line for info, with a shape of {1,192,192,3} shown as [1,192,192,3]. std::to_string keeps
// six decimals, so a scale of 0.00392157 prints as 0.003922.
std::string Describe(const Tensor& t) {
  std::string s = t.name() + " " + pp::tflite::TensorTypeName(t.type()) + " [";
  for (size_t i = 0; i < t.shape().size(); ++i) s += (i ? "," : "") + std::to_string(t.shape()[i]);
  s += "]";
  if (t.quantization().quantized())
    s += " scale=" + std::to_string(t.quantization().scale()) +
         " zero_point=" + std::to_string(t.quantization().zeroPoint());
  return s;
}

// Accepts a whole number from 1 to max and leaves out untouched otherwise, so the caller's default
// survives a failure.
bool ParsePositive(const std::string& text, int& out, int max) {
  try {
    size_t used = 0;
    const int v = std::stoi(text, &used);
    // stoi stops at the first character that is not a digit: "8x" yields 8 with used at 1 of 2
    // characters, and is refused here. Text without a number, or a number too big for int, throws
    // and ends in the catch.
    if (used != text.size() || v < 1 || v > max) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help and version are looked for in all arguments before anything else is checked, so they work
  // without a command or model and even where an option's value would stand.
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--version") {
      std::cout << "pebble-pals-model " PP_VERSION "\n";
      return 0;
    }
  }
  // No arguments prints the help text alone. A single argument is reported as a missing model,
  // whether or not it is a known command.
  if (args.size() < 2) return Usage(args.empty() ? "" : "missing MODEL");
  const std::string cmd = args[0], modelPath = args[1];
  std::vector<std::string> inputs;
  std::string outputDir;
  int threads = 1, runs = 20;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue = a == "--input" || a == "--output" || a == "--threads" || a == "--runs";
    // A following argument that starts with "--" counts as the next option, not as a value. A
    // single dash passes, so "--threads -1" gets the range message from ParsePositive instead.
    if (takesValue && (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)) return Usage(a + " needs a value");
    // Takes every argument up to the next option, and a repeated --input adds to the list:
    // "--input a b --output d" gives the inputs a and b. Their order is the model's input order.
    if (a == "--input") {
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) inputs.push_back(args[++i]);
    } else if (a == "--output") {
      outputDir = args[++i];
    } else if (a == "--threads") {
      if (!ParsePositive(args[++i], threads, 64)) return Usage("--threads needs a number from 1 to 64");
    } else if (a == "--runs") {
      if (!ParsePositive(args[++i], runs, 100000)) return Usage("--runs needs a number from 1 to 100000");
    } else {
      // Stray words end up here as well, so "info m.tflite extra" reports extra as an unknown
      // option.
      return Usage("unknown option " + a);
    }
  }
  // Checked after the options, so when both are wrong the option is the one reported.
  if (cmd != "info" && cmd != "run" && cmd != "bench") return Usage("unknown command " + cmd);
  try {
    // Declared before the interpreter, so the bytes outlive it.
    const auto bytes = pp::vision::FileUtil::LoadFile(modelPath);
    Interpreter interpreter(bytes, {.threads = threads});
    // Tensors have no memory until this call, and the commands below read and fill them.
    interpreter.AllocateTensors();
    if (cmd == "info") {
      for (int i = 0; i < interpreter.inputCount(); ++i)
        std::cout << "input " << i << " " << Describe(interpreter.Input(i)) << "\n";
      for (int i = 0; i < interpreter.outputCount(); ++i)
        std::cout << "output " << i << " " << Describe(interpreter.Output(i)) << "\n";
      // The map groups equal names and sorts them: ADD, CONV_2D, ADD prints as "operators 3: ADDx2
      // CONV_2Dx1".
      std::map<std::string, int> counts;
      for (const auto& name : interpreter.operatorNames()) ++counts[name];
      std::cout << "operators " << interpreter.operatorNames().size() << ":";
      for (const auto& [name, n] : counts) std::cout << " " << name << "x" << n;
      std::cout << "\nxnnpack " << interpreter.xnnpackOperatorCount() << ", reference "
                << interpreter.referenceOperatorCount() << ", sparse " << interpreter.sparseOperatorCount()
                << ", fused chains " << interpreter.fusedChainCount() << " (the rest folded at load)\n";
    } else if (cmd == "run") {
      // The expected count is known only once the model is loaded, so a model that cannot be
      // loaded fails with status 1 before this check. The return inside the try block still gives
      // status 2.
      if (static_cast<int>(inputs.size()) != interpreter.inputCount())
        return Usage("the model has " + std::to_string(interpreter.inputCount()) + " inputs, " +
                     std::to_string(inputs.size()) + " given");
      if (outputDir.empty()) return Usage("--output DIR is required");
      for (size_t i = 0; i < inputs.size(); ++i) {
        const auto data = LoadInput(inputs[i]);
        interpreter.Input(static_cast<int>(i)).CopyFrom(std::as_bytes(std::span(data)));
      }
      interpreter.Invoke();
      // Comes after Invoke, so an unreadable input or a failed run leaves no new folder behind. A
      // folder that already exists is accepted, and its output files of the same names are
      // overwritten.
      std::filesystem::create_directories(outputDir);
      for (int i = 0; i < interpreter.outputCount(); ++i) {
        const Tensor& t = interpreter.Output(i);
        const auto path = std::filesystem::path(outputDir) / ("output_" + std::to_string(i) + ".bin");
        std::ofstream out(path, std::ios::binary);
        out.write(static_cast<const char*>(t.data()), static_cast<std::streamsize>(t.byteSize()));
        // A failed open leaves the stream in a failed state, so this one check covers opening as
        // well as writing.
        if (!out) throw std::runtime_error("cannot write " + path.string());
      }
    } else {
      for (int i = 0; i < interpreter.inputCount(); ++i) {
        Tensor& t = interpreter.Input(i);
        auto* p = static_cast<uint8_t*>(t.data());
        // A fixed pattern makes runs comparable: the bytes go 0, 7, 14 up to 63 and then wrap to
        // 6, staying within 0 to 63. As floats these bytes would be arbitrary numbers, so float
        // inputs are overwritten with 0.5.
        for (size_t k = 0; k < t.byteSize(); ++k) p[k] = static_cast<uint8_t>((k * 7) & 0x3f);
        if (t.type() == pp::tflite::TensorType::Float32)
          for (float& f : t.As<float>()) f = 0.5f;
      }
      // Two runs outside the timing keep first-run costs out of the mean.
      for (int i = 0; i < 2; ++i) interpreter.Invoke();
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < runs; ++i) interpreter.Invoke();
      // The division is by at least 1, since ParsePositive refuses 0 and the default is 20. The
      // steady clock does not jump when the system time is changed.
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / runs;
      std::cout << "mean_ms=" << ms << " runs=" << runs << " threads=" << threads << "\n";
    }
  } catch (const std::exception& e) {
    // Failures in loading, allocating, reading, running and writing meet here when thrown as
    // standard exceptions, and give status 1 rather than the 2 of wrong usage.
    std::cerr << "pebble-pals-model: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
