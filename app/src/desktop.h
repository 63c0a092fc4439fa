// The desktop side of the game: camera choice and listing, the window's settings (full
// screen, icon), pausing while minimised, the check of the carried model files, the
// lost-camera notice and a clean stop on SIGINT/SIGTERM.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "options.h"

namespace pp {
class World;
class SdlWindowPresenter;
class Image;
namespace camera {
class CameraSystem;
}
}  // namespace pp

namespace pp::app {

/// --list-cameras: one "DEVICE<TAB>NAME" line per webcam; exit code 0 (also with none).
int ListCameras(std::FILE* out);

/// Remembers --fullscreen / --windowed, and gives the camera system the camera to open:
/// --camera (remembered from now on), else the one chosen before in the settings. A camera
/// named but not plugged in is warned about and opened once it appears.
void ApplyDesktopChoices(World& world, const Options& options);

/// Whether the window starts full screen (the remembered setting; windowed at first).
bool StartFullscreen(World& world);
/// Connects the window to the settings (full-screen toggle and F11, both remembered) and gives
/// it the game's icon.
void ConnectWindow(World& world, SdlWindowPresenter& window);
/// The application icon rendered at `size` x `size` pixels (empty when it cannot be read).
Image RenderAppIcon(int size);

/// A model file that is missing or has another sha256 than the one the game ships.
struct ModelProblem {
  std::string file;
  std::string what;  // "missing", or "damaged (sha256 ...)"
};
/// Checks each of the carried model files in `folder` against its sha256.
std::vector<ModelProblem> CheckModelFolder(const std::filesystem::path& folder);
/// The installed game checks its own models; with a problem it registers the
/// "ModelFilesProblem" scene (which file, and how to restore it), logs the problems, and
/// returns that scene's name for the run to start in. Empty when all is well, and for a game
/// run from the build tree (scripts/setup checks its model folder).
std::string CheckInstalledModels(World& world, const std::string& firstScene);

/// A notice above every scene while the camera in use is unplugged ("The camera was
/// unplugged"); it goes when a camera plays again.
void InstallCameraLostNotice(World& world);

/// SIGINT and SIGTERM ask the frame loop to stop (then scenes are torn down and everything
/// saved, as when the window closes).
void InstallStopSignals();
bool StopRequested();

}  // namespace pp::app
