// Instruction pages shown before a camera game: single pictures, picture groups, picture
// sequences and videos, with back / next / home buttons, followed by the calibration.
//
// Scene bindings: `singleImageContainer` shows one picture, the children of
// `imageContainersParent` one picture each (a group), `videoPlayer` plays a page's clip into
// the texture that `videoImage` shows. All are UI graphics, so the pages cover the game's
// canvases. Buttons are objects whose active flag the player sets. Sprites are asset paths
// ("instructions/bunny_setup.svg"), loaded when a page is shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/ui/widgets.h"

namespace pp::video {
class VideoPlayer;
}

namespace pp::shell::onboarding {

enum class QVRVisualInfoType : int32_t { Image = 0, MultipleImages = 1, ImageSequence = 2, Video = 3 };

/// One instruction page.
struct QVRVisualInfo {
  QVRVisualInfoType type = QVRVisualInfoType::Image;
  std::string sprite;                        // Image
  std::vector<std::string> multiSprites;     // MultipleImages
  std::vector<std::string> sequenceSprites;  // ImageSequence
  float timeBetweenImages = 0.5f;            // seconds
  bool repeats = false;
  int repeatCount = -1;                      // -1: for ever
  float delayBeforeRestart = 1.0f;           // seconds on the last image before wrapping
  std::filesystem::path video;               // Video: a file the video player opens
  /// Term of the page's caption (shown by the scene; empty: none).
  std::string caption;
};

class QVRVisualInfoPlayer final : public Behaviour {
 public:
  std::vector<QVRVisualInfo> infoSequence;
  Ref<ui::Image> singleImageContainer;
  Ref<Object> imageContainersParent;
  /// The group's images, one per child of imageContainersParent (taken at set-up when empty).
  std::vector<Ref<ui::Image>> imageContainers;
  Ref<video::VideoPlayer> videoPlayer;
  /// Shows the video's frames; its object is shown with the video page.
  Ref<ui::RawImage> videoImage;
  Ref<Object> backButton;
  Ref<Object> nextButton;
  Ref<Object> homeButton;  // optional
  Ref<Object> backgroundImg;
  /// The caption text of the current page (optional).
  Ref<ui::Text> caption;

  Event<> onStart;
  Event<> onLastInfoPage;
  Event<> onNotLastInfoPage;
  Event<> onCalibrationStart;
  Event<> onCalibrationEnd;
  Event<> gameStartEvents;
  bool startsGameAutomaticallyAfterCalibration = false;
  bool alwaysCallCalibrationEnd = false;

  void NextInfo();
  void PreviousInfo();
  /// Shows page `index` (wrapped into the sequence).
  void DisplayInfo(int index);

  int currentInfoIndex() const { return currentInfoIndex_; }
  int currentSequenceImageIndex() const { return currentSequenceImageIndex_; }
  bool displayingSequence() const { return displayingSequence_; }
  int repeatsDone() const { return repeatCount_; }
  /// The sprite asset the single image or the sequence shows now.
  const std::string& shownSprite() const { return shownSprite_; }

  void OnSetUp() override;
  void OnEnable() override;
  void OnStart() override { onStart.Trigger(); }
  void OnUpdate() override;

 private:
  void ResetSequence();
  void ShowSequenceImage(int index);
  void UpdateButtons();
  void CalibrationCompleted();
  int currentInfoIndex_ = 0;
  int currentSequenceImageIndex_ = 0;
  bool displayingSequence_ = false;
  int repeatCount_ = 0;
  float timer_ = 0.0f;
  std::string shownSprite_;
};

}  // namespace pp::shell::onboarding
