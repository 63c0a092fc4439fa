// The whole scene "7_Kiwi_Scene": the pond (frog_scene.cpp), the home / finish button, the
// play panel with the difficulty videos, the game-over panel with the pet and the reward,
// and the system back key.
#include <filesystem>
#include <string>

#include "pp/catalog/game_catalog.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/games/common/face_calibration_screen.h"
#include "pp/games/common/game_over_panel.h"
#include "pp/games/common/game_pause.h"
#include "pp/games/common/high_score.h"
#include "pp/games/common/instruction_screen.h"
#include "pp/games/common/score_box_behaviour.h"
#include "pp/games/frog/frog_game.h"
#include "pp/games/frog/frog_scene.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/scene_names.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/render/sprite.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"
#include "pp/video/video_player.h"
#include "pp/workouts/game_flow_actions.h"

namespace pp::games::frog {

namespace {

// Completes the scene around the pond: buttons, play panel, game-over panel, pause and back key.
// BuildKiwiScene creates these pieces and connects their events to KiwiPlay, which swaps the
// visible controls as the game moves from calibration to play to the result. The player passes the
// instruction screen, then the face calibration, whose end brings up the play panel; the play
// button starts the game, and the manager's completion event leads to the score or straight out.
// KiwiInfoManager handles the difficulty choice and its preview video. Callbacks hold Ref handles,
// so an event that arrives after its target is gone does nothing.
constexpr Vec2 kCanvas{1080, 1920};
constexpr Color kInk = Color::Hex(0x3d2c8d);

// Without a localization system the term itself is returned, so labels still show their English
// key.
std::string Translate(World& w, const char* term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : std::string(term);
}

// Touches are off by default, so icons and decoration do not block the button they lie on;
// ButtonOn switches them back on for the button's face.
ui::Image& AddImage(Object& o, const std::string& asset, ui::ImageType type = ui::ImageType::Simple) {
  auto& image = o.AddComponent<ui::Image>(Assets::GetSprite(asset));
  image.type = type;
  image.raycastTarget = false;
  return image;
}

ui::Text& AddText(Object& parent, const char* name, std::string text, Vec2 pos, Vec2 size, float fontSize,
                  Color color = kInk) {
  auto& rect = ui::CreateRect(parent, name, {0.5f, 0.5f}, pos, size);
  auto& t = rect.object().AddComponent<ui::Text>(std::move(text), fontSize);
  t.color = color;
  return t;
}

// Image and button go on the same object. The face must accept touches, since it is the only part
// of the button that can be hit, and it is also the graphic the button works on.
ui::Button& ButtonOn(ui::RectTransform& rect, const std::string& face, ui::ImageType type = ui::ImageType::Simple) {
  auto& img = AddImage(rect.object(), face, type);
  img.raycastTarget = true;
  auto& b = rect.object().AddComponent<ui::Button>();
  b.targetGraphic.Reset(&img);
  return b;
}

// The icon is a child that ignores touches, so a press on it still reaches the round face below.
ui::Button& RoundButton(Object& canvas, const char* name, Vec2 anchor, Vec2 pos, const char* face, const char* icon) {
  auto& rect = ui::CreateRect(canvas, name, anchor, pos, {150, 150});
  auto& b = ButtonOn(rect, face);
  auto& ic = ui::CreateRect(rect.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {82, 82});
  AddImage(ic.object(), icon);
  return b;
}

// The face is sliced, so one picture fits any size without stretching its corners. The label is 30
// narrower and 20 lower than the button: a 250 x 120 button gets a 220 x 100 label.
ui::Button& PillButton(Object& parent, const char* name, Vec2 pos, Vec2 size, const char* face, std::string label,
                       float fontSize) {
  auto& rect = ui::CreateRect(parent, name, {0.5f, 0.5f}, pos, size);
  auto& b = ButtonOn(rect, face, ui::ImageType::Sliced);
  AddText(rect.object(), "Label", std::move(label), {0, 6}, {size.x - 30, size.y - 20}, fontSize, Color::White());
  return b;
}

/// Scene glue: the play panel starts the game; the finish and pause buttons replace the home
/// button; the end of play shows the game-over panel (or, without points, goes back to the
/// room).
class KiwiPlay final : public Behaviour {
 public:
  Ref<KiwiGameManager> game;
  Ref<UIManagerMiniGame> ui;
  Ref<common::GameOverPanel> gameOver;
  Ref<Object> playPanel, homeButton, finishButton, pauseButton, hud;
  // Records that the panel has been shown, not that it is visible: it stays true after the game
  // starts and the panel is hidden.
  bool playPanelShown = false;

  // The game reference must be set before this runs, because with an empty one nothing is
  // subscribed and the controls never change. The subscriptions last only while the component is
  // enabled.
  void OnEnable() override {
    if (KiwiGameManager* g = game.get()) {
      WhileEnabled(g->onGameCompleted.Subscribe([this] { ShowGameOver(); }));
      WhileEnabled(g->onGameStart.Subscribe([this] {
        Show(playPanel, false);
        Show(homeButton, false);
        Show(finishButton, true);
        Show(pauseButton, true);
      }));
    }
  }
  void ShowPlayPanel() {
    playPanelShown = true;
    Show(playPanel, true);
  }
  // Does not hide the panel itself. That happens in the onGameStart handler, so the controls
  // change only once the manager reports a start.
  void Play() {
    if (KiwiGameManager* g = game.get()) g->StartGameUsingPlayButtonIcon();
  }
  void Home() {
    if (auto* u = ui.get()) u->GoBackToMetaScene();
  }
  // Shared by the finish button, the pause panel, the back key, the game-over button and a round
  // without points, so KiwiGameManager has to tell these situations apart by its own state.
  void Finish() {
    if (KiwiGameManager* g = game.get()) g->FinishKiwiGameUsingBackButton();
  }
  /// The back action of the moment: home before play, finish during play and on the panel.
  void Back() {
    const KiwiGameManager* g = game.get();
    // Both flags are needed: once play has ended, the finished flag alone still routes the back
    // key through Finish and not Home. With no manager at all, Home is the way out.
    if (g && (g->isGameStarted || g->isGameFinished)) Finish();
    else Home();
  }

 private:
  // An empty Ref is skipped, so a scene built without one of the pieces still works.
  static void Show(Ref<Object>& o, bool on) {
    if (Object* p = o.get()) p->SetActive(on);
  }
  // Runs as the handler of onGameCompleted. The play controls go first, on both paths, so nothing
  // from the round stays visible over or behind the result.
  void ShowGameOver() {
    const KiwiGameManager* g = game.get();
    if (!g) return;
    Show(hud, false);
    Show(finishButton, false);
    Show(pauseButton, false);
    // The countdown's bubble goes with the play (it would show behind the panel).
    if (auto* u = ui.get()) {
      u->CloseLostPostureSpeechBubble();
      u->CloseTrackingPanel();
    }
    // A score of 0 leaves here and never shows the panel; a score of 1 already does.
    if (g->currentScore <= 0) {
      Finish();  // nothing earned: straight back to the room
      return;
    }
    if (auto* over = gameOver.get()) over->Show(g->currentScore, g->highscore());
  }
};

}  // namespace

// The index is checked before anything changes, so a bad value leaves the earlier selection and
// the video as they were.
void KiwiInfoManager::Select(int index) {
  if (index < 0 || index > 2) throw std::out_of_range("KiwiInfoManager difficulty");
  selected_ = index;
  for (int i = 0; i < 3; ++i)
    if (ui::Image* b = buttons[i].get()) b->sprite = i == index ? selectedButtonSprite : unselectedButtonSprite;
  video::VideoPlayer* player = videoPlayer.get();
  if (!player) return;
  // An empty clip means that no video file was found for this difficulty. Stopping the player
  // keeps the previous difficulty's video from running on under the new choice.
  const std::string& clip = infos[index].videoClip;
  if (clip.empty()) {
    player->Stop();
    return;
  }
  // The address has to be set before Prepare, which works on it; a clip that cannot be prepared is
  // not played.
  player->url = clip;
  if (player->Prepare()) player->Play();
}

void BuildKiwiScene(World& w) {
  // Has to come first: the wiring below uses the game, UI and HUD pointers it returns.
  FrogScene s = BuildKiwiPond(w);

  auto& canvas = ui::CreateCanvas(w, "KiwiButtonsCanvas", kCanvas);
  // The canvases stack by this number: hint 5, these buttons 6, play panel 7.
  canvas.sortingOrder = 6;
  auto& home = RoundButton(canvas.object(), "BackButton", {0.0f, 1.0f}, {96, -128}, "ui/button_round_blue.svg", "icons/home.svg");
  auto& finish = RoundButton(canvas.object(), "FinishButton", {0.0f, 1.0f}, {96, -128}, "ui/button_round_green.svg", "icons/check.svg");
  // Home and finish occupy the same spot, so only one of them may be active at a time; KiwiPlay
  // swaps them when the game starts.
  finish.object().SetActive(false);

  // The play panel: how far to tilt (three difficulty videos) and the play button.
  auto& panelCanvas = ui::CreateCanvas(w, "KiwiPlayCanvas", kCanvas);
  panelCanvas.sortingOrder = 7;
  auto& panel = ui::CreateRect(panelCanvas.object(), "PlayPanel", {0.5f, 0.5f}, {0, 80}, {900, 1260});
  AddImage(panel.object(), "ui/panel.svg", ui::ImageType::Sliced);
  auto& header = ui::CreateRect(panel.object(), "Header", {0.5f, 1.0f}, {0, -20}, {760, 170});
  AddImage(header.object(), "ui/panel_header.svg", ui::ImageType::Sliced);
  AddText(header.object(), "Title", Translate(w, "Frog and Bubbles"), {0, 6}, {700, 150}, 60);
  AddText(panel.object(), "HowTo", Translate(w, "Look up to lift the frog, open your mouth to catch the soap!"), {0, 360},
          {780, 160}, 40);
  auto& screen = ui::CreateRect(panel.object(), "DifficultyVideo", {0.5f, 0.5f}, {0, 20}, {300, 520});
  auto& raw = screen.object().AddComponent<ui::RawImage>();
  raw.raycastTarget = false;
  auto& player = screen.object().AddComponent<video::VideoPlayer>();
  player.isLooping = true;
  // There is no clip yet at this point; playback begins in KiwiInfoManager::Select.
  player.playOnAwake = false;
  // Real time keeps the preview independent of the game's scaled time, which the tongue uses.
  player.timeKind = TimeKind::Real;
  Ref<ui::RawImage> rawRef(&raw);
  Ref<video::VideoPlayer> playerRef(&player);
  // The texture is handed over again with each frame, so the image follows the player even if its
  // target texture is replaced.
  player.WhileAlive(player.frameReady.Subscribe([rawRef, playerRef](long long) {
    if (auto* r = rawRef.get())
      if (auto* p = playerRef.get()) r->texture = p->targetTexture;
  }));
  auto& info = panel.object().AddComponent<KiwiInfoManager>();
  info.videoPlayer.Reset(&player);
  info.selectedButtonSprite = Assets::GetSprite("ui/button_yellow.svg");
  info.unselectedButtonSprite = Assets::GetSprite("ui/button_blue.svg");
  const char* names[] = {"Easy", "Medium", "Hard"};
  // The position in this list is the difficulty index. It has to match the names above, the
  // buttons and infos arrays, and the 0 to 2 that Select accepts.
  const char* files[] = {"kiwi_easy.mp4", "kiwi_medium.mp4", "kiwi_hard.mp4"};
  Ref<KiwiInfoManager> infoRef(&info);
  for (int i = 0; i < 3; ++i) {
    // Centres at -280, 0 and 280 with a width of 250 leave gaps of 30. The name serves both as
    // object name and as translation term.
    auto& b = PillButton(panel.object(), names[i], {-280.0f + 280.0f * i, -320}, {250, 120}, "ui/button_blue.svg",
                         Translate(w, names[i]), 40);
    // ButtonOn put the face image on the button's own object; Select later swaps its sprite to
    // mark the choice.
    info.buttons[i].Reset(b.GetComponent<ui::Image>());
    const std::filesystem::path video = Assets::Folder() / "games/frog" / files[i];
    // A missing file leaves the clip empty, which Select treats as no video.
    if (std::filesystem::exists(video)) info.infos[i].videoClip = video.string();
    info.WhileAlive(b.onClick.Subscribe([infoRef, i] {
      if (auto* m = infoRef.get()) {
        if (i == 0) m->SetEasyDifficultyImages();
        else if (i == 1) m->SetMediumDifficultyImages();
        else m->SetHardDifficultyImages();
      }
    }));
  }
  auto& playButton = PillButton(panel.object(), "PlayButton", {0, -480}, {460, 150}, "ui/button_green.svg",
                                Translate(w, "Play"), 56);
  // Stays hidden until the calibration finishes and ShowPlayPanel turns it on.
  panel.object().SetActive(false);

  // The game-over panel (the happy pet, the soap dropping in, the score and the best), the
  // pause button beside the finish button, the best-score note and the score box's pop.
  common::GameOverPanelOptions overOptions;
  overOptions.rewardSprite = "icons/soap.svg";
  auto& over = common::BuildGameOverPanel(w, overOptions);
  // Offset 266 against the finish button's 96 puts it 170 further right, clear of that button's
  // width of 150.
  auto& pause = common::BuildPausePanel(w, canvas.object(), {0.0f, 1.0f}, {266, -128}, kCanvas);
  pause.pauseButton->object().SetActive(false);
  w.CreateObject("HighScore").AddComponent<common::HighScoreManager>();
  // The score box is looked up by name, so renaming it in the UI would silently drop this effect.
  if (Object* box = w.Find("Score")) common::MakeScoreBoxFx(*box, 0, 900);

  auto& play = s.game->object().AddComponent<KiwiPlay>();
  play.game.Reset(s.game);
  play.ui.Reset(s.ui);
  play.playPanel.Reset(&panel.object());
  play.homeButton.Reset(&home.object());
  play.finishButton.Reset(&finish.object());
  play.gameOver.Reset(&over);
  play.pauseButton.Reset(&pause.pauseButton->object());
  play.hud.Reset(s.hud);
  Ref<KiwiPlay> playRef(&play);
  // Turns a KiwiPlay method into a callback without arguments. The Ref is tested on each call, so
  // a late press after the component is gone has no effect.
  auto call = [playRef](void (KiwiPlay::*fn)()) {
    return [playRef, fn] {
      if (KiwiPlay* p = playRef.get()) (p->*fn)();
    };
  };
  play.WhileAlive(home.onClick.Subscribe(call(&KiwiPlay::Home)));
  play.WhileAlive(finish.onClick.Subscribe(call(&KiwiPlay::Finish)));
  play.WhileAlive(playButton.onClick.Subscribe(call(&KiwiPlay::Play)));
  play.WhileAlive(over.okButton->onClick.Subscribe(call(&KiwiPlay::Finish)));
  play.WhileAlive(pause.onFinishRequested.Subscribe(call(&KiwiPlay::Finish)));
  auto& back = s.game->object().AddComponent<common::GameBackKey>();
  back.pause.Reset(&pause);
  // Back picks home or finish at the moment of the key press, so this needs no change when play
  // starts or ends.
  back.onBack = call(&KiwiPlay::Back);
  // The face calibration first, then the play panel.
  const FrogFaceInput face = BuildFrogFaceInput(w, s);
  play.WhileAlive(face.screen->onFinished.Subscribe(call(&KiwiPlay::ShowPlayPanel)));
  // The easy clip stands for the whole set: if it is there, easy becomes the first choice and its
  // video starts.
  if (!info.infos[0].videoClip.empty()) info.SetEasyDifficultyImages();
  else screen.object().SetActive(false);  // no videos installed: no empty screen

  // How to sit and face the camera; the camera, the face calibration and the play panel wait
  // for "Let's go!".
  common::InstructionScreenOptions pages;
  // Objects are found by name, so this has to stay after the code that creates them. The panel's
  // canvas is held back and not the panel, whose own active flag still waits for the calibration;
  // releasing the canvas alone does not show it.
  pages.heldBack = {w.Find("FaceTracker"), w.Find("FaceCalibration"), w.Find("FaceCalibrationCanvas"), &panelCanvas.object()};
  common::BuildInstructionScreen(w, catalog::WorkoutType::NeckExtension, pages);
}

void RegisterKiwiScene(World& world) {
  // The name comes from the catalog row, so whoever opens the scene by that row's name reaches
  // this builder.
  world.RegisterScene(catalog::Get(catalog::WorkoutType::NeckExtension).sceneName, BuildKiwiScene);
}

}  // namespace pp::games::frog
