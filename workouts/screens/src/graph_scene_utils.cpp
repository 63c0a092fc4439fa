/*
 * Runs the progress scene from its opening fade to the way back to the main menu, and answers the
 * keys and the report button. The start holds an opaque panel for half a second of real time
 * before fading it out. Each update offers Escape to whatever lies on top and the arrow keys to
 * the graph manager. Once the back action sets loading_, later keys and back taps are ignored
 * while the screen fades and the menu loads.
 */
#include <string>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/playground_scene_manager.h"
#include "pp/tween/tween.h"
#include "pp/workouts/date_time_helper.h"
#include "pp/workouts/screens/graph_screens.h"
#include "pp/workouts/screens/progress_report.h"

namespace pp::workouts::screens {

void GraphSceneUtils::OnStart() {
  ui::CanvasGroup* panel = fadePanel.get();
  if (!panel) return;
  panel->alpha = 1.0f;
  panel->blocksRaycasts = true;
  Invoke("FadeIn", 0.5, [this] {
    if (ui::CanvasGroup* p = fadePanel.get()) {
      fade_ = tween::Fade(*p, 0.0f, PlaygroundSceneManager::fadeDuration).SetTimeKind(TimeKind::Real).OnComplete([this] {
        if (ui::CanvasGroup* q = fadePanel.get()) q->blocksRaycasts = false;
      });
    }
  }, TimeKind::Real);
}

void GraphSceneUtils::OnUpdate() {
  const auto* input = world().GetSystem<InputSystem>();
  if (!input || loading_) return;
  // Keys work from the start of the fade-in; the way back turns it round.
  if (IsInvoking("FadeIn")) return;
  const RangeOfMotionPopUpCanvas* pop = popups.get();
  const bool popupShown = pop && pop->group && pop->group->blocksRaycasts;
  Object* panel = allExercisesPanel.get();
  if (input->GetKeyDown(Key::Escape)) {
    // Escape closes one layer per press: first a pop-up, then the panel, then the scene.
    if (popupShown) GraphActions::RomPopupHideRequest();
    else if (panel && panel->activeSelf()) panel->SetActive(false);
    else BackButtonTapped();
    return;
  }
  AdvanceGraphUIManager* m = manager.get();
  if (!m || popupShown || (panel && panel->activeSelf())) return;
  if (input->GetKeyDown(Key::Right)) m->NextExercise();
  if (input->GetKeyDown(Key::Left)) m->PrevExercise();
}

// Nothing here clears loading_, so a second tap cannot queue another load. The pending fade-in is
// cancelled and the running tween killed first, or they would compete with the new fade for the
// same alpha.
void GraphSceneUtils::BackButtonTapped() {
  if (loading_) return;
  loading_ = true;
  CancelInvoke("FadeIn");
  fade_.Kill();
  if (ui::CanvasGroup* p = fadePanel.get()) {
    p->blocksRaycasts = true;
    fade_ = tween::Fade(*p, 1.0f, PlaygroundSceneManager::fadeDuration).SetTimeKind(TimeKind::Real);
  }
  Invoke("LoadMenu", PlaygroundSceneManager::fadeDuration, [this] { PlaygroundSceneManager::LoadMainMenu(world()); });
}

void GraphSceneUtils::SaveReportTapped() {
  const auto* l10n = world().GetSystem<l10n::Localization>();
  auto tr = [l10n](const char* term) { return l10n ? l10n->Translate(term) : std::string(term); };
  ui::Text* status = reportStatus.get();
  const auto folder = DocumentsFolder();
  // This text is reported only when no folder is found; otherwise WriteProgressReport gives the
  // reason.
  std::string error = "no documents folder";
  if (folder) {
    const LocalDateTime now = QVRDateTimeHelper::Now(world().wallClock());
    ReportRequest request = DefaultPeriod(now);
    request.l10n = l10n;
    const auto file = *folder / DefaultReportName(now, ReportFormat::Pdf);
    if (WriteProgressReport(file, request, &error)) {
      log::Info("progress report saved to ", file.string());
      if (status) status->text = l10n::Fill(tr("Report saved to {0}"), {file.string()});
      return;
    }
  }
  log::Error("progress report: ", error);
  if (status) status->text = tr("The report could not be saved") + " (" + error + ")";
}

}  // namespace pp::workouts::screens
