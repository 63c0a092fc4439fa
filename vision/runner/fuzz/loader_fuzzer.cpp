// libFuzzer target: any bytes handed to the interpreter either load, allocate and run, or fail
// with ModelError. Crashes, sanitizer reports and other exceptions are bugs.
#include <cstddef>
#include <cstdint>

#include "pp/core/log.h"
#include "pp/vision/tflite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    pp::log::SetStderrLevel(pp::LogLevel::Error);
    return true;
  }();
  (void)quiet;
  try {
    pp::tflite::Interpreter interpreter({data, size});
    interpreter.AllocateTensors();
    interpreter.Invoke();
  } catch (const pp::tflite::ModelError&) {
  }
  return 0;
}
