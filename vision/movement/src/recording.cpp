/*
 * Reads and writes movement recordings as text, one JSON object per line. On the way in, Load
 * fetches the file and ParseLines walks its lines: the first non-blank one must be the header, and
 * later ones go to FastFrameReader, with ParseFrame as the fallback that words the error. Both
 * readers must accept the same values, so a changed check belongs in both. On the way out, Writer
 * formats each frame with FormatFrame into a .part file and renames that when finished. Field
 * checks throw FieldError, which ParseLines turns into a message with name and line.
 */
#include "pp/vision/movement/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>

namespace pp::vision::movement {
namespace {

// Model outputs are 32-bit floats: a JSON type whose numbers are floats parses them with
// strtof straight from the shortest form the writer used, so they come back bit for bit.
using FloatJson = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

constexpr int kMaxCameraSide = 65535;

std::string Where(std::string_view name, size_t line) { return std::string(name) + ":" + std::to_string(line) + ": "; }

// Without a precision, to_chars writes the shortest text that reads back as the same float, so
// 0.1f becomes 0.1, whatever the locale. No float needs as many as 32 characters in that form, so
// the result code isn't checked.
void AppendFloat(std::string& out, float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendInt(std::string& out, int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A field check that names the field in its message.
struct FieldError {
  // The message without its place; ParseLines puts the name and line in front.
  std::string text;
};

// `key` is the bare name looked up, `what` the dotted path shown in messages, such as cam.w. The
// returned reference points into `obj` and lives only as long as it does.
template <class J>
const J& Need(const J& obj, const char* key, const char* what) {
  const auto it = obj.find(key);
  if (it == obj.end()) throw FieldError{std::string("'") + what + "' is missing"};
  return *it;
}

template <class J>
int64_t NeedInt(const J& obj, const char* key, const char* what, int64_t lo, int64_t hi) {
  const J& v = Need(obj, key, what);
  // A number written as 3.0 or 3e0 is stored as a float, so it is refused even though its value is
  // whole.
  if (!v.is_number_integer()) throw FieldError{std::string("'") + what + "' must be a whole number"};
  // The parser stores non-negative numbers as unsigned, so 9223372036854775808 would turn negative
  // in the conversion below and be compared with lo and hi as the wrong value.
  if (v.is_number_unsigned() && v.template get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
    throw FieldError{std::string("'") + what + "' is out of range"};
  const int64_t n = v.template get<int64_t>();
  if (n < lo || n > hi) throw FieldError{std::string("'") + what + "' is out of range (" + std::to_string(n) + ")"};
  return n;
}

template <class J>
bool NeedBool(const J& obj, const char* key, const char* what) {
  const J& v = Need(obj, key, what);
  if (!v.is_boolean()) throw FieldError{std::string("'") + what + "' must be true or false"};
  return v.template get<bool>();
}

Header ParseHeader(const nlohmann::json& j) {
  Header h;
  // contains has to come first, because operator[] on a const object must not be given a missing
  // key.
  if (!j.is_object() || !j.contains("format") || j["format"] != kFormatName)
    throw FieldError{std::string("not a movement recording (the first line is no \"") + kFormatName +
                     "\" header)"};
  // Checked before the other fields, so a file of another version is reported as that and not as
  // one with a missing or odd field.
  const int64_t version = NeedInt(j, "version", "version", INT32_MIN, INT32_MAX);
  if (version != kFormatVersion)
    throw FieldError{"version " + std::to_string(version) + " is not supported (this program reads version " +
                     std::to_string(kFormatVersion) + ")"};
  h.version = static_cast<int>(version);
  // A new Header already lists a default stream, which would otherwise stay in front of the names
  // from the file.
  h.streams.clear();
  const auto& streams = Need(j, "streams", "streams");
  if (!streams.is_array()) throw FieldError{"'streams' must be a list of names"};
  for (const auto& s : streams) {
    if (!s.is_string()) throw FieldError{"'streams' must be a list of names"};
    h.streams.push_back(s.get<std::string>());
  }
  // These texts are optional: an absent key leaves the string empty, while a value of another type
  // is refused.
  auto text = [&](const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (!j[key].is_string()) throw FieldError{std::string("'") + key + "' must be text"};
    out = j[key].get<std::string>();
  };
  text("source", h.source);
  text("created", h.created);
  text("model", h.model);
  return h;
}

// `count` finite numbers of list `key` of `obj` into `out`.
void NeedFloats(const FloatJson& obj, const char* key, const char* what, size_t count, float* out) {
  const FloatJson& v = Need(obj, key, what);
  // The length must match exactly, since the caller's buffer has room for just `count` floats.
  if (!v.is_array() || v.size() != count)
    throw FieldError{std::string("'") + what + "' must hold " + std::to_string(count) + " numbers"};
  for (size_t i = 0; i < count; ++i) {
    if (!v[i].is_number()) throw FieldError{std::string("'") + what + "' must hold only numbers"};
    out[i] = v[i].get<float>();
    if (!std::isfinite(out[i])) throw FieldError{std::string("'") + what + "' holds a number out of range"};
  }
}

float NeedUnit(const FloatJson& obj, const char* key, const char* what) {
  const FloatJson& v = Need(obj, key, what);
  if (!v.is_number()) throw FieldError{std::string("'") + what + "' must be a number"};
  const float f = v.get<float>();
  // Written as a negated test so that NaN, which fails both comparisons, is refused too.
  if (!(f >= 0 && f <= 1)) throw FieldError{std::string("'") + what + "' must be 0..1"};
  return f;
}

// One whole picture width or height of slack on either side of 0..1: -1 and 2 pass, 2.1 does not.
bool Near(float v) { return v >= -1 && v <= 2; }

// Follows the stages of the model: `det` may stand alone, but `lm` needs a `det` beside it. Once
// `lm` is there, `score` and `wlm` become required; without it they are not even looked at.
BlazePoseSample ParseBlazePose(const FloatJson& m, uint64_t frameId) {
  if (!m.is_object()) throw FieldError{"'blazepose' must be an object"};
  BlazePoseSample s;
  s.sourceFrameId = static_cast<uint64_t>(NeedInt(m, "src", "blazepose.src", 0, INT64_MAX));
  if (s.sourceFrameId > frameId) throw FieldError{"'blazepose.src' is later than the frame itself"};
  BlazePoseOutput& o = s.output;
  if (const auto it = m.find("det"); it != m.end()) {
    const FloatJson& d = *it;
    if (!d.is_object()) throw FieldError{"'blazepose.det' must be an object"};
    PoseRegion r;
    r.score = NeedUnit(d, "score", "blazepose.det.score");
    NeedFloats(d, "box", "blazepose.det.box", 4, r.box.data());
    float kp[2 * kBlazePoseDetectorKeypoints];
    NeedFloats(d, "kp", "blazepose.det.kp", 2 * kBlazePoseDetectorKeypoints, kp);
    // The flat list holds x and y in turn, so keypoint 1 is kp[2] and kp[3].
    for (size_t k = 0; k < r.keypoints.size(); ++k) r.keypoints[k] = {kp[2 * k], kp[2 * k + 1]};
    for (float v : kp)
      if (v < -4 || v > 5) throw FieldError{"'blazepose.det.kp' lies far outside the picture"};
    if (const auto t = d.find("track"); t != d.end()) {
      if (!t->is_boolean()) throw FieldError{"'blazepose.det.track' must be true or false"};
      // The file stores the opposite of the field: "track" is true for a region that did not come
      // from the detector.
      r.fromDetector = !t->get<bool>();
    }
    o.region = r;
  }
  if (m.contains("lm")) {
    if (!o.region) throw FieldError{"'blazepose.lm' without 'blazepose.det'"};
    o.hasLandmarks = true;
    o.landmarkScore = NeedUnit(m, "score", "blazepose.score");
    float lm[5 * kBlazePoseLandmarks];
    NeedFloats(m, "lm", "blazepose.lm", 5 * kBlazePoseLandmarks, lm);
    float w[3 * kBlazePoseLandmarks];
    NeedFloats(m, "wlm", "blazepose.wlm", 3 * kBlazePoseLandmarks, w);
    for (size_t i = 0; i < kBlazePoseLandmarks; ++i) {
      // Five values per landmark: x, y, z, visibility, presence. Landmark 2 starts at lm[10], and
      // its world position, with three values each, at w[6].
      const float* v = lm + 5 * i;
      if (!Near(v[0]) || !Near(v[1]) || std::abs(v[2]) > 10)
        throw FieldError{"landmark " + std::to_string(i) + " lies far outside the picture"};
      if (v[3] < 0 || v[3] > 1 || v[4] < 0 || v[4] > 1)
        throw FieldError{"landmark " + std::to_string(i) + " has a visibility or presence outside 0..1"};
      o.landmarks[i] = {v[0], v[1], v[2], v[3], v[4]};
      for (size_t c = 0; c < 3; ++c)
        if (std::abs(w[3 * i + c]) > 10) throw FieldError{"world landmark " + std::to_string(i) + " is more than 10 m away"};
      o.world[i] = {w[3 * i], w[3 * i + 1], w[3 * i + 2]};
    }
  }
  return s;
}

// `count` finite numbers of `arr` into `out`; `what` names the field.
void NeedNumbers(const FloatJson& arr, size_t count, const char* what, float* out) {
  // Takes the list itself, where NeedFloats looks it up by key, and also holds each value to
  // -4..4. `out` must have room for `count` floats.
  if (!arr.is_array() || arr.size() != count)
    throw FieldError{std::string("'") + what + "' must hold " + std::to_string(count) + " numbers"};
  for (size_t i = 0; i < count; ++i) {
    if (!arr[i].is_number()) throw FieldError{std::string("'") + what + "' must hold only numbers"};
    out[i] = arr[i].get<float>();
    if (!std::isfinite(out[i]) || std::abs(out[i]) > 4.0f)
      throw FieldError{std::string("'") + what + "' holds a number far outside the picture"};
  }
}

// A face may carry `src` alone, a detection, or a detection with its mesh. `score` is optional
// here and independent of both, and when it is absent meshScore keeps its initial value.
FaceResult ParseFace(const FloatJson& m, uint64_t frameId) {
  if (!m.is_object()) throw FieldError{"'face' must be an object"};
  FaceResult r;
  r.sourceFrameId = static_cast<uint64_t>(NeedInt(m, "src", "face.src", 0, INT64_MAX));
  if (r.sourceFrameId > frameId) throw FieldError{"'face.src' is later than the frame itself"};
  if (const auto it = m.find("det"); it != m.end()) {
    const FloatJson& d = *it;
    if (!d.is_object()) throw FieldError{"'face.det' must be an object"};
    FaceBox box;
    const FloatJson& score = Need(d, "score", "face.det.score");
    if (!score.is_number() || !std::isfinite(score.get<float>()))
      throw FieldError{"'face.det.score' must be a number"};
    box.score = score.get<float>();
    float rect[4];
    NeedNumbers(Need(d, "box", "face.det.box"), 4, "face.det.box", rect);
    box.rect = {rect[0], rect[1], rect[2], rect[3]};
    const FloatJson& kp = Need(d, "kp", "face.det.kp");
    // Two lengths are valid, and the length alone decides how many keypoints are stored: 12
    // numbers make six, 4 make two. The buffer below is sized for the larger one.
    if (!kp.is_array() || (kp.size() != 4 && kp.size() != 2 * kFaceDetectionKeypoints))
      throw FieldError{"'face.det.kp' must hold 12 numbers (six keypoints) or 4 (two eyes)"};
    float v[2 * kFaceDetectionKeypoints];
    NeedNumbers(kp, kp.size(), "face.det.kp", v);
    for (size_t k = 0; k < kp.size() / 2; ++k) box.keypoints.push_back({v[2 * k], v[2 * k + 1]});
    r.detection = std::move(box);
  }
  if (const auto it = m.find("score"); it != m.end()) {
    if (!it->is_number() || !std::isfinite(it->get<float>())) throw FieldError{"'face.score' must be a number"};
    r.meshScore = it->get<float>();
  }
  if (const auto it = m.find("lm"); it != m.end()) {
    if (!r.detection) throw FieldError{"'face.lm' without the 'face.det' its crop was made around"};
    std::vector<float> v(3 * kFaceMeshLandmarks);
    NeedNumbers(*it, v.size(), "face.lm", v.data());
    r.landmarks.resize(kFaceMeshLandmarks);
    for (size_t k = 0; k < r.landmarks.size(); ++k) r.landmarks[k] = {v[3 * k], v[3 * k + 1], v[3 * k + 2]};
  }
  return r;
}

// Hands the time back twice: exactly in `micros`, which ParseLines compares from line to line, and
// as seconds in camera.time. The id is read before the streams because their `src` is checked
// against it. Each stream may be absent, and keys that are not looked up here are ignored.
Frame ParseFrame(const FloatJson& j, int64_t& micros) {
  if (!j.is_object()) throw FieldError{"a frame must be a JSON object"};
  Frame f;
  f.camera.id = static_cast<uint64_t>(NeedInt(j, "f", "f", 1, INT64_MAX));
  micros = NeedInt(j, "t", "t", 0, INT64_MAX / 2);
  f.camera.time = static_cast<double>(micros) * 1e-6;
  const FloatJson& cam = Need(j, "cam", "cam");
  if (!cam.is_object()) throw FieldError{"'cam' must be an object"};
  f.camera.width = static_cast<int>(NeedInt(cam, "w", "cam.w", 1, kMaxCameraSide));
  f.camera.height = static_cast<int>(NeedInt(cam, "h", "cam.h", 1, kMaxCameraSide));
  f.camera.rotation = static_cast<int>(NeedInt(cam, "rot", "cam.rot", 0, 270));
  // The range check alone would let 45 through; this leaves only the quarter turns.
  if (f.camera.rotation % 90 != 0) throw FieldError{"'cam.rot' must be 0, 90, 180 or 270"};
  f.camera.mirrorHorizontal = NeedBool(cam, "mh", "cam.mh");
  f.camera.mirrorVertical = NeedBool(cam, "mv", "cam.mv");
  if (const auto it = j.find("movenet"); it != j.end()) {
    const FloatJson& m = *it;
    if (!m.is_object()) throw FieldError{"'movenet' must be an object"};
    MoveNetSample s;
    s.sourceFrameId = static_cast<uint64_t>(NeedInt(m, "src", "movenet.src", 0, INT64_MAX));
    // Keypoints may stem from this frame or an earlier one, so an equal id passes and a larger one
    // is refused.
    if (s.sourceFrameId > f.camera.id) throw FieldError{"'movenet.src' is later than the frame itself"};
    const FloatJson& kp = Need(m, "kp", "movenet.kp");
    if (!kp.is_array() || kp.size() != 3 * kMoveNetFrameKeypoints)
      throw FieldError{"'movenet.kp' must hold 51 numbers (17 keypoints of x, y, score)"};
    for (size_t k = 0; k < kMoveNetFrameKeypoints; ++k) {
      float v[3];
      for (size_t c = 0; c < 3; ++c) {
        // Keypoint k owns kp[3k] to kp[3k + 2], so the last of the 17 ends at index 50.
        const FloatJson& n = kp[k * 3 + c];
        if (!n.is_number()) throw FieldError{"'movenet.kp' must hold only numbers"};
        v[c] = n.get<float>();
        if (!std::isfinite(v[c])) throw FieldError{"'movenet.kp' holds a number out of range"};
      }
      if (v[0] < -1 || v[0] > 2 || v[1] < -1 || v[1] > 2)
        throw FieldError{"keypoint " + std::to_string(k) + " lies far outside the model input"};
      if (v[2] < 0 || v[2] > 1) throw FieldError{"keypoint " + std::to_string(k) + " has a score outside 0..1"};
      s.keypoints[k] = {v[0], v[1], v[2]};
    }
    f.movenet = s;
  }
  if (const auto it = j.find("blazepose"); it != j.end()) f.blazepose = ParseBlazePose(*it, f.camera.id);
  if (const auto it = j.find("face"); it != j.end()) f.face = ParseFace(*it, f.camera.id);
  return f;
}

// The writer's own frame lines, read without a DOM: one pass over the text, the numbers
// straight into the frame. It accepts only what the general reader below accepts, with the
// same numbers; anything it does not expect (a key it does not know, a repeated key, a number
// form, a value that fails a check) makes it give up on the line, and the general reader then
// reads it and names the fault, so both always agree on every line.
class FastFrameReader {
 public:
  // Only pointers into the line are kept, so its text must outlive the reader and the keys it
  // hands out.
  explicit FastFrameReader(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

  // Members may come in any order, so the source ids are compared with the frame's id only at the
  // end, when `f` is sure to have been read. After a false result the frame and `micros` may be
  // half filled, and the caller must replace both.
  bool Read(Frame& f, int64_t& micros) {
    enum : unsigned { kF = 1, kT = 2, kCam = 4, kMoveNet = 8, kBlazePose = 16, kFace = 32 };
    unsigned seen = 0;
    int64_t id = 0;
    if (!Open('{')) return false;
    do {
      std::string_view key;
      if (!Key(key)) return false;
      unsigned bit = 0;
      bool ok = false;
      if (key == "f") {
        bit = kF, ok = Int(id, 1, INT64_MAX);
      } else if (key == "t") {
        bit = kT, ok = Int(micros, 0, INT64_MAX / 2);
      } else if (key == "cam") {
        bit = kCam, ok = Camera(f.camera);
      } else if (key == "movenet") {
        bit = kMoveNet, ok = MoveNet(f.movenet.emplace());
      } else if (key == "blazepose") {
        bit = kBlazePose, ok = BlazePose(f.blazepose.emplace());
      } else if (key == "face") {
        bit = kFace, ok = Face(f.face.emplace());
      }
      if (!ok || (seen & bit)) return false;
      seen |= bit;
    } while (Next());
    // `f`, `t` and `cam` are required; a line without any stream is still a valid frame.
    if (!Close('}') || (seen & (kF | kT | kCam)) != (kF | kT | kCam)) return false;
    Ws();
    // Text left over after the closing brace means the line is not one JSON object.
    if (p_ != end_) return false;
    f.camera.id = static_cast<uint64_t>(id);
    f.camera.time = static_cast<double>(micros) * 1e-6;
    const uint64_t fid = f.camera.id;
    return (!f.movenet || f.movenet->sourceFrameId <= fid) && (!f.blazepose || f.blazepose->sourceFrameId <= fid) &&
           (!f.face || f.face->sourceFrameId <= fid);
  }

 private:
  const char* p_;
  const char* end_;

  void Ws() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
  }
  bool Lit(char c) {
    Ws();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool Open(char c) { return Lit(c); }
  bool Close(char c) { return Lit(c); }
  // After a member or an element: true on ',' (another follows), false otherwise (the caller
  // then expects the closing bracket).
  bool Next() {
    Ws();
    if (p_ != end_ && *p_ == ',') {
      ++p_;
      return true;
    }
    return false;
  }
  // A plain key (no escapes) and its ':'.
  bool Key(std::string_view& key) {
    if (!Lit('"')) return false;
    const char* start = p_;
    while (p_ != end_ && *p_ != '"') {
      // Escapes would need decoding, and raw control characters are not allowed in a JSON string,
      // so both go to the general reader.
      if (*p_ == '\\' || static_cast<unsigned char>(*p_) < 0x20) return false;
      ++p_;
    }
    if (p_ == end_) return false;
    key = std::string_view(start, static_cast<size_t>(p_ - start));
    ++p_;
    return Lit(':');
  }
  // A whole number without sign, fraction or exponent (anything else is for the general
  // reader), at most 18 digits.
  bool Int(int64_t& v, int64_t lo, int64_t hi) {
    Ws();
    const char* start = p_;
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
    // JSON has no leading zeros: 0 passes, 07 does not.
    if (*p_ == '0' && p_ + 1 != end_ && p_[1] >= '0' && p_[1] <= '9') return false;
    int64_t n = 0;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
      // Eighteen digits make at most 999999999999999999, which fits int64_t, so the sum below
      // can't overflow. Longer numbers that still fit are read by the general reader.
      if (p_ - start >= 18) return false;
      n = n * 10 + (*p_ - '0');
      ++p_;
    }
    // 5.0 and 5e0 are floats to the general reader, which refuses them, so they must not pass here
    // as 5.
    if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
    v = n;
    return n >= lo && n <= hi;
  }
  bool Bool(bool& b) {
    Ws();
    // The length is tested first so that memcmp never reads past the line. Something like truex is
    // caught by the caller, which then finds neither a comma nor a bracket.
    const size_t left = static_cast<size_t>(end_ - p_);
    if (left >= 4 && std::memcmp(p_, "true", 4) == 0) {
      p_ += 4, b = true;
      return true;
    }
    if (left >= 5 && std::memcmp(p_, "false", 5) == 0) {
      p_ += 5, b = false;
      return true;
    }
    return false;
  }
  // A JSON number as the general reader's float type holds it: finite, rounded to the nearest
  // float; a whole number becomes the float of its value (so "-0" is +0).
  bool Num(float& v) {
    Ws();
    const char* start = p_;
    // Moves past a run of digits and tells whether there was at least one, as JSON demands after a
    // point and in an exponent.
    auto digits = [&] {
      const char* d = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ != d;
    };
    if (p_ != end_ && *p_ == '-') ++p_;
    // After a leading 0 no further digits are taken, so in 01 the 1 is left over and the caller
    // refuses it where it expects a comma or bracket.
    if (p_ != end_ && *p_ == '0') {
      ++p_;
    } else if (!digits()) {
      return false;
    }
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_, whole = false;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_, whole = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    // The conversion has to end exactly where the scan above did. A value too large for a float,
    // such as 1e99, sets the error code and sends the line to the general reader.
    const auto r = std::from_chars(start, p_, v);
    if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(v)) return false;
    // -0 compares equal to zero, so the assignment drops its sign. -0.0 keeps it, because `whole`
    // is false there, just as the general reader treats it as a float.
    if (whole && v == 0.0f) v = 0.0f;
    return true;
  }
  // A list of exactly `count` numbers.
  bool Floats(float* out, size_t count) {
    size_t n = 0;
    // List stops a list that is too long; the comparison catches one that is too short.
    return List(out, count, n) && n == count;
  }
  // A list of at most `max` numbers; `n` says how many.
  bool List(float* out, size_t max, size_t& n) {
    n = 0;
    if (!Open('[')) return false;
    Ws();
    if (p_ != end_ && *p_ == ']') return ++p_, true;
    do {
      // The bound is tested before Num writes, so a longer list can't run past `out`.
      if (n == max || !Num(out[n])) return false;
      ++n;
    } while (Next());
    return Close(']');
  }
  // Calls `member` with each key while the cursor stands before the value. The callback must
  // consume exactly that value and return whether it was acceptable. An empty object succeeds, so
  // callers have to check their `seen` bits for required keys.
  template <class F>
  bool Members(F&& member) {
    if (!Open('{')) return false;
    Ws();
    if (p_ != end_ && *p_ == '}') return ++p_, true;
    do {
      std::string_view key;
      if (!Key(key) || !member(key)) return false;
    } while (Next());
    return Close('}');
  }
  // `bit` of `seen` marks a key read once; a second time is for the general reader.
  static bool Once(unsigned& seen, unsigned bit) {
    if (seen & bit) return false;
    seen |= bit;
    return true;
  }

  bool Camera(CameraFrameInfo& c) {
    unsigned seen = 0;
    int64_t w = 0, h = 0, rot = 0;
    const bool ok = Members([&](std::string_view k) {
      if (k == "w") return Once(seen, 1) && Int(w, 1, kMaxCameraSide);
      if (k == "h") return Once(seen, 2) && Int(h, 1, kMaxCameraSide);
      if (k == "rot") return Once(seen, 4) && Int(rot, 0, 270) && rot % 90 == 0;
      if (k == "mh") return Once(seen, 8) && Bool(c.mirrorHorizontal);
      if (k == "mv") return Once(seen, 16) && Bool(c.mirrorVertical);
      return false;
    });
    // Copied even after a failure, which does no harm because a failed line's frame is replaced.
    c.width = static_cast<int>(w), c.height = static_cast<int>(h), c.rotation = static_cast<int>(rot);
    // 31 is 1 + 2 + 4 + 8 + 16: all five members must have been read.
    return ok && seen == 31;
  }

  bool MoveNet(MoveNetSample& s) {
    unsigned seen = 0;
    int64_t src = 0;
    float kp[3 * kMoveNetFrameKeypoints];
    const bool ok = Members([&](std::string_view k) {
      if (k == "src") return Once(seen, 1) && Int(src, 0, INT64_MAX);
      if (k == "kp") return Once(seen, 2) && Floats(kp, std::size(kp));
      return false;
    });
    // Both bits are needed before the loop, since `kp` holds no values until its list has been
    // read.
    if (!ok || seen != 3) return false;
    s.sourceFrameId = static_cast<uint64_t>(src);
    for (size_t k = 0; k < kMoveNetFrameKeypoints; ++k) {
      const float* v = kp + 3 * k;
      if (v[0] < -1 || v[0] > 2 || v[1] < -1 || v[1] > 2 || v[2] < 0 || v[2] > 1) return false;
      s.keypoints[k] = {v[0], v[1], v[2]};
    }
    return true;
  }

  bool Unit(float& v) { return Num(v) && v >= 0 && v <= 1; }

  bool BlazePose(BlazePoseSample& s) {
    unsigned seen = 0;
    int64_t src = 0;
    float score = 0, lm[5 * kBlazePoseLandmarks], w[3 * kBlazePoseLandmarks];
    BlazePoseOutput& o = s.output;
    const bool ok = Members([&](std::string_view k) {
      if (k == "src") return Once(seen, 1) && Int(src, 0, INT64_MAX);
      if (k == "det") return Once(seen, 2) && PoseDetection(o.region.emplace());
      if (k == "score") return Once(seen, 4) && Num(score);
      if (k == "lm") return Once(seen, 8) && Floats(lm, std::size(lm));
      if (k == "wlm") return Once(seen, 16) && Floats(w, std::size(w));
      return false;
    });
    // `src` is the one member a BlazePose sample can't do without.
    if (!ok || !(seen & 1)) return false;
    s.sourceFrameId = static_cast<uint64_t>(src);
    if (!(seen & 8)) return true;  // no landmarks: a score or world landmarks alone mean nothing
    // Landmarks need the region (2), the score (4) and the world list (16) as well. The score's
    // range is tested only now because ParseBlazePose ignores a score without landmarks, and the
    // two must agree.
    if ((seen & (2 | 4 | 16)) != (2 | 4 | 16) || score < 0 || score > 1) return false;
    o.hasLandmarks = true;
    o.landmarkScore = score;
    for (size_t i = 0; i < kBlazePoseLandmarks; ++i) {
      const float* v = lm + 5 * i;
      if (!Near(v[0]) || !Near(v[1]) || std::abs(v[2]) > 10 || v[3] < 0 || v[3] > 1 || v[4] < 0 || v[4] > 1)
        return false;
      o.landmarks[i] = {v[0], v[1], v[2], v[3], v[4]};
      const float* m = w + 3 * i;
      if (std::abs(m[0]) > 10 || std::abs(m[1]) > 10 || std::abs(m[2]) > 10) return false;
      o.world[i] = {m[0], m[1], m[2]};
    }
    return true;
  }

  bool PoseDetection(PoseRegion& r) {
    unsigned seen = 0;
    float kp[2 * kBlazePoseDetectorKeypoints];
    bool track = false;
    const bool ok = Members([&](std::string_view k) {
      if (k == "score") return Once(seen, 1) && Unit(r.score);
      if (k == "box") return Once(seen, 2) && Floats(r.box.data(), 4);
      if (k == "kp") return Once(seen, 4) && Floats(kp, std::size(kp));
      if (k == "track") return Once(seen, 8) && Bool(track);
      return false;
    });
    // 7 stands for score, box and keypoints. `track` is optional: FormatFrame writes it only when
    // it is true, so its absence reads as false.
    if (!ok || (seen & 7) != 7) return false;
    for (size_t k = 0; k < r.keypoints.size(); ++k) r.keypoints[k] = {kp[2 * k], kp[2 * k + 1]};
    for (float v : kp)
      if (v < -4 || v > 5) return false;
    r.fromDetector = !track;
    return true;
  }

  // Face values lie in the square picture, give or take a few widths.
  static bool InPicture(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (std::abs(v[i]) > 4.0f) return false;
    return true;
  }

  bool Face(FaceResult& r) {
    unsigned seen = 0;
    int64_t src = 0;
    bool ok = Members([&](std::string_view k) {
      if (k == "src") return Once(seen, 1) && Int(src, 0, INT64_MAX);
      if (k == "det") return Once(seen, 2) && FaceDetection(r.detection.emplace());
      if (k == "score") return Once(seen, 4) && Num(r.meshScore);
      if (k == "lm") {
        if (!Once(seen, 8)) return false;
        float v[3 * kFaceMeshLandmarks];
        if (!Floats(v, std::size(v)) || !InPicture(v, std::size(v))) return false;
        r.landmarks.resize(kFaceMeshLandmarks);
        for (size_t i = 0; i < r.landmarks.size(); ++i) r.landmarks[i] = {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
        return true;
      }
      return false;
    });
    // Tested after the whole object has been read, since `det` may follow `lm` in the text.
    if (!ok || !(seen & 1) || ((seen & 8) && !(seen & 2))) return false;
    r.sourceFrameId = static_cast<uint64_t>(src);
    return true;
  }

  bool FaceDetection(FaceBox& box) {
    unsigned seen = 0;
    float rect[4], kp[2 * kFaceDetectionKeypoints];
    size_t n = 0;
    const bool ok = Members([&](std::string_view k) {
      if (k == "score") return Once(seen, 1) && Num(box.score);
      if (k == "box") return Once(seen, 2) && Floats(rect, 4) && InPicture(rect, 4);
      if (k == "kp")
        return Once(seen, 4) && List(kp, std::size(kp), n) && (n == 4 || n == std::size(kp)) && InPicture(kp, n);
      return false;
    });
    if (!ok || seen != 7) return false;
    box.rect = {rect[0], rect[1], rect[2], rect[3]};
    // `n` counts numbers, not points, so 12 give six keypoints and 4 give two.
    for (size_t k = 0; k < n / 2; ++k) box.keypoints.push_back({kp[2 * k], kp[2 * k + 1]});
    return true;
  }
};

}  // namespace

void Append(Recording& recording, const Recording& next, double gapSeconds) {
  if (next.frames.empty()) return;
  auto& frames = recording.frames;
  double start = 0.0;
  uint64_t idBase = 0;
  if (!frames.empty()) {
    // The mean interval divides by the gaps, not the frames: 31 frames over one second give 1/30
    // s. A single frame has no interval, so 1/30 s is assumed.
    if (gapSeconds < 0)
      gapSeconds = frames.size() > 1 ? recording.duration() / static_cast<double>(frames.size() - 1) : 1.0 / 30.0;
    start = frames.back().camera.time + gapSeconds;
    idBase = frames.back().camera.id;
  }
  const double t0 = next.frames.front().camera.time;
  frames.reserve(frames.size() + next.frames.size());
  for (Frame f : next.frames) {
    f.camera.time = start + (f.camera.time - t0);
    f.camera.id += idBase;
    // Source ids move by the same amount as the frame ids, which keeps each one no later than its
    // frame.
    if (f.movenet) f.movenet->sourceFrameId += idBase;
    if (f.blazepose) f.blazepose->sourceFrameId += idBase;
    if (f.face) f.face->sourceFrameId += idBase;
    frames.push_back(f);
  }
}

namespace {

// Stops at the first bad line and returns only the error, so a caller never gets part of a
// recording. `fast` chooses whether FastFrameReader is tried before the general parser.
LoadResult ParseLines(std::string_view text, std::string_view name, bool fast) {
  LoadResult out;
  Recording rec;
  size_t lineNo = 0;
  size_t pos = 0;
  bool haveHeader = false;
  // Below the smallest valid time, so a first frame at 0 passes. Equal times are accepted later
  // on; only a step back is refused.
  int64_t lastMicros = -1;
  while (pos < text.size()) {
    ++lineNo;
    const size_t nl = text.find('\n', pos);
    // A last line without a newline is still read, and kept if it parses. The flag only changes
    // the message when it doesn't.
    const bool complete = nl != std::string_view::npos;
    std::string_view line = text.substr(pos, (complete ? nl : text.size()) - pos);
    pos = complete ? nl + 1 : text.size();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Comes before any parsing, so an over-long line costs no more than the search for its end.
    if (line.size() > kMaxLineBytes) {
      out.error = Where(name, lineNo) + "line longer than " + std::to_string(kMaxLineBytes / 1024) +
                  " KiB (not a movement recording)";
      return out;
    }
    // Blank lines are skipped but counted, so the line number in a message matches the one in an
    // editor.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    try {
      if (!haveHeader) {
        nlohmann::json j;
        try {
          j = nlohmann::json::parse(line);
        } catch (const nlohmann::json::parse_error&) {
          throw FieldError{std::string("not a movement recording (the first line is no \"") + kFormatName +
                           "\" header)"};
        }
        rec.header = ParseHeader(j);
        haveHeader = true;
        continue;
      }
      Frame f;
      int64_t micros = 0;
      // ParseFrame's result replaces the whole frame, so nothing of a failed fast attempt remains.
      if (!fast || !FastFrameReader(line).Read(f, micros)) {
        FloatJson j;
        try {
          j = FloatJson::parse(line);
        } catch (const FloatJson::parse_error& e) {
          // A line that breaks off without a newline points to a recording cut short, which is
          // more useful to report than a byte position.
          if (!complete) throw FieldError{"the file ends inside this line (truncated recording)"};
          throw FieldError{"not a JSON object (byte " + std::to_string(e.byte) + " of the line)"};
        } catch (const FloatJson::out_of_range&) {
          throw FieldError{"a number is out of range"};
        }
        f = ParseFrame(j, micros);
      }
      if (micros < lastMicros) throw FieldError{"time runs backwards ('t' " + std::to_string(micros) + " after " +
                                                std::to_string(lastMicros) + ")"};
      lastMicros = micros;
      rec.frames.push_back(std::move(f));
    } catch (const FieldError& e) {
      out.error = Where(name, lineNo) + e.text;
      return out;
    } catch (const nlohmann::json::exception& e) {
      // The JSON library uses the same exception classes for all its number types, so errors from
      // FloatJson arrive here as well.
      out.error = Where(name, lineNo) + "unexpected value (" + e.what() + ")";
      return out;
    }
  }
  if (!haveHeader) {
    out.error = Where(name, lineNo == 0 ? 1 : lineNo) + "empty file (not a movement recording)";
    return out;
  }
  out.recording = std::move(rec);
  return out;
}

}  // namespace

LoadResult Parse(std::string_view text, std::string_view name) { return ParseLines(text, name, true); }
LoadResult ParseGeneral(std::string_view text, std::string_view name) { return ParseLines(text, name, false); }

LoadResult Load(const std::filesystem::path& file) {
  LoadResult out;
  std::error_code ec;
  // Opening a folder as a stream can succeed on some systems and fail only on reading, so folders
  // are named up front.
  if (std::filesystem::is_directory(file, ec)) {
    out.error = file.string() + ": is a folder, not a movement recording";
    return out;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    out.error = file.string() + ": cannot be opened";
    return out;
  }
  std::string text;
  // The size only saves reallocations: without one the text grows as it is read. The cap of 1 GiB
  // limits the reservation, not the amount read.
  if (const auto size = std::filesystem::file_size(file, ec); !ec)
    text.reserve(static_cast<size_t>(std::min<uintmax_t>(size, 1u << 30)));
  // The last, shorter block makes read report failure although it delivered bytes, so the loop
  // also goes on while gcount is above zero.
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) text.append(buf, static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    out.error = file.string() + ": read error";
    return out;
  }
  return Parse(text, file.string());
}

std::string FormatHeader(const Header& h) {
  // The ordered type keeps keys in the order they are set, so `format` opens the line. Empty texts
  // are left out and come back empty from ParseHeader.
  nlohmann::ordered_json j;
  j["format"] = kFormatName;
  j["version"] = h.version;
  j["streams"] = h.streams;
  if (!h.source.empty()) j["source"] = h.source;
  if (!h.created.empty()) j["created"] = h.created;
  if (!h.model.empty()) j["model"] = h.model;
  // A list of pairs that each begin with a string becomes a JSON object. ParseHeader does not read
  // it; it explains the numbers to whoever opens the file.
  j["units"] = {{"t", "microseconds from the first frame"},
                {"movenet.kp", "x, y in 0..1 of the square model input (y down), score 0..1"},
                {"blazepose.lm", "x, y in 0..1 of the person detector's square input (y down), z in x units, "
                                 "visibility and presence 0..1"},
                {"blazepose.wlm", "metres from the middle of the hips, y down"},
                {"face", "box, kp, lm: x, y in 0..1 of the square picture (y down), lm z in units of x"}};
  // An indent of -1 keeps everything on one line, as the format requires. Bytes that are not valid
  // UTF-8 are replaced, where the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Builds the text by hand in the shape FastFrameReader knows; a key unknown to that reader would
// send the line down the slower path. The order of the values inside each list must match what
// both readers take apart. The time written is `timeMicros`, not camera.time.
std::string FormatFrame(const Frame& f, int64_t timeMicros) {
  std::string s;
  s.reserve(720);
  s += "{\"f\":";
  AppendInt(s, static_cast<int64_t>(f.camera.id));
  s += ",\"t\":";
  AppendInt(s, timeMicros);
  s += ",\"cam\":{\"w\":";
  AppendInt(s, f.camera.width);
  s += ",\"h\":";
  AppendInt(s, f.camera.height);
  s += ",\"rot\":";
  AppendInt(s, f.camera.rotation);
  s += f.camera.mirrorHorizontal ? ",\"mh\":true" : ",\"mh\":false";
  s += f.camera.mirrorVertical ? ",\"mv\":true}" : ",\"mv\":false}";
  if (f.movenet) {
    s += ",\"movenet\":{\"src\":";
    AppendInt(s, static_cast<int64_t>(f.movenet->sourceFrameId));
    s += ",\"kp\":[";
    for (size_t k = 0; k < f.movenet->keypoints.size(); ++k) {
      const auto& p = f.movenet->keypoints[k];
      if (k) s += ',';
      AppendFloat(s, p.x);
      s += ',';
      AppendFloat(s, p.y);
      s += ',';
      AppendFloat(s, p.confidence);
    }
    s += "]}";
  }
  if (f.blazepose) {
    const BlazePoseOutput& o = f.blazepose->output;
    auto list = [&](const float* v, size_t n) {
      s += '[';
      for (size_t i = 0; i < n; ++i) {
        if (i) s += ',';
        AppendFloat(s, v[i]);
      }
      s += ']';
    };
    s += ",\"blazepose\":{\"src\":";
    AppendInt(s, static_cast<int64_t>(f.blazepose->sourceFrameId));
    if (o.region) {
      s += ",\"det\":{\"score\":";
      AppendFloat(s, o.region->score);
      s += ",\"box\":";
      list(o.region->box.data(), 4);
      float kp[2 * kBlazePoseDetectorKeypoints];
      for (size_t k = 0; k < o.region->keypoints.size(); ++k) kp[2 * k] = o.region->keypoints[k].x, kp[2 * k + 1] = o.region->keypoints[k].y;
      s += ",\"kp\":";
      list(kp, 2 * kBlazePoseDetectorKeypoints);
      if (!o.region->fromDetector) s += ",\"track\":true";
      s += '}';
    }
    // Landmarks without a region are left out, because both readers refuse `lm` without `det`.
    if (o.hasLandmarks && o.region) {
      s += ",\"score\":";
      AppendFloat(s, o.landmarkScore);
      s += ",\"lm\":[";
      for (size_t i = 0; i < o.landmarks.size(); ++i) {
        const auto& l = o.landmarks[i];
        const float v[5] = {l.x, l.y, l.z, l.visibility, l.presence};
        for (size_t c = 0; c < 5; ++c) {
          // Puts a comma before each number except the very first, where both indices are zero.
          if (i || c) s += ',';
          AppendFloat(s, v[c]);
        }
      }
      s += "],\"wlm\":[";
      for (size_t i = 0; i < o.world.size(); ++i) {
        if (i) s += ',';
        AppendFloat(s, o.world[i].x);
        s += ',';
        AppendFloat(s, o.world[i].y);
        s += ',';
        AppendFloat(s, o.world[i].z);
      }
      s += ']';
    }
    s += '}';
  }
  if (f.face) {
    const FaceResult& r = *f.face;
    s.reserve(s.size() + 12 * 1404 + 200);
    s += ",\"face\":{\"src\":";
    AppendInt(s, static_cast<int64_t>(r.sourceFrameId));
    if (r.detection) {
      s += ",\"det\":{\"score\":";
      AppendFloat(s, r.detection->score);
      s += ",\"box\":[";
      AppendFloat(s, r.detection->rect.x);
      s += ',';
      AppendFloat(s, r.detection->rect.y);
      s += ',';
      AppendFloat(s, r.detection->rect.width);
      s += ',';
      AppendFloat(s, r.detection->rect.height);
      s += "],\"kp\":[";
      for (size_t k = 0; k < r.detection->keypoints.size(); ++k) {
        if (k) s += ',';
        AppendFloat(s, r.detection->keypoints[k].x);
        s += ',';
        AppendFloat(s, r.detection->keypoints[k].y);
      }
      s += "]}";
    }
    s += ",\"score\":";
    AppendFloat(s, r.meshScore);
    // No mesh means no key: the readers want a full list or none, so an empty one would be
    // refused.
    if (!r.landmarks.empty()) {
      s += ",\"lm\":[";
      for (size_t k = 0; k < r.landmarks.size(); ++k) {
        if (k) s += ',';
        AppendFloat(s, r.landmarks[k].x);
        s += ',';
        AppendFloat(s, r.landmarks[k].y);
        s += ',';
        AppendFloat(s, r.landmarks[k].z);
      }
      s += ']';
    }
    s += '}';
  }
  s += '}';
  return s;
}

Writer::~Writer() {
  // A writer destroyed while open still finishes, so the file ends up under its final name. The
  // reason for a failure is dropped here; call Finish to learn it.
  if (file_) {
    std::string ignored;
    Finish(&ignored);
  }
}

bool Writer::Open(const std::filesystem::path& file, const Header& header, std::string* error) {
  if (file_) {
    if (error) *error = "a recording is already open";
    return false;
  }
  target_ = file;
  part_ = file;
  // Appends to the file name itself, so walk.txt becomes walk.txt.part in the same folder, and the
  // later rename stays within one directory.
  part_ += ".part";
  // Opening for writing empties a .part file left by an earlier run.
  file_ = std::fopen(part_.c_str(), "wb");
  if (!file_) {
    if (error) *error = part_.string() + ": " + std::generic_category().message(errno);
    return false;
  }
  // Resetting these lets a writer be opened again after Finish.
  start_.reset();
  frames_ = 0;
  failed_ = false;
  lastMicros_ = lastFlushMicros_ = 0;
  const std::string h = FormatHeader(header) + "\n";
  // A failed header write still returns true; failed_ carries it to Finish, which then refuses to
  // rename.
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
  return true;
}

void Writer::Write(const Frame& frame) {
  if (!file_) return;
  if (!start_) start_ = frame.camera.time;
  int64_t micros = Micros(frame.camera.time - *start_);
  // A frame that comes in at 1.9 s after one at 2.0 s is written at 2.0 s, since ParseLines would
  // refuse a file whose times run backwards.
  if (micros < lastMicros_) micros = lastMicros_;
  lastMicros_ = micros;
  line_ = FormatFrame(frame, micros);
  line_ += '\n';
  if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) failed_ = true;
  ++frames_;
  // Measured in recorded time, not on the wall clock.
  if (micros - lastFlushMicros_ >= 1'000'000) {
    if (std::fflush(file_) != 0) failed_ = true;
    lastFlushMicros_ = micros;
  }
}

bool Writer::Finish(std::string* error) {
  if (!file_) {
    if (error) *error = "no recording is open";
    return false;
  }
  bool ok = !failed_;
  // The order matters: fflush hands the buffered bytes to the system, fsync gets them onto the
  // disk, and only then may the rename show the file as whole. The file is closed even after an
  // error, so the handle isn't leaked.
  if (std::fflush(file_) != 0) ok = false;
  if (ok && ::fsync(fileno(file_)) != 0) ok = false;
  if (std::fclose(file_) != 0) ok = false;
  // Cleared whatever the outcome, because the handle is gone after fclose. A second Finish reports
  // that no recording is open.
  file_ = nullptr;
  if (!ok) {
    if (error) *error = part_.string() + ": write error (the partial recording is kept there)";
    return false;
  }
  std::error_code ec;
  // Replaces a file that already has the target name.
  std::filesystem::rename(part_, target_, ec);
  if (ec) {
    if (error) *error = target_.string() + ": " + ec.message() + " (the recording is kept in " + part_.string() + ")";
    return false;
  }
  // Make the rename itself durable.
  const auto dir = target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
  // Best effort: the recording is already in place, so a folder that can't be opened or synced
  // doesn't change the result.
  if (const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}

std::string TimestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // Fills the local struct, where gmtime would return one shared by the whole process.
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

bool Save(const std::filesystem::path& file, const Recording& recording, std::string* error) {
  Writer w;
  if (!w.Open(file, recording.header, error)) return false;
  // Write returns nothing; a failure in any frame is remembered and comes out of Finish.
  for (const auto& f : recording.frames) w.Write(f);
  return w.Finish(error);
}

}  // namespace pp::vision::movement
