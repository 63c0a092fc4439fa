/*
 * Builds the game-over screen and plays its closing sequence. Show fills in the scores and
 * activates the canvas, which lets the reward drop and the sound start. The landed reward triggers
 * a game flow event, and the event for the pet's finished animation switches the confetti on.
 * GameOverPfxManager picks the sound and the extra elements from the high score flag and keeps
 * game time running while the panel is up.
 */
#include "pp/games/common/game_over_panel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game_ui_parts.h"
#include "pp/audio/synth.h"
#include "pp/core/object.h"
#include "pp/core/time.h"
#include "pp/games/common/high_score.h"
#include "pp/games/common/ui_particles.h"
#include "pp/pet/game_over_pet.h"
#include "pp/tween/tween.h"
#include "pp/tween/tween_animation.h"
#include "pp/workouts/game_flow_actions.h"

namespace pp::games::common {

namespace {

using namespace parts;

constexpr Vec2 kPanelSize{880.0f, 1180.0f};

FXPackPtr Jingle(const char* name, std::vector<audio::synth::Layer> layers) {
  auto p = std::make_shared<QVR_FXPack>();
  p->name = name;
  p->clips.push_back(audio::synth::Effect(name, layers));
  return p;
}

/// Bell notes at `times` (seconds) and `hz`.
std::vector<audio::synth::Layer> Bells(std::initializer_list<std::pair<float, float>> notes, float ring) {
  using audio::synth::Envelope;
  using audio::synth::Layer;
  using audio::synth::Wave;
  std::vector<Layer> layers;
  for (auto [at, hz] : notes) {
    // Each note has two layers: a triangle at its pitch and a weaker sine an octave above with
    // half the ring. With ring = 0.5, a note at 523.3 Hz gets a second layer at 1046.6 Hz with
    // 0.25.
    layers.push_back(Layer{Wave::Triangle, hz, hz, ring, at, Envelope{0.004f, ring * 0.6f, 0.25f, 0.15f}, 0.32f, 0.0f});
    layers.push_back(Layer{Wave::Sine, hz * 2, hz * 2, ring * 0.5f, at, Envelope{0.002f, ring * 0.4f, 0.0f, 0.1f}, 0.1f, 0.0f});
  }
  return layers;
}

/// Confetti falling over the panel: two emitters (warm and cool colours).
Object& AddConfetti(Object& panel) {
  auto& rect = ui::CreateStretched(panel, "Confetti");
  for (int i = 0; i < 2; ++i) {
    // A strip along the top: the pieces shoot up from it and rain down over the panel.
    auto& sub = ui::CreateStretched(rect.object(), i ? "ConfettiCool" : "ConfettiWarm", 0, kPanelSize.y - 260, 0, 0);
    auto& p = AddUIParticles(sub.object(), kPanelSize.x / 100.0f);
    p.duration = 1.2f;
    p.bursts = {{0.0f, 26}, {0.5f, 14}};
    p.startLifetime = {1.4f, 2.2f};
    p.startSpeed = {3.0f, 6.0f};
    p.startSize = {0.18f, 0.34f};
    p.angularVelocity = {-200.0f, 200.0f};
    // The index chooses the look: 0 gives the warm stars, 1 the cool discs.
    p.startColorA = Color::Hex(i ? 0x4cc9f0 : 0xff7aa2);
    p.startColorB = Color::Hex(i ? 0x7bd389 : 0xffc93c);
    p.endColorMultiplier = Color(1, 1, 1, 0.2f);
    p.gravity = 5.0f;
    p.drag = 0.9f;
    p.direction = 90.0f;
    p.arcDegrees = 110.0f;
    p.radius = 2.5f;
    p.shape = i ? ParticleShape::Disc : ParticleShape::Star;
  }
  // Stays inactive until GameOverPfxManager hears that the pet's animation is over, so the bursts
  // are not spent before the player can see them.
  rect.object().SetActive(false);
  return rect.object();
}

}  // namespace

// --- effects -------------------------------------------------------------------------------

const GameOverFxPacks& DefaultGameOverFxPacks() {
  // Synthesised on the first call and kept in a static, so later panels share the same packs and
  // do not build the sounds again.
  static const GameOverFxPacks packs = [] {
    GameOverFxPacks p;
    // C major arpeggio up; the fanfare adds a held high chord.
    p.win = Jingle("GameOverWin", Bells({{0.0f, 523.3f}, {0.12f, 659.3f}, {0.24f, 784.0f}, {0.36f, 1046.5f}}, 0.5f));
    p.highScore = Jingle("GameOverHighScore", Bells({{0.0f, 523.3f}, {0.1f, 659.3f}, {0.2f, 784.0f}, {0.3f, 1046.5f},
                                                     {0.5f, 784.0f}, {0.62f, 1046.5f}, {0.62f, 1318.5f}, {0.62f, 1568.0f}},
                                                    0.8f));
    return p;
  }();
  return packs;
}

void GameOverPfxManager::OnSetUp() {
  const HighScoreManager* hs = HighScoreManager::instance();
  // Read once here, so the high score has to be decided before the panel is first shown. A later
  // change of the flag alters neither the sound nor the elements.
  playedHighScore_ = hs && hs->achievedHighscore;
  const Vec3 at = transform().position();
  if (playedHighScore_) {
    // The branch depends on the flag and not on the pack: a high score without a highScoreFx pack
    // stays silent and does not fall back to winFx.
    if (highScoreFx) QVR_FXActions::TriggerFXPackAtPositionOnSecondSource(highScoreFx, at);
    for (auto& o : highScoreElements)
      if (Object* p = o.get()) p->SetActive(true);
  } else if (winFx) {
    QVR_FXActions::TriggerFXPackAtPositionOnSecondSource(winFx, at);
  }
}

void GameOverPfxManager::OnEnable() {
  // The subscription holds while the component is enabled, so a finished pet animation elsewhere
  // does not start the confetti of a hidden panel.
  WhileEnabled(GameFlowActions::OnGameOverPetAnimFinished.Subscribe([this] {
    if (Object* p = fxParent.get()) p->SetActive(true);
  }));
}

void GameOverPfxManager::OnUpdate() {
  // A game may end while frozen, and the panel needs running time. A scale of exactly zero is put
  // back to 1 on each update, which also undoes a pause made while the panel is up; slow motion is
  // left alone.
  if (world().time().timeScale() == 0.0f) world().time().SetTimeScale(1.0f);
}

// --- panel ---------------------------------------------------------------------------------

void GameOverPanel::Show(int score, int best) {
  // Texts are set before activation, so the panel never appears with the scores of an earlier
  // round.
  if (auto* t = scoreText.get()) t->text = std::to_string(score);
  // The caller may pass the best score from before this round: with best = 100 and score = 120 the
  // panel shows 120.
  if (auto* t = bestText.get()) t->text = std::to_string(std::max(best, score));
  object().SetActive(true);
}

// Uses the state in the hierarchy, so a panel under a hidden parent does not count as shown.
bool GameOverPanel::shown() const { return object().activeInHierarchy(); }

GameOverPanel& BuildGameOverPanel(World& w, const GameOverPanelOptions& o) {
  auto& canvas = ui::CreateCanvas(w, "GameOverCanvas", o.referenceResolution);
  canvas.sortingOrder = o.sortingOrder;
  Object& root = canvas.object();
  auto& view = root.AddComponent<GameOverPanel>();
  // Hidden from the start: what the panel builds elsewhere (the pet's stage) sleeps with it.
  root.SetActive(false);
  AddDim(root);

  auto& panel = ui::CreateRect(root, "GameOverPanel", {0.5f, 0.5f}, {0, 40}, kPanelSize);
  // Shrinks the panel on low screens and never enlarges it. A reference height of 1080 gives 1020
  // / 1180, about 0.86; 1920 gives 1.58, which is capped at 1.
  const float fit = std::min(1.0f, (o.referenceResolution.y - 60.0f) / kPanelSize.y);
  panel.transform().SetLocalScale({fit, fit, 1});
  AddImage(panel.object(), "ui/panel.svg", ui::ImageType::Sliced);
  auto& header = ui::CreateRect(panel.object(), "Header", {0.5f, 1.0f}, {0, -20}, {700, 170});
  AddImage(header.object(), "ui/panel_header.svg", ui::ImageType::Sliced);
  AddText(header.object(), "Title", Term(w, o.titleTerm), {0, 6}, {640, 150}, 64);

  auto& pet = ui::CreateRect(panel.object(), "Pet", {0.5f, 0.5f}, {-170, 150}, {400, 400});
  // A game can supply its own pet here. The confetti still waits for OnGameOverPetAnimFinished, so
  // without that event it stays hidden.
  if (o.buildPet) o.buildPet(pet.object());
  else BuildGameOverPet(pet);  // the chosen pet's rig, jumping for joy when the reward lands

  // The reward falls from above the panel into its place beside the pet.
  const Vec2 rewardAt{210, 170};
  // Starts 700 units above its goal, at y = 870, and is brought down to y = 170 by the tween
  // below.
  auto& reward = ui::CreateRect(panel.object(), "Reward", {0.5f, 0.5f}, {rewardAt.x, rewardAt.y + 700}, {240, 300});
  AddImage(reward.object(), o.rewardSprite).color = o.rewardColor;
  reward.object().GetComponent<ui::Image>()->preserveAspect = true;
  view.reward.Reset(&reward.object());

  auto& star = ui::CreateRect(panel.object(), "ScoreStar", {0.5f, 0.5f}, {-200, -170}, {110, 110});
  AddImage(star.object(), "icons/star.svg");
  auto& finalScore = AddText(panel.object(), "FinalScore", "0", {-40, -170}, {220, 120}, 80);
  auto& trophy = ui::CreateRect(panel.object(), "Trophy", {0.5f, 0.5f}, {130, -170}, {100, 100});
  AddImage(trophy.object(), "icons/trophy.svg");
  auto& best = AddText(panel.object(), "HighScore", "0", {260, -170}, {200, 100}, 60);
  auto& newBest = AddText(panel.object(), "NewHighScore", Term(w, "New high score!"), {0, -262}, {760, 80}, 44,
                          Color::Hex(0xff9f43));
  // Listed in highScoreElements below, so OnSetUp reveals it after a record.
  newBest.object().SetActive(false);
  auto& ok = LabelButton(panel.object(), "OkButton", {0.5f, 0.0f}, {0, 100}, {420, 150}, "green", Term(w, "OK"));
  Object& confetti = AddConfetti(panel.object());

  auto& pfx = panel.object().AddComponent<GameOverPfxManager>();
  pfx.winFx = DefaultGameOverFxPacks().win;
  pfx.highScoreFx = DefaultGameOverFxPacks().highScore;
  pfx.highScoreElements = {Ref<Object>(&newBest.object())};
  pfx.fxParent.Reset(&confetti);

  // The drop starts when the panel is first shown (its tween animation plays at set-up).
  auto& drop = reward.object().AddComponent<tween::TweenAnimation>();
  // The drop ends about 0.9 s after it starts: 0.3 s delay plus 0.6 s movement. Real time keeps it
  // going at a time scale of zero. Its completion sends the event that the rest of the sequence
  // builds on, so removing the tween would also stop what follows.
  drop.id = "RewardDrop";
  Ref<ui::RectTransform> rewardRect(&reward);
  drop.build = [rewardRect, rewardAt](tween::TweenAnimation& a) {
    return tween::MoveAnchored(*rewardRect.get(), rewardAt, 0.6f)
        .SetDelay(0.3)
        .SetEase(Ease::OutBounce)
        .SetTimeKind(TimeKind::Real)
        .SetTarget(a.object())
        .OnComplete([] { GameFlowActions::TriggerGameOverRewardDropped(); });
  };

  // From here on Show can fill the texts, and the game can reach the OK button, whose click is not
  // handled here.
  view.scoreText.Reset(&finalScore);
  view.bestText.Reset(&best);
  view.okButton.Reset(&ok);
  view.pfx.Reset(&pfx);
  return view;
}

}  // namespace pp::games::common
