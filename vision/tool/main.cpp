// pebble-pals-vision: runs the game's MoveNet pipeline (camera normalisation, Fill resize to
// the model input, uint8 tensor, model, Kalman passes, body-part lookup) on a photo, a video
// file or a camera, and prints per frame the 17 raw keypoints, the 13 published body parts and
// the three confidence scores.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "pp/camera/camera_system.h"
#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/video/video_decoder.h"
#include "pp/vision/file_util.h"
#include "pp/vision/movement/recorder.h"
#include "pp/vision/synth/synth.h"
#include "pp/vision/blazepose/blazepose_sample.h"
#include "pp/vision/face/face_mesh_sample.h"
#include "pp/vision/face/head_pose.h"
#include "pp/vision/movenet_single_pose_sample.h"
#include "pp/vision/webcam_input.h"
#include "detect.h"

namespace {
namespace fs = std::filesystem;
using namespace pp;
using namespace pp::vision;

constexpr const char* kUsage =
    "Usage: pebble-pals-vision keypoints (IMAGE|FOLDER|VIDEO|DEVICE) [OPTIONS]\n"
    "  or:  pebble-pals-vision landmarks (IMAGE|FOLDER|VIDEO|DEVICE) [--json] [--pose-model lite|full|heavy]\n"
    "  or:  pebble-pals-vision face (IMAGE|FOLDER|VIDEO|DEVICE) [--json] [--frames N] [--record FILE]\n"
    "  or:  pebble-pals-vision synth --exercise NAME --reps N --hold S [OPTIONS] -o FILE\n"
    "  or:  pebble-pals-vision detect (IMAGE|VIDEO) [--json]   (person detector; detect --help)\n"
    "\n"
    "Runs the single-pose pipeline of the game on one input and prints, for every frame, the 17\n"
    "raw keypoints (x, y, score in 0..1 of the square model input, y down), the 13 published\n"
    "body parts (the same plane after 30 Kalman passes; left and right as seen in the mirrored\n"
    "view) and the leg, left-knee and right-knee confidence scores.\n"
    "\n"
    "  IMAGE   a PNG, JPEG or BMP file (one frame)\n"
    "  FOLDER  a folder of PNG, JPEG or BMP files (one frame each, in name order)\n"
    "  VIDEO   a video file (every frame, at its own rate)\n"
    "  DEVICE  a camera: its device node (/dev/video0) or its name; the picture is mirrored\n"
    "          as in the game (files are not)\n"
    "\n"
    "Options:\n"
    "  --json          one JSON object per frame and line\n"
    "  --model FILE    model file (default movenet_single_pose_lightning_ptq.tflite in the model\n"
    "                  folder: $PEBBLE_PALS_MODELS, else the installed game's models, else\n"
    "                  ~/.cache/pebble-pals/models)\n"
    "  --frames N      stop after N frames (a camera runs until interrupted otherwise)\n"
    "  --record FILE   also write the model outputs as a movement recording (no pictures)\n"
    "  --help          show this text and exit\n"
    "\n"
    "face runs the face detector and the 468-landmark face mesh (tracking the face from frame to\n"
    "frame) and prints per frame the face box, the roll, pitch and yaw of the head in degrees\n"
    "(pitch positive when the head tilts back), the mouth opening and the 468 landmarks (x, y in\n"
    "0..1 of the square picture, y down; z in units of x). docs/face-tracking.md\n"
    "\n"
    "landmarks runs the BlazePose pipeline instead (person detector, landmark model on the crop\n"
    "around the person, filters) and prints per frame the person region, the 33 landmarks (x, y\n"
    "in 0..1 of the detector's square picture, y down, z, visibility, presence; and the metric\n"
    "world form in metres from the hips), the landmark and pose scores and the stage times.\n"
    "  --pose-model M  landmark model: lite, full (default) or heavy\n"
    "  --version       show the version and exit\n"
    "\n"
    "synth builds a movement recording of a child-sized skeleton doing an exercise, as MoveNet\n"
    "would see it through a mirrored front camera (docs/movement-recordings.md); neck-extension\n"
    "and spine-extension also get the face stream, a close-up face that opens its mouth in every\n"
    "hold (docs/face-tracking.md):\n"
    "  --exercise NAME   hip-flexion, knee-extension, shoulder-flexion, neck-extension or\n"
    "                    spine-extension\n"
    "  --reps N          repetitions (default 5)\n"
    "  --hold S          seconds each repetition is held (default 2)\n"
    "  --side SIDE       left, right, alternate (default) or both; the child's own side\n"
    "  --angle DEG       joint angle reached (default: hip 90, knee 70, shoulder 150, neck 40,\n"
    "                    spine 40)\n"
    "  --noise SIGMA     keypoint jitter, in units of the model input (default 0.003)\n"
    "  --drop-rate P     chance per keypoint and frame of a missed detection (default 0)\n"
    "  --seconds T       length of the recording (default: as long as the repetitions need)\n"
    "  --fps F           frames per second (default 30)\n"
    "  --seed N          random seed (default 1)\n"
    "  --blazepose on|off  also write the BlazePose stream, 33 landmarks of the same body\n"
    "                    (default: on for shoulder-flexion only)\n"
    "  -o FILE           the recording to write\n";

// Written by the signal handlers that RunFrames installs and tested by both of its loops before
// each engine frame. volatile sig_atomic_t is the type a handler may portably write.
volatile std::sig_atomic_t gStop = 0;

// Image cameras deliver frames at this rate (platform/camera).
constexpr double kImageCameraFps = 30.0;

// Chosen in main from the input path. It decides how RunFrames advances time, which frame limit
// applies and which source text goes into a recording's header.
enum class Kind { Image, Folder, Video, Device };

// Goes by the extension alone, ignoring case, and does not open the file. In main, a regular file
// that fails this test is treated as a video.
bool IsImageFile(const fs::path& p) {
  std::string e = p.extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".png" || e == ".jpg" || e == ".jpeg" || e == ".bmp";
}

// stat follows symbolic links, so a link to a camera node counts as well. A path that does not
// exist gives false, which lets main go on and try the input as a file, a folder or a camera name.
bool IsCharDevice(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Prints each processed frame after the driver published its joints (late update).
class FramePrinter : public Behaviour {
 public:
  // Set by main before the first engine frame; OnLateUpdate uses it without a null check.
  MoveNetSinglePoseSample* driver = nullptr;
  bool json = false;
  // Raised by the camera's texture callback in main and cleared once the frame is printed. Engine
  // frames that bring no new picture therefore print nothing, which matters because files run at
  // two engine frames per source frame.
  bool pending = false;
  // Serves as the frame number in the output and, through a const reference, as the progress
  // counter that RunFrames compares with its limit. It must go up exactly once per printed frame.
  int printed = 0;

  void OnLateUpdate() override {
    // If the driver has no results yet, pending stays set, so the print is put off to a later
    // engine frame instead of being lost.
    if (!pending || !driver->results || !MoveNetSinglePoseSample::bodyJoints) return;
    pending = false;
    const auto& raw = *driver->results;
    const auto& joints = *MoveNetSinglePoseSample::bodyJoints;
    // This is the world's clock, advanced by the steps RunFrames passes in. For files it follows
    // the simulated time, not the time the run really took.
    const double t = world().time().unscaledTime();
    if (json) {
      nlohmann::json j;
      j["frame"] = printed;
      j["time"] = t;
      for (size_t k = 0; k < raw.size(); ++k)
        j["keypoints"].push_back({{"name", kMoveNetPartNames[k]}, {"x", raw[k].x}, {"y", raw[k].y}, {"score", raw[k].confidence}});
      for (size_t b = 0; b < joints.size(); ++b)
        j["bodyParts"].push_back({{"name", kBodyPartNames[b]}, {"x", joints[b].x}, {"y", joints[b].y}});
      j["legConfidenceScore"] = MoveNetSinglePoseSample::legConfidenceScore;
      j["leftKneeConfidenceScore"] = MoveNetSinglePoseSample::leftKneeConfidenceScore;
      j["rightKneeConfidenceScore"] = MoveNetSinglePoseSample::rightKneeConfidenceScore;
      std::printf("%s\n", j.dump().c_str());
    } else {
      std::printf("frame %d  t=%.3f s\nkeypoints (x y score):\n", printed, t);
      for (size_t k = 0; k < raw.size(); ++k)
        std::printf("  %-15s %.4f %.4f %.3f\n", kMoveNetPartNames[k], raw[k].x, raw[k].y, raw[k].confidence);
      std::printf("body parts (x y):\n");
      for (size_t b = 0; b < joints.size(); ++b)
        std::printf("  %-15s %.4f %.4f\n", kBodyPartNames[b], joints[b].x, joints[b].y);
      std::printf("scores: leg %.3f  left knee %.3f  right knee %.3f\n\n", MoveNetSinglePoseSample::legConfidenceScore,
                  MoveNetSinglePoseSample::leftKneeConfidenceScore, MoveNetSinglePoseSample::rightKneeConfidenceScore);
    }
    // Flushed per frame so that a program reading through a pipe gets each record at once, even
    // while a camera keeps running.
    std::fflush(stdout);
    ++printed;
  }
};

// Prints each face frame after the driver processed it (late update): the box, the head
// rotation, the mouth and the 468 landmarks.
class FacePrinter : public Behaviour {
 public:
  face::FaceMeshSample* driver = nullptr;
  bool json = false;
  // Same handshake as in FramePrinter: the camera callback sets it and a finished print clears it.
  bool pending = false;
  int printed = 0;

  void OnLateUpdate() override {
    if (!pending || !driver->frame) return;
    pending = false;
    const FaceResult& r = driver->frame->face;
    const double t = world().time().unscaledTime();
    // A face box can come without mesh landmarks, so the two are tested separately. The head pose
    // is computed from the landmarks and is skipped when there are none.
    const bool meshed = !r.landmarks.empty();
    std::optional<face::HeadPose> pose;
    if (meshed) pose = face::EstimateHeadPose(r.landmarks);
    if (json) {
      nlohmann::json j;
      j["frame"] = printed;
      j["time"] = t;
      j["detected"] = r.detection.has_value();
      if (r.detection) {
        const Rect& b = r.detection->rect;
        // The origin of the box is told from its keypoint count: exactly 6 means the detector
        // found it, any other count means it was derived from the previous landmarks. The text
        // output below uses the same test, so change both together.
        j["detection"] = {{"score", r.detection->score},
                          {"fromDetector", r.detection->keypoints.size() == 6},
                          {"box", {b.x, b.y, b.width, b.height}}};
        for (const Vec2& k : r.detection->keypoints) j["detection"]["keypoints"].push_back({k.x, k.y});
      }
      // The mesh keys are left out entirely when there are no landmarks, so a reader has to check
      // that they exist. Landmarks are written even when the score is too low to count as a face.
      if (meshed) {
        j["meshScore"] = r.meshScore;
        // The mesh score is not a 0..1 value: 10.0 counts as a face and 9.9 does not. The text
        // output repeats this threshold and should stay in step with it.
        j["face"] = r.meshScore >= 10.0f;
        for (const Vec3& p : r.landmarks) j["landmarks"].push_back({p.x, p.y, p.z});
      }
      // pose is filled in exactly when landmarks exist, so these keys appear together with the
      // landmarks.
      if (pose) {
        j["rollDegrees"] = pose->rollDegrees;
        j["pitchDegrees"] = pose->pitchDegrees;
        j["yawDegrees"] = pose->yawDegrees;
        j["mouthOpening"] = pose->mouthOpening;
      }
      j["detectorMs"] = driver->lastDetectorMs();
      j["meshMs"] = driver->lastMeshMs();
      std::printf("%s\n", j.dump().c_str());
    } else {
      std::printf("frame %d  t=%.3f s  detector %.1f ms  mesh %.1f ms\n", printed, t, driver->lastDetectorMs(),
                  driver->lastMeshMs());
      // Text output stops at a missing box, whereas the JSON branch writes box and mesh
      // independently of each other.
      if (!r.detection) {
        std::printf("no face\n\n");
      } else {
        const Rect& b = r.detection->rect;
        std::printf("face box (%s) score %.3f  x %.4f y %.4f w %.4f h %.4f  keypoints",
                    r.detection->keypoints.size() == 6 ? "detector" : "previous landmarks", r.detection->score, b.x, b.y,
                    b.width, b.height);
        for (const Vec2& k : r.detection->keypoints) std::printf("  %.4f %.4f", k.x, k.y);
        std::printf("\nmesh score %.2f (%s)\n", r.meshScore, r.meshScore >= 10.0f ? "face" : "no face");
        if (pose)
          std::printf("roll %.1f  pitch %.1f (positive: tilted back)  yaw %.1f degrees  mouth opening %.3f\n",
                      pose->rollDegrees, pose->pitchDegrees, pose->yawDegrees, pose->mouthOpening);
        if (meshed) {
          std::printf("landmarks (x y z):\n");
          for (size_t i = 0; i < r.landmarks.size(); ++i)
            std::printf("  %3zu %8.4f %8.4f %8.4f\n", i, r.landmarks[i].x, r.landmarks[i].y, r.landmarks[i].z);
        }
        std::printf("\n");
      }
    }
    std::fflush(stdout);
    ++printed;
  }
};

// Prints each BlazePose frame after the driver published it (late update).
class LandmarkPrinter : public Behaviour {
 public:
  blazepose::BlazePoseSample* driver = nullptr;
  bool json = false;
  // Set by the camera callback and cleared on printing, as in the other two printers.
  bool pending = false;
  int printed = 0;

  void OnLateUpdate() override {
    if (!pending || !driver->frame) return;
    pending = false;
    const BlazePoseFrame& f = *driver->frame;
    const BlazePoseOutput& o = f.output;
    const double t = world().time().unscaledTime();
    const auto* joints = blazepose::BlazePoseSample::worldJoints.get();
    // The world joints come from a static pointer and not from this frame's data, so they are
    // reported only when this frame has landmarks scoring at least 0.3: at 0.29 the key is
    // missing. Only the JSON branch uses this flag.
    const bool published = o.hasLandmarks && o.landmarkScore >= 0.3f && joints;
    if (json) {
      nlohmann::json j;
      j["frame"] = printed;
      j["time"] = t;
      j["detected"] = o.region.has_value();
      // The region and the landmarks are separate stages. A frame may have a region but no
      // landmarks, and then detected is true while the landmark keys are missing.
      if (o.region) {
        j["detection"] = {{"score", o.region->score},
                          {"fromDetector", o.region->fromDetector},
                          {"box", {o.region->box[0], o.region->box[1], o.region->box[2], o.region->box[3]}}};
        for (const Vec2& k : o.region->keypoints) j["detection"]["keypoints"].push_back({k.x, k.y});
      }
      if (o.hasLandmarks) {
        j["landmarkScore"] = o.landmarkScore;
        for (size_t i = 0; i < o.landmarks.size(); ++i) {
          const auto& l = o.landmarks[i];
          j["landmarks"].push_back({{"x", l.x}, {"y", l.y}, {"z", l.z}, {"visibility", l.visibility}, {"presence", l.presence}});
          // The world array is read with the landmark index, so both must keep the same length and
          // order.
          j["world"].push_back({o.world[i].x, o.world[i].y, o.world[i].z});
        }
      }
      if (published)
        for (const Vec3& p : *joints) j["worldJoints"].push_back({p.x, p.y, p.z});
      j["poseScore"] = f.poseScore;
      j["trackingResultScore"] = blazepose::BlazePoseSample::trackingResultScore;
      j["detectorMs"] = driver->lastDetectorMs();
      j["landmarkMs"] = driver->lastLandmarkMs();
      std::printf("%s\n", j.dump().c_str());
    } else {
      std::printf("frame %d  t=%.3f s  pose score %.3f  detector %.1f ms  landmarks %.1f ms\n", printed, t, f.poseScore,
                  driver->lastDetectorMs(), driver->lastLandmarkMs());
      if (!o.region) {
        std::printf("no person\n\n");
      } else {
        const auto& r = *o.region;
        std::printf("region (%s) score %.3f  box %.4f %.4f %.4f %.4f  keypoints", r.fromDetector ? "detector" : "landmarks",
                    r.score, r.box[0], r.box[1], r.box[2], r.box[3]);
        for (const Vec2& k : r.keypoints) std::printf("  %.4f %.4f", k.x, k.y);
        std::printf("\nlandmark score %.3f\nlandmarks (x y z visibility presence | world x y z, m):\n", o.landmarkScore);
        for (size_t i = 0; i < o.landmarks.size(); ++i) {
          const auto& l = o.landmarks[i];
          std::printf("  %2zu %8.4f %8.4f %8.4f %.3f %.3f | %7.3f %7.3f %7.3f\n", i, l.x, l.y, l.z, l.visibility, l.presence,
                      o.world[i].x, o.world[i].y, o.world[i].z);
        }
        std::printf("\n");
      }
    }
    std::fflush(stdout);
    ++printed;
  }
};

// Exit code 1 is for failed work, such as a file, camera or model that cannot be used. The
// function returns the code so that callers can write return Fail(...).
int Fail(const std::string& message) {
  std::fprintf(stderr, "pebble-pals-vision: %s\n", message.c_str());
  return 1;
}

// Exit code 2 is for a wrong command line. It points to --help instead of printing the long text.
int Usage(const std::string& message) {
  std::fprintf(stderr, "pebble-pals-vision: %s\nTry 'pebble-pals-vision --help'.\n", message.c_str());
  return 2;
}

// Accepts a string only if all of it is one finite number: empty text, 2.5s, inf and nan are
// refused. out is written even on failure (2.5s leaves 2.5 in it), so use it only after a true
// result.
bool ParseNumber(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == 0 && std::isfinite(out);
}

// Runs the world until `frames` frames were printed (a camera: until interrupted without a count).
int RunFrames(World& world, Kind kind, const std::string& input, long frames, const int& printed,
              movement::Recorder* recorder) {
  // Installed just before the loops, so an interrupt during model loading still ends the process
  // in the default way. From here on a signal only sets the flag: the current engine frame
  // completes, the loop ends and the recording is still finished.
  std::signal(SIGINT, [](int) { gStop = 1; });
  std::signal(SIGTERM, [](int) { gStop = 1; });
  if (kind == Kind::Device) {
    using Clock = std::chrono::steady_clock;
    // A camera runs in real time: each engine frame gets the time that really passed since the
    // last one, and the sleep keeps the loop below about 200 rounds per second.
    auto last = Clock::now();
    // A negative limit means no limit here, so only a signal ends the loop.
    while (!gStop && (frames < 0 || printed < frames)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const auto now = Clock::now();
      world.Frame(std::chrono::duration<double>(now - last).count());
      last = now;
    }
  } else {
    // Files run in engine time as fast as they can, two engine frames per source frame (so
    // the first poll after the start falls inside frame 0 and every frame is seen once).
    double dt = 0.05;
    // Each picture is held for 1/30 s, so half of that, about 0.0167 s, gives two engine frames
    // per picture. It must match the imageHoldSeconds that main sets for folders.
    if (kind == Kind::Folder) dt = 0.5 / kImageCameraFps;
    if (kind == Kind::Video) {
      // Opened here just to read the frame rate; main has already opened the same file
      // successfully. At 25 frames per second the step becomes 0.02 s.
      auto dec = video::VideoDecoder::Open(input);
      dt = 0.5 / dec->info().frameRate;
    }
    // Counts engine frames in a row that printed nothing; any print resets it. After 100 the run
    // ends normally, so a video with fewer readable frames than its header announces does not loop
    // forever. At two steps per source frame that is a wait of about 50 source frames.
    int idle = 0;
    // Unlike in the camera loop, a limit of -1 would mean no frames at all here, so main replaces
    // it with a real count for images, folders and videos.
    while (!gStop && printed < frames && idle < 100) {
      const int before = printed;
      world.Frame(dt);
      idle = printed == before ? idle + 1 : 0;
    }
  }
  // Reached after an interrupt too. A recording that cannot be completed turns the run into exit
  // code 1 although the frames were printed.
  if (recorder && !recorder->Finish()) return Fail(recorder->error());
  return 0;
}

// Collects the options, has them checked, builds the whole recording in memory and saves it. It
// needs no camera, model or world. Nothing is written to the output file until every option has
// been accepted.
int RunSynth(const std::vector<std::string>& args) {
  synth::Options o;
  std::string out;
  bool haveExercise = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Apart from help, every option here takes a value, so the loop reads pairs. Checking once at
    // this point covers all branches below.
    if (i + 1 >= args.size()) return Usage("'" + a + "' needs a value");
    const std::string& v = args[++i];
    // Receives the value in the ParseNumber branch further down; the branches after that one rely
    // on it.
    double n = 0;
    // Options with text values must be matched before the ParseNumber branch, which refuses
    // whatever is not a number. A new numeric option belongs after that branch, where n is already
    // valid.
    if (a == "--exercise") {
      const auto e = synth::ParseExercise(v);
      if (!e) return Usage("unknown exercise '" + v + "'");
      o.exercise = *e;
      haveExercise = true;
    } else if (a == "--side") {
      const auto side = synth::ParseSide(v);
      if (!side) return Usage("--side must be left, right, alternate or both");
      o.side = *side;
    } else if (a == "-o" || a == "--output") {
      out = v;
    } else if (a == "--blazepose") {
      if (v != "on" && v != "off") return Usage("--blazepose must be on or off");
      o.blazepose = v == "on";
    } else if (!ParseNumber(v, n)) {
      return Usage("'" + a + "' needs a number");
    } else if (a == "--reps") {
      // Tested while still a double, because the cast would silently turn 2.5 into 2.
      if (n != std::floor(n)) return Usage("--reps needs a whole number");
      // Clamped first because converting a double outside the range of int is undefined. 1e12
      // becomes 1e9 and -7 becomes -1, which is then left to CheckOptions to judge.
      o.reps = static_cast<int>(std::clamp(n, -1.0, 1e9));
    } else if (a == "--hold") {
      o.holdSeconds = n;
    } else if (a == "--angle") {
      o.angle = n;
    } else if (a == "--noise") {
      o.noise = n;
    } else if (a == "--drop-rate") {
      o.dropRate = n;
    } else if (a == "--seconds") {
      o.seconds = n;
    } else if (a == "--fps") {
      o.fps = n;
    } else if (a == "--seed") {
      // The limit lies just under 2^53 (about 9.007e15), up to which a double holds every whole
      // number exactly. A larger seed could be rounded to a neighbour and give a different
      // recording from the one asked for.
      if (n < 0 || n != std::floor(n) || n > 9e15) return Usage("--seed needs a whole number >= 0");
      o.seed = static_cast<uint64_t>(n);
    } else {
      return Usage("unknown option '" + a + "'");
    }
  }
  if (!haveExercise) return Usage("synth needs --exercise");
  if (out.empty()) return Usage("synth needs -o FILE");
  // An empty string means the options are fine. Checking first matters because Synthesize throws
  // on bad options; this way the user gets the reason and exit code 2.
  if (const std::string why = synth::CheckOptions(o); !why.empty()) return Usage(why);
  const movement::Recording rec = synth::Synthesize(o);
  std::string error;
  if (!movement::Save(out, rec, &error)) return Fail(error);
  // The summary goes to stderr, like the other messages that are not results.
  std::fprintf(stderr, "%s: %zu frames, %.1f s\n", out.c_str(), rec.frames.size(), rec.duration());
  return 0;
}

}  // namespace

// synth and detect leave early with parsers of their own. The other three commands share one path:
// parse, classify the input, put it behind a camera in a World, start the driver and its printer
// with a first engine frame, then hand over to RunFrames. Files go through the same camera system
// as real cameras, so the pipeline behind it does not differ.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    // Asking for help is a success and goes to stdout; giving no arguments is a usage error, so
    // the same text goes to stderr with code 2.
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "synth") return RunSynth(args);
  if (args[0] == "detect") return pp::vision::tool::RunDetect(args);
  if (args[0] == "--version") {
    // PP_VERSION is joined to its neighbours by the compiler, so the build must define it as a
    // quoted string literal.
    std::fputs("pebble-pals-vision " PP_VERSION "\n", stdout);
    return 0;
  }
  const bool landmarks = args[0] == "landmarks";
  const bool faces = args[0] == "face";
  if (args[0] != "keypoints" && !landmarks && !faces) {
    std::fprintf(stderr, "pebble-pals-vision: unknown command '%s'\n\n%s", args[0].c_str(), kUsage);
    return 2;
  }
  std::string input, model = "movenet_single_pose_lightning_ptq.tflite", record;
  bool json = false;
  // -1 stands for no --frames option. Files replace it with their own frame count below; a camera
  // keeps it and runs until interrupted.
  long frames = -1;
  blazepose::PoseModelKind poseModel = blazepose::PoseModelKind::Full;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      // Accepted for the landmarks command only; with keypoints or face the option falls through
      // to the unexpected argument error.
      json = true;
    } else if (landmarks && a == "--pose-model" && i + 1 < args.size()) {
      const auto k = blazepose::ParsePoseModel(args[++i]);
      if (!k) return Fail("--pose-model must be lite, full or heavy");
      poseModel = *k;
    } else if (a == "--record" && i + 1 < args.size()) {
      record = args[++i];
    } else if (a == "--model" && i + 1 < args.size()) {
      model = args[++i];
    } else if (a == "--frames" && i + 1 < args.size()) {
      char* end = nullptr;
      frames = std::strtol(args[++i].c_str(), &end, 10);
      // *end catches text after the number, as in 10x, and the lower bound keeps -1 free for its
      // meaning of no limit.
      if (!end || *end || frames < 1) return Fail("--frames needs a whole number >= 1");
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      // The first argument without a leading dash is the input; a second one is refused.
      input = a;
    } else {
      std::fprintf(stderr, "pebble-pals-vision: unexpected argument '%s'\n\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (input.empty()) return Fail(args[0] + " needs an IMAGE, FOLDER, VIDEO or DEVICE");
  // For landmarks the model file follows from --pose-model and replaces whatever --model set.
  if (landmarks) model = blazepose::PoseLandmarkFile(poseModel);
  // Results go to stdout; the engine's own messages only when they are warnings or worse.
  log::SetStderrLevel(LogLevel::Warning);

  // What the input is, and the frame size the camera view is normalised to (its own: no cut).
  camera::CameraDevice device;
  // For a path the name is its last part, so /dev/video0 becomes video0. The name is used to open
  // the probe below and to describe the source in a recording.
  device.name = fs::path(input).filename().string();
  device.path = input;
  Kind kind;
  Vec2i size{1280, 720};
  std::error_code ec;
  // The order of these tests matters. Images are picked out before the general regular-file case,
  // which takes everything else as a video, and a name that matches nothing on disk is looked up
  // as a camera last.
  if (IsCharDevice(input)) {
    kind = Kind::Device;
    device.source = camera::CameraSourceType::Device;
    device.isFrontFacing = true;
  } else if (fs::is_regular_file(input, ec) && IsImageFile(input)) {
    kind = Kind::Image;
    std::string error;
    auto img = LoadImageFile(input, &error);
    if (!img) return Fail(error);
    size = {img->width(), img->height()};
    device.source = camera::CameraSourceType::ImageFolder;
    device.imageHoldSeconds = 1.0;
  } else if (fs::is_directory(input, ec)) {
    // Each picture is one camera frame: the image camera changes picture on every tick.
    kind = Kind::Folder;
    std::vector<fs::path> images;
    // The error_code forms do not throw: if reading the folder fails part way, the loop ends and
    // the pictures found so far are used.
    for (fs::directory_iterator it(input, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && IsImageFile(it->path())) images.push_back(it->path());
    if (images.empty()) return Fail(input + ": no PNG, JPEG or BMP images in this folder");
    // Directory order is unspecified, so sorting makes runs repeatable. The order is by character,
    // which puts img10.png before img2.png.
    std::sort(images.begin(), images.end());
    std::string error;
    auto img = LoadImageFile(images.front(), &error);
    if (!img) return Fail(error);
    // The first picture sets the view size for the whole folder.
    size = {img->width(), img->height()};
    device.source = camera::CameraSourceType::ImageFolder;
    device.imageHoldSeconds = 1.0 / kImageCameraFps;
    if (frames < 0) frames = static_cast<long>(images.size());
  } else if (fs::is_regular_file(input, ec)) {
    kind = Kind::Video;
    std::string error;
    auto dec = video::VideoDecoder::Open(input, &error);
    if (!dec) return Fail(error);
    size = {dec->info().width, dec->info().height};
    // Gives RunFrames its limit. Its idle count covers a video that delivers fewer frames than
    // this.
    if (frames < 0) frames = dec->info().frameCount;
    device.source = camera::CameraSourceType::VideoFile;
  } else {
    // A camera by name.
    kind = Kind::Device;
    bool found = false;
    // The whole entry is copied, so path and source come from the system's list and not from the
    // typed text. With several cameras of the same name the last one listed is used.
    for (const auto& d : camera::ListV4L2Devices())
      if (d.name == input) {
        device = d;
        found = true;
      }
    if (!found) return Fail(input + ": no such file or camera");
  }
  // Applies even if --frames asked for more: a photo is one frame.
  if (kind == Kind::Image) frames = 1;

  World world;
  world.screen().width = size.x;
  world.screen().height = size.y;
  auto& cams = world.AddSystem<camera::CameraSystem>();
  // The list holds just the chosen input. WebCamInput below is given no device name, so this is
  // what ties it to that input.
  cams.UseList({device});
  {
    // Report a camera that cannot start here, instead of the game's silent retry.
    camera::WebCamTexture probe(cams, device.name, 1280, 720, 30);
    // The probe sits in a block of its own, so it is gone before the first engine frame starts the
    // WebCamInput on the same device.
    try {
      probe.Play();
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
  }

  // Stays null without --record, and RunFrames then skips the finishing step.
  movement::Recorder* recorder = nullptr;
  if (!record.empty()) {
    movement::Header header;
    header.source = (kind == Kind::Device  ? "camera "
                     : kind == Kind::Video ? "video "
                     : kind == Kind::Folder ? "images "
                                            : "image ") +
                    device.name;
    header.created = movement::TimestampNow();
    // Only the file name is kept, so the recording does not reveal or depend on the folder the
    // model came from. The face command replaces it below, because it uses two models.
    header.model = fs::path(model).filename().string();
    if (landmarks) header.streams = {"blazepose"};
    if (faces) {
      header.streams = {"face"};
      header.model = "face_detection_short_range.tflite, face_landmark.tflite";
    }
    recorder = &world.AddSystem<movement::Recorder>(record, header);
    // Checked at once, so a recording that cannot be started ends the program before any model is
    // loaded.
    if (!recorder->ok()) return Fail(recorder->error());
  }

  Object& o = world.CreateObject("pose");
  auto& cam = o.AddComponent<WebCamInput>();
  cam.requestSize = {1280, 720};
  cam.requestFps = 30;
  auto& view = world.CreateObject("view").AddComponent<CameraView>();
  view.size = {1, 1};
  view.transform().SetPosition({0.5f, 0.5f, 0});  // view corners (0, 0) and (1, 1)
  // The three branches follow one pattern: add the driver, configure it, attach its printer,
  // subscribe to the camera, run one engine frame, check that the models loaded, then run.
  // Configuration has to come before that first engine frame, since it starts the behaviours.
  if (faces) {
    auto& fm = o.AddComponent<face::FaceMeshSample>();
    fm.cameraView.Reset(&view);
    auto& fp = world.CreateObject("printer").AddComponent<FacePrinter>();
    fp.driver = &fm;
    fp.json = json;
    // The callback only marks that a picture arrived; printing waits for late update, when the
    // driver has processed it. The connection is held in a local variable that lives through
    // RunFrames.
    auto conn = cam.OnTextureUpdate.Subscribe([&](const RenderTexturePtr&) { fp.pending = true; });
    // A step of zero starts the behaviours without advancing the engine clock, so the model check
    // below can run before time begins to pass.
    world.Frame(0.0);
    if (!fm.faceDetect || !fm.faceMesh) return Fail("cannot load the face models: " + fm.loadError);
    // printed is passed by reference, so RunFrames sees the printer's count rise while it runs.
    return RunFrames(world, kind, input, frames, fp.printed, recorder);
  }
  if (landmarks) {
    auto& bp = o.AddComponent<blazepose::BlazePoseSample>();
    bp.cameraView.Reset(&view);
    bp.landmarkFile = model;
    bp.multiThreaded = false;  // every frame is inferred
    auto& lp = world.CreateObject("printer").AddComponent<LandmarkPrinter>();
    lp.driver = &bp;
    lp.json = json;
    auto conn = cam.OnTextureUpdate.Subscribe([&](const RenderTexturePtr&) { lp.pending = true; });
    world.Frame(0.0);
    // models is tested after the first engine frame, because the sample has not loaded anything
    // before that.
    if (!bp.models) return Fail("cannot load the pose models (pose_detection.tflite, " + model + ")");
    return RunFrames(world, kind, input, frames, lp.printed, recorder);
  }
  // The keypoints command, reached when neither branch above returned.
  auto& driver = o.AddComponent<MoveNetSinglePoseSample>();
  driver.cameraView.Reset(&view);
  driver.fileName = model;
  driver.multiThreaded = false;  // every frame is inferred
  auto& printer = world.CreateObject("printer").AddComponent<FramePrinter>();
  printer.driver = &driver;
  printer.json = json;
  auto frameConn = cam.OnTextureUpdate.Subscribe([&](const RenderTexturePtr&) { printer.pending = true; });

  world.Frame(0.0);  // starts the behaviours and loads the model
  if (!driver.moveNet) {
    try {
      // Loaded again only to obtain the exception text, which says more than a missing model
      // pointer. If the file can be read, the fault lies in its contents and the general message
      // below is used.
      FileUtil::LoadFile(model);
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
    return Fail("cannot load the model " + model);
  }

  return RunFrames(world, kind, input, frames, printer.printed, recorder);
}
