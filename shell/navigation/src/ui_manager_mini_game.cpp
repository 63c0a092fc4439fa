#include "pp/navigation/ui_manager_mini_game.h"

#include <algorithm>

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/render/renderer.h"
#include "pp/navigation/scene_leave.h"
#include "pp/audio/audio_system.h"

namespace pp {

namespace {
constexpr const char* kOpenTrackingPanel = "OpenLostTrackingPanel";
}

// ----- FadeOutPanel ---------------------------------------------------------------------

void FadeOutPanel::SetBool(std::string_view name, bool value) {
  if (name != "FadeOut") {
    log::Warning("'", object().name(), "': no animator parameter '", name, "'");
    return;
  }
  fadeOut_ = value;
}

bool FadeOutPanel::GetBool(std::string_view name) const { return name == "FadeOut" ? fadeOut_ : false; }

void FadeOutPanel::OnUpdate() {
  const float target = fadeOut_ ? 0.0f : 1.0f;
  const float step = fadeSeconds > 0.0f ? time().unscaledDeltaTime() / fadeSeconds : 1.0f;
  alpha_ = alpha_ < target ? std::min(target, alpha_ + step) : std::max(target, alpha_ - step);
  Apply();
}

void FadeOutPanel::OnEnable() { Apply(); }

void FadeOutPanel::Apply() {
  std::vector<SpriteRenderer*> sprites;
  object().GetComponentsInChildren(sprites);
  for (SpriteRenderer* s : sprites) s->color.a = alpha_;
  std::vector<TextRenderer*> texts;
  object().GetComponentsInChildren(texts);
  for (TextRenderer* t : texts) t->style.color.a = alpha_;
}

// ----- UIManagerMiniGame ----------------------------------------------------------------

UIManagerMiniGame::MiniGameType UIManagerMiniGame::TypeForScene(std::string_view name) {
  // A scene belongs to a game when its name contains the game's "Game_To_Open" word; the kinds
  // are tried in their own order (CACTUS, GRAPE, KIWI).
  for (MiniGameType kind : {MiniGameType::CACTUS, MiniGameType::GRAPE, MiniGameType::KIWI}) {
    const catalog::GameInfo* game = catalog::Find(kind);
    if (game && name.find(game->gameToOpen) != std::string_view::npos) return kind;
  }
  return MiniGameType::NONE;
}

void UIManagerMiniGame::OnSetUp() {
  instance_.Reset(this);
  world().screen().orientation = ScreenOrientation::Portrait;
  if (fadePanel) {
    fadePanel->object().SetActive(true);
    fadePanel->SetDuration(PlaygroundSceneManager::fadeDuration);
  }
  miniGameType_ = TypeForScene(world().activeSceneName());
}

void UIManagerMiniGame::OnEnable() {
  // Timed sequences can start once the behaviour runs; the reveal belongs to its creation.
  if (revealScheduled_ || !fadePanel) return;
  revealScheduled_ = true;
  Invoke("Reveal", 0.5, [this] {
    if (fadePanel) fadePanel->Toggle();
  }, TimeKind::Real);
}

void UIManagerMiniGame::OnStart() {
  Invoke("MusicFadeIn", 0.25, [] { PlaygroundSceneManager::TriggerMusicFadeIn(); });
}

void UIManagerMiniGame::OnTearDown() {
  if (instance_.get() == this) instance_.Reset();
}

void UIManagerMiniGame::LeaveToMeta() {
  FadeOutAndLoad(*this, SceneLeave().Guard(&isLoading_).Panel(fadePanel.get()).MusicFadeOut(),
                 [this] { PlaygroundSceneManager::LoadMeta(world()); });
}

void UIManagerMiniGame::GoBackToMetaScene() { LeaveToMeta(); }

void UIManagerMiniGame::LoadMetaScene() {
  // A game may have faded the whole output down; the room starts at full volume.
  audio::Audio(world()).SetGlobalVolume(1.0f);
  LeaveToMeta();
}

void UIManagerMiniGame::RetryMiniGame() {
  if (isLoading_) return;
  if (miniGameType_ == MiniGameType::NONE) {
    // Checked before the fade starts: covering the screen without reloading would leave the
    // game stuck behind an opaque panel.
    log::Error("RetryMiniGame: mini-game type ", static_cast<int>(miniGameType_), " is out of range in scene '",
               world().activeSceneName(), "'");
    return;
  }
  isLoading_ = true;
  if (fadePanel) {
    fadePanel->SetDuration(0.2f);
    fadePanel->Toggle();
  }
  PlaygroundSceneManager::TriggerMusicFadeOut();
  world().LoadScene(world().activeSceneName());
}

void UIManagerMiniGame::OpenLostPostureSpeechBubble() {
  PanelAnimation* bubble = lostPostureSpeechBubble.get();
  if (!bubble || bubble->state() == PanelAnimation::State::End) return;
  bubble->ForceState(PanelAnimation::State::Start);
  bubble->Toggle();
}

void UIManagerMiniGame::CloseLostPostureSpeechBubble() {
  PanelAnimation* bubble = lostPostureSpeechBubble.get();
  if (!bubble || bubble->state() != PanelAnimation::State::End) return;
  bubble->ForceState(PanelAnimation::State::End);
  bubble->Toggle();
}

void UIManagerMiniGame::OpenLostTrackingPanel() {
  CancelInvoke(kOpenTrackingPanel);
  // Tracking must stay lost this long before the child is told: short drop-outs show nothing.
  Invoke(kOpenTrackingPanel, 2.0, [this] {
    Object* panel = lostTrackingPanel.get();
    if (!panel) return;
    panel->SetActive(true);
    if (auto* anim = panel->GetComponent<FadeOutPanel>()) anim->SetBool("FadeOut", false);
  }, TimeKind::Real);
}

void UIManagerMiniGame::CloseTrackingPanel() {
  CancelInvoke(kOpenTrackingPanel);
  Object* panel = lostTrackingPanel.get();
  if (panel && panel->activeInHierarchy()) {
    if (auto* anim = panel->GetComponent<FadeOutPanel>()) anim->SetBool("FadeOut", true);
  }
}

}  // namespace pp
