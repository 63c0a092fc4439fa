/*
 * Freezes and resumes the game for several independent reasons. GamePause keeps the set of reasons
 * and sets the time scale to zero while any is held. PausePanel holds the menu reason, and
 * TrackingLostPause holds its own after a delay. GameBackKey closes an open pause panel or passes
 * the key on to the game.
 */
#include "pp/games/common/game_pause.h"

#include "game_ui_parts.h"
#include "pp/core/object.h"
#include "pp/core/time.h"
#include "pp/input/input.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/tracking/body_positions.h"

namespace pp::games::common {

using namespace parts;

// --- time scale ----------------------------------------------------------------------------

void GamePause::Hold(Reason reason) {
  const unsigned before = held_;
  // Reasons are bits, so holding one twice counts once and a single Release clears it. With kMenu
  // and kTrackingLost both held, releasing kMenu leaves the game frozen.
  held_ |= reason;
  Apply(before);
}

void GamePause::Release(Reason reason) {
  const unsigned before = held_;
  held_ &= ~static_cast<unsigned>(reason);
  Apply(before);
}

void GamePause::ReleaseAll() {
  const unsigned before = held_;
  held_ = 0;
  Apply(before);
}

void GamePause::Apply(unsigned before) {
  world().time().SetTimeScale(held_ ? 0.0f : 1.0f);
  // Triggers only when the set goes from empty to held or back, not when a second reason joins.
  // The time scale is already set, so listeners see the new value.
  if ((before != 0) != (held_ != 0)) onPausedChanged.Trigger(held_ != 0);
}

void GamePause::OnSingletonTearDown() {
  // The time scale belongs to the world, so it would stay at zero after this object is gone. No
  // event is triggered on this path.
  if (held_) world().time().SetTimeScale(1.0f);
  held_ = 0;
}

GamePause& EnsureGamePause(World& w) {
  if (GamePause* g = GamePause::instance()) return *g;
  return w.CreateObject("GamePause").AddComponent<GamePause>();
}

// --- pause panel ---------------------------------------------------------------------------

void PausePanel::Open() {
  // An early return keeps a second press from activating the panel and taking the hold again.
  if (isOpen()) return;
  if (Object* p = panel.get()) p->SetActive(true);
  if (GamePause* g = GamePause::instance()) g->Hold(GamePause::kMenu);
}

void PausePanel::Close() {
  if (Object* p = panel.get()) p->SetActive(false);
  // Gives up the menu's reason alone, so closing the panel during lost tracking does not restart
  // the game.
  if (GamePause* g = GamePause::instance()) g->Release(GamePause::kMenu);
}

void PausePanel::Finish() {
  // Closing first releases the menu's hold, so listeners of onFinishRequested do not run with the
  // menu still freezing time.
  Close();
  onFinishRequested.Trigger();
}

bool PausePanel::isOpen() const {
  const Object* p = panel.get();
  // Checks the panel's own flag and not the hierarchy. In OnDisable the canvas may already be
  // inactive while this flag is still set, and the hold must still be found.
  return p && p->activeSelf();
}

void PausePanel::OnDisable() {
  // Without this, hiding the canvas with the menu open would leave kMenu held and the game frozen.
  if (isOpen()) Close();
}

PausePanel& BuildPausePanel(World& w, Object& hudCanvas, Vec2 buttonAnchor, Vec2 buttonPos, Vec2 reference,
                            int sortingOrder) {
  // Open and Close skip a missing GamePause silently, so it must exist before the button can be
  // pressed.
  EnsureGamePause(w);
  auto& canvas = ui::CreateCanvas(w, "PauseCanvas", reference);
  canvas.sortingOrder = sortingOrder;
  auto& pause = canvas.object().AddComponent<PausePanel>();
  auto& button = RoundButton(hudCanvas, "PauseButton", buttonAnchor, buttonPos, "ui/button_round_yellow.svg", "icons/pause.svg");
  pause.pauseButton.Reset(&button);

  auto& overlay = ui::CreateStretched(canvas.object(), "PausePanel");
  AddDim(overlay.object(), 0.45f);
  auto& card = ui::CreateRect(overlay.object(), "PauseCard", {0.5f, 0.5f}, {0, 0}, {760, 760});
  AddImage(card.object(), "ui/panel.svg", ui::ImageType::Sliced);
  auto& header = ui::CreateRect(card.object(), "Header", {0.5f, 1.0f}, {0, -20}, {600, 160});
  AddImage(header.object(), "ui/panel_header.svg", ui::ImageType::Sliced);
  AddText(header.object(), "Title", Term(w, "Paused"), {0, 6}, {560, 140}, 64);
  auto& resume = LabelButton(card.object(), "ResumeButton", {0.5f, 0.5f}, {0, 20}, {520, 160}, "green", Term(w, "Resume"));
  auto& finish = LabelButton(card.object(), "PauseFinishButton", {0.5f, 0.5f}, {0, -200}, {520, 160}, "pink", Term(w, "Finish"));
  overlay.object().SetActive(false);
  pause.panel.Reset(&overlay.object());

  Ref<PausePanel> ref(&pause);
  // The button sits on the HUD canvas and may outlive this panel. WhileAlive ties the subscription
  // to the panel, and the Ref covers a click after it is gone.
  pause.WhileAlive(button.onClick.Subscribe([ref] {
    if (auto* p = ref.get()) p->Open();
  }));
  pause.WhileAlive(resume.onClick.Subscribe([ref] {
    if (auto* p = ref.get()) p->Close();
  }));
  pause.WhileAlive(finish.onClick.Subscribe([ref] {
    if (auto* p = ref.get()) p->Finish();
  }));
  return pause;
}

// --- lost tracking -------------------------------------------------------------------------

bool LegTrackingVisible() { return tracking::BodyPositions::Exist() && tracking::BodyPositions::LegConfidence() >= 0.2f; }

void TrackingLostPause::OnEnable() {
  lost_ = false;
  EnsureGamePause(world());
}

void TrackingLostPause::OnUpdate() {
  const bool tracked = isTracked ? isTracked() : LegTrackingVisible();
  // Returns when nothing changed: tracked with lost_ false, or untracked with lost_ true. What
  // follows runs once per change.
  if (tracked == !lost_) return;
  if (tracked) {
    Recover();
    return;
  }
  lost_ = true;
  if (auto* u = ui.get()) u->OpenLostTrackingPanel();
  // The panel opens at once, but the freeze waits freezeDelay in real time, so a brief dropout
  // does not stop the game.
  Invoke("FreezeWhileLost", freezeDelay, [] {
    if (GamePause* g = GamePause::instance()) g->Hold(GamePause::kTrackingLost);
  }, TimeKind::Real);
}

void TrackingLostPause::Recover() {
  lost_ = false;
  // Cancelled before the release; a freeze still pending would otherwise take hold after tracking
  // returned, with nothing left to undo it.
  CancelInvoke("FreezeWhileLost");
  if (GamePause* g = GamePause::instance()) g->Release(GamePause::kTrackingLost);
  if (auto* u = ui.get()) u->CloseTrackingPanel();
}

void TrackingLostPause::OnDisable() {
  // Disabling during a loss takes the same way out, so neither the hold nor the panel stays
  // behind.
  if (lost_) Recover();
}

// --- back key ------------------------------------------------------------------------------

void GameBackKey::OnUpdate() {
  const InputSystem* input = world().GetSystem<InputSystem>();
  if (!input || !input->GetKeyDown(Key::Escape)) return;
  // An open menu uses up the key press, so onBack does not run on the same one.
  if (PausePanel* p = pause.get(); p && p->isOpen()) {
    p->Close();
    return;
  }
  if (onBack) onBack();
}

}  // namespace pp::games::common
