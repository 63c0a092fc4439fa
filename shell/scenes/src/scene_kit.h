// Building blocks of the shell scenes' look: camera, sprites, texts that follow the current
// language, buttons with a tap area, and a gentle bobbing motion. Layouts are in world units
// of a camera with orthographic size 5: landscape scenes span 17.78 x 10, portrait 5.625 x 10,
// origin in the middle.
#pragma once

#include <functional>
#include <string>

#include "pp/core/behaviour.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"
#include "pp/render/renderer.h"

namespace pp {
class Camera;
class World;
class Object;
}  // namespace pp

namespace pp::kit {

/// Outline and text colour of the art (docs/art.md).
inline constexpr Color kInk = Color::Hex(0x3D2C8D);
inline constexpr Color kCream = Color::Hex(0xfff4e0);
inline constexpr Color kWhite = Color::Hex(0xffffff);
inline constexpr float kLandscapeWidth = 17.78f;

Camera& MakeCamera(World& w, Color background);
/// `asset` is relative to the assets folder ("characters/cat.svg").
SpriteRenderer& MakeSprite(World& w, std::string name, const std::string& asset, Vec2 pos, Vec2 size, int order,
                           Object* parent = nullptr);
/// A text showing `term` in the current language (re-localised when the language changes).
TextRenderer& MakeText(World& w, std::string name, std::string term, Vec2 pos, float size, Color color, int order,
                       Object* parent = nullptr);
/// A text shown as it is (names, numbers).
TextRenderer& MakeLiteralText(World& w, std::string name, std::string text, Vec2 pos, float size, Color color,
                              int order, Object* parent = nullptr);

struct ButtonLook {
  std::string background;  // asset
  Vec2 size;
  std::string icon;        // optional asset, drawn on the left of a label or centred alone
  std::string term;        // optional label
  float labelSize = 0.6f;
  Color labelColor = kWhite;  // white on coloured buttons, ink on cream ones
  float iconScale = 0.55f;    // of the button's height
};
/// An object named `name` with its background, icon, label and a tap area of its size.
Object& MakeButton(World& w, std::string name, const ButtonLook& look, Vec2 pos, std::function<void()> onTap,
                   int order = 10, Object* parent = nullptr);

/// Keeps a TextRenderer on its term in the current language.
class LocalizedText final : public Behaviour {
 public:
  std::string term;
  void OnEnable() override;
  void Refresh();
};

/// Hops or sways its object around its start position (idle pets, waiting dots).
class Bob final : public Behaviour {
 public:
  float height = 0.25f;    // world units
  float period = 1.6f;     // seconds per hop
  float phase = 0.0f;      // 0..1
  bool hop = false;        // |sin| hops instead of a smooth sway
  float squash = 0.03f;    // scale change at the low point

  void OnSetUp() override;
  void OnUpdate() override;

 private:
  Vec3 base_{};
  Vec3 scale_{1, 1, 1};
  float t_ = 0.0f;
};

}  // namespace pp::kit
