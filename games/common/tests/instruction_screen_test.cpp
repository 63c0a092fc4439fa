/*
 * Checks the instruction pages shown before a camera game, first as data and then as a running
 * screen. The data test walks the pages of every listed game, loads each picture and clip they
 * name, and looks up each caption in all the languages. The screen tests share a small scene in
 * which an object standing for the calibration is held back while the pages are open. One of them
 * goes through the pages, starts the game and opens the pages again, relying on the stored "seen"
 * value to change what the second opening offers. The last one saves a picture of each page.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/image/image.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/render/camera.h"
#include "pp/render/sprite.h"
#include "pp/shell/onboarding/navigation_actions.h"
#include "pp/testsupport/game_scene.h"
#include "pp/ui/ui_system.h"
#include "pp/video/video_decoder.h"
#include "pp/video/video_player.h"

namespace pp::games::common {
namespace {

namespace fs = std::filesystem;
using catalog::WorkoutType;
using shell::onboarding::QVRVisualInfo;
using shell::onboarding::QVRVisualInfoType;

// Both the data test and the screenshots loop over this list, so a game added here needs a full
// set of pages, files and captions.
constexpr WorkoutType kCameraGames[] = {WorkoutType::HipFlexion, WorkoutType::KneeExtension, WorkoutType::ShoulderFlexion,
                                        WorkoutType::NeckExtension, WorkoutType::SpineExtension};

fs::path Terms() { return Assets::Folder() / "l10n"; }

TEST(InstructionPages, EveryCameraGameHasEachPageKindWithFilesThatLoadAndCaptionsInEveryLanguage) {
  l10n::Localization l10n(Terms());
  ASSERT_EQ(l10n.languages().size(), 7u);
  for (WorkoutType game : kCameraGames) {
    const std::vector<QVRVisualInfo> pages = InstructionPages(game);
    SCOPED_TRACE(catalog::Get(game).sceneName);
    ASSERT_EQ(pages.size(), 4u);
    // Indexed by the page type's numeric value, so the types used must lie between 0 and 3. With
    // exactly four pages, all four flags can be set only if no kind occurs twice.
    bool kinds[4] = {};
    for (const QVRVisualInfo& p : pages) {
      kinds[static_cast<int>(p.type)] = true;
      // A page names its pictures in up to three places, depending on its kind. They are gathered
      // into one list so that each name gets the same loading check.
      std::vector<std::string> sprites = p.multiSprites;
      sprites.insert(sprites.end(), p.sequenceSprites.begin(), p.sequenceSprites.end());
      if (!p.sprite.empty()) sprites.push_back(p.sprite);
      for (const std::string& s : sprites) EXPECT_NE(Assets::TryGetSprite(s), nullptr) << s;
      if (p.type == QVRVisualInfoType::Video) {
        std::string error;
        auto clip = video::VideoDecoder::Open(p.video, &error);
        // Stops the test here, as the lines below read through `clip`.
        ASSERT_NE(clip, nullptr) << p.video << ": " << error;
        EXPECT_LE(clip->info().duration, 6.0) << "a short clip";
        EXPECT_LT(clip->info().width, clip->info().height) << "portrait, like the game";
      }
      ASSERT_FALSE(p.caption.empty());
      for (const l10n::Language& lang : l10n.languages()) {
        // `HasTranslation` takes no language, so the language has to be switched before each
        // lookup.
        l10n.SetLanguage(lang.code);
        EXPECT_TRUE(l10n.HasTranslation(p.caption)) << p.caption << " in " << lang.code;
      }
    }
    for (bool k : kinds) EXPECT_TRUE(k) << "a picture, a group, a sequence and a video";
  }
  EXPECT_TRUE(InstructionPages(WorkoutType::NONE).empty());
}

// `world` is declared first and so destroyed last, after the screenshot helper that was built on
// it.
struct PagesScene {
  World world;
  std::unique_ptr<testsupport::Screenshots> shots;
  InstructionScreen* screen = nullptr;
  Object* calibration = nullptr;

  explicit PagesScene(WorkoutType game, const char* language = "en") {
    auto& l10n = world.AddSystem<l10n::Localization>(Terms());
    l10n.SetLanguage(language);
    // Set, like the language, before the scene is built, so the pages are laid out for the final
    // screen.
    world.screen().orientation = ScreenOrientation::Portrait;  // like the games
    world.AddSystem<InputSystem>();
    shots = std::make_unique<testsupport::Screenshots>(world, HeadlessPresenter::Options{{}, 1, 540, 960});
    world.RegisterScene("pages", [this, game](World& w) {
      auto& cam = w.CreateObject("Main Camera");
      cam.SetTag("MainCamera");
      cam.AddComponent<Camera>();
      calibration = &w.CreateObject("Calibration");
      InstructionScreenOptions o;
      // The object must exist before the screen is built, because the options carry a pointer to
      // it.
      o.heldBack = {calibration};
      screen = &BuildInstructionScreen(w, game, o);
    });
    world.LoadSceneNow("pages");
    world.Run(3, 1.0 / 30);
  }
  Object* Start() const { return screen->startButton.get(); }
  void Shot(const std::string& name) { shots->Take("instructions_" + name + ".png", 1.0 / 30); }
};

TEST(InstructionScreen, ThePagesHoldTheCalibrationBackUntilLetsGoAndARepeatPlayCanStartAtOnce) {
  PagesScene s(WorkoutType::HipFlexion);
  auto* player = s.screen->player.get();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(s.screen->open());
  EXPECT_FALSE(s.calibration->activeSelf());
  EXPECT_FALSE(s.Start()->activeSelf()) << "a first play shows every page before the game";
  // Three steps lead from page 0 to page 3, the last one. Only there does a first play get the
  // start button, and there the video is running.
  for (int i = 0; i < 3; ++i) player->NextInfo();
  EXPECT_EQ(player->currentInfoIndex(), 3);
  EXPECT_TRUE(s.Start()->activeSelf());
  EXPECT_TRUE(player->videoPlayer->isPlaying());

  // The click is triggered on the button itself, so the test does not depend on where the button
  // lies on the screen.
  s.Start()->GetComponent<ui::Button>()->onClick.Trigger();  // "Let's go!"
  EXPECT_FALSE(s.screen->open());
  EXPECT_TRUE(s.calibration->activeSelf());
  EXPECT_FALSE(s.screen->canvasRoot->activeSelf());
  EXPECT_FALSE(player->videoPlayer->isPlaying());
  // This stored value is what lets the reopened pages below offer the start button on page 0.
  EXPECT_EQ(s.world.preferences().GetInt(InstructionsSeenKey(WorkoutType::HipFlexion)), 1);

  // The calibration announces its own start: the pages stay closed.
  shell::onboarding::QVRNavigationActions::TriggerCalibrationStarted();
  EXPECT_TRUE(s.calibration->activeSelf());

  // Back on the pages (the next game of the session): "Let's go!" on the first page.
  s.screen->Open();
  EXPECT_FALSE(s.calibration->activeSelf());
  EXPECT_EQ(player->currentInfoIndex(), 0);
  EXPECT_TRUE(s.Start()->activeSelf());
}

// Makes no checks on the pages itself; its result is the saved pictures, to be looked at.
TEST(InstructionScreen, ScreenshotOfEachPageOfEachGame) {
  for (WorkoutType game : kCameraGames) {
    // Thai and Chinese line breaking on the captions, Arabic turning the pages from the right.
    const char* language = game == WorkoutType::KneeExtension     ? "th"
                           : game == WorkoutType::ShoulderFlexion ? "ar"
                           : game == WorkoutType::SpineExtension  ? "zh-CN"
                                                                  : "en";
    PagesScene s(game, language);
    const std::string name = catalog::Get(game).storedKey;
    auto* player = s.screen->player.get();
    for (int page = 0; page < 4; ++page) {
      if (page > 0) player->NextInfo();
      // The video page gets 8 more frames, about 0.27 s, so the clip is under way when the picture
      // is taken.
      if (player->infoSequence[static_cast<size_t>(page)].type == QVRVisualInfoType::Video) s.world.Run(8, 1.0 / 30);
      s.Shot(name + "_" + std::to_string(page));
    }
  }
}

}  // namespace
}  // namespace pp::games::common
