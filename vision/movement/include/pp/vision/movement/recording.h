// Movement recordings: what the pose drivers took from each camera frame (time stamps, camera
// geometry and the raw model outputs), never the picture. Format "pebble-pals-movement",
// version 1: UTF-8 text, one JSON object per line; the first line is the header, every other
// line one camera frame. docs/movement-recordings.md describes every field.
//
// Times are integer microseconds from the recording's first frame (exact, no drift); model
// outputs are 32-bit floats written in their shortest exact form, so a replay hands the
// drivers bit-identical numbers.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pp/vision/pose_frame.h"

namespace pp::vision::movement {

inline constexpr const char* kFormatName = "pebble-pals-movement";
inline constexpr int kFormatVersion = 1;
/// Longest line a reader accepts. A MoveNet frame is about 700 bytes; a frame with every stream
/// the format foresees (face mesh included) stays under 16 KiB.
inline constexpr size_t kMaxLineBytes = 64 * 1024;

/// The "movenet" stream of one frame: the model output the driver used on that frame.
struct MoveNetSample {
  uint64_t sourceFrameId = 0;  // the frame the keypoints were inferred from (<= the frame's id)
  std::array<KeypointResult, kMoveNetFrameKeypoints> keypoints{};
  bool operator==(const MoveNetSample&) const = default;
};

/// The "blazepose" stream of one frame: the raw output of the BlazePose stages.
struct BlazePoseSample {
  uint64_t sourceFrameId = 0;
  BlazePoseOutput output;
  bool operator==(const BlazePoseSample&) const = default;
};

struct Frame {
  /// id as recorded; time in seconds from the first frame.
  CameraFrameInfo camera;
  std::optional<MoveNetSample> movenet;  // absent: the driver had no result yet
  std::optional<BlazePoseSample> blazepose;
  std::optional<FaceResult> face;        // absent: no face driver ran on this frame
  bool operator==(const Frame&) const = default;
};

struct Header {
  int version = kFormatVersion;
  std::vector<std::string> streams{"movenet"};
  std::string source;   // free text: the camera, file or synthesis that made it
  std::string created;  // ISO 8601 UTC time of the recording; empty for synthetic ones
  std::string model;    // MoveNet model file name, when known
};

struct Recording {
  Header header;
  std::vector<Frame> frames;
  /// Seconds from the first to the last frame.
  double duration() const { return frames.empty() ? 0.0 : frames.back().camera.time - frames.front().camera.time; }
};

/// Adds `next` to the end of `recording` (a calibration, then a game): its first frame
/// `gapSeconds` after the last one (< 0: one mean frame interval of `recording`), its camera ids
/// and source ids counting on. `recording`'s header is kept.
void Append(Recording& recording, const Recording& next, double gapSeconds = -1.0);

struct LoadResult {
  std::optional<Recording> recording;
  std::string error;  // "NAME:LINE: reason" when refused
};

/// Reads and checks a whole recording. Refused (with the line) when: not UTF-8 JSON lines, no
/// or a foreign header, another version, a line cut short, a field of the wrong type or out of
/// range, times running backwards, or an over-long line. Unknown keys are ignored, so streams
/// added later do not break version 1 readers.
LoadResult Load(const std::filesystem::path& file);
/// The same on text in memory; `name` stands for the file in messages. Frame lines in the
/// writer's own shape are read by a fast reader; every other line (and every bad one) goes
/// through the general JSON parser, which names the fault.
LoadResult Parse(std::string_view text, std::string_view name);
/// Parse with every line through the general JSON parser: the same result, several times
/// slower; the reference the fast reader is checked against.
LoadResult ParseGeneral(std::string_view text, std::string_view name);

/// One line of the format (no newline).
std::string FormatHeader(const Header& header);
/// `timeMicros`: the frame's time in microseconds from the first frame.
std::string FormatFrame(const Frame& frame, int64_t timeMicros);
inline int64_t Micros(double seconds) { return static_cast<int64_t>(seconds * 1e6 + (seconds < 0 ? -0.5 : 0.5)); }

/// Writes a recording line by line into `FILE.part` beside the target, flushing about once a
/// second of frames, and renames it to the target in Finish (so a file of that name is only
/// ever a whole recording; a run that dies leaves the readable `.part`).
class Writer {
 public:
  Writer() = default;
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool Open(const std::filesystem::path& file, const Header& header, std::string* error);
  /// Frame times are taken relative to the first frame written; they must not run backwards
  /// (a frame earlier than its predecessor is written at the predecessor's time).
  void Write(const Frame& frame);
  /// Flushes, syncs and renames into place. False (with the reason) when anything failed.
  bool Finish(std::string* error);
  bool isOpen() const { return file_ != nullptr; }
  size_t framesWritten() const { return frames_; }

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path target_, part_;
  std::optional<double> start_;
  int64_t lastMicros_ = 0;
  int64_t lastFlushMicros_ = 0;
  size_t frames_ = 0;
  bool failed_ = false;
  std::string line_;
};

/// The current UTC time as "2026-12-30T02:36:03Z" (for Header::created).
std::string TimestampNow();

/// Writes a whole recording (frame times as in `recording`, relative to its first frame).
bool Save(const std::filesystem::path& file, const Recording& recording, std::string* error);

}  // namespace pp::vision::movement
