/*
 * Covers a game with its instruction pages until the player starts. BuildInstructionScreen lays
 * out the canvas, connects a page player and the buttons to an InstructionScreen and calls Open,
 * which hides the held-back objects and shows page 0. Page events from the player lead to
 * PageShown, which keeps the dots and the start button in step. When onCalibrationStarted arrives,
 * Start closes the canvas, records that the pages were seen, brings the held-back objects back and
 * triggers onStarted.
 */
#include "pp/games/common/instruction_screen.h"

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/shell/onboarding/navigation_actions.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "pp/video/video_player.h"

namespace pp::games::common {

namespace {

using shell::onboarding::NavigationActionContainer;
using shell::onboarding::QVRNavigationActions;
using shell::onboarding::QVRVisualInfoPlayer;

constexpr Color kInk = Color::Hex(0x3d2c8d);
constexpr Color kWarmWall = Color::Hex(0xffe7c2);
constexpr Color kSunny = Color::Hex(0xffc93c);
constexpr Color kCloud = Color::Hex(0xc9ccd6);

// Canvas units at the 1080 x 1920 reference; the picture card is square.
constexpr float kCard = 960.0f;
// Positive y is up: the card sits above the centre to leave room for the caption at -445 and the
// dots at -590.
constexpr float kCardY = 150.0f;
constexpr float kPicture = 880.0f;
constexpr Vec2 kGroupPicture{420.0f, 600.0f};
constexpr Vec2 kVideo{468.0f, 832.0f};  // 9:16 clips

std::string Translate(World& w, const std::string& term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  // Without a localization system the term itself is shown, so a missing system costs the
  // translation but not the text.
  return l10n ? l10n->Translate(term) : term;
}

ui::Image& AddImage(Object& o, const std::string& asset, ui::ImageType type = ui::ImageType::Simple) {
  // An empty name gives an image without a sprite, used for plain coloured areas and for pictures
  // that are filled in later.
  auto& image = o.AddComponent<ui::Image>(asset.empty() ? nullptr : Assets::GetSprite(asset));
  image.type = type;
  // Off by default, so that decoration does not take touches; the wall and the button faces switch
  // it on again after this call.
  image.raycastTarget = false;
  return image;
}

ui::Text& AddText(Object& parent, const char* name, const std::string& text, Vec2 pos, Vec2 size, float fontSize,
                  Color color = kInk) {
  auto& rect = ui::CreateRect(parent, name, {0.5f, 0.5f}, pos, size);
  auto& t = rect.object().AddComponent<ui::Text>(text, fontSize);
  t.color = color;
  return t;
}

ui::Button& RoundButton(Object& parent, const char* name, Vec2 anchor, Vec2 pos, const char* face, const char* icon) {
  auto& rect = ui::CreateRect(parent, name, anchor, pos, {150, 150});
  auto& img = AddImage(rect.object(), face);
  img.raycastTarget = true;
  auto& ic = ui::CreateRect(rect.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {82, 82});
  AddImage(ic.object(), icon);
  auto& b = rect.object().AddComponent<ui::Button>();
  b.targetGraphic.Reset(&img);
  return b;
}

}  // namespace

std::string InstructionsSeenKey(catalog::WorkoutType game) {
  const catalog::GameInfo* row = catalog::Find(game);
  // The key is stored on the device, so changing a game's storedKey makes its instructions count
  // as unseen again. Games without a catalog row share InstructionsSeen_Undefined.
  return std::string("InstructionsSeen_") + (row ? row->storedKey : "Undefined");
}

void InstructionScreen::OnEnable() {
  WhileEnabled(QVRNavigationActions::onCalibrationStarted.Subscribe([this] { Start(); }));
  // The player has to be set before this runs, or page turns will not reach PageShown.
  if (auto* p = player.get()) {
    WhileEnabled(p->onLastInfoPage.Subscribe([this] { PageShown(); }));
    // Both events share one handler, since PageShown works out from the index whether the page is
    // the last.
    WhileEnabled(p->onNotLastInfoPage.Subscribe([this] { PageShown(); }));
  }
}

void InstructionScreen::PageShown() {
  const auto* p = player.get();
  if (!p) return;
  const int page = p->currentInfoIndex();
  // The cast comes before the subtraction because size() is unsigned: an empty sequence gives -1
  // here instead of wrapping to a huge number.
  const int last = static_cast<int>(p->infoSequence.size()) - 1;
  // A player who has seen the pages may start from any of them, a newcomer only from the last:
  // index 3 of four pages.
  if (Object* b = startButton.get()) b->SetActive(seenBefore_ || page == last);
  for (size_t i = 0; i < dots.size(); ++i)
    if (auto* d = dots[i].get()) d->color = static_cast<int>(i) == page ? kSunny : kCloud;
}

void InstructionScreen::Open() {
  // Read once on opening, before Start writes the mark, so the answer stays the same for the whole
  // visit. An empty key counts as not seen.
  seenBefore_ = !seenKey.empty() && world().preferences().GetInt(seenKey, 0) > 0;
  open_ = true;
  for (auto& o : heldBack)
    if (Object* obj = o.get()) obj->SetActive(false);
  if (Object* root = canvasRoot.get()) root->SetActive(true);
  if (auto* p = player.get()) {
    p->DisplayInfo(0);
    // Called directly, so the dots and the start button are right for page 0 without relying on a
    // page event.
    PageShown();
  }
}

void InstructionScreen::Start() {
  if (!open_) return;  // the calibration raises "started" too, once it runs
  // Cleared before anything else, so a repeated event returns at the check above and onStarted
  // fires once per Open.
  open_ = false;
  if (auto* p = player.get(); p && p->videoPlayer) p->videoPlayer->Stop();
  if (Object* root = canvasRoot.get()) root->SetActive(false);
  if (!seenKey.empty()) {
    Preferences& prefs = world().preferences();
    // Preferences are written only the first time; later starts find the mark and skip the save.
    if (prefs.GetInt(seenKey, 0) <= 0) {
      prefs.SetInt(seenKey, 1);
      prefs.Save();
    }
  }
  // Every held-back object that still exists ends up active, even one that was already inactive
  // before Open.
  for (auto& o : heldBack)
    if (Object* obj = o.get()) obj->SetActive(true);
  // Comes last, so listeners find the canvas closed, the mark saved and the held-back objects
  // active.
  onStarted.Trigger();
}

InstructionScreen& BuildInstructionScreen(World& w, catalog::WorkoutType game, const InstructionScreenOptions& o) {
  const catalog::GameInfo* row = catalog::Find(game);
  auto& canvas = ui::CreateCanvas(w, "InstructionCanvas", o.referenceResolution);
  canvas.sortingOrder = o.sortingOrder;
  Object& root = canvas.object();

  // A calm wall behind everything, so the game does not show through; it takes the touches.
  auto& wall = ui::CreateStretched(root, "InstructionWall");
  auto& wallImage = AddImage(wall.object(), "");
  wallImage.color = kWarmWall;
  wallImage.raycastTarget = true;

  auto& header = ui::CreateRect(root, "InstructionHeader", {0.5f, 1.0f}, {90, -128}, {860, 168});
  AddImage(header.object(), "ui/panel_header.svg", ui::ImageType::Sliced);
  AddText(header.object(), "InstructionTitle", Translate(w, row ? row->titleTerm : ""), {0, 6}, {780, 150}, 60, Color::White());

  auto& card = ui::CreateRect(root, "InstructionCard", {0.5f, 0.5f}, {0, kCardY}, {kCard, kCard});
  AddImage(card.object(), "ui/panel.svg", ui::ImageType::Sliced);
  auto& singleRect = ui::CreateRect(card.object(), "InstructionPicture", {0.5f, 0.5f}, {0, 0}, {kPicture, kPicture});
  auto& single = AddImage(singleRect.object(), "");
  single.preserveAspect = true;
  auto& group = ui::CreateRect(card.object(), "InstructionGroup", {0.5f, 0.5f}, {0, 0}, {kCard, kCard});
  // The slots sit at x = -220 and +220 (half of 420 plus 10), which leaves a gap of 20 between the
  // pictures and keeps both within the 960 card.
  for (int i = 0; i < 2; ++i) {
    auto& slot = ui::CreateRect(group.object(), "InstructionGroupPicture" + std::to_string(i), {0.5f, 0.5f},
                                {(i == 0 ? -1.0f : 1.0f) * (kGroupPicture.x * 0.5f + 10.0f), 0}, kGroupPicture);
    AddImage(slot.object(), "").preserveAspect = true;
  }
  auto& videoRect = ui::CreateRect(card.object(), "InstructionVideo", {0.5f, 0.5f}, {0, 0}, kVideo);
  auto& raw = videoRect.object().AddComponent<ui::RawImage>();
  raw.raycastTarget = false;
  auto& videoObj = w.CreateObject("InstructionVideoPlayer", &root);
  auto& video = videoObj.AddComponent<video::VideoPlayer>();
  // Playback is left to the page player, which gets this video player below.
  video.playOnAwake = false;
  video.timeKind = TimeKind::Real;

  auto& caption = AddText(root, "InstructionCaption", "", {0, -445}, {960, 220}, 46);
  caption.lineSpacing = 0.95f;

  auto& pagesObj = w.CreateObject("InstructionPages", &root);
  auto& screen = pagesObj.AddComponent<InstructionScreen>();
  screen.canvasRoot.Reset(&root);
  screen.seenKey = InstructionsSeenKey(game);
  // Null entries in the options are skipped, so callers may pass optional objects as they are.
  for (Object* held : o.heldBack)
    if (held) screen.heldBack.emplace_back(held);

  auto& player = pagesObj.AddComponent<QVRVisualInfoPlayer>();
  // Must be filled before the dots are built, because their number comes from the size of this
  // sequence.
  player.infoSequence = InstructionPages(game);
  player.singleImageContainer.Reset(&single);
  player.imageContainersParent.Reset(&group.object());
  player.videoPlayer.Reset(&video);
  player.videoImage.Reset(&raw);
  player.caption.Reset(&caption);
  screen.player.Reset(&player);

  const auto* l10n = w.GetSystem<l10n::Localization>();
  const bool rtl = l10n && l10n->isRightToLeft();
  // Page dots between back and next.
  const int pages = static_cast<int>(player.infoSequence.size());
  // The row is centred on the canvas: four pages give x = -96, -32, 32 and 96. In a right-to-left
  // language the sign flips, so page 0 is the rightmost dot.
  for (int i = 0; i < pages; ++i) {
    auto& dot = ui::CreateRect(root, "InstructionDot" + std::to_string(i), {0.5f, 0.5f},
                               {(rtl ? -1.0f : 1.0f) * (i - (pages - 1) * 0.5f) * 64.0f, -590}, {36, 36});
    auto& img = AddImage(dot.object(), "");
    // Half of the 36 unit side, which turns the square into a circle.
    img.cornerRadius = 18.0f;
    img.color = kCloud;
    screen.dots.emplace_back(&img);
  }

  auto& home = RoundButton(root, "InstructionsHomeButton", {0.0f, 1.0f}, {96, -128}, "ui/button_round_blue.svg", "icons/home.svg");
  // Pages turn the way the language reads: in a right-to-left language "next" is on the left.
  const Vec2 leftCorner{0.0f, 0.0f}, rightCorner{1.0f, 0.0f};
  // The icons swap together with the corners: in a right-to-left language back sits on the right
  // and carries next.svg.
  auto& back = RoundButton(root, "InstructionsBackButton", rtl ? rightCorner : leftCorner, {rtl ? -140.0f : 140.0f, 150},
                           "ui/button_round_blue.svg", rtl ? "icons/next.svg" : "icons/back.svg");
  auto& next = RoundButton(root, "InstructionsNextButton", rtl ? leftCorner : rightCorner, {rtl ? 140.0f : -140.0f, 150},
                           "ui/button_round_blue.svg", rtl ? "icons/back.svg" : "icons/next.svg");
  player.homeButton.Reset(&home.object());
  player.backButton.Reset(&back.object());
  player.nextButton.Reset(&next.object());

  auto& start = ui::CreateRect(root, "InstructionsStartButton", {0.5f, 0.0f}, {0, 150}, {480, 150});
  auto& startFace = AddImage(start.object(), "ui/button_green.svg", ui::ImageType::Sliced);
  startFace.raycastTarget = true;
  auto& startButton = start.object().AddComponent<ui::Button>();
  startButton.targetGraphic.Reset(&startFace);
  AddText(start.object(), "InstructionsStartLabel", Translate(w, "Let's go!"), {0, 6}, {440, 130}, 52, Color::White());
  screen.startButton.Reset(&start.object());
  auto& navigation = start.object().AddComponent<NavigationActionContainer>();

  // The click handlers hold Refs and check them, since a click handler must not touch a component
  // that has been destroyed.
  Ref<QVRVisualInfoPlayer> p(&player);
  Ref<NavigationActionContainer> nav(&navigation);
  // Bound with WhileAlive, unlike the subscriptions in OnEnable, so the buttons' handlers are tied
  // to the life of the screen and not to its enabled state.
  screen.WhileAlive(next.onClick.Subscribe([p] {
    if (auto* q = p.get()) q->NextInfo();
  }));
  screen.WhileAlive(back.onClick.Subscribe([p] {
    if (auto* q = p.get()) q->PreviousInfo();
  }));
  // The click does not call Start itself; Start runs when onCalibrationStarted is raised, so a
  // start raised elsewhere closes the screen in the same way.
  screen.WhileAlive(startButton.onClick.Subscribe([nav] {
    if (auto* n = nav.get()) n->TriggerCalibrationStart();
  }));
  screen.WhileAlive(home.onClick.Subscribe([] {
    if (auto* u = UIManagerMiniGame::Instance()) u->GoBackToMetaScene();
    else log::Warning("InstructionScreen: no in-game UI to go home through");
  }));

  // With no pages the canvas is hidden and Open is skipped, so the held-back objects are left as
  // they were and the caller still gets a valid reference.
  if (player.infoSequence.empty()) {
    log::Warning("InstructionScreen: no pages for this game");
    root.SetActive(false);
    return screen;
  }
  // Has to follow all the wiring above, because Open goes through the player, the dots and the
  // start button at once.
  screen.Open();
  return screen;
}

}  // namespace pp::games::common
