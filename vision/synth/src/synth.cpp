#include "pp/vision/synth/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "pp/vision/face/face_mesh_builder.h"

namespace pp::vision::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

struct V3 {
  double x = 0, y = 0, z = 0;  // metres: x to the picture's right, y up, z towards the camera
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// Turns `p` about the horizontal (x) axis through `pivot`: positive angles tip the top of the
// point towards the camera.
V3 TipForward(V3 p, V3 pivot, double deg) {
  const double c = std::cos(deg * kDeg), s = std::sin(deg * kDeg);
  const V3 r = p - pivot;
  return pivot + V3{r.x, r.y * c - r.z * s, r.y * s + r.z * c};
}

// Keypoint indices (MoveNet order). In the mirrored view MoveNet's RIGHT_ keypoints are the
// child's left side, on the picture's left.
enum K : size_t {
  NOSE, LEYE, REYE, LEAR, REAR, LSHO, RSHO, LELB, RELB, LWRI, RWRI, LHIP, RHIP, LKNE, RKNE, LANK, RANK
};

// splitmix64: the same numbers on every platform (std distributions are not).
struct Rng {
  uint64_t s;
  uint64_t Next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Normal() {
    const double u = std::max(Uniform(), 1e-300), v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * v);
  }
};

double Ease(double u) { return 0.5 - 0.5 * std::cos(kPi * std::clamp(u, 0.0, 1.0)); }

struct Body {
  std::array<V3, 17> p;
  std::array<double, 17> conf;
};

// Standing child facing the camera, arms hanging.
Body Standing() {
  Body b;
  auto both = [&](size_t l, size_t r, double x, double y, double z, double c) {
    b.p[l] = {x, y, z};  // MoveNet LEFT_: the child's right side, picture right
    b.p[r] = {-x, y, z};
    b.conf[l] = b.conf[r] = c;
  };
  b.p[NOSE] = {0, 1.10, 0.09};
  b.conf[NOSE] = 0.88;
  both(LEYE, REYE, 0.032, 1.13, 0.07, 0.86);
  both(LEAR, REAR, 0.065, 1.11, 0.0, 0.74);
  both(LSHO, RSHO, 0.14, 0.97, 0.0, 0.85);
  both(LELB, RELB, 0.16, 0.77, 0.0, 0.78);
  both(LWRI, RWRI, 0.17, 0.59, 0.02, 0.72);
  both(LHIP, RHIP, 0.085, 0.62, 0.0, 0.80);
  both(LKNE, RKNE, 0.085, 0.33, 0.01, 0.78);
  both(LANK, RANK, 0.085, 0.06, 0.0, 0.70);
  return b;
}

constexpr double kThigh = 0.29, kShin = 0.27, kUpperArm = 0.20, kForearm = 0.18;

// The keypoints of the child's `left` (true) or right side: hip, knee, ankle, shoulder, elbow, wrist.
struct Limb {
  size_t hip, knee, ankle, shoulder, elbow, wrist;
};
Limb SideOf(bool left) {
  return left ? Limb{RHIP, RKNE, RANK, RSHO, RELB, RWRI} : Limb{LHIP, LKNE, LANK, LSHO, LELB, LWRI};
}

void LiftKnee(Body& b, bool left, double deg) {
  const Limb s = SideOf(left);
  const double t = deg * kDeg;
  b.p[s.knee] = b.p[s.hip] + V3{0, -std::cos(t), std::sin(t)} * kThigh;
  // The shin hangs about straight down while the knee comes up (a marching knee raise).
  const double shin = std::max(0.0, t - std::min(t, 100 * kDeg));
  b.p[s.ankle] = b.p[s.knee] + V3{0, -std::cos(shin), std::sin(shin)} * kShin;
  // Less sure of a knee and ankle that point at the camera.
  b.conf[s.knee] -= 0.12 * std::sin(t);
  b.conf[s.ankle] -= 0.10 * std::sin(t);
}

void RaiseArm(Body& b, bool left, double deg) {
  const Limb s = SideOf(left);
  const double t = deg * kDeg;
  const V3 dir{0, -std::cos(t), std::sin(t)};
  b.p[s.elbow] = b.p[s.shoulder] + dir * kUpperArm;
  b.p[s.wrist] = b.p[s.elbow] + dir * kForearm;
  b.conf[s.elbow] -= 0.15 * std::sin(t);  // foreshortened at 90 degrees
}

// Seated, turned sideways: the child faces the picture's right; the left side is nearer.
Body Seated() {
  Body b;
  auto put = [&](size_t k, double x, double y, double z, double c) {
    b.p[k] = {x, y, z};
    b.conf[k] = c;
  };
  const double near = 0.09, far = -0.09;
  put(NOSE, 0.12, 0.93, 0, 0.85);
  put(REYE, 0.09, 0.96, near * 0.4, 0.82);
  put(LEYE, 0.09, 0.96, far * 0.4, 0.45);
  put(REAR, 0.01, 0.94, near, 0.78);
  put(LEAR, 0.01, 0.94, far, 0.20);
  put(RSHO, 0.02, 0.78, near * 1.4, 0.82);
  put(LSHO, 0.00, 0.78, far * 1.4, 0.50);
  put(RELB, 0.06, 0.58, near * 1.6, 0.75);
  put(LELB, 0.04, 0.58, far * 1.6, 0.35);
  put(RWRI, 0.19, 0.50, near * 1.6, 0.70);
  put(LWRI, 0.17, 0.50, far * 1.6, 0.30);
  put(RHIP, 0.0, 0.44, near, 0.78);
  put(LHIP, -0.01, 0.44, far, 0.50);
  put(RKNE, 0.30, 0.46, near, 0.80);
  put(LKNE, 0.29, 0.46, far, 0.48);
  for (size_t k : {RKNE, LKNE}) b.p[k + 2] = b.p[k] + V3{0, -kShin, 0};
  b.conf[RANK] = 0.75;
  b.conf[LANK] = 0.42;
  return b;
}

void ExtendKnee(Body& b, bool left, double deg) {
  const size_t knee = left ? RKNE : LKNE, ankle = left ? RANK : LANK;
  const double t = deg * kDeg;
  b.p[ankle] = b.p[knee] + V3{std::sin(t), -std::cos(t), 0} * kShin;
}

struct View {
  double centerX, centerY;  // metres, the point at the model input's centre
  double scale;             // model units per metre at the distance `distance`
  double distance;          // camera to body plane, metres
};

KeypointResult Project(const View& v, V3 p, double conf) {
  const double persp = v.distance / (v.distance - p.z);
  return {static_cast<float>(0.5 + v.scale * (p.x - v.centerX) * persp),
          static_cast<float>(0.5 - v.scale * (p.y - v.centerY) * persp), static_cast<float>(conf)};
}

// The 33 BlazePose landmarks of a body, in the landmark model's order (its RIGHT_ points are
// MoveNet's RIGHT_ keypoints: in the mirrored view the child's left side, on the picture's
// left). Hands, mouth, inner and outer eyes, heels and toes are placed from the 17 joints.
std::array<V3, 33> BlazePoseBody(const Body& b) {
  std::array<V3, 33> p{};
  auto hand = [&](size_t elbow, size_t wrist, size_t pinky, size_t index, size_t thumb, double outward) {
    const V3 w = b.p[wrist], d = w - b.p[elbow];
    const double len = std::max(1e-9, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    const V3 u = d * (1.0 / len);
    p[pinky] = w + u * 0.07 + V3{outward * 0.02, 0, 0};
    p[index] = w + u * 0.08 + V3{-outward * 0.01, 0, 0};
    p[thumb] = w + u * 0.04 + V3{-outward * 0.025, 0, 0.01};
  };
  // MediaPipe order: 1-3 left eye, 4-6 right eye, 7/8 ears, 9/10 mouth, 11.. left/right pairs.
  const V3 nose = b.p[NOSE];
  p[0] = nose;
  p[2] = b.p[LEYE];
  p[5] = b.p[REYE];
  for (auto [eye, inner, outer] : {std::array<size_t, 3>{2, 1, 3}, std::array<size_t, 3>{5, 4, 6}}) {
    const double side = p[eye].x >= nose.x ? 1.0 : -1.0;
    p[inner] = p[eye] + V3{-0.012 * side, 0, 0.005};
    p[outer] = p[eye] + V3{0.012 * side, 0, -0.005};
  }
  p[7] = b.p[LEAR];
  p[8] = b.p[REAR];
  const double lside = b.p[LEYE].x >= nose.x ? 1.0 : -1.0;
  p[9] = nose + V3{0.02 * lside, -0.035, -0.005};
  p[10] = nose + V3{-0.02 * lside, -0.035, -0.005};
  const size_t mn[] = {LSHO, RSHO, LELB, RELB, LWRI, RWRI};
  for (size_t i = 0; i < 6; ++i) p[11 + i] = b.p[mn[i]];
  hand(LELB, LWRI, 17, 19, 21, b.p[LWRI].x >= b.p[RWRI].x ? 1.0 : -1.0);
  hand(RELB, RWRI, 18, 20, 22, b.p[LWRI].x >= b.p[RWRI].x ? -1.0 : 1.0);
  const size_t legs[] = {LHIP, RHIP, LKNE, RKNE, LANK, RANK};
  for (size_t i = 0; i < 6; ++i) p[23 + i] = b.p[legs[i]];
  for (size_t s = 0; s < 2; ++s) {
    const V3 ankle = p[27 + s];
    p[29 + s] = ankle + V3{0, -0.03, -0.04};
    p[31 + s] = ankle + V3{0, -0.05, 0.11};
  }
  return p;
}

double PhaseAngle(const Options& o, const Rep& r, double t) {
  const double goal = GoalAngle(o);
  if (t < r.start || t >= r.end) return 0.0;
  if (t < r.holdStart) return goal * Ease((t - r.start) / std::max(1e-9, r.holdStart - r.start));
  if (t < r.holdEnd) return goal;
  return goal * (1.0 - Ease((t - r.holdEnd) / std::max(1e-9, r.end - r.holdEnd)));
}

bool HasSides(Exercise e) {
  return e == Exercise::HipFlexion || e == Exercise::KneeExtension || e == Exercise::ShoulderFlexion;
}

}  // namespace

std::optional<Exercise> ParseExercise(std::string_view n) {
  for (auto e : {Exercise::HipFlexion, Exercise::KneeExtension, Exercise::ShoulderFlexion,
                 Exercise::NeckExtension, Exercise::SpineExtension})
    if (n == ExerciseName(e)) return e;
  return std::nullopt;
}

const char* ExerciseName(Exercise e) {
  switch (e) {
    case Exercise::HipFlexion: return "hip-flexion";
    case Exercise::KneeExtension: return "knee-extension";
    case Exercise::ShoulderFlexion: return "shoulder-flexion";
    case Exercise::NeckExtension: return "neck-extension";
    case Exercise::SpineExtension: return "spine-extension";
  }
  return "?";
}

std::optional<Side> ParseSide(std::string_view n) {
  for (auto s : {Side::Left, Side::Right, Side::Alternate, Side::Both})
    if (n == SideName(s)) return s;
  return std::nullopt;
}

const char* SideName(Side s) {
  switch (s) {
    case Side::Left: return "left";
    case Side::Right: return "right";
    case Side::Alternate: return "alternate";
    case Side::Both: return "both";
  }
  return "?";
}

double GoalAngle(const Options& o) {
  if (o.angle) return *o.angle;
  switch (o.exercise) {
    case Exercise::HipFlexion: return 90;
    case Exercise::KneeExtension: return 70;
    case Exercise::ShoulderFlexion: return 150;
    case Exercise::NeckExtension: return 40;
    case Exercise::SpineExtension: return 40;
  }
  return 0;
}

std::string CheckOptions(const Options& o) {
  auto finite = [](double v) { return std::isfinite(v); };
  if (o.reps < 0 || o.reps > 100000) return "--reps must be between 0 and 100000";
  if (!finite(o.holdSeconds) || o.holdSeconds < 0 || o.holdSeconds > 3600) return "--hold must be 0..3600 seconds";
  if (!finite(o.noise) || o.noise < 0 || o.noise > 0.2) return "--noise must be 0..0.2 (model units)";
  if (!finite(o.dropRate) || o.dropRate < 0 || o.dropRate > 1) return "--drop-rate must be 0..1";
  if (!finite(o.seconds) || o.seconds < 0 || o.seconds > 24 * 3600) return "--seconds must be 0..86400";
  if (!finite(o.fps) || o.fps < 1 || o.fps > 240) return "--fps must be 1..240";
  const double goal = GoalAngle(o);
  const double maxAngle = o.exercise == Exercise::ShoulderFlexion ? 180 : o.exercise == Exercise::HipFlexion ? 130 : 90;
  if (!finite(goal) || goal < 0 || goal > maxAngle) return "--angle must be 0.." + std::to_string(static_cast<int>(maxAngle)) + " degrees for this exercise";
  for (double s : {o.leadInSeconds, o.riseSeconds, o.lowerSeconds, o.restSeconds})
    if (!finite(s) || s < 0 || s > 3600) return "phase lengths must be 0..3600 seconds";
  if (o.cameraWidth < 1 || o.cameraHeight < 1 || o.cameraWidth > 65535 || o.cameraHeight > 65535)
    return "camera size must be 1..65535 pixels";
  if (Duration(o) > 24 * 3600) return "the recording would be longer than a day";
  return {};
}

std::vector<Rep> PlanReps(const Options& o) {
  std::vector<Rep> reps;
  double t = o.leadInSeconds;
  for (int i = 0; i < o.reps; ++i) {
    Side side = o.side;
    if (!HasSides(o.exercise)) side = Side::Both;
    if (side == Side::Alternate) side = i % 2 == 0 ? Side::Left : Side::Right;
    Rep r{side, t, t + o.riseSeconds, t + o.riseSeconds + o.holdSeconds,
               t + o.riseSeconds + o.holdSeconds + o.lowerSeconds};
    reps.push_back(r);
    t = r.end + o.restSeconds;
  }
  return reps;
}

double Duration(const Options& o) {
  if (o.seconds > 0) return o.seconds;
  const double rep = o.riseSeconds + o.holdSeconds + o.lowerSeconds + o.restSeconds;
  return o.leadInSeconds + o.reps * rep + 1.0;
}

double AngleAt(const Options& o, double t, Side limb) {
  const double rep = o.riseSeconds + o.holdSeconds + o.lowerSeconds + o.restSeconds;
  if (t < o.leadInSeconds || rep <= 0) return 0.0;
  const auto i = static_cast<int>((t - o.leadInSeconds) / rep);
  if (i < 0 || i >= o.reps) return 0.0;
  Side side = o.side;
  if (!HasSides(o.exercise)) side = Side::Both;
  if (side == Side::Alternate) side = i % 2 == 0 ? Side::Left : Side::Right;
  if (side != Side::Both && side != limb) return 0.0;
  const double start = o.leadInSeconds + i * rep;
  const Rep r{side, start, start + o.riseSeconds, start + o.riseSeconds + o.holdSeconds,
                   start + o.riseSeconds + o.holdSeconds + o.lowerSeconds};
  return PhaseAngle(o, r, t);
}

bool WritesBlazePose(const Options& o) { return o.blazepose.value_or(o.exercise == Exercise::ShoulderFlexion); }

FacePose FaceAt(const Options& o, double t) {
  FacePose f;
  const double angle = AngleAt(o, t, Side::Left);
  // A child never holds the head quite still.
  f.yawDegrees = 3.0 * std::sin(2 * kPi * 0.17 * t);
  f.rollDegrees = 2.0 * std::sin(2 * kPi * 0.11 * t + 0.5);
  if (o.exercise == Exercise::NeckExtension) {
    f.pitchDegrees = angle;
    f.centerY = 0.46;
  } else if (o.exercise == Exercise::SpineExtension) {
    const double goal = GoalAngle(o);
    const double up = goal > 0 ? angle / goal : 1.0;  // 0 slumped .. 1 upright
    f.pitchDegrees = -15.0 * (1.0 - up);
    f.centerY = 0.64 - 0.22 * up;
  } else {
    f.centerY = 0.46;
  }
  if (o.mouthOpen) {
    for (const Rep& r : PlanReps(o)) {
      const double quarter = 0.25 * (r.holdEnd - r.holdStart);
      const double open = r.holdStart + quarter, close = r.holdEnd - quarter;
      if (t < open - 0.2 || t > close + 0.2 || close <= open) continue;
      f.mouth = std::min(Ease((t - (open - 0.2)) / 0.2), 1.0 - Ease((t - close) / 0.2));
    }
  }
  return f;
}

namespace {

// The face driver's output for a synthetic face: the canonical face model posed by `pose`,
// seen in a close-up (the face about a third of the picture high) by a mirrored camera, with
// the landmark labels of the mirrored crop the driver makes (see vision/face: the person's
// left eye, 263, on the picture's left).
std::vector<Vec3> FaceLandmarks(const FacePose& pose, Rng& rng, double noise) {
  const auto canonical = face::FaceMeshBuilder::CanonicalVertices();
  const double scale = 0.34 / 17.7;  // picture units per centimetre (forehead to chin 17.7 cm)
  const double drop = 0.12 * 17.7 * pose.mouth;  // jaw drop at full opening, centimetres
  const double p = pose.pitchDegrees * kDeg, y = pose.yawDegrees * kDeg, r = pose.rollDegrees * kDeg;
  const V3 pivot{0, -11.0, -6.0};  // the top of the neck, behind the chin
  std::vector<Vec3> out(canonical.size());
  for (size_t i = 0; i < canonical.size(); ++i) {
    V3 v{-canonical[i].x, canonical[i].y, canonical[i].z};  // mirrored: x to the picture's right
    // The jaw opens below the inner upper lip, less towards the sides of the face.
    const double below = std::clamp((-3.99 - v.y) / 0.6, 0.0, 1.0);
    const double inner = std::clamp((7.0 - std::abs(v.x)) / 3.0, 0.0, 1.0);
    v.y -= drop * below * inner;
    // Tilt back about the neck (the top goes away from the viewer), then turn, then lean.
    V3 q = v - pivot;
    q = {q.x, q.y * std::cos(p) + q.z * std::sin(p), -q.y * std::sin(p) + q.z * std::cos(p)};
    q = q + pivot;
    q = {q.x * std::cos(y) + q.z * std::sin(y), q.y, -q.x * std::sin(y) + q.z * std::cos(y)};
    q = {q.x * std::cos(r) - q.y * std::sin(r), q.x * std::sin(r) + q.y * std::cos(r), q.z};
    out[i] = {static_cast<float>(0.5 + scale * q.x + noise * rng.Normal()),
              static_cast<float>(pose.centerY - scale * q.y + noise * rng.Normal()),
              static_cast<float>(-scale * q.z)};
  }
  return out;
}

FaceBox BoxOf(const std::vector<Vec3>& lm, float score, bool detector) {
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (const Vec3& v : lm) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  FaceBox b;
  b.score = score;
  const float s = std::min(maxX - minX, maxY - minY);
  const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  b.rect = {cx - s / 2, cy - s / 2, s, s};
  auto at = [&](size_t i) { return Vec2{lm[i].x, lm[i].y}; };
  if (detector)  // eye on the picture's left first, then the other eye, nose, mouth, ears
    b.keypoints = {at(263), at(33), at(1), at(13), at(454), at(234)};
  else
    b.keypoints = {at(263), at(33)};
  return b;
}

}  // namespace

movement::Recording Synthesize(const Options& o) {
  if (const std::string why = CheckOptions(o); !why.empty()) throw std::invalid_argument(why);
  movement::Recording rec;
  const bool blazepose = WritesBlazePose(o);
  rec.header.streams = {"movenet"};
  if (blazepose) rec.header.streams.push_back("blazepose");
  const bool withFace = o.face && (o.exercise == Exercise::NeckExtension || o.exercise == Exercise::SpineExtension);
  if (withFace) rec.header.streams.push_back("face");
  Rng faceRng{o.seed * 0x9E3779B97F4A7C15ULL + 0xFACEULL};
  std::optional<std::vector<Vec3>> previousLandmarks;
  char desc[256];
  std::snprintf(desc, sizeof desc, "synthetic %s: reps %d, hold %g s, side %s, angle %g, noise %g, drop rate %g, seed %llu",
                ExerciseName(o.exercise), o.reps, o.holdSeconds, SideName(o.side), GoalAngle(o),
                o.noise, o.dropRate, static_cast<unsigned long long>(o.seed));
  rec.header.source = desc;

  const bool seated = o.exercise == Exercise::KneeExtension;
  // Arms raised overhead need room above the head: the shoulder exercise is framed a little
  // wider, so that raised hands stay inside the guide frame.
  const View view = seated                                        ? View{0.22, 0.55, 0.95, 2.4}
                    : o.exercise == Exercise::ShoulderFlexion ? View{0.0, 0.70, 0.58, 2.4}
                                                              : View{0.0, 0.65, 0.66, 2.4};
  const Body rest = seated ? Seated() : Standing();
  const auto count = static_cast<size_t>(std::floor(Duration(o) * o.fps + 1e-9)) + 1;
  rec.frames.reserve(count);
  Rng rng{o.seed * 0x2545F4914F6CDD1DULL + 0x1234567ULL};
  // Each keypoint's score drifts slowly, at its own rate and phase.
  std::array<double, 17> driftRate{}, driftPhase{};
  for (size_t k = 0; k < 17; ++k) {
    driftRate[k] = 0.1 + 0.3 * rng.Uniform();
    driftPhase[k] = 2 * kPi * rng.Uniform();
  }
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / o.fps;
    Body b = rest;
    const double left = AngleAt(o, t, Side::Left), right = AngleAt(o, t, Side::Right);
    switch (o.exercise) {
      case Exercise::HipFlexion: {
        LiftKnee(b, true, left);
        LiftKnee(b, false, right);
        // The body leans a little over the standing leg.
        const double shift = 0.02 * (std::sin(left * kDeg) - std::sin(right * kDeg));
        for (auto& p : b.p) p.x += shift;
        break;
      }
      case Exercise::KneeExtension:
        ExtendKnee(b, true, left);
        ExtendKnee(b, false, right);
        break;
      case Exercise::ShoulderFlexion:
        RaiseArm(b, true, left);
        RaiseArm(b, false, right);
        break;
      case Exercise::NeckExtension: {
        const V3 pivot{0, 1.03, -0.01};
        for (size_t k : {NOSE, LEYE, REYE, LEAR, REAR}) b.p[k] = TipForward(b.p[k], pivot, -left);
        b.conf[LEYE] -= 0.002 * left;
        b.conf[REYE] -= 0.002 * left;
        break;
      }
      case Exercise::SpineExtension: {
        // At rest the upper body slumps forward by the goal angle; lifting it straightens it.
        const double lean = GoalAngle(o) - left;
        const V3 pivot{0, 0.62, 0};
        for (size_t k = NOSE; k <= RWRI; ++k) b.p[k] = TipForward(b.p[k], pivot, lean);
        break;
      }
    }
    // A child never stands quite still.
    const double swayX = 0.006 * std::sin(2 * kPi * 0.23 * t), swayY = 0.003 * std::sin(2 * kPi * 0.31 * t + 1.0);
    movement::Frame f;
    f.camera.id = i + 1;
    f.camera.time = t;
    f.camera.width = o.cameraWidth;
    f.camera.height = o.cameraHeight;
    f.camera.mirrorHorizontal = true;  // a front camera, shown like a mirror
    movement::MoveNetSample s;
    s.sourceFrameId = f.camera.id;
    const bool frameMissed = o.dropRate > 0 && rng.Uniform() < o.dropRate * 0.2;
    for (size_t k = 0; k < 17; ++k) {
      KeypointResult r = Project(view, b.p[k] + V3{swayX, swayY, 0}, b.conf[k]);
      double c = r.confidence + 0.05 * std::sin(2 * kPi * driftRate[k] * t + driftPhase[k]) + 0.02 * rng.Normal();
      double x = r.x + o.noise * rng.Normal(), y = r.y + o.noise * rng.Normal();
      if (frameMissed || (o.dropRate > 0 && rng.Uniform() < o.dropRate)) {
        // A missed keypoint: a low score and a guess somewhere near.
        c = 0.02 + 0.2 * rng.Uniform();
        x += 0.05 * rng.Normal();
        y += 0.05 * rng.Normal();
      }
      s.keypoints[k] = {static_cast<float>(std::clamp(x, 0.0, 1.0)), static_cast<float>(std::clamp(y, 0.0, 1.0)),
                        static_cast<float>(std::clamp(c, 0.0, 1.0))};
    }
    f.movenet = s;
    if (blazepose) {
      movement::BlazePoseSample bp;
      bp.sourceFrameId = f.camera.id;
      BlazePoseOutput& out = bp.output;
      const std::array<V3, 33> body = BlazePoseBody(b);
      // Confidences of the 33 follow the MoveNet joint they come from (hands: the wrist).
      static constexpr size_t kFrom[33] = {NOSE, LEYE, LEYE, LEYE, REYE, REYE, REYE, LEAR, REAR, NOSE, NOSE,
                                           LSHO, RSHO, LELB, RELB, LWRI, RWRI, LWRI, RWRI, LWRI, RWRI, LWRI, RWRI,
                                           LHIP, RHIP, LKNE, RKNE, LANK, RANK, LANK, RANK, LANK, RANK};
      const V3 hips = (body[23] + body[24]) * 0.5;
      for (size_t k = 0; k < 33; ++k) {
        const V3 q = body[k] + V3{swayX, swayY, 0};
        const KeypointResult r = Project(view, q, 0);
        const double vis = std::clamp(0.75 + 0.3 * (b.conf[kFrom[k]] - 0.6) + 0.01 * rng.Normal(), 0.0, 0.999);
        out.landmarks[k] = {static_cast<float>(std::clamp(r.x + o.noise * rng.Normal(), -0.5, 1.5)),
                            static_cast<float>(std::clamp(r.y + o.noise * rng.Normal(), -0.5, 1.5)),
                            static_cast<float>(-view.scale * (body[k].z - hips.z)), static_cast<float>(vis),
                            static_cast<float>(std::clamp(vis + 0.05, 0.0, 0.999))};
        out.world[k] = {static_cast<float>(body[k].x - hips.x), static_cast<float>(hips.y - body[k].y),
                        static_cast<float>(hips.z - body[k].z)};
      }
      PoseRegion region;
      region.score = 0.97f;
      const KeypointResult h = Project(view, hips + V3{swayX, swayY, 0}, 0);
      const KeypointResult n = Project(view, body[0] + V3{swayX, swayY, 0}, 0);
      region.keypoints[0] = {h.x, h.y};
      region.keypoints[1] = {h.x + 1.2f * (n.x - h.x), h.y + 1.2f * (n.y - h.y)};
      const float side = 2.0f * std::hypot(region.keypoints[1].x - h.x, region.keypoints[1].y - h.y);
      region.box = {h.x, h.y, side, side};
      region.fromDetector = i == 0;
      out.region = region;
      out.hasLandmarks = true;
      // A missed frame: the landmark model is unsure of the crop.
      out.landmarkScore = frameMissed ? 0.25f : static_cast<float>(std::clamp(0.96 + 0.01 * rng.Normal(), 0.0, 1.0));
      f.blazepose = bp;
    }
    if (withFace) {
      FaceResult face;
      face.sourceFrameId = f.camera.id;
      if (frameMissed) {
        previousLandmarks.reset();  // the detector found nobody: it runs again next frame
      } else {
        std::vector<Vec3> lm = FaceLandmarks(FaceAt(o, t), faceRng, 0.3 * o.noise);
        face.meshScore = static_cast<float>(24.0 + 0.5 * faceRng.Normal());
        face.detection = previousLandmarks ? BoxOf(*previousLandmarks, face.meshScore, false)
                                           : BoxOf(lm, static_cast<float>(0.9 + 0.02 * faceRng.Uniform()), true);
        previousLandmarks = lm;
        face.landmarks = std::move(lm);
      }
      f.face = std::move(face);
    }
    rec.frames.push_back(f);
  }
  return rec;
}

}  // namespace pp::vision::synth
