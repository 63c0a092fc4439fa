/*
 * Creates ready-made world objects by pairing a new object with its renderer, text or tap
 * components. MakeButton combines the smaller makers under one root, with its parts placed
 * relative to it, while MakeText attaches a LocalizedText that rewrites the renderer's text when
 * the localization system signals a change. Bob works apart from these: it records its object's
 * start pose and derives each frame's position and scale from that.
 */
#include "scene_kit.h"

#include <cmath>
#include <numbers>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/render/camera.h"
#include "pp/render/sprite.h"
#include "pp/shell/tap_target.h"

namespace pp::kit {

Camera& MakeCamera(World& w, Color background) {
  auto& obj = w.CreateObject("Main Camera");
  obj.SetTag("MainCamera");
  obj.transform().SetPosition({0, 0, -10});
  auto& cam = obj.AddComponent<Camera>();
  cam.orthographicSize = 5.0f;
  cam.backgroundColor = background;
  return cam;
}

SpriteRenderer& MakeSprite(World& w, std::string name, const std::string& asset, Vec2 pos, Vec2 size, int order,
                           Object* parent) {
  auto& obj = w.CreateObject(std::move(name), parent);
  obj.transform().SetLocalPosition({pos.x, pos.y, 0});
  auto& r = obj.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = size;
  r.sortingOrder = order;
  return r;
}

namespace {
TextRenderer& Text(World& w, std::string name, Vec2 pos, float size, Color color, int order, Object* parent) {
  auto& obj = w.CreateObject(std::move(name), parent);
  obj.transform().SetLocalPosition({pos.x, pos.y, 0});
  auto& t = obj.AddComponent<TextRenderer>();
  t.style.size = size;
  t.style.color = color;
  t.style.bold = true;
  t.style.align = TextAlign::Center;
  t.sortingOrder = order;
  return t;
}
}  // namespace

TextRenderer& MakeText(World& w, std::string name, std::string term, Vec2 pos, float size, Color color, int order,
                       Object* parent) {
  TextRenderer& t = Text(w, std::move(name), pos, size, color, order, parent);
  // Copied rather than moved, because the next line still needs the term.
  t.text = term;
  t.object().AddComponent<LocalizedText>().term = std::move(term);
  return t;
}

TextRenderer& MakeLiteralText(World& w, std::string name, std::string text, Vec2 pos, float size, Color color,
                              int order, Object* parent) {
  TextRenderer& t = Text(w, std::move(name), pos, size, color, order, parent);
  t.text = std::move(text);
  return t;
}

Object& MakeButton(World& w, std::string name, const ButtonLook& look, Vec2 pos, std::function<void()> onTap, int order,
                   Object* parent) {
  auto& root = w.CreateObject(name, parent);
  root.transform().SetLocalPosition({pos.x, pos.y, 0});
  // The child names matter outside this function: the settings panel finds a button's parts by the
  // button's name plus Background, Icon or Label.
  MakeSprite(w, name + "Background", look.background, {0, 0}, look.size, order, &root);
  const bool both = !look.icon.empty() && !look.term.empty();
  // The label has the room between the icon and the rounded end (a gap on each side) and is
  // set smaller when a language's word is longer than that.
  const float pad = look.size.y * 0.28f;
  float labelLeft = -look.size.x * 0.5f + pad;
  if (!look.icon.empty()) {
    const float s = look.size.y * look.iconScale;
    const float x = both ? -look.size.x * 0.5f + look.size.y * 0.62f : 0.0f;
    MakeSprite(w, name + "Icon", look.icon, {x, look.size.y * 0.04f}, {s, s}, order + 1, &root);
    labelLeft = x + 0.5f * s + look.size.y * 0.14f;
  }
  if (!look.term.empty()) {
    const float labelRight = look.size.x * 0.5f - pad;
    // For a 3.2 x 1.0 button with icon scale 0.6, the icon sits at -0.98, labelLeft is -0.54 and
    // labelRight 1.32, so the label is centred at 0.39 with a maximum width of 1.86.
    const float x = both ? 0.5f * (labelLeft + labelRight) : 0.0f;
    auto& label = MakeText(w, name + "Label", look.term, {x, look.size.y * 0.04f}, look.labelSize, look.labelColor,
                           order + 2, &root);
    label.maxWidth = labelRight - (both ? labelLeft : -labelRight);
  }
  auto& tap = root.AddComponent<TapTarget>();
  tap.size = look.size;
  tap.order = order;
  tap.WhileAlive(tap.onTap.Subscribe(std::move(onTap)));
  return root;
}

void LocalizedText::OnEnable() {
  // The subscription below lasts just while enabled, so a language change during a disabled spell
  // is caught up here.
  Refresh();
  if (auto* l10n = world().GetSystem<l10n::Localization>())
    WhileEnabled(l10n->onRelocalize.Subscribe([this] { Refresh(); }));
}

void LocalizedText::Refresh() {
  auto* text = GetComponent<TextRenderer>();
  if (!text) return;
  auto* l10n = world().GetSystem<l10n::Localization>();
  text->text = l10n ? l10n->Translate(term) : term;
}

void Bob::OnSetUp() {
  base_ = transform().localPosition();
  scale_ = transform().localScale();
  // Starts the clock part-way, so objects with different phases move out of step.
  t_ = phase * period;
}

void Bob::OnUpdate() {
  t_ += time().deltaTime();
  const float x = period > 0 ? t_ / period : 0.0f;
  const float s = std::sin(x * 2.0f * std::numbers::pi_v<float>);
  // With period 1.6 and phase 0, a hop starts at the bottom and peaks at 0.8 s; a sway starts at
  // half height, peaks at 0.4 s and is lowest at 1.2 s.
  const float lift = hop ? std::fabs(std::sin(x * std::numbers::pi_v<float>)) : 0.5f * (s + 1.0f);
  transform().SetLocalPosition({base_.x, base_.y + height * lift, base_.z});
  // At the low point a squash of 0.03 gives 1.03 times the width and 0.97 times the height; at the
  // top the start scale returns.
  const float k = squash * (1.0f - lift);
  transform().SetLocalScale({scale_.x * (1.0f + k), scale_.y * (1.0f - k), scale_.z});
}

}  // namespace pp::kit
