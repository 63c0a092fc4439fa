// Scripted input for headless runs and tests: a text file of timed actions that drives a run
// the way a person would (see docs/input-script.md for the format).
//
//   auto script = app::ParseInputScript(text, "walk.txt");
//   app::InputScriptRunner runner(std::move(*script.script), hooks);
//   while (!runner.finished()) { runner.Step(world); world.Frame(1.0 / 60.0); }
//
// The runner works on engine time (world.time().unscaledTime()), so a scripted run is exactly
// repeatable at a fixed frame time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pp/input/events.h"
#include "pp/math/vec.h"

namespace pp {
class World;
}

namespace pp::app {

struct ScriptAction {
  enum class Kind { Wait, Tap, Down, Move, Up, Key, Screenshot, WaitScene, ExpectScene, Quit };
  Kind kind = Kind::Wait;
  double seconds = 0.0;  // Wait; WaitScene's time-out
  Vec2 point;            // Down, Move, Up: screen pixels, origin bottom-left
  std::string text;      // Tap: object name; Key: key name; Screenshot: file stem; *Scene: scene
  int line = 0;
};

struct InputScript {
  std::vector<ScriptAction> actions;
};

struct ParsedScript {
  std::optional<InputScript> script;
  std::string error;  // "FILE:LINE: what" when script is empty
};

/// Key names the format accepts ("Escape", "Enter", "Space", "Tab", "Backspace", "Left",
/// "Right", "Up", "Down", "A".."Z", "0".."9", "F1".."F12").
bool IsKnownKeyName(std::string_view name);
/// The key of a known name; Key::Unknown otherwise.
Key KeyFromName(std::string_view name);

ParsedScript ParseInputScript(std::string_view text, std::string_view fileName);
/// Reads and parses a file (at most 1 MiB of UTF-8 text).
ParsedScript LoadInputScript(const std::string& path);

class InputScriptRunner {
 public:
  struct Hooks {
    /// Screen point (pixels, origin bottom-left) of the centre of the tappable object with
    /// this name, or nullopt when there is none in the scene.
    std::function<std::optional<Vec2>(World&, std::string_view name)> locate;
    /// Finger 0 goes down / moves / lifts at a screen point.
    std::function<void(World&, Vec2)> touchDown, touchMove, touchUp;
    std::function<void(World&, std::string_view key)> keyPress;
    /// Saves the next presented frame under this stem; false when screenshots are off.
    std::function<bool(World&, std::string_view stem)> screenshot;
  };

  /// Seconds a scripted tap holds the finger down.
  static constexpr double kTapHoldSeconds = 0.1;
  /// Longest wait for an object to become tappable (shown, interactable, no fade over it).
  static constexpr double kTapWaitSeconds = 5.0;

  InputScriptRunner(InputScript script, Hooks hooks);

  /// Runs every action that is due before the next frame.
  void Step(World& world);
  bool finished() const { return next_ >= script_.actions.size() && !tapUpPending_; }
  bool quitRequested() const { return quit_; }
  /// Failed expectations and actions that could not run ("LINE: what").
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  void Fail(const ScriptAction& a, std::string what);
  InputScript script_;
  Hooks hooks_;
  size_t next_ = 0;
  double waitUntil_ = -1.0;
  bool waitingForScene_ = false;
  bool tapUpPending_ = false;
  double tapDeadline_ = -1.0;  // waiting for the current tap's object until then
  Vec2 tapPoint_;
  bool quit_ = false;
  std::vector<std::string> failures_;
};

}  // namespace pp::app
