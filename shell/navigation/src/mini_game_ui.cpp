/*
 * Builds the object tree of the in-game UI and hands its parts to one UIManagerMiniGame. Score,
 * timer and bubble timer are text renderers bound to the manager's UiText fields, so a game writes
 * a string and the renderer follows. The bubble, lost-tracking panel and fade are passed as
 * references for the manager to drive. Those references stay empty until the builder assigns them,
 * after the manager component is added.
 */
#include "pp/navigation/mini_game_ui.h"

#include <string>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/math/color.h"
#include "pp/navigation/fade_panel.h"
#include "pp/navigation/ui_manager_mini_game.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"
#include "pp/tween/two_state.h"

namespace pp {

namespace {

// Orders within the layer keep groups apart: 0 to 2 for score and timer, 10 and 11 for the bubble,
// 20 and 21 for the lost-tracking card, which therefore covers the bubble where they overlap.
constexpr int kLayer = 900;
constexpr Color kInk = Color::Hex(0x3d2c5e);

// Without a localization system the key itself is shown. The text is looked up once, while
// building, so a later language change does not reach it.
std::string Term(World& w, const char* term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : std::string(term);
}

SpriteRenderer& MakeSprite(World& w, const char* name, const char* asset, Vec2 pos, Vec2 size, int order, Object* parent) {
  auto& o = w.CreateObject(name, parent);
  o.transform().SetLocalPosition({pos.x, pos.y, 0});
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(std::string("shell/") + asset));
  r.size = size;
  r.sortingLayer = kLayer;
  r.sortingOrder = order;
  return r;
}

TextRenderer& Text(World& w, const char* name, std::string text, Vec2 pos, float size, int order, Object* parent,
                   float wrap = 0.0f) {
  auto& o = w.CreateObject(name, parent);
  o.transform().SetLocalPosition({pos.x, pos.y, 0});
  auto& t = o.AddComponent<TextRenderer>();
  t.text = std::move(text);
  t.style.size = size;
  t.style.color = kInk;
  t.style.align = TextAlign::Center;
  t.style.wrapWidth = wrap;
  t.sortingLayer = kLayer;
  t.sortingOrder = order;
  return t;
}

/// Shows a UiText on a TextRenderer.
void Bind(UiText& text, TextRenderer& r) {
  Ref<TextRenderer> ref(&r);
  text.onChanged = [ref](const std::string& s) {
    if (TextRenderer* t = ref.get()) t->text = s;
  };
  // Must follow the assignment of onChanged: it copies the renderer's initial text, such as
  // "0:00", into the UiText so both start equal.
  text.Set(r.text);
}

}  // namespace

UIManagerMiniGame& BuildMiniGameUi(World& w, MiniGameUiOptions options) {
  const float halfW = options.portrait ? 2.8125f : 8.89f;
  auto& root = w.CreateObject("MiniGameUI");
  auto& ui = root.AddComponent<UIManagerMiniGame>();

  if (options.showScore) {
    auto& score = w.CreateObject("Score", &root);
    // Portrait: 2.8125 - 0.95 = 1.8625, and half the 1.7 wide pill puts its right edge at 2.7125,
    // 0.1 inside the screen.
    score.transform().SetLocalPosition({halfW - 0.95f, 4.35f, 0});
    MakeSprite(w, "ScorePill", "pill.svg", {0, 0}, {1.7f, 0.66f}, 0, &score);
    MakeSprite(w, "ScoreStar", "icon_star.svg", {-0.56f, 0.03f}, {0.48f, 0.48f}, 1, &score);
    Bind(ui.scoreText, Text(w, "ScoreText", "0", {0.2f, 0.02f}, 0.4f, 2, &score));
  }
  if (options.showTimer) {
    auto& timer = w.CreateObject("Timer", &root);
    // Shifted left in portrait to clear the score pill: the timer then ends at 0.4, and the score
    // begins at 1.0125.
    timer.transform().SetLocalPosition({options.portrait ? -0.35f : 0.0f, 4.35f, 0});
    MakeSprite(w, "TimerPill", "pill.svg", {0, 0}, {1.5f, 0.66f}, 0, &timer);
    Bind(ui.inGameTimerText, Text(w, "TimerText", "0:00", {0, 0.02f}, 0.4f, 2, &timer));
  }

  // The lost-posture bubble pops open (scale 0 -> 1) at the top of the screen.
  auto& bubble = w.CreateObject("LostPostureBubble", &root);
  bubble.transform().SetLocalPosition({0, 2.3f, 0});
  MakeSprite(w, "BubbleShape", "speech_bubble.svg", {0, 0}, {options.portrait ? 4.8f : 6.0f, 2.8f}, 10, &bubble);
  Text(w, "BubbleText", Term(w, "Keep your posture!"), {0, 0.55f}, 0.36f, 11, &bubble, 4.2f);
  Bind(ui.inGameLostPostureTimerText, Text(w, "BubbleTimerText", "", {0, -0.2f}, 0.5f, 11, &bubble));
  Ref<Object> bubbleRef(&bubble);
  auto& pop = bubble.AddComponent<tween::TwoStateTween<float>>(
      [bubbleRef](float s) {
        if (Object* b = bubbleRef.get()) b->transform().SetLocalScale({s, s, 1});
      },
      0.0f, 1.0f);
  // OutBack overshoots before settling, so the bubble is briefly larger than its final size.
  pop.ease = Ease::OutBack;
  pop.SetDuration(0.35f);
  ui.lostPostureSpeechBubble.Reset(&pop);

  // The lost-tracking panel fades in after tracking was lost for a while.
  auto& lost = w.CreateObject("LostTrackingPanel", &root);
  MakeSprite(w, "LostCard", "panel.svg", {0, 0}, {options.portrait ? 5.2f : 8.0f, 4.4f}, 20, &lost);
  MakeSprite(w, "LostCamera", "icon_camera.svg", {0, 0.95f}, {1.6f, 1.28f}, 21, &lost);
  Text(w, "LostTitle", Term(w, "We can't see you!"), {0, -0.45f}, 0.42f, 21, &lost, 4.4f);
  Text(w, "LostHint", Term(w, "Step back into the picture"), {0, -1.25f}, 0.3f, 21, &lost, 4.4f);
  lost.AddComponent<FadeOutPanel>();
  lost.SetActive(false);
  ui.lostTrackingPanel.Reset(&lost);

  ui.fadePanel.Reset(&AddFadePanel(w.CreateObject("FadePanel")));
  return ui;
}

}  // namespace pp
