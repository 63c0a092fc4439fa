// pebble-pals-model's command line: help, bounded options, and errors that name what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "model_test_support.h"

namespace pp::tflite::testing {
namespace {

// Runs the built tool as a command line and checks exit status and text together. The 2>&1 is
// needed because the tool prints its errors on stderr, while the help goes to stdout.
TEST(ModelTool, CommandLineErrorsNameTheirCause) {
  const std::string tool = PP_MODEL_TOOL;
  const auto help = testsupport::RunCommand(tool + " --help 2>&1");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: pebble-pals-model"), std::string::npos) << help.out;  // help2man reads "Usage:"
  // Each of these fails while the options are parsed, before the model is opened, so m.tflite need
  // not exist.
  const std::pair<const char*, const char*> bad[] = {
      {"bench m.tflite --threads 100000", "--threads needs a number from 1 to 64"},
      {"bench m.tflite --threads 0", "--threads needs a number from 1 to 64"},
      {"run m.tflite --output", "--output needs a value"},
      {"run m.tflite --input a.bin --output", "--output needs a value"},
      {"bench m.tflite --runs", "--runs needs a value"},
      {"bench m.tflite --fast", "unknown option --fast"},
  };
  for (const auto& [args, why] : bad) {
    const auto r = testsupport::RunCommand(tool + " " + args + " 2>&1");
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_NE(r.out.find(why), std::string::npos) << args << " -> " << r.out;
  }
  // The tool loads the model and compares the input count before it opens an input file, so this
  // case needs a real model with one input. The skip comes last so that the option checks above
  // have already run.
  const auto model = FindModel("movenet_single_pose_lightning_ptq.tflite");
  if (!model) {
    if (testsupport::RunningUnderCi()) FAIL() << "the MoveNet model is missing";
    GTEST_SKIP() << "the MoveNet model is not here; the missing-input case is not checked";
  }
  const auto missing = testsupport::RunCommand(tool + " run " + model->string() +
                                               " --input /nonexistent/input.bin --output /tmp/pp-model-out 2>&1");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.out.find("cannot read input file /nonexistent/input.bin"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace pp::tflite::testing
