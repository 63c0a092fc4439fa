/*
 * Tests the instruction pages, the hint panels and the panel sizing in small worlds built in code.
 * PlayerScene and Hints each register a scene, wire the references in its builder and load it, so
 * set-up has run before a test begins. Tests then call the methods directly or run the world in
 * fixed frames and check page indices, object states and panel positions. Expected times are
 * therefore frame counts, not wall-clock time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/render/sprite.h"
#include "pp/ui/widgets.h"
#include "pp/shell/onboarding/navigation_actions.h"
#include "pp/shell/onboarding/onboarding_ui_manager.h"
#include "pp/shell/onboarding/visual_info_player.h"
#include "pp/testsupport/shared_data.h"
#include "pp/video/video_player.h"

namespace pp::shell::onboarding {
namespace {

// 0.02 s a frame, so 25 frames make half a second.
constexpr double kFrame = 1.0 / 50.0;

struct PlayerScene {
  World w;
  QVRVisualInfoPlayer* player = nullptr;
  Object* back = nullptr;
  Object* next = nullptr;
  Object* home = nullptr;
  Object* group = nullptr;
  int lastPage = 0, notLastPage = 0;
  Connection c1, c2;

  // Builds a player with three picture slots and a video player. imageContainers is left empty so
  // that set-up has to collect the slots, and videoImage and caption stay unwired, so these tests
  // also run the paths that skip them.
  explicit PlayerScene(std::vector<QVRVisualInfo> pages) {
    w.RegisterScene("pages", [&, pages](World& s) {
      auto& root = s.CreateObject("InfoPlayer");
      auto& single = s.CreateObject("Single", &root).AddComponent<ui::Image>();
      group = &s.CreateObject("Group", &root);
      // Three slots against the two pictures of the group page leave one spare, which must end up
      // hidden.
      for (int i = 0; i < 3; ++i) s.CreateObject("Slot" + std::to_string(i), group).AddComponent<ui::Image>();
      back = &s.CreateObject("Back", &root);
      next = &s.CreateObject("Next", &root);
      home = &s.CreateObject("Home", &root);
      auto& video = s.CreateObject("Video", &root).AddComponent<video::VideoPlayer>();
      // Playback may then start only through a video page.
      video.playOnAwake = false;
      auto& p = root.AddComponent<QVRVisualInfoPlayer>();
      p.infoSequence = pages;
      p.singleImageContainer.Reset(&single);
      p.imageContainersParent.Reset(group);
      p.videoPlayer.Reset(&video);
      p.backButton.Reset(back);
      p.nextButton.Reset(next);
      p.homeButton.Reset(home);
      // Subscribing inside the builder comes before the player's set-up, so the events of the
      // first page shown are counted too.
      c1 = p.onLastInfoPage.Subscribe([this] { ++lastPage; });
      c2 = p.onNotLastInfoPage.Subscribe([this] { ++notLastPage; });
      player = &p;
    });
    w.LoadSceneNow("pages");
  }
};

QVRVisualInfo Picture(std::string s) {
  QVRVisualInfo p;
  p.sprite = std::move(s);
  return p;
}
QVRVisualInfo Group(std::vector<std::string> sprites) {
  QVRVisualInfo p;
  p.type = QVRVisualInfoType::MultipleImages;
  p.multiSprites = std::move(sprites);
  return p;
}
// Three pictures with 0.5 s steps and 1 s on the last: one full play takes 2 s, the figure behind
// the times in the sequence test.
QVRVisualInfo Sequence(bool repeats, int repeatCount) {
  QVRVisualInfo p;
  p.type = QVRVisualInfoType::ImageSequence;
  p.sequenceSprites = {"icons/star.svg", "icons/heart.svg", "icons/check.svg"};
  p.timeBetweenImages = 0.5f;
  p.repeats = repeats;
  p.repeatCount = repeatCount;
  p.delayBeforeRestart = 1.0f;
  return p;
}

// Visits pages 0, 1, 2, 0 and 2, so both ends of the wrap are crossed: index 3 becomes 0, and -1
// becomes 2.
TEST(VisualInfoPlayer, PagesWrapAroundAndTheButtonsFollowThePage) {
  QVRVisualInfo group = Group({"icons/star.svg", "icons/heart.svg"});
  PlayerScene s({Picture("icons/play.svg"), group, Picture("icons/check.svg")});
  auto& p = *s.player;
  // Page 0: no back button, the home button, next.
  EXPECT_EQ(p.currentInfoIndex(), 0);
  EXPECT_EQ(p.shownSprite(), "icons/play.svg");
  EXPECT_FALSE(s.back->activeSelf());
  EXPECT_TRUE(s.home->activeSelf());
  EXPECT_TRUE(s.next->activeSelf());
  p.NextInfo();  // the group: two of three slots shown, the single image hidden
  EXPECT_TRUE(s.group->activeSelf());
  EXPECT_FALSE(p.singleImageContainer->object().activeSelf());
  // Slot 1 holds the group's second picture; slot 2 has none and is switched off, although its
  // parent is active.
  EXPECT_TRUE(s.group->transform().GetChild(1)->object().activeSelf());
  EXPECT_FALSE(s.group->transform().GetChild(2)->object().activeSelf());
  EXPECT_TRUE(s.back->activeSelf());
  EXPECT_FALSE(s.home->activeSelf());
  p.NextInfo();  // last page: next hidden, onLastInfoPage
  EXPECT_FALSE(s.next->activeSelf());
  EXPECT_FALSE(s.group->activeSelf());
  EXPECT_EQ(s.lastPage, 1);
  p.NextInfo();  // after the last comes the first
  EXPECT_EQ(p.currentInfoIndex(), 0);
  p.PreviousInfo();  // before the first the last
  EXPECT_EQ(p.currentInfoIndex(), 2);
  // Page 2 was reached twice, once forwards and once by stepping back from page 0, and the event
  // fires on each visit.
  EXPECT_EQ(s.lastPage, 2);
  EXPECT_EQ(s.notLastPage, 3);  // page 0 at set-up, page 1, page 0 again
}

// Each case runs a fresh scene for a given time and checks where the sequence stands. At 12.4 s
// the endless one has restarted six times, the last just after 12 s, and its second picture is not
// due until about 12.5 s. At 9 s the one with two repeats has long finished its third play, which
// reaches the last picture at about 5 s.
TEST(VisualInfoPlayer, PictureSequencesAdvanceRepeatAndStop) {
  struct Case {
    bool repeats;
    int repeatCount;
    double seconds;
    int wantIndex;
    int wantRepeats;
    bool stillRunning;
  };
  // Three pictures 0.5 s apart, 1 s on the last before a restart.
  const Case cases[] = {
      {false, -1, 0.45, 0, 0, true},   // not yet
      {false, -1, 0.55, 1, 0, true},
      {false, -1, 1.10, 2, 0, false},  // on the last: stops there
      {false, -1, 9.00, 2, 0, false},
      {true, 2, 2.05, 0, 1, true},     // 1 s to the last, 1 s on it, then the first again
      {true, 2, 9.00, 2, 2, true},     // three plays, then stays on the last image
      {true, -1, 12.4, 0, 6, true},    // for ever: a play every 2 s (and a frame)
  };
  for (const Case& c : cases) {
    QVRVisualInfo seq = Sequence(c.repeats, c.repeatCount);
    PlayerScene s({seq, Picture("icons/play.svg")});
    // The cast truncates, so the added half rounds to the nearest frame: 1.10 s gives 55 frames
    // even if the division lands slightly below 55.
    s.w.Run(static_cast<int>(c.seconds / kFrame + 0.5), kFrame);
    SCOPED_TRACE(testing::Message() << "repeats " << c.repeats << " count " << c.repeatCount << " at " << c.seconds);
    EXPECT_EQ(s.player->currentSequenceImageIndex(), c.wantIndex);
    EXPECT_EQ(s.player->repeatsDone(), c.wantRepeats);
    // A sequence that does not repeat stops running once it is on its last picture. One that has
    // used up its repeats still reports running, as the {true, 2, 9.00} case expects.
    EXPECT_EQ(s.player->displayingSequence(), c.stillRunning);
    EXPECT_EQ(s.player->shownSprite(), seq.sequenceSprites[static_cast<size_t>(c.wantIndex)]);
  }
}

TEST(VisualInfoPlayer, AVideoPagePlaysItsClipAndLeavingItStopsIt) {
  const auto clip = testsupport::FindSharedFile("media/tfjs_pose_squats.mp4");
  // The clip is shared test data that may be absent, in which case the test is skipped instead of
  // failing.
  if (!clip) GTEST_SKIP() << "shared video media/tfjs_pose_squats.mp4 not found";
  QVRVisualInfo video;
  video.type = QVRVisualInfoType::Video;
  video.video = *clip;
  PlayerScene s({Picture("icons/play.svg"), video});
  s.player->NextInfo();
  s.w.Run(25, kFrame);  // 0.5 s: the 5 fps clip shows its third frame
  auto* v = s.player->videoPlayer.get();
  EXPECT_TRUE(v->isPlaying());
  // Frames count from 0: 0.5 s at 5 fps is 2.5 frames, so frame 2 is on show. The lower bound
  // leaves room for a decoder that is slightly ahead.
  EXPECT_GE(v->frame(), 2);
  EXPECT_FALSE(s.player->singleImageContainer->object().activeSelf());
  // The video is the last of two pages, so this wraps to the picture on page 0, and DisplayInfo
  // has to stop the clip on the way.
  s.player->NextInfo();
  EXPECT_FALSE(v->isPlaying());
  EXPECT_FALSE(v->object().activeSelf());
}

// Covers all four flag combinations. alwaysCallCalibrationEnd changes the result only when the
// game starts automatically; without automatic start the end event fires once either way.
TEST(VisualInfoPlayer, CalibrationEndsByTheFlags) {
  struct Case {
    bool autoStart, alwaysEnd;
    int wantGameStarts, wantEnds;
  };
  for (Case c : {Case{false, false, 0, 1}, Case{false, true, 0, 1}, Case{true, false, 1, 0}, Case{true, true, 1, 1}}) {
    PlayerScene s({Picture("icons/play.svg")});
    s.player->startsGameAutomaticallyAfterCalibration = c.autoStart;
    s.player->alwaysCallCalibrationEnd = c.alwaysEnd;
    int starts = 0, ends = 0, calibrationStarts = 0;
    auto a = s.player->gameStartEvents.Subscribe([&] { ++starts; });
    auto b = s.player->onCalibrationEnd.Subscribe([&] { ++ends; });
    auto d = s.player->onCalibrationStart.Subscribe([&] { ++calibrationStarts; });
    // These calls name no player; they reach it through the subscriptions it makes in OnEnable, so
    // the scene must be loaded first.
    QVRNavigationActions::TriggerCalibrationStarted();
    QVRNavigationActions::TriggerCalibrationCompleted();
    EXPECT_EQ(calibrationStarts, 1);
    EXPECT_EQ(starts, c.wantGameStarts);
    EXPECT_EQ(ends, c.wantEnds);
  }
}

// ----- hint panels ----------------------------------------------------------------------------

struct Hints {
  World w;
  QVROnboardingUIManager* m = nullptr;
  QVRHintPanel *phone = nullptr, *body = nullptr, *angle = nullptr, *one = nullptr, *other = nullptr;

  // Builds five panels and a manager that refers to them. Panels get no position here, so tests
  // place those they depend on before calling a transition.
  Hints() {
    w.RegisterScene("hints", [this](World& s) {
      auto panel = [&s](const char* name) -> QVRHintPanel* {
        auto& p = s.CreateObject(name).AddComponent<QVRHintPanel>();
        // A short, fixed slide time lets Settle wait for a known number of frames.
        p.SetDuration(0.3f);
        return &p;
      };
      phone = panel("PhoneMove");
      body = panel("BodyVisible");
      angle = panel("Angle");
      one = panel("OneLeg");
      other = panel("OtherLeg");
      auto& text = s.CreateObject("OtherLegText");
      // Starts inactive, so finding it active later shows that OneLegFinishedLifting switched it
      // on.
      text.SetActive(false);
      m = &s.CreateObject("Onboarding").AddComponent<QVROnboardingUIManager>();
      m->phoneMovePanel.Reset(phone);
      m->makeBodyVisibleTweenText.Reset(body);
      m->phonePlacementAngleTween.Reset(angle);
      m->liftOneLegTween.Reset(one);
      m->liftOtherLegTween.Reset(other);
      m->liftOtherLegText.Reset(&text);
    });
    w.LoadSceneNow("hints");
  }
  void Settle() { w.Run(25, kFrame); }  // 0.5 s: every move of 0.3 s has arrived
};

// Each row gives the five start positions, the two flags, one transition and the five positions
// expected afterwards. In the first "body lost" row the text goes from L to O, the angle hint
// jumps from L to R and the leg hint slides from O to R. Rows whose guard panel is elsewhere
// expect nothing to change.
TEST(OnboardingHints, TheChoreographyMovesEachPanelOnlyFromItsGuardPosition) {
  using Op = void (QVROnboardingUIManager::*)();
  constexpr float L = kHintParkedLeft, O = kHintOnScreen, R = kHintParkedRight;
  struct Row {
    const char* what;
    float phone, body, angle, one, other;  // start positions
    // angleRight chooses between the leg hint and the angle hint when the body is lost or found;
    // otherLegDone makes CurrentLegPanel return the second leg's hint, as in the "second leg" row.
    bool angleRight, otherLegDone;
    Op op;
    float wantPhone, wantBody, wantAngle, wantOne, wantOther;
  };
  const Row rows[] = {
      {"phone moves: panel in", L, L, L, O, R, true, false, &QVROnboardingUIManager::PhoneIsMovingAndShowPhoneMovePanel, O, L, L, O, R},
      {"phone moves, panel already in: stays", O, L, L, O, R, true, false, &QVROnboardingUIManager::PhoneIsMovingAndShowPhoneMovePanel, O, L, L, O, R},
      {"phone still: panel out", O, L, L, O, R, true, false, &QVROnboardingUIManager::PhoneIsNotMovingAndHidePhoneMovePanel, L, L, L, O, R},
      {"body lost, angle right: text in, leg hint out right", L, L, L, O, R, true, false, &QVROnboardingUIManager::FullBodyIsNotVisibleAndTweenItToMiddle, L, O, R, R, R},
      {"body lost, angle wrong: angle hint out, both legs parked right", L, L, O, O, O, false, false, &QVROnboardingUIManager::FullBodyIsNotVisibleAndTweenItToMiddle, L, O, R, R, R},
      {"body lost, text already in: nothing", L, O, L, O, R, true, false, &QVROnboardingUIManager::FullBodyIsNotVisibleAndTweenItToMiddle, L, O, L, O, R},
      {"body back, angle right: text out left, leg hint back in", L, O, R, R, R, true, false, &QVROnboardingUIManager::FullBodyVisibleAndTweenItToLeft, L, L, L, O, R},
      {"body back, second leg: the other leg's hint comes in", L, O, R, R, R, true, true, &QVROnboardingUIManager::FullBodyVisibleAndTweenItToLeft, L, L, L, R, O},
      {"body back, angle wrong: angle hint in", L, O, R, R, R, false, false, &QVROnboardingUIManager::FullBodyVisibleAndTweenItToLeft, L, L, O, R, R},
      {"good angle: angle hint out left, leg hint in", L, L, O, R, R, true, false, &QVROnboardingUIManager::PhoneIsGoodAngleAndShowTweenOneLegLift, L, L, L, O, R},
      {"good angle, hint not shown: nothing", L, L, L, O, R, true, false, &QVROnboardingUIManager::PhoneIsGoodAngleAndShowTweenOneLegLift, L, L, L, O, R},
      {"bad angle: angle hint in, leg hint out right", L, L, L, O, R, false, false, &QVROnboardingUIManager::PhoneIsBadAngleAndHideTweenOneLegLift, L, L, O, R, R},
      {"one leg done: one out left, other in", L, L, L, O, R, true, false, &QVROnboardingUIManager::OneLegCalibratedAndNowShowOtherLegTween, L, L, L, L, O},
      {"one leg done twice: nothing more", L, L, L, L, O, true, true, &QVROnboardingUIManager::OneLegCalibratedAndNowShowOtherLegTween, L, L, L, L, O},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new scene per row keeps positions and flags from leaking into the next. The single 0.5 s
    // wait also ends before the body check at 1 s, so only the row's own transition moves
    // anything.
    Hints h;
    h.phone->Place(r.phone);
    h.body->Place(r.body);
    h.angle->Place(r.angle);
    h.one->Place(r.one);
    h.other->Place(r.other);
    // The flags are set before the call because the transition reads them as it starts.
    h.m->isBodyCorrectAngledInTT = r.angleRight;
    h.m->isOtherLegCalibrated = r.otherLegDone;
    (h.m->*r.op)();
    h.Settle();
    // All five panels are compared, so a transition that disturbs an unrelated panel fails as
    // well.
    EXPECT_FLOAT_EQ(h.phone->position(), r.wantPhone);
    EXPECT_FLOAT_EQ(h.body->position(), r.wantBody);
    EXPECT_FLOAT_EQ(h.angle->position(), r.wantAngle);
    EXPECT_FLOAT_EQ(h.one->position(), r.wantOne);
    EXPECT_FLOAT_EQ(h.other->position(), r.wantOther);
  }
}

TEST(OnboardingHints, MovesTakeTheirTimeAndRepeatedCallsMoveOnce) {
  Hints h;
  h.phone->Place(kHintOnScreen);
  h.m->PhoneIsNotMovingAndHidePhoneMovePanel();
  // 7 frames are 0.14 s of the 0.3 s slide. The two bounds below are wide because the easing curve
  // need not be linear; they only show that the panel is on its way.
  h.w.Run(7, kFrame);  // half-way through the 0.3 s move
  EXPECT_LT(h.phone->position(), -100.0f);
  EXPECT_GT(h.phone->position(), -675.0f);
  h.m->PhoneIsNotMovingAndHidePhoneMovePanel();  // not at 0 any more: ignored
  h.Settle();
  EXPECT_FLOAT_EQ(h.phone->position(), kHintParkedLeft);
  // Now the panel is parked left, and hiding needs it on screen, so this call changes nothing
  // either.
  h.m->PhoneIsNotMovingAndHidePhoneMovePanel();
  h.Settle();
  EXPECT_FLOAT_EQ(h.phone->position(), kHintParkedLeft);

  // The first leg finished: the other leg's text shows and its hint slides in.
  h.one->Place(kHintOnScreen);
  // The other leg's hint waits on the right, where its slide in begins, while the first leg's hint
  // must be on screen to pass the guard.
  h.other->Place(kHintParkedRight);
  h.m->OneLegFinishedLifting();
  h.Settle();
  EXPECT_TRUE(h.m->liftOtherLegText->activeSelf());
  EXPECT_TRUE(h.m->isOtherLegCalibrated);
  EXPECT_FLOAT_EQ(h.other->position(), kHintOnScreen);
  // Finishing the first leg also set the flag, so later body and angle transitions move the second
  // leg's hint.
  EXPECT_EQ(h.m->CurrentLegPanel(), h.other);
}

// Nothing here calls a transition directly; the manager's repeating check has to notice each
// change of isBodyFullVisible. With the time scale at 0, both the check and the slide it starts
// must still run.
TEST(OnboardingHints, TheBodyWatchChecksEverySecondOfRealTime) {
  Hints h;
  // Holds only if managers from earlier tests gave up the pointer on tear-down, because set-up
  // does not replace an existing one.
  EXPECT_EQ(QVROnboardingUIManager::instance, h.m);
  h.body->Place(kHintParkedLeft);
  h.one->Place(kHintOnScreen);
  h.other->Place(kHintParkedRight);
  h.angle->Place(kHintParkedLeft);
  h.w.time().SetTimeScale(0.0f);  // a paused game: the watch runs on real time
  h.m->isBodyFullVisible = false;
  h.w.Run(45, kFrame);  // 0.9 s: not yet checked
  EXPECT_FLOAT_EQ(h.body->position(), kHintParkedLeft);
  // 75 frames in total make 1.5 s: the check at 1 s starts the slide, which is over by about 1.3
  // s.
  h.w.Run(30, kFrame);  // the check at 1 s slid it in
  EXPECT_FLOAT_EQ(h.body->position(), kHintOnScreen);
  h.m->isBodyFullVisible = true;
  // This runs on to 2.7 s, past the check at 2 s and the 0.3 s slide out that follows it.
  h.w.Run(60, kFrame);
  EXPECT_FLOAT_EQ(h.body->position(), kHintParkedLeft);
  // The leg hint left to the right when the text came in and returned when the body was seen
  // again, through the branch for a correct angle.
  EXPECT_FLOAT_EQ(h.one->position(), kHintOnScreen);
}

// Probes the edges of the bands: 0.45 already belongs to the second, 0.56 lies between the second
// and the exact 0.5625 and gets no size, and a landscape 1.7778 gets none either.
TEST(OnboardingHints, PanelSizeFollowsTheCameraAspect) {
  struct Case {
    float aspect;
    bool sized;
    float width;
  };
  for (Case c : {Case{0.40f, true, 880}, Case{0.45f, true, 950}, Case{0.55f, true, 950}, Case{0.5625f, true, 1185},
                 Case{0.56f, false, 0}, Case{1.7778f, false, 0}}) {
    Vec2 size{};
    EXPECT_EQ(QVRPanelAspectRatioResizer::SizeFor(c.aspect, size), c.sized) << c.aspect;
    // The size is compared only when one was given, since SizeFor writes nothing when it returns
    // false.
    if (c.sized) {
      EXPECT_FLOAT_EQ(size.x, c.width) << c.aspect;
      EXPECT_FLOAT_EQ(size.y, 450.0f);
    }
  }
}

}  // namespace
}  // namespace pp::shell::onboarding
