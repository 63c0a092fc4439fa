// Small builders of the games' shared panels (internal): texts, images and buttons on a canvas
// in the house style (Ink text, sliced panel and button sprites from assets/ui).
#pragma once

#include <string>

#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/render/sprite.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"

namespace pp::games::common::parts {

inline constexpr Color kInk = Color::Hex(0x3d2c8d);

inline std::string Term(World& w, const std::string& term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : term;
}

inline ui::Image& AddImage(Object& o, const std::string& asset, ui::ImageType type = ui::ImageType::Simple) {
  auto& image = o.AddComponent<ui::Image>(Assets::GetSprite(asset));
  image.type = type;
  image.raycastTarget = false;
  return image;
}

inline ui::Text& AddText(Object& parent, const char* name, std::string text, Vec2 pos, Vec2 size, float fontSize,
                         Color color = kInk) {
  auto& rect = ui::CreateRect(parent, name, {0.5f, 0.5f}, pos, size);
  auto& t = rect.object().AddComponent<ui::Text>(std::move(text), fontSize);
  t.color = color;
  return t;
}

/// A wide labelled button (face: "green", "pink", "blue", ...).
inline ui::Button& LabelButton(Object& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size, const char* face,
                               std::string label) {
  auto& rect = ui::CreateRect(parent, name, anchor, pos, size);
  auto& img = AddImage(rect.object(), std::string("ui/button_") + face + ".svg", ui::ImageType::Sliced);
  img.raycastTarget = true;
  AddText(rect.object(), "Label", std::move(label), {0, 6}, {size.x - 40, size.y - 30}, 52, Color::White());
  auto& b = rect.object().AddComponent<ui::Button>();
  b.targetGraphic.Reset(&img);
  b.pressedSprite = Assets::GetSprite(std::string("ui/button_") + face + "_pressed.svg");
  return b;
}

/// A round icon button, 150 canvas units.
inline ui::Button& RoundButton(Object& parent, const char* name, Vec2 anchor, Vec2 pos, const char* face, const char* icon) {
  auto& rect = ui::CreateRect(parent, name, anchor, pos, {150, 150});
  auto& img = AddImage(rect.object(), face);
  img.raycastTarget = true;
  auto& ic = ui::CreateRect(rect.object(), "Icon", {0.5f, 0.5f}, {0, 4}, {82, 82});
  AddImage(ic.object(), icon);
  auto& b = rect.object().AddComponent<ui::Button>();
  b.targetGraphic.Reset(&img);
  return b;
}

/// A full-screen ink veil that takes the touches under a panel.
inline void AddDim(Object& canvas, float alpha = 0.35f) {
  auto& dim = ui::CreateStretched(canvas, "Dim");
  auto& img = dim.object().AddComponent<ui::Image>();
  img.color = Color(0.24f, 0.17f, 0.55f, alpha);
}

}  // namespace pp::games::common::parts
