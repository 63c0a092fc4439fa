// In-game UI shared by the mini-game scenes: the fade in and out of the scene, retry, the
// lost-posture speech bubble and the lost-tracking panel, and the texts games write their
// score and timers into.
//
// On creation it registers as UIManagerMiniGame::Instance(), sets portrait orientation, reveals
// the scene 0.5 s (real time) after creation, and derives miniGameType from the active scene's
// name ("Tomato" -> CACTUS, "Grapes" -> GRAPE, "Kiwi" -> KIWI, else NONE). 0.25 s after start
// it requests a music fade-in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pp/catalog/game_catalog.h"
#include "pp/core/ref.h"
#include "pp/navigation/fade_panel.h"

namespace pp {

/// A panel driven by the boolean "FadeOut": false fades it in, true fades it out (it stays
/// active, fully transparent, until shown again). Used for the lost-tracking panel: the alpha
/// goes to every sprite and text below it.
class FadeOutPanel final : public Behaviour {
 public:
  float fadeSeconds = 0.3f;

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  /// 0 .. 1.
  float alpha() const { return alpha_; }

  void OnEnable() override;
  void OnUpdate() override;

 private:
  void Apply();
  bool fadeOut_ = true;
  float alpha_ = 0.0f;
};

/// Where a game writes a text that the in-game UI shows (score, timers). The scene binds
/// `onChanged` to its text widget.
struct UiText {
  std::string text;
  std::function<void(const std::string&)> onChanged;
  void Set(std::string value) {
    text = std::move(value);
    if (onChanged) onChanged(text);
  }
};

class UIManagerMiniGame final : public Behaviour {
 public:
  /// NONE 0, CACTUS 1 (the "Tomato" game), GRAPE 2, KIWI 3; see the game catalog.
  using MiniGameType = catalog::MiniGameType;

  static UIManagerMiniGame* Instance() { return instance_.get(); }
  static MiniGameType TypeForScene(std::string_view sceneName);

  Ref<PanelAnimation> fadePanel;  // optional
  Ref<PanelAnimation> lostPostureSpeechBubble;  // optional; end state = open
  Ref<Object> lostTrackingPanel;  // optional; its FadeOutPanel takes "FadeOut"
  UiText scoreText;
  UiText inGameTimerText;
  UiText inGameLostPostureTimerText;

  MiniGameType miniGameType() const { return miniGameType_; }

  void GoBackToMetaScene();
  void LoadMetaScene();
  void RetryMiniGame();
  void OpenLostPostureSpeechBubble();
  void CloseLostPostureSpeechBubble();
  void OpenLostTrackingPanel();
  void CloseTrackingPanel();

  void OnSetUp() override;
  void OnEnable() override;
  void OnStart() override;
  void OnTearDown() override;

 private:
  void LeaveToMeta();
  static inline Ref<UIManagerMiniGame> instance_;
  MiniGameType miniGameType_ = MiniGameType::NONE;
  bool isLoading_ = false;
  bool revealScheduled_ = false;
};

}  // namespace pp
