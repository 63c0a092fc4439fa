/*
 * Pins down the text format of movement recordings and the code that plays them back. Small
 * builders make the input from two sides: some fill Frame values that are then formatted, others
 * paste JSON together by hand so that it can be broken on purpose. Either kind of text goes
 * through Parse, and the result is compared with the source frames, an expected error, or what
 * ParseGeneral makes of the same text. The last tests write a real file through Open, Write and
 * Finish, join recordings with Append, and step a Replay, which needs Begin before AdvanceTo hands
 * out frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pp/vision/movement/recording.h"
#include "pp/vision/movement/replay.h"

namespace pp::vision::movement {
namespace {

namespace fs = std::filesystem;

// Builds a frame whose numbers are hard to print: the score is the float just above 0.3, which a
// short decimal would round away. The seed shifts the x values and sets y, so frames with
// different seeds can be told apart after loading.
Frame MakeFrame(uint64_t id, double t, float seed) {
  Frame f;
  f.camera = {id, t, 1280, 720, 90, true, false};
  MoveNetSample s;
  // The result lags one camera frame behind, as with a model on a worker thread: frame 3 names
  // source 2. Frame 1 has no predecessor and names itself, because a source later than its frame
  // is refused by the reader.
  s.sourceFrameId = id > 1 ? id - 1 : id;
  for (size_t k = 0; k < s.keypoints.size(); ++k)
    s.keypoints[k] = {seed + 0.01f * static_cast<float>(k), 1.0f - seed, std::nextafter(0.3f, 1.0f)};
  f.movenet = s;
  return f;
}

// Formats a recording in memory with its times as they stand. Unlike the Writer, it does not move
// the first frame to time zero, so recordings compared after a round trip start at 0.0 already.
std::string Text(const Recording& rec) {
  std::string s = FormatHeader(rec.header) + "\n";
  for (const auto& f : rec.frames) s += FormatFrame(f, Micros(f.camera.time)) + "\n";
  return s;
}

// Only movenet is named here, yet the face tests use the same header: the reader is expected to
// check a face object whether or not the header lists that stream.
const std::string kHeader = R"({"format":"pebble-pals-movement","version":1,"streams":["movenet"]})";
std::string Line(const std::string& body) { return body + "\n"; }
// Repeats v as raw text, not as a number, so a case can put in a quoted string or 1e999. Kp(3)
// gives [0.5,0.5,0.5]; a full MoveNet result needs 51 values, 17 keypoints of three.
std::string Kp(int n, const char* v = "0.5") {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::string(v);
  return s + "]";
}
// Gives one frame without the line break, so that callers can cut it short or reopen its last
// brace. The time t is in whole microseconds, and the source is the frame itself, which keeps the
// default line valid for any f.
std::string FrameLine(int f, long t, const std::string& kp = Kp(51), const std::string& cam = R"({"w":640,"h":480,"rot":0,"mh":true,"mv":false})") {
  return R"({"f":)" + std::to_string(f) + R"(,"t":)" + std::to_string(t) + R"(,"cam":)" + cam +
         R"(,"movenet":{"src":)" + std::to_string(f) + R"(,"kp":)" + kp + "}}";
}

// Every number comes back bit for bit, and lines from later versions of the same format
// (streams this reader does not know, extra header fields) still load.
TEST(MovementFormat, RoundTripsExactlyAndSkipsUnknownStreams) {
  Recording rec;
  // The quotes must be escaped in JSON, and the last two bytes are one UTF-8 character, so both
  // escaping and non-ASCII text are covered.
  rec.header.source = "camera \"Integrated\" \xc3\xa9";
  rec.header.model = "movenet_single_pose_lightning_ptq.tflite";
  rec.frames = {MakeFrame(1, 0.0, 0.123456789f), MakeFrame(2, 0.033333, 1e-7f), MakeFrame(3, 0.066667, 0.7f)};
  rec.frames[1].movenet.reset();  // no result yet on that frame
  rec.frames[1].camera.time = 0.033333;
  const auto loaded = Parse(Text(rec), "rec.jsonl");
  ASSERT_TRUE(loaded.recording) << loaded.error;
  EXPECT_EQ(loaded.recording->header.source, rec.header.source);
  EXPECT_EQ(loaded.recording->header.model, rec.header.model);
  ASSERT_EQ(loaded.recording->frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& a = rec.frames[i];
    const auto& b = loaded.recording->frames[i];
    EXPECT_EQ(b.camera.id, a.camera.id);
    // Times are stored as whole microseconds, so they may differ by a rounding step, while
    // keypoints must match exactly.
    EXPECT_NEAR(b.camera.time, a.camera.time, 1e-6);
    EXPECT_EQ(b.camera.rotation, 90);
    EXPECT_TRUE(b.camera.mirrorHorizontal);
    ASSERT_EQ(b.movenet.has_value(), a.movenet.has_value());
    if (a.movenet) {
      // Comparing bytes is stricter than ==, which takes -0 and +0 as equal.
      EXPECT_EQ(std::memcmp(&a.movenet->keypoints, &b.movenet->keypoints, sizeof a.movenet->keypoints), 0);
      EXPECT_EQ(b.movenet->sourceFrameId, a.movenet->sourceFrameId);
    }
  }

  // Dropping the final brace of a finished line leaves the frame object open, so further streams
  // can be added before it is closed again. The header is expected to keep the names of streams
  // the reader does not know, hence three of them below.
  const std::string later = R"({"format":"pebble-pals-movement","version":1,"streams":["movenet","hands","gaze"],"device":"tablet"})"
                            "\n" +
                            FrameLine(1, 0).substr(0, FrameLine(1, 0).size() - 1) +
                            R"(,"hands":{"src":1,"det":{"score":0.9},"lm":[0.1,0.2,0.3,0.9,0.99]},"gaze":{"lm":[]}})" + "\n";
  const auto ahead = Parse(later, "later.jsonl");
  ASSERT_TRUE(ahead.recording) << ahead.error;
  EXPECT_EQ(ahead.recording->header.streams.size(), 3u);
  EXPECT_EQ(ahead.recording->frames.size(), 1u);
}

TEST(MovementFormat, BadFilesAreRefusedWithTheirLine) {
  const std::string good = Line(kHeader) + Line(FrameLine(1, 0));
  struct Case {
    std::string text;
    std::string expected;  // "NAME:LINE: ..." prefix and a word of the reason
  };
  // The length is given because the bytes contain zeros: built from the pointer alone, the string
  // would end after eight bytes.
  const std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18);
  // Neighbouring cases separate similar faults. A line cut at 80 characters with no line break
  // counts as truncated, while a broken line that does end in one is not a JSON object. The frame
  // with source 9 also has an empty kp, so it fixes the order of the checks: the source is judged
  // first.
  const std::vector<Case> cases = {
      {"", "r:1: empty file"},
      {binary, "r:1: not a movement recording"},
      {Line(R"({"format":"something-else","version":1})"), "r:1: not a movement recording"},
      {Line(R"({"format":"pebble-pals-movement","version":2,"streams":[]})"), "r:1: version 2 is not supported"},
      {Line(R"({"format":"pebble-pals-movement","version":"1","streams":[]})"), "r:1: 'version' must be a whole number"},
      {good + FrameLine(2, 33333).substr(0, 80), "r:3: the file ends inside this line (truncated"},
      {good + Line("{\"f\":2,"), "r:3: not a JSON object"},
      {good + Line(FrameLine(2, 33333, Kp(50))), "r:3: 'movenet.kp' must hold 51 numbers"},
      {good + Line(FrameLine(2, 33333, Kp(51, "1.5"))), "r:3: keypoint 0 has a score outside 0..1"},
      {good + Line(FrameLine(2, 33333, Kp(51, "1e999"))), "r:3: a number is out of range"},
      {good + Line(FrameLine(2, 33333, Kp(51, "\"x\""))), "r:3: 'movenet.kp' must hold only numbers"},
      {good + Line(FrameLine(2, 10)) + Line(FrameLine(3, 5)), "r:4: time runs backwards"},
      {good + Line(R"({"f":2,"t":40000})"), "r:3: 'cam' is missing"},
      {good + Line(FrameLine(2, 40000, Kp(51), R"({"w":640,"h":480,"rot":45,"mh":true,"mv":false})")), "r:3: 'cam.rot' must be"},
      {good + Line(FrameLine(2, 40000, Kp(51), R"({"w":0,"h":480,"rot":0,"mh":true,"mv":false})")), "r:3: 'cam.w' is out of range"},
      {good + Line(R"({"f":2,"t":40000,"cam":{"w":1,"h":1,"rot":0,"mh":true,"mv":false},"movenet":{"src":9,"kp":[]}})"),
       "r:3: 'movenet.src' is later than the frame"},
      {good + Line("[1,2,3]"), "r:3: a frame must be a JSON object"},
      {good + Line(std::string(kMaxLineBytes + 1, ' ') + "{}"), "r:3: line longer than"},
  };
  for (const auto& c : cases) {
    const auto r = Parse(c.text, "r");
    EXPECT_FALSE(r.recording) << c.expected;
    // With position 0, rfind can match only at the start, so this is a prefix test and the rest of
    // the message may change freely.
    EXPECT_EQ(r.error.rfind(c.expected, 0), 0u) << "got: " << r.error;
  }
  // The shared two lines load by themselves, which proves that the refusals above come from the
  // line added to them.
  EXPECT_TRUE(Parse(good, "r").recording);
  EXPECT_TRUE(Parse(good + FrameLine(2, 40000), "r").recording) << "a last line without newline";
}

// The face stream: boxes with six or two keypoints, 468 landmarks and the raw score come back
// bit for bit; a frame without a detected face has none; bad face values name their field.
TEST(MovementFormat, FaceStreamRoundTripsAndIsChecked) {
  // Covers three shapes of a face result: frame 1 has a box with six keypoints, frame 2 has no
  // detection, score or landmarks, and frame 3 has a box with two keypoints.
  Recording rec;
  rec.header.streams = {"movenet", "face"};
  for (uint64_t id = 1; id <= 3; ++id) {
    Frame f = MakeFrame(id, 0.033 * static_cast<double>(id - 1), 0.25f);
    FaceResult face;
    face.sourceFrameId = id;
    if (id != 2) {
      face.detection = FaceBox{0.93f, {0.2f, std::nextafter(0.3f, 1.0f), 0.4f, 0.41f}, {}};
      for (int k = 0; k < (id == 1 ? 6 : 2); ++k) face.detection->keypoints.push_back({0.1f * static_cast<float>(k), 0.5f});
      face.meshScore = 23.5f;
      for (int i = 0; i < kFaceMeshLandmarks; ++i)
        face.landmarks.push_back({0.3f + 1e-4f * static_cast<float>(i), 0.6f, -0.01f * std::nextafter(1.0f, 2.0f)});
    }
    f.face = face;
    rec.frames.push_back(f);
  }
  const std::string text = Text(rec);
  const auto loaded = Parse(text, "face.jsonl");
  ASSERT_TRUE(loaded.recording) << loaded.error;
  // Whole frames are compared, times included. That works because 0, 0.033 and 0.066 seconds are
  // whole microseconds; a time such as 1/30 would come back rounded.
  EXPECT_EQ(loaded.recording->frames, rec.frames);
  EXPECT_LT(text.size() / 3, 16u * 1024u);  // a frame with every stream stays under 16 KiB

  // Left open after the face key: each case supplies the face object, and one more brace closes
  // the frame. There is no movenet object, which a frame may do without.
  const std::string head = R"({"f":2,"t":40000,"cam":{"w":640,"h":480,"rot":0,"mh":true,"mv":false},"face":)";
  const std::string det = R"("det":{"score":0.9,"box":[0.1,0.1,0.5,0.5],"kp":[0.1,0.1,0.2,0.1]})";
  const std::string good = Line(kHeader) + Line(FrameLine(1, 0));
  struct Case {
    std::string face, expected;
  };
  // The landmark counts follow from 468 points of three numbers: 1404 is right and 1403 is one
  // short. Landmarks also need a detection beside them, so a full list without det is refused.
  const Case cases[] = {
      {R"({"src":3})", "'face.src' is later than the frame"},
      {R"({"src":2,"det":{"score":0.9,"box":[0.1,0.1,0.5],"kp":[]}})", "'face.det.box' must hold 4 numbers"},
      {R"({"src":2,"det":{"score":0.9,"box":[0.1,0.1,0.5,0.5],"kp":[1,2,3]}})", "'face.det.kp' must hold 12 numbers"},
      {R"({"src":2,"det":{"score":0.9,"box":[0.1,0.1,0.5,99],"kp":[]}})", "'face.det.box' holds a number far outside"},
      {"{\"src\":2," + det + ",\"lm\":" + Kp(1403) + "}", "'face.lm' must hold 1404 numbers"},
      {R"({"src":2,"lm":)" + Kp(1404) + "}", "'face.lm' without the 'face.det'"},
      {R"({"src":2,"score":"high"})", "'face.score' must be a number"},
  };
  for (const Case& c : cases) {
    const auto r = Parse(good + Line(head + c.face + "}"), "r");
    EXPECT_FALSE(r.recording) << c.expected;
    EXPECT_EQ(r.error.rfind("r:3: " + c.expected, 0), 0u) << "got: " << r.error;
  }
  // The counterpart to the cases above: the same box with a full landmark list loads, and a score
  // written as the whole number 1 is accepted.
  EXPECT_TRUE(Parse(good + Line(head + "{\"src\":2," + det + ",\"score\":1,\"lm\":" + Kp(1404) + "}}"), "r").recording);
}

// The fast reader and the general JSON parser agree on a text: the same error, or the same
// header and frames, with every float bit for bit.
void ExpectReadersAgree(const std::string& text, const char* what) {
  const auto fast = Parse(text, "d");
  const auto general = ParseGeneral(text, "d");
  ASSERT_EQ(fast.error, general.error) << what;
  ASSERT_EQ(fast.recording.has_value(), general.recording.has_value()) << what;
  if (!fast.recording) return;
  EXPECT_EQ(fast.recording->header.streams, general.recording->header.streams) << what;
  // Must pass before the loop runs, because the loop tests only the optionals of a and then reads
  // those of b as well.
  ASSERT_EQ(fast.recording->frames, general.recording->frames) << what;
  for (size_t i = 0; i < fast.recording->frames.size(); ++i) {
    const Frame& a = fast.recording->frames[i];
    const Frame& b = general.recording->frames[i];
    if (a.movenet) {
      EXPECT_EQ(std::memcmp(&a.movenet->keypoints, &b.movenet->keypoints, sizeof a.movenet->keypoints), 0) << what;
    }
    if (a.blazepose) {
      const BlazePoseOutput &x = a.blazepose->output, &y = b.blazepose->output;
      EXPECT_EQ(std::memcmp(&x.landmarks, &y.landmarks, sizeof x.landmarks), 0) << what;
      EXPECT_EQ(std::memcmp(&x.world, &y.world, sizeof x.world), 0) << what;
    }
    // An empty list has no bytes to compare, and its data pointer may be null, which memcmp must
    // not be given.
    if (a.face && !a.face->landmarks.empty()) {
      const size_t bytes = a.face->landmarks.size() * sizeof(Vec3);
      EXPECT_EQ(std::memcmp(a.face->landmarks.data(), b.face->landmarks.data(), bytes), 0) << what;
    }
  }
}

// Makes a frame with both a MoveNet and a BlazePose result. Without landmarks only the region is
// filled, so the two forms take different paths through the writer and readers.
Frame BlazePoseFrame(uint64_t id, double t, bool landmarks) {
  Frame f = MakeFrame(id, t, 0.4f);
  BlazePoseSample s;
  s.sourceFrameId = id;
  PoseRegion r{0.875f, {0.5f, 0.45f, 0.6f, 0.6f}, {}, !landmarks};
  for (size_t k = 0; k < r.keypoints.size(); ++k) r.keypoints[k] = {0.1f * static_cast<float>(k), -0.25f};
  s.output.region = r;
  if (landmarks) {
    s.output.hasLandmarks = true;
    s.output.landmarkScore = 0.99f;
    for (size_t i = 0; i < s.output.landmarks.size(); ++i) {
      const float v = static_cast<float>(i) / 40.0f;
      // Mixes plain values with a negative zero, the float just below 1 and tiny numbers that need
      // an exponent. For i = 10, v is 0.25, giving x 0.25, y 0.75 and a world z of 2.5e-8.
      s.output.landmarks[i] = {v, 1.0f - v, -0.0f, 0.5f, std::nextafter(1.0f, 0.0f)};
      s.output.world[i] = {v - 0.4f, 0.3f, 1e-7f * v};
    }
  }
  f.blazepose = s;
  return f;
}

// Always carries a box, a score and the full landmark list; the caller picks the number of box
// keypoints, six or two here. The y of -0 shows up only in a byte comparison.
Frame FaceFrame(uint64_t id, double t, int keypoints) {
  Frame f = MakeFrame(id, t, 0.25f);
  FaceResult face;
  face.sourceFrameId = id;
  face.detection = FaceBox{0.93f, {0.2f, std::nextafter(0.3f, 1.0f), 0.4f, 0.41f}, {}};
  for (int k = 0; k < keypoints; ++k) face.detection->keypoints.push_back({0.1f * static_cast<float>(k), 0.5f});
  face.meshScore = 23.5f;
  for (int i = 0; i < kFaceMeshLandmarks; ++i)
    face.landmarks.push_back({0.3f + 1e-4f * static_cast<float>(i), -0.0f, -0.01f * std::nextafter(1.0f, 2.0f)});
  f.face = face;
  return f;
}

// Lines the writer never makes but JSON allows: the fast reader hands them to the general
// parser, so they load as before (white space, other key orders, repeated keys where the last
// one counts, unknown keys, escaped keys, a byte order mark, other number forms).
TEST(MovementFormat, UnusualLinesReadAsByTheGeneralParser) {
  const std::string head = Line(kHeader) + Line(FrameLine(1, 0));
  const std::string cam = R"("cam":{"w":640,"h":480,"rot":0,"mh":true,"mv":false})";
  // CAM, KP and TAIL are placeholders filled in below. Not every line has to load: the one with
  // text after its closing brace, for example, only needs the same outcome from both readers.
  const char* const lines[] = {
      R"( { "f" : 2 , "t" : 40000 , "cam" : { "w" : 640 , "h" : 480 , "rot" : 0 , "mh" : true , "mv" : false } } )",
      R"({"movenet":{"kp":KP,"src":2},"cam":{"mv":false,"mh":true,"rot":180,"h":480,"w":640},"t":40000,"f":2})",
      R"({"f":2,"t":40000,"t":50000,CAM})",
      R"({"f":2,"t":40000,CAM,"hands":{"src":2,"lm":[1,2]},"face":{"src":2,"gaze":[0.1]}})",
      R"({"\u0066":2,"t":40000,CAM})",
      "\xef\xbb\xbf{\"f\":2,\"t\":40000,CAM}",
      R"({"f":2,"t":-0,CAM})",
      R"({"f":2,"t":40000,CAM,"movenet":{"src":2,"kp":[-0,1,1E-2,0.5e+0,1e-50,1e-40,0.3000000001,TAIL]}})",
      R"({"f":2,"t":40000,CAM,"face":{"src":2,"score":123456789012345678901234567890}})",
      R"({"f":2,"t":40000,CAM,"blazepose":{"src":2,"score":"ignored without landmarks","wlm":[]}})",
      R"({"f":2,"t":40000,CAM,"face":null})",
      R"({"f":2,"t":40000,CAM} x)",
  };
  // Seven odd numbers stand before TAIL in the keypoint line, and 7 + 44 makes the required 51.
  // Among them, 1e-50 is too small for a float and 1e-40 fits only as a subnormal one.
  const std::string more = Kp(44).substr(1, Kp(44).size() - 2);  // 44 numbers without brackets
  for (std::string line : lines) {
    // Replaces the first match of each placeholder. The search is case-sensitive, so the real keys
    // cam and kp are left alone.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"CAM", cam}, {"KP", Kp(51)}, {"TAIL", more}})
      if (const size_t at = line.find(from); at != std::string::npos) line.replace(at, from.size(), to);
    ExpectReadersAgree(head + Line(line), line.c_str());
  }
  // The general parser's float of a whole number: "-0" is +0.
  const std::string zero = R"({"f":2,"t":40000,)" + cam + R"(,"movenet":{"src":2,"kp":[-0,)" + Kp(50).substr(1) + "}}";
  const auto r = Parse(head + Line(zero), "r");
  ASSERT_TRUE(r.recording) << r.error;
  // Frame 0 is the good line in head, so the tested one is frame 1. The sign bit is read directly
  // because -0 == 0 holds.
  EXPECT_FALSE(std::signbit(r.recording->frames[1].movenet->keypoints[0].x));
}

// Damaged copies of good files (bytes changed, cut anywhere) load or are refused with a line
// number, never anything else, and the fast reader agrees with the general parser on each.
TEST(MovementFormat, DamagedFilesNeverCrashTheReader) {
  Recording rec;
  rec.header.streams = {"movenet", "blazepose"};
  for (int i = 0; i < 6; ++i) rec.frames.push_back(MakeFrame(static_cast<uint64_t>(i + 1), i / 30.0, 0.3f));
  rec.frames[2].movenet.reset();
  rec.frames.push_back(BlazePoseFrame(7, 0.2, true));
  rec.frames.push_back(BlazePoseFrame(8, 0.23, false));
  Recording face;
  face.header.streams = {"movenet", "face"};
  face.frames = {FaceFrame(1, 0.0, 6), FaceFrame(2, 0.033, 2)};
  // Leaves a face with a box and a score but no landmarks, a form the other face frame does not
  // cover.
  face.frames[1].face->landmarks.clear();
  face.frames[1].face->meshScore = 3.0f;
  // A fixed seed gives the same damage on each run, so a failing round can be repeated.
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 31 bits, since the low bits of such a generator repeat in short cycles. The
    // multiplication is meant to wrap at 64 bits.
    return static_cast<size_t>(seed >> 33);
  };
  static const char kBytes[] = "{}[]\",:0123456789.eE+-\\\0\xff\n tfn";
  // Takes the size from the array because the list holds a zero byte in the middle; only the
  // closing terminator is left off. Most of these bytes matter to JSON, so damage tends to hit the
  // syntax and not just the values.
  const std::string bytes(kBytes, sizeof kBytes - 1);
  // The face file's lines are long and slow for the general parser: fewer rounds.
  for (const auto& [good, rounds] : {std::pair{Text(rec), 400}, std::pair{Text(face), 60}}) {
    ExpectReadersAgree(good, "undamaged");
    for (int round = 0; round < rounds; ++round) {
      std::string text = good;
      // Every fourth round, from round 0 on, cuts the text to a random shorter length, possibly to
      // nothing. The others overwrite one to five bytes: round 3 changes four, round 5 one.
      if (round % 4 == 0) {
        text.resize(next() % text.size());
      } else {
        // The right side of an assignment is evaluated first, so the new byte is drawn before its
        // position. A draw may hit the same place twice or put back the same byte, and such a text
        // may still load.
        for (int k = 0; k < 1 + round % 5; ++k) text[next() % text.size()] = bytes[next() % bytes.size()];
      }
      const auto r = Parse(text, "d");
      if (!r.recording) {
        EXPECT_EQ(r.error.rfind("d:", 0), 0u) << r.error;
      }
      ExpectReadersAgree(text, "damaged");
    }
  }
}

TEST(MovementFormat, WriterAppearsUnderItsNameOnlyWhenFinished) {
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("pp_movement_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "take.jsonl";
  { std::ofstream(file) << "older recording\n"; }
  Writer w;
  Header h;
  h.source = "test";
  std::string error;
  ASSERT_TRUE(w.Open(file, h, &error)) << error;
  // The times start at 100 seconds, to show that the Writer stores them relative to the first
  // frame: 100.0 loads as 0.0 and the last frame as 89/30.
  for (int i = 0; i < 90; ++i) w.Write(MakeFrame(static_cast<uint64_t>(i + 1), 100.0 + i / 30.0, 0.5f));
  std::ifstream before(file);
  std::string first;
  std::getline(before, first);
  EXPECT_EQ(first, "older recording");  // untouched while the new one is written
  ASSERT_TRUE(w.Finish(&error)) << error;
  EXPECT_FALSE(fs::exists(dir / "take.jsonl.part"));
  const auto loaded = Load(file);
  ASSERT_TRUE(loaded.recording) << loaded.error;
  ASSERT_EQ(loaded.recording->frames.size(), 90u);
  EXPECT_EQ(loaded.recording->frames[0].camera.time, 0.0);  // times from the first frame
  EXPECT_NEAR(loaded.recording->frames[89].camera.time, 89 / 30.0, 1e-6);
  // Nothing that could hold a picture: a MoveNet frame is a few hundred bytes.
  EXPECT_LT(fs::file_size(file) / 90, 1024u);

  EXPECT_FALSE(Load(dir / "missing.jsonl").recording);
  EXPECT_NE(Load(dir).error.find("folder"), std::string::npos);
  // Open is expected to fail when the parent folders are missing, and so does not create them.
  Writer bad;
  EXPECT_FALSE(bad.Open(dir / "no" / "such" / "x.jsonl", h, &error));
  fs::remove_all(dir);
}

TEST(MovementFormat, AppendPlaysOneRecordingAfterAnother) {
  Recording a, b;
  for (int i = 0; i < 3; ++i) a.frames.push_back(MakeFrame(static_cast<uint64_t>(i + 1), 1.0 + i * 0.1, 0.2f));
  for (int i = 0; i < 2; ++i) b.frames.push_back(MakeFrame(static_cast<uint64_t>(i + 1), 7.0 + i * 0.1, 0.6f));
  Append(a, b);
  ASSERT_EQ(a.frames.size(), 5u);
  // The last frame of a is at 1.2 and its interval is 0.1, so the first frame of b moves from 7.0
  // to 1.3.
  EXPECT_NEAR(a.frames[3].camera.time, 1.3, 1e-9);  // one frame interval after the last
  EXPECT_NEAR(a.frames[4].camera.time, 1.4, 1e-9);
  EXPECT_EQ(a.frames[3].camera.id, 4u);
  // Source ids shift along with the camera ids: the second frame of b named source 1, and after
  // the three frames of a that becomes 4.
  EXPECT_EQ(a.frames[4].movenet->sourceFrameId, 4u);
  EXPECT_EQ(a.frames[4].movenet->keypoints, b.frames[1].movenet->keypoints);
  Append(a, b, 2.0);
  // An explicit gap replaces the frame interval: 1.4 + 2.0 = 3.4.
  EXPECT_NEAR(a.frames[5].camera.time, 3.4, 1e-9);
  Recording empty;
  Append(empty, b);
  // With nothing to follow, the appended frames start at zero and not at their own 7.0.
  EXPECT_EQ(empty.frames.front().camera.time, 0.0);
}

// Frames fall due on the unscaled clock at their recorded offsets; a looping replay goes on
// with fresh camera ids one frame interval after the last frame.
TEST(MovementReplay, HandsOutFramesAtTheirTimesAndLoops) {
  Recording rec;
  for (int i = 0; i < 4; ++i) rec.frames.push_back(MakeFrame(static_cast<uint64_t>(i + 1), 5.0 + i * 0.1, 0.2f));
  Replay once(rec, false);
  once.AdvanceTo(9.0);
  EXPECT_TRUE(once.due().empty());  // waits for its first user
  once.Begin();
  // The first AdvanceTo after Begin sets the start, so the frame recorded at 5.0 is due at 10.0
  // and carries that time. Later frames keep their offsets, and each call replaces the due list.
  once.AdvanceTo(10.0);
  ASSERT_EQ(once.due().size(), 1u);
  EXPECT_EQ(once.due()[0].camera.time, 10.0);
  once.AdvanceTo(10.05);
  EXPECT_TRUE(once.due().empty());
  once.AdvanceTo(10.2);  // two frames at once
  ASSERT_EQ(once.due().size(), 2u);
  EXPECT_EQ(once.due()[1].camera.id, 3u);
  once.AdvanceTo(11.0);
  EXPECT_EQ(once.due().size(), 1u);
  EXPECT_TRUE(once.finished());
  once.AdvanceTo(20.0);
  EXPECT_TRUE(once.due().empty());

  Replay loop(rec, true);
  loop.Begin();
  std::vector<uint64_t> ids;
  std::vector<double> times;
  for (int f = 0; f <= 20; ++f) {
    loop.AdvanceTo(f * 0.05);
    for (const auto& fr : loop.due()) {
      ids.push_back(fr.camera.id);
      times.push_back(fr.camera.time);
      // The ids are unsigned, so a source later than its frame would wrap to a huge number and
      // fail here too.
      EXPECT_LE(fr.camera.id - fr.movenet->sourceFrameId, 1u);  // renumbered with the frame
    }
  }
  // Steps of 0.05 up to 1.0 reach about eleven frames; asking for ten leaves room for rounding on
  // the last. A pass lasts 0.4, four intervals of 0.1, so the third begins at 0.8 and two loops
  // are complete.
  ASSERT_GE(ids.size(), 10u);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i + 1);
  EXPECT_NEAR(times[4], 0.4, 1e-9);  // the second pass starts one interval after frame 4
  EXPECT_GE(loop.loops(), 2);
  EXPECT_FALSE(loop.finished());
}

}  // namespace
}  // namespace pp::vision::movement
