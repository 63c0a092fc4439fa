/*
 * Runs the person detector over one photo or a video, frame by frame, and prints one result per
 * frame as text or JSON. Arguments are parsed first, then the detector is loaded, then the input
 * is opened. Photo and video share one loop: a photo is put into the frame buffer beforehand and
 * the frame limit becomes 1, while a video refills that buffer on every pass. Usage errors return
 * 2, and load or read errors return 1, with the message on stderr so that stdout carries results
 * or the requested help.
 */
#include "detect.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "pp/image/image.h"
#include "pp/image/render_texture.h"
#include "pp/video/video_decoder.h"
#include "pp/vision/blazepose/pose_detect.h"
#include "pp/vision/file_util.h"

namespace pp::vision::tool {
namespace {

namespace fs = std::filesystem;
using blazepose::PoseDetect;

constexpr const char* kDetectUsage =
    "Usage: pebble-pals-vision detect (IMAGE|VIDEO) [--json] [--fit] [--threshold S] [--frames N] [--model FILE]\n"
    "\n"
    "Runs the person detector on every frame (cropped to the model's square, Fill) and prints the\n"
    "best person: score (0..1; none below the threshold, default 0.7), box (x, y of the top-left\n"
    "corner, width, height) and the four alignment keypoints, all in 0..1 of the square model\n"
    "input, y down; and the time the conversion and model took, in milliseconds.\n"
    "  --fit          letterbox the frame into the square instead (black bars): keeps the head of\n"
    "                 a standing person in a portrait picture\n"
    "  --model FILE   default pose_detection.tflite in the model folder\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "pebble-pals-vision: %s\n", message.c_str());
  return 1;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "pebble-pals-vision: %s\n\n%s", message.c_str(), kDetectUsage);
  return 2;
}

// The extension is compared in lower case, so photo.JPG counts as an image. The cast to unsigned
// char is needed because tolower is undefined for negative char values.
bool IsImageFile(const fs::path& p) {
  std::string e = p.extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".png" || e == ".jpg" || e == ".jpeg" || e == ".bmp";
}

// A frame without a person still produces a record, so output stays one per frame. In JSON it has
// detected false and score 0 but no rect or keypoints keys, so readers must test detected first.
void Print(long frame, const PoseDetect::Result& r, double ms, bool json) {
  if (json) {
    nlohmann::json j;
    j["frame"] = frame;
    j["detected"] = !r.IsNegative();
    j["score"] = r.IsNegative() ? 0.0f : r.score;
    if (!r.IsNegative()) {
      j["rect"] = {{"x", r.rect.x}, {"y", r.rect.y}, {"width", r.rect.width}, {"height", r.rect.height}};
      for (const Vec2& k : r.keypoints) j["keypoints"].push_back({{"x", k.x}, {"y", k.y}});
    }
    j["ms"] = ms;
    std::printf("%s\n", j.dump().c_str());
  } else if (r.IsNegative()) {
    std::printf("frame %ld  no person  %.1f ms\n", frame, ms);
  } else {
    std::printf("frame %ld  score %.3f  rect %.4f %.4f %.4f %.4f  keypoints", frame, r.score, r.rect.x, r.rect.y,
                r.rect.width, r.rect.height);
    for (const Vec2& k : r.keypoints) std::printf("  %.4f %.4f", k.x, k.y);
    std::printf("  %.1f ms\n", ms);
  }
  std::fflush(stdout);
}

}  // namespace

int RunDetect(const std::vector<std::string>& args) {
  std::string input, model = "pose_detection.tflite";
  bool json = false, fit = false;
  double threshold = PoseDetect::kInlineScoreThreshold;
  long frames = -1;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A value option given last fails this test, matches no branch and ends as an unexpected
    // argument, so ++i cannot run past the end.
    const bool hasValue = i + 1 < args.size();
    if (a == "--json") {
      json = true;
    } else if (a == "--fit") {
      fit = true;
    } else if (a == "--model" && hasValue) {
      model = args[++i];
    } else if (a == "--threshold" && hasValue) {
      char* end = nullptr;
      threshold = std::strtod(args[++i].c_str(), &end);
      // The range test is negated so that NaN, which strtod accepts, is refused too. *end is
      // non-zero when text follows the number, as in 0.5x.
      if (!end || *end || !(threshold >= 0.0 && threshold <= 1.0)) return Usage("--threshold needs a number in 0..1");
    } else if (a == "--frames" && hasValue) {
      char* end = nullptr;
      frames = std::strtol(args[++i].c_str(), &end, 10);
      if (!end || *end || frames < 1) return Usage("--frames needs a whole number >= 1");
    } else if (a == "--help" || a == "-h") {
      std::fputs(kDetectUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      input = a;
    } else {
      return Usage("unexpected argument '" + a + "'");
    }
  }
  if (input.empty()) return Usage("detect needs an IMAGE or VIDEO");

  std::unique_ptr<PoseDetect> detect;
  try {
    detect = std::make_unique<PoseDetect>(model);
  } catch (const std::exception& e) {
    return Fail(std::string("cannot load the person detector: ") + e.what());
  }

  // Must follow construction, because the target size is read from the loaded model.
  if (fit) {
    detect->SetResizeOptions({detect->inputWidth(), detect->inputHeight(), 0, false, false, AspectMode::Fit});
    detect->sourceWrap = WrapMode::Border;
  }

  std::error_code ec;
  std::unique_ptr<video::VideoDecoder> decoder;
  Image frame;
  std::string error;
  if (!fs::is_regular_file(input, ec)) return Fail(input + ": no such file");
  if (IsImageFile(input)) {
    auto img = LoadImageFile(input, &error);
    if (!img) return Fail(error);
    frame = std::move(*img);
    // Replaces any --frames value. Without a decoder nothing else ends the loop below, so a limit
    // of -1 would repeat the photo forever.
    frames = 1;
  } else {
    decoder = video::VideoDecoder::Open(input, &error);
    if (!decoder) return Fail(error);
  }

  RenderTexture rt;
  for (long n = 0; frames < 0 || n < frames; ++n) {
    // ReadFrame returns false both at the end and on failure; an empty error text is what marks
    // the normal end.
    if (decoder && !decoder->ReadFrame(frame, &error)) {
      if (!error.empty()) return Fail(input + ": " + error);
      break;
    }
    rt.Assign(frame);
    // The clock starts after the frame was assigned to the texture, so ms covers Invoke and
    // GetResults but not decoding or the assignment.
    const auto start = std::chrono::steady_clock::now();
    detect->Invoke(rt);
    const auto result = detect->GetResults(static_cast<float>(threshold), 0.3f);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Print(n, result, ms, json);
  }
  return 0;
}

}  // namespace pp::vision::tool
