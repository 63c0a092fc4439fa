// Synthetic movement recordings: a child-sized skeleton (about 1.22 m tall) moved by joint
// angles through repetitions of one exercise, seen by a mirrored front camera and turned into
// what MoveNet would output (17 keypoints in 0..1 of the square model input, with scores),
// with per-keypoint jitter, missed detections and drifting confidences. For demos without a
// child in front of the camera and for end-to-end tests of tracking and games.
//
// Left and right name the child's own sides, which are the picture's sides in the mirrored
// view: the same words as QVRBodyPart (side Left moves LeftKnee / LeftHand, read from MoveNet's
// RIGHT_ keypoints).
//
// Timing of each repetition: `riseSeconds` of smooth raise to `angle`, `holdSeconds` held,
// `lowerSeconds` back down, `restSeconds` at rest; the recording starts with `leadInSeconds` at
// rest (for calibrations) and ends with one second at rest. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pp/vision/movement/recording.h"

namespace pp::vision::synth {

enum class Exercise {
  HipFlexion,       // standing, facing the camera: one knee lifted forward to the hip angle
  KneeExtension,    // seated, side view: one shin swung forward from hanging to the knee angle
  ShoulderFlexion,  // standing, facing the camera: arms raised forward to the shoulder angle
  NeckExtension,    // standing, facing the camera: head tilted back by the angle
  SpineExtension,   // standing, facing the camera: upper body lifted from a forward slump by the angle
};
enum class Side { Left, Right, Alternate, Both };

struct Options {
  Exercise exercise = Exercise::HipFlexion;
  int reps = 5;
  double holdSeconds = 2.0;
  Side side = Side::Alternate;  // Neck and spine exercises have no side
  /// Degrees the moving joint reaches; nullopt: the exercise's usual goal (hip 90, knee 70,
  /// shoulder 150, neck 40, spine 40).
  std::optional<double> angle;
  double noise = 0.003;     // standard deviation of the keypoint jitter, model units
  double dropRate = 0.0;    // chance per keypoint and frame of a missed detection
  double seconds = 0.0;     // > 0: the recording's length (cut or padded at rest)
  double fps = 30.0;
  uint64_t seed = 1;
  double leadInSeconds = 2.0;
  double riseSeconds = 1.0;
  double lowerSeconds = 1.0;
  double restSeconds = 1.5;
  /// Also the BlazePose stream (33 landmarks of the same body); nullopt: for the shoulder
  /// exercise only, the one the BlazePose driver tracks.
  std::optional<bool> blazepose;
  int cameraWidth = 1280;
  int cameraHeight = 720;
  /// Neck and spine exercises: the face stream too (the face driver's detection and 468
  /// landmarks, a head-and-shoulders close-up), with the mouth opened in every hold.
  bool face = true;
  bool mouthOpen = true;
};

/// What the synthetic face does at one moment (the truth the face stream was made from).
struct FacePose {
  double pitchDegrees = 0;  // positive: head tilted back
  double yawDegrees = 0;    // positive: nose towards the picture's right
  double rollDegrees = 0;   // positive: top of the head towards the picture's left
  double mouth = 0;         // 0 closed .. 1 wide open
  double centerY = 0;       // face centre, 0..1 of the square picture from the top
};

/// One repetition's schedule, seconds from the recording's start.
struct Rep {
  Side side;  // Left, Right or Both
  double start, holdStart, holdEnd, end;
};

/// "hip-flexion", "knee-extension", "shoulder-flexion", "neck-extension", "spine-extension".
std::optional<Exercise> ParseExercise(std::string_view name);
const char* ExerciseName(Exercise e);
/// "left", "right", "alternate", "both".
std::optional<Side> ParseSide(std::string_view name);
const char* SideName(Side s);
/// Empty when the options are usable; else what is wrong with them.
std::string CheckOptions(const Options& options);

double GoalAngle(const Options& options);
std::vector<Rep> PlanReps(const Options& options);
/// Length of the recording in seconds.
double Duration(const Options& options);
/// The true joint angle (degrees) of the `limb` side (Left or Right) at time `t`.
double AngleAt(const Options& options, double t, Side limb);

/// Whether Synthesize writes the BlazePose stream for these options.
bool WritesBlazePose(const Options& options);

/// The synthetic face at time `t` (neck and spine exercises; a still face otherwise). Neck:
/// the head tilts back by the exercise angle. Spine: slumped, the face sits low and looks a
/// little down; lifting the upper body raises it by about a fifth of the picture. The mouth is
/// open (1) in the middle half of every hold, with 0.2 s to open and to close.
FacePose FaceAt(const Options& options, double t);

/// The recording (frames at 1/fps from t = 0, camera ids from 1). Options must pass
/// CheckOptions (throws std::invalid_argument otherwise).
movement::Recording Synthesize(const Options& options);

}  // namespace pp::vision::synth
