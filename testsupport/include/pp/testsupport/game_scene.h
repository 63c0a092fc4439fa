// Game scenes driven headless in tests: a world with input and the UI, drawn only on the
// frames a test photographs (drawing every frame would make the tests slow), its workouts in a
// temporary folder, the effect packs it plays counted by name.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pp/core/event.h"
#include "pp/core/preferences.h"
#include "pp/core/time.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/render/render_system.h"
#include "pp/vision/movement/recording.h"
#include "pp/workouts/workout_entities.h"

namespace pp::testsupport {

/// Where a test's picture `fileName` goes: $PP_BINARY_DIR (the build folder, set by ctest),
/// else the temporary folder.
std::filesystem::path ScreenshotPath(const std::string& fileName);

/// Draws a world headless, but only the frames asked for.
class Screenshots {
 public:
  /// Installs the UI system (drawn as the renderer's layer; after the InputSystem where the
  /// world has one) and the drawing step into `world`, which must outlive this. `frame`: the
  /// window the headless presenter stands for.
  explicit Screenshots(World& world, HeadlessPresenter::Options frame = {});
  ~Screenshots();
  Screenshots(const Screenshots&) = delete;
  Screenshots& operator=(const Screenshots&) = delete;

  /// Draws the frame that `step` runs, writes it to ScreenshotPath(fileName) (a failed write
  /// fails the test) and returns the path.
  std::filesystem::path Take(const std::string& fileName, const std::function<void()>& step);
  /// The same for one frame of `seconds`.
  std::filesystem::path Take(const std::string& fileName, double seconds);

  RenderSystem& render() { return *render_; }

 private:
  struct DrawOnRequest;
  World& world_;
  HeadlessPresenter presenter_;
  std::unique_ptr<RenderSystem> render_;
  DrawOnRequest* draw_ = nullptr;  // owned by the world
};

/// Plays `recording` into `world` as the camera would (movement::Replay, not looping), runs
/// `load` (which loads the scene) and then frames until the recording has ended, `maxFrames` at
/// most. Each frame is `frame(i)` (which must advance the world, e.g. by taking a screenshot),
/// else `world.Frame(frameSeconds)`. Returns the number of frames run.
int ReplayRecording(World& world, const vision::movement::Recording& recording, const std::function<void()>& load,
                    double frameSeconds, int maxFrames, const std::function<void(int)>& frame = {});

struct GameSceneOptions {
  std::string label;  // the temporary folder is pp-LABEL-…
  std::string shotPrefix;  // pictures are PREFIX + name + ".png"
  uint64_t seed = 1;
  double frameSeconds = 1.0 / 60.0;  // the frame that Shot draws
};

/// A fixture for a game scene: MakeWorld, then register the game's scene and load it. The
/// world has input, the UI, the screenshots and an empty room scene (scene_names::kMeta) to
/// go back to; workouts are saved into a fresh temporary folder, removed afterwards.
class GameSceneTest : public ::testing::Test {
 protected:
  void MakeWorld(const GameSceneOptions& options);
  /// Disconnects, destroys the world and removes the workouts' folder; overrides that reset
  /// statics of their own call this first.
  void TearDown() override;

  /// Draws the next frame into shotPrefix + name + ".png".
  void Shot(const std::string& name);
  /// The workouts saved so far, read back from the folder.
  std::vector<E_Workout> Saved();
  Preferences& prefs() { return world_->preferences(); }

  std::filesystem::path folder_;
  ManualWallClock clock_{std::chrono::system_clock::now()};
  std::unique_ptr<World> world_;
  InputSystem* input_ = nullptr;
  std::unique_ptr<Screenshots> shots_;
  std::vector<Connection> connections_;
  std::map<std::string, int> fx_;  // effect packs played, by name

 private:
  GameSceneOptions options_;
};

}  // namespace pp::testsupport
