// Instruction pages shown before a camera game: single pictures, picture groups, picture
// sequences and videos, with back / next / home buttons, followed by the calibration.
//
// Scene bindings: `singleImageContainer` shows one picture, the children of
// `imageContainersParent` one picture each (a group), `videoPlayer` plays a page's clip into
// the texture that `videoScreen` shows. Buttons are objects whose active flag the player sets.
// Sprites are asset paths ("instructions/bunny_laptop.svg"), loaded when a page is shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/render/renderer.h"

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

/// Draws a texture (a video's frames) in a rectangle of `size` world units.
class TextureScreen final : public Renderer {
 public:
  Vec2 size{4.0f, 2.25f};
  RenderTexturePtr texture;
  void Draw(Painter& painter, const Affine2& worldToFrame) override;

 private:
  std::shared_ptr<Texture> cache_;
};

class QVRVisualInfoPlayer final : public Behaviour {
 public:
  std::vector<QVRVisualInfo> infoSequence;
  Ref<SpriteRenderer> singleImageContainer;
  Ref<Object> imageContainersParent;
  /// The group's images, one per child of imageContainersParent (taken at set-up when empty).
  std::vector<Ref<SpriteRenderer>> imageContainers;
  Ref<video::VideoPlayer> videoPlayer;
  Ref<Object> videoScreen;  // shown with the video page (holds the TextureScreen)
  Ref<Object> backButton;
  Ref<Object> nextButton;
  Ref<Object> homeButton;  // optional
  Ref<Object> backgroundImg;
  /// The caption text of the current page (optional).
  Ref<TextRenderer> caption;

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
