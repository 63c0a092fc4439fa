/*
 * Runs a face calibration in which the player holds a position until a ring is full. OnUpdate adds
 * up the held time, then calls calibrate once, shows the badge and, after a short delay, reports
 * the end and hides the canvas. BuildFaceCalibrationScreen creates the canvas, card, ring and
 * lost-face notice and hands them to the behaviour. What counts as a visible face or a raised
 * position comes from callbacks that the caller sets.
 */
#include "pp/games/common/face_calibration_screen.h"

#include <algorithm>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/render/sprite.h"
#include "pp/ui/layout.h"
#include "pp/ui/widgets.h"

namespace pp::games::common {

namespace {

constexpr Color kInk = Color::Hex(0x3d2c8d);

std::string Translate(World& w, const std::string& term) {
  auto* l10n = w.GetSystem<l10n::Localization>();
  return l10n ? l10n->Translate(term) : term;
}

// Decoration made here never takes raycasts, so it does not block input meant for something behind
// it.
ui::Image& AddImage(Object& o, const std::string& asset, ui::ImageType type = ui::ImageType::Simple) {
  auto& image = o.AddComponent<ui::Image>(Assets::GetSprite(asset));
  image.type = type;
  image.raycastTarget = false;
  return image;
}

ui::Text& AddText(Object& parent, const char* name, std::string text, Vec2 pos, Vec2 size, float fontSize) {
  auto& rect = ui::CreateRect(parent, name, {0.5f, 0.5f}, pos, size);
  auto& t = rect.object().AddComponent<ui::Text>(std::move(text), fontSize);
  t.color = kInk;
  return t;
}

}  // namespace

void FaceCalibrationScreen::OnUpdate() {
  // After success nothing here updates any more, so losing the face while the badge shows does not
  // bring up the notice or empty the ring.
  if (calibrated_) return;
  // Unscaled, so the hold makes progress even when the time scale is zero.
  const float dt = time().unscaledDeltaTime();
  // Without a faceVisible callback the face counts as seen.
  const bool seen = !faceVisible || faceVisible();
  if (Object* n = lostNotice.get()) n->SetActive(!seen);
  // Without inRaisedPosition the ring never fills. With holdSeconds = 2, holding for 1.5 s and
  // slipping for 0.3 s leaves 1.2 s, so 0.8 s more is needed.
  const bool holding = seen && inRaisedPosition && inRaisedPosition();
  // Losing the position takes the ring back at the same pace: a wobble costs little.
  held_ = std::clamp(held_ + (holding ? dt : -dt), 0.0f, holdSeconds);
  if (ui::Image* r = ring.get()) r->fillAmount = progress();
  // The clamp above stops held_ at exactly holdSeconds, so this test passes on the frame that
  // fills the ring.
  if (held_ < holdSeconds) return;
  // Set before the callback runs, so calibrate and the delayed close happen once.
  calibrated_ = true;
  if (calibrate) calibrate();
  if (Object* d = doneBadge.get()) d->SetActive(true);
  // Counted in real time, so a frozen game cannot keep the screen open. Listeners of onFinished
  // run while the canvas is still active, as the root is hidden after them.
  Invoke("Close", doneSeconds, [this] {
    onFinished.Trigger();
    if (Object* r = root.get()) r->SetActive(false);
  }, TimeKind::Real);
}

FaceCalibrationScreen& BuildFaceCalibrationScreen(World& w, const FaceCalibrationOptions& o) {
  auto& canvas = ui::CreateCanvas(w, "FaceCalibrationCanvas", o.referenceResolution);
  canvas.sortingOrder = o.sortingOrder;
  auto& card = ui::CreateRect(canvas.object(), "FaceCalibrationCard", {0.5f, 0.5f}, {0, 120}, {860, 1000});
  AddImage(card.object(), "ui/panel.svg", ui::ImageType::Sliced);
  auto& header = ui::CreateRect(card.object(), "Header", {0.5f, 1.0f}, {0, -20}, {760, 170});
  AddImage(header.object(), "ui/panel_header.svg", ui::ImageType::Sliced);
  AddText(header.object(), "Title", Translate(w, o.titleTerm), {0, 6}, {720, 150}, 52);

  auto& circle = ui::CreateRect(card.object(), "FaceCalibrationRing", {0.5f, 0.5f}, {0, -60}, {560, 560});
  AddImage(circle.object(), "ui/progress_ring_back.svg");
  auto& fillRect = ui::CreateStretched(circle.object(), "Filler");
  auto& fill = AddImage(fillRect.object(), "ui/hold_ring_fill.svg", ui::ImageType::Filled);
  fill.fillMethod = ui::FillMethod::Radial360;
  fill.fillOrigin = ui::FillOrigin::Top;
  // Starts empty; from then on OnUpdate writes this amount from progress().
  fill.fillAmount = 0.0f;
  fill.color = Color::Hex(0x7bd389);
  auto& picture = ui::CreateRect(circle.object(), "Picture", {0.5f, 0.5f}, {0, 0}, {400, 400});
  AddImage(picture.object(), o.picture);
  auto& done = ui::CreateRect(circle.object(), "Done", {0.5f, 0.5f}, {180, -180}, {150, 150});
  AddImage(done.object(), "ui/button_round_green.svg");
  auto& check = ui::CreateRect(done.object(), "Check", {0.5f, 0.5f}, {0, 4}, {86, 86});
  AddImage(check.object(), "icons/check.svg");
  // Hidden until OnUpdate reaches the full hold.
  done.object().SetActive(false);

  auto& lost = ui::CreateRect(canvas.object(), "FaceLostNotice", {0.5f, 0.5f}, {0, -560}, {820, 200});
  AddImage(lost.object(), "ui/panel.svg", ui::ImageType::Sliced);
  auto& icon = ui::CreateRect(lost.object(), "Camera", {0.0f, 0.5f}, {110, 0}, {130, 104});
  AddImage(icon.object(), "shell/icon_camera.svg");
  AddText(lost.object(), "Text", Translate(w, "We can't see your face"), {70, 0}, {560, 160}, 40);
  // Placed on the canvas and not on the card, and hidden until faceVisible first returns false.
  lost.object().SetActive(false);

  // The behaviour lives beside the canvas it hides.
  auto& screen = w.CreateObject("FaceCalibration").AddComponent<FaceCalibrationScreen>();
  screen.ring.Reset(&fill);
  screen.doneBadge.Reset(&done.object());
  screen.lostNotice.Reset(&lost.object());
  screen.root.Reset(&canvas.object());
  // The callbacks are not set here. The caller has to supply inRaisedPosition, or the calibration
  // cannot finish.
  return screen;
}

}  // namespace pp::games::common
