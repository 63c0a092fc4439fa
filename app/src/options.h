// Command line of the pebble-pals executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pp::app {

struct Options {
  std::filesystem::path dataDir;  // empty: the default data folder
  bool headless = false;
  int frames = -1;  // -1: run until the window closes (headless: until stopped)
  std::string scene;  // empty: the first scene
  bool listScenes = false;
  std::filesystem::path screenshotDir;
  int screenshotEvery = 0;
  uint64_t seed = 0;
  std::filesystem::path inputScript;  // empty: no scripted input
  /// Camera input from a video file or a folder of images instead of the webcam.
  std::filesystem::path cameraFile;
  std::filesystem::path cameraImages;
  double cameraImageSeconds = 1.0;  // each image of --camera-images is shown this long
  /// Movement recording replayed in place of camera and pose models, and whether it repeats.
  std::filesystem::path movement;
  bool movementLoop = false;
  /// Movement recording written from what the pose drivers produce.
  std::filesystem::path recordMovement;
  /// BlazePose landmark model: "lite", "full" or "heavy".
  std::string poseModel = "full";
  /// The webcam to use (its name or device path); remembered as the settings' choice.
  std::string camera;
  bool listCameras = false;
  /// --fullscreen / --windowed; unset: the remembered setting (windowed at first).
  std::optional<bool> fullscreen;
};

struct ParseResult {
  std::optional<Options> options;  // nullopt: exit with `exitCode` after printing `output`
  int exitCode = 0;
  std::string output;
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string HelpText();
std::string VersionText();

}  // namespace pp::app
