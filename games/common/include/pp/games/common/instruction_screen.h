// The instruction pages a camera game shows before its calibration: how to place the
// computer, where to stand or sit, the movement, and a short clip of the game.
//
//   InstructionScreenOptions o;
//   o.heldBack = {w.Find("LegCalibrationCanvas"), ...};   // wait for "Let's go!"
//   InstructionScreen& pages = BuildInstructionScreen(w, WorkoutType::HipFlexion, o);
//
// The pages are a canvas above the game's own (sorting order 30) with the page player
// (`QVRVisualInfoPlayer`): home on the first page (back to the room), back and next, page
// dots and "Let's go!" on the last page. "Let's go!" raises `QVRNavigationActions`
// calibration started, which closes the pages and wakes the held-back objects (camera,
// calibration). A child who has started the game before finds "Let's go!" on every page.
#pragma once

#include <string>
#include <vector>

#include "pp/catalog/game_catalog.h"
#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/math/vec.h"
#include "pp/shell/onboarding/visual_info_player.h"

namespace pp::games::common {

/// The pages of a camera game, in order (empty for WorkoutType::NONE). Sprites are asset paths
/// under assets/instructions/, videos absolute paths under the asset folder.
std::vector<shell::onboarding::QVRVisualInfo> InstructionPages(catalog::WorkoutType game);

/// Preference key set once the child has started `game` from its pages.
std::string InstructionsSeenKey(catalog::WorkoutType game);

class InstructionScreen final : public Behaviour {
 public:
  Ref<shell::onboarding::QVRVisualInfoPlayer> player;
  Ref<Object> canvasRoot;
  /// "Let's go!": always on the last page, on every page once the game was started before.
  Ref<Object> startButton;
  /// One dot per page; the current one is golden.
  std::vector<Ref<ui::Image>> dots;
  /// Deactivated while the pages show, activated again (in order) when they close.
  std::vector<Ref<Object>> heldBack;
  std::string seenKey;

  /// Raised when the pages close and the game goes on.
  Event<> onStarted;

  bool open() const { return open_; }
  /// Shows the pages from the first one and holds the scene back.
  void Open();
  /// Closes the pages, wakes the held-back objects, remembers that the game was started.
  void Start();

  void OnEnable() override;

 private:
  void PageShown();
  bool open_ = false;
  bool seenBefore_ = false;
};

struct InstructionScreenOptions {
  Vec2 referenceResolution{1080.0f, 1920.0f};
  std::vector<Object*> heldBack;
  int sortingOrder = 30;
};

/// Builds the pages of `game` and opens them.
InstructionScreen& BuildInstructionScreen(World& world, catalog::WorkoutType game, const InstructionScreenOptions& options = {});

}  // namespace pp::games::common
