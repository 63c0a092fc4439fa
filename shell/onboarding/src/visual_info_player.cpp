/*
 * Shows instruction pages one at a time and passes calibration events on to the scene. Set-up
 * collects the group's image slots and shows page 0; the next and previous calls clear the
 * sequence state and go through DisplayInfo. That method hides what the last page used, shows the
 * new page by its type, sets the caption and finally updates the buttons and triggers the page
 * events. Picture sequences are then advanced by OnUpdate, which works only while
 * displayingSequence_ is set.
 */
#include "pp/shell/onboarding/visual_info_player.h"

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/l10n/localization.h"
#include "pp/render/sprite.h"
#include "pp/shell/onboarding/navigation_actions.h"
#include "pp/video/video_player.h"

namespace pp::shell::onboarding {

namespace {
void SetActive(const Ref<Object>& o, bool on) {
  if (Object* obj = o.get()) obj->SetActive(on);
}
// An empty asset name clears the picture but still activates the object.
void ShowSprite(ui::Image& r, const std::string& asset) {
  r.sprite = asset.empty() ? nullptr : Assets::GetSprite(asset);
  r.object().SetActive(true);
}
}  // namespace

void QVRVisualInfoPlayer::OnSetUp() {
  // Child order decides which slot gets which picture, and children without an Image are skipped.
  // This runs before DisplayInfo(0) because the first page may already be a group.
  if (imageContainers.empty() && imageContainersParent) {
    for (Transform* child : imageContainersParent->transform().children())
      if (auto* r = child->object().GetComponent<ui::Image>()) imageContainers.emplace_back(r);
  }
  currentInfoIndex_ = 0;
  DisplayInfo(0);
}

void QVRVisualInfoPlayer::OnEnable() {
  WhileEnabled(QVRNavigationActions::onCalibrationStarted.Subscribe([this] { onCalibrationStart.Trigger(); }));
  WhileEnabled(QVRNavigationActions::onInfoButtonTapped.Subscribe([] {}));
  WhileEnabled(QVRNavigationActions::onCalibrationCompleted.Subscribe([this] { CalibrationCompleted(); }));
}

// With automatic start off, only the end event fires. With it on, the game starts first and the
// end event follows only if alwaysCallCalibrationEnd is set.
void QVRVisualInfoPlayer::CalibrationCompleted() {
  if (startsGameAutomaticallyAfterCalibration) {
    gameStartEvents.Trigger();
    if (alwaysCallCalibrationEnd) onCalibrationEnd.Trigger();
  } else {
    onCalibrationEnd.Trigger();
  }
}

void QVRVisualInfoPlayer::ResetSequence() {
  repeatCount_ = 0;
  timer_ = 0.0f;
  currentSequenceImageIndex_ = 0;
  displayingSequence_ = false;
}

void QVRVisualInfoPlayer::NextInfo() {
  // DisplayInfo resets this state only for sequence pages, so it is cleared here; otherwise
  // OnUpdate would still treat a following picture page as a running sequence.
  ResetSequence();
  DisplayInfo(currentInfoIndex_ + 1);
}

void QVRVisualInfoPlayer::PreviousInfo() {
  ResetSequence();
  DisplayInfo(currentInfoIndex_ - 1);
}

void QVRVisualInfoPlayer::DisplayInfo(int index) {
  const int n = static_cast<int>(infoSequence.size());
  if (n == 0) {
    log::Warning("QVRVisualInfoPlayer: no instruction pages");
    return;
  }
  // The remainder of a negative number is negative in C++, hence the added n. With three pages, -1
  // gives -1, then 2, and stays 2; index 3 gives 0.
  currentInfoIndex_ = ((index % n) + n) % n;
  const QVRVisualInfo& page = infoSequence[static_cast<size_t>(currentInfoIndex_)];

  // Everything is hidden first, so each case below turns on only what its page needs. The clip is
  // stopped before its object is deactivated.
  if (auto* single = singleImageContainer.get()) single->object().SetActive(false);
  SetActive(imageContainersParent, false);
  if (auto* raw = videoImage.get()) raw->object().SetActive(false);
  if (auto* v = videoPlayer.get()) {
    v->Stop();
    v->object().SetActive(false);
  }
  shownSprite_.clear();

  switch (page.type) {
    case QVRVisualInfoType::Image:
      if (auto* single = singleImageContainer.get()) ShowSprite(*single, page.sprite);
      shownSprite_ = page.sprite;
      break;
    case QVRVisualInfoType::MultipleImages:
      for (size_t i = 0; i < imageContainers.size(); ++i) {
        if (auto* r = imageContainers[i].get()) {
          // Slots beyond the page's pictures are hidden, or they would keep those of an earlier
          // group. Surplus pictures are dropped with a warning.
          if (i < page.multiSprites.size()) ShowSprite(*r, page.multiSprites[i]);
          else r->object().SetActive(false);
        }
      }
      if (page.multiSprites.size() > imageContainers.size())
        log::Warning("QVRVisualInfoPlayer: page ", currentInfoIndex_, " has more pictures than containers");
      SetActive(imageContainersParent, true);
      break;
    case QVRVisualInfoType::ImageSequence:
      ResetSequence();
      ShowSequenceImage(0);
      // An empty sequence is never marked as running, so OnUpdate leaves it alone.
      displayingSequence_ = !page.sequenceSprites.empty();
      break;
    case QVRVisualInfoType::Video:
      if (auto* v = videoPlayer.get()) {
        v->object().SetActive(true);
        v->url = page.video;
        v->isLooping = true;
        // The video surface appears only after Prepare succeeds; on failure it stays hidden.
        if (v->Prepare()) {
          v->Play();
          if (auto* raw = videoImage.get()) {
            raw->texture = v->targetTexture;
            raw->object().SetActive(true);
          }
        }
      } else {
        log::Warning("QVRVisualInfoPlayer: a video page without a video player");
      }
      break;
  }
  if (auto* text = caption.get()) {
    auto* l10n = world().GetSystem<l10n::Localization>();
    // Without a localization system the untranslated term is shown. An empty caption clears the
    // previous page's text.
    text->text = page.caption.empty() ? std::string() : (l10n ? l10n->Translate(page.caption) : page.caption);
  }
  // Comes last so that listeners of the page events find the new page already in place.
  UpdateButtons();
}

// The index is not checked against the list; callers pass 0 or one past an image that is not the
// last.
void QVRVisualInfoPlayer::ShowSequenceImage(int index) {
  const QVRVisualInfo& page = infoSequence[static_cast<size_t>(currentInfoIndex_)];
  if (page.sequenceSprites.empty()) return;
  currentSequenceImageIndex_ = index;
  shownSprite_ = page.sequenceSprites[static_cast<size_t>(index)];
  if (auto* single = singleImageContainer.get()) ShowSprite(*single, shownSprite_);
}

// The page events fire on every display, not only when the state changes. A single page counts as
// both first and last: home is shown, back and next are hidden.
void QVRVisualInfoPlayer::UpdateButtons() {
  const int last = static_cast<int>(infoSequence.size()) - 1;
  SetActive(backButton, currentInfoIndex_ != 0);
  if (currentInfoIndex_ == last) {
    SetActive(nextButton, false);
    onLastInfoPage.Trigger();
  } else {
    SetActive(nextButton, true);
    onNotLastInfoPage.Trigger();
  }
  SetActive(homeButton, currentInfoIndex_ == 0);
}

void QVRVisualInfoPlayer::OnUpdate() {
  if (!displayingSequence_ || infoSequence.empty()) return;
  const QVRVisualInfo& page = infoSequence[static_cast<size_t>(currentInfoIndex_)];
  const int last = static_cast<int>(page.sequenceSprites.size()) - 1;
  timer_ += time().deltaTime();
  const bool onLast = currentSequenceImageIndex_ >= last;
  if (!page.repeats) {
    if (onLast) {
      // The last image stays visible; only the updating ends, one update after that image
      // appeared.
      displayingSequence_ = false;
    } else if (timer_ >= page.timeBetweenImages) {
      timer_ = 0.0f;
      ShowSequenceImage(currentSequenceImageIndex_ + 1);
    }
    return;
  }
  if (onLast) {
    // The timer has run since the last image appeared. A repeatCount of 2 allows two restarts, so
    // three plays in all; after that the last image stays and displayingSequence_ remains true.
    if (timer_ >= page.delayBeforeRestart && (page.repeatCount == -1 || repeatCount_ < page.repeatCount)) {
      ++repeatCount_;
      timer_ = 0.0f;
      ShowSequenceImage(0);
    }
  } else if (timer_ >= page.timeBetweenImages) {
    timer_ = 0.0f;
    ShowSequenceImage(currentSequenceImageIndex_ + 1);
  }
}

}  // namespace pp::shell::onboarding
