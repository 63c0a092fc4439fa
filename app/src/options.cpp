/*
 * Turns the command line into an Options value, or into an exit code and a text for the caller to
 * print; nothing here prints, exits or touches the disk. ParseOptions goes through the arguments
 * once from left to right, then checks the combinations that can only be judged when all of them
 * are known. The first error ends parsing with code 2 and no options. Help and version also end it
 * at once, with code 0, so later arguments are not looked at, while an earlier error still wins.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>

namespace pp::app {
namespace {

// Succeeds only if the whole string is one decimal number. "12x" fails because parsing stops at
// the x, and an empty string, a leading space or plus sign, or a value too large for long long
// fails too. Negative numbers pass, so callers check the range themselves.
bool ParseInt(const std::string& s, long long& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

}  // namespace

std::string VersionText() { return std::string("pebble-pals ") + PP_VERSION + "\n"; }

// This text is written by hand and not derived from the parser, so a new option or a changed
// default has to be entered here, in ParseOptions and in Options.
std::string HelpText() {
  return "Usage: pebble-pals [OPTIONS]\n"
         "  or:  pebble-pals workouts list|export|series|add ...  (see 'pebble-pals workouts --help')\n"
         "  or:  pebble-pals reminders list|clear|fire ID  (see 'pebble-pals reminders --help')\n"
         "  or:  pebble-pals data delete [--yes] | export FOLDER  (see 'pebble-pals data --help')\n"
         "\n"
         "Pebble Pals: physiotherapy exercise games for children, played in front of a webcam.\n"
         "\n"
         "Options:\n"
         "  --help                 show this text and exit\n"
         "  --version              show the version and exit\n"
         "  --data-dir DIR         folder for workouts, preferences and other data\n"
         "                         (default: $XDG_DATA_HOME/pebble-pals)\n"
         "  --headless             run without a window (no display needed)\n"
         "  --frames N             stop after N frames\n"
         "  --scene NAME           start in the scene NAME instead of the first scene\n"
         "  --list-scenes          print the names of all scenes and exit\n"
         "  --screenshot-dir DIR   save rendered frames as PNG files in DIR\n"
         "  --screenshot-every N   with --screenshot-dir: save every Nth frame (default 1)\n"
         "  --seed N               seed the random source (for reproducible runs)\n"
         "  --input-script FILE    drive the run from FILE: taps, touches, keys, waits and\n"
         "                         screenshots (docs/input-script.md); without --frames the\n"
         "                         run ends with the script; exit code 3 when an action failed\n"
         "  --windowed             start in a window (remembered for the next start)\n"
         "  --fullscreen           start full screen (remembered; F11 switches at any time)\n"
         "  --camera DEVICE        use the webcam DEVICE: its name or its device node (/dev/video2);\n"
         "                         remembered as the camera chosen in the settings\n"
         "  --list-cameras         print the webcams found (device node and name) and exit\n"
         "  --camera-file FILE     use a video file as the camera (looping at its own rate)\n"
         "  --camera-images DIR    use the PNG/JPEG/BMP images in DIR, in name order, as the camera\n"
         "  --camera-image-seconds S  with --camera-images: seconds each image is shown (default 1)\n"
         "  --movement FILE        replay a movement recording in place of the camera and the pose\n"
         "                         models (docs/movement-recordings.md); a headless run without\n"
         "                         --frames ends with the recording; exit code 2 for a bad file\n"
         "  --movement-loop        with --movement: start the recording again when it ends\n"
         "  --record-movement FILE write the pose models' outputs of this run to FILE (never the\n"
         "                         pictures)\n"
         "  --pose-model MODEL     BlazePose landmark model of the arm tracking: lite, full (default)\n"
         "                         or heavy (docs/upper-body-tracking.md)\n";
}

// Expects the arguments without the program name, since args[0] is already read as an option. When
// an option is repeated the last value wins, except for a contradicting window mode. The workouts,
// reminders and data commands from the help text have no branch here and would end as unknown
// options.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  Options o;
  // The options member stays empty, which tells the caller to print the output and exit.
  auto fail = [](std::string msg) {
    ParseResult r;
    r.exitCode = 2;
    r.output = "pebble-pals: " + msg + "\nTry 'pebble-pals --help'.\n";
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value and moves i past it, so the loop does not read it as an
    // option. It is taken whatever it looks like: "--scene --headless" asks for a scene called
    // "--headless". At the end of the list it returns false and leaves out untouched.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--help" || a == "-h") {
      return ParseResult{std::nullopt, 0, HelpText()};
    } else if (a == "--version") {
      return ParseResult{std::nullopt, 0, VersionText()};
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--list-scenes") {
      o.listScenes = true;
    } else if (a == "--list-cameras") {
      o.listCameras = true;
    } else if (a == "--windowed" || a == "--fullscreen") {
      // The optional tells "not given" from "windowed". After --windowed it holds false, so a
      // following --fullscreen differs and fails, while a second --windowed matches and passes.
      if (o.fullscreen && *o.fullscreen != (a == "--fullscreen")) return fail("--windowed and --fullscreen exclude each other");
      o.fullscreen = a == "--fullscreen";
    } else if (a == "--camera") {
      if (!value(v) || v.empty()) return fail("--camera needs a camera name or device node");
      o.camera = v;
    } else if (a == "--data-dir") {
      if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
      o.dataDir = v;
    } else if (a == "--frames") {
      // The order of the tests matters: the value is fetched first, then parsed into n, then
      // checked. The upper limit keeps n within int for the cast. Zero is accepted, but the
      // default -1 cannot be given by hand.
      if (!value(v) || !ParseInt(v, n) || n < 0 || n > 1'000'000'000) return fail("--frames needs a whole number >= 0");
      o.frames = static_cast<int>(n);
    } else if (a == "--scene") {
      if (!value(v) || v.empty()) return fail("--scene needs a scene name");
      o.scene = v;
    } else if (a == "--screenshot-dir") {
      if (!value(v) || v.empty()) return fail("--screenshot-dir needs a folder");
      o.screenshotDir = v;
    } else if (a == "--screenshot-every") {
      // Zero is refused, so a screenshotEvery of 0 after the loop can only mean that the option
      // was not given; the default chosen there relies on this.
      if (!value(v) || !ParseInt(v, n) || n < 1 || n > 1'000'000) return fail("--screenshot-every needs a whole number >= 1");
      o.screenshotEvery = static_cast<int>(n);
    } else if (a == "--input-script") {
      if (!value(v) || v.empty()) return fail("--input-script needs a file");
      o.inputScript = v;
    } else if (a == "--camera-file") {
      if (!value(v) || v.empty()) return fail("--camera-file needs a video file");
      o.cameraFile = v;
    } else if (a == "--camera-images") {
      if (!value(v) || v.empty()) return fail("--camera-images needs a folder");
      o.cameraImages = v;
    } else if (a == "--camera-image-seconds") {
      // Stays null when there is no value to convert, which the check below reads as an error.
      // That check also wants the whole text used up, so "2.5s" fails at the s. Writing !(s > 0.0)
      // instead of s <= 0.0 rejects NaN as well, and the upper limit of one day rejects infinity.
      char* end = nullptr;
      const double s = value(v) ? std::strtod(v.c_str(), &end) : 0.0;
      if (v.empty() || !end || *end || !(s > 0.0) || s > 86400.0)
        return fail("--camera-image-seconds needs a number of seconds > 0");
      o.cameraImageSeconds = s;
    } else if (a == "--movement") {
      if (!value(v) || v.empty()) return fail("--movement needs a recording file");
      o.movement = v;
    } else if (a == "--movement-loop") {
      o.movementLoop = true;
    } else if (a == "--record-movement") {
      if (!value(v) || v.empty()) return fail("--record-movement needs a file");
      o.recordMovement = v;
    } else if (a == "--pose-model") {
      if (!value(v) || (v != "lite" && v != "full" && v != "heavy")) return fail("--pose-model must be lite, full or heavy");
      o.poseModel = v;
    } else if (a == "--seed") {
      // The number is parsed as a signed long long, so the largest seed accepted is
      // 9223372036854775807, half the range of the unsigned field.
      if (!value(v) || !ParseInt(v, n) || n < 0) return fail("--seed needs a whole number >= 0");
      o.seed = static_cast<uint64_t>(n);
    } else {
      return fail("unknown option '" + a + "'");
    }
  }
  // A scripted run saves the frames its script asks for; others save every frame by default.
  if (!o.screenshotDir.empty() && o.screenshotEvery == 0 && o.inputScript.empty()) o.screenshotEvery = 1;
  // These checks wait until the loop is done so that the order of the options does not matter:
  // --movement-loop may stand before --movement.
  if (!o.cameraFile.empty() && !o.cameraImages.empty()) return fail("--camera-file and --camera-images exclude each other");
  if (o.movementLoop && o.movement.empty()) return fail("--movement-loop needs --movement");
  // The two paths are compared as written, without asking the file system.
  if (!o.movement.empty() && !o.recordMovement.empty() && o.movement == o.recordMovement)
    return fail("--record-movement must not overwrite the --movement file");
  if (!o.camera.empty() && (!o.cameraFile.empty() || !o.cameraImages.empty()))
    return fail("--camera names a webcam; it excludes --camera-file and --camera-images");
  return ParseResult{o, 0, {}};
}

}  // namespace pp::app
