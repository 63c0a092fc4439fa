/*
 * Shows an animated pet inside a UI rectangle by drawing a separate world-space stage through the
 * rectangle's own painter. BuildGameOverPet creates the stage with the rig and two particle
 * systems, puts it on a layer that the cameras are told to skip, and links it to a PetStageView
 * and a GameOverPet on the rectangle's object. A dropped reward then leads to Celebrate, which
 * fires the happy trigger, the particles and the sound. When the happy state ends, the animator's
 * state behaviour announces that the pet has finished.
 */
#include "pp/pet/game_over_pet.h"

#include <algorithm>

#include "pp/core/world.h"
#include "pp/pet/pet_room.h"
#include "pp/pet/pet_sounds.h"
#include "pp/render/camera.h"
#include "pp/render/renderer.h"
#include "pp/ui/layout.h"
#include "pp/workouts/game_flow_actions.h"

namespace pp {

namespace {

void SetLayerInTree(Object& o, int layer) {
  o.SetLayer(layer);
  for (Transform* child : o.transform().children()) SetLayerInTree(child->object(), layer);
}

// Emits two bursts, the second half as large: a count of 8 gives 8 particles at once and 4 more at
// 0.45 s.
ParticleSystem& Celebration(World& w, Object& stage, const char* name, ParticleShape shape, Color a, Color b, int count,
                            Vec3 at) {
  Object& o = w.CreateObject(name, &stage);
  o.transform().SetLocalPosition(at);
  auto& p = o.AddComponent<ParticleSystem>();
  // Nothing may burst when the stage becomes active; Celebrate starts the system.
  p.playOnAwake = false;
  p.duration = 0.9f;
  p.bursts = {{0.0f, count}, {0.45f, count / 2}};
  p.startLifetime = {1.0f, 1.5f};
  p.startSpeed = {3.0f, 5.0f};
  p.startSize = shape == ParticleShape::Sprite ? FloatRange{0.4f, 0.65f} : FloatRange{0.26f, 0.44f};
  p.startColorA = a;
  p.startColorB = b;
  p.angularVelocity = {-120.0f, 120.0f};
  p.gravity = shape == ParticleShape::Sprite ? -0.4f : 2.0f;
  p.drag = 0.5f;
  p.direction = 90.0f;
  p.arcDegrees = 200.0f;
  p.radius = 0.6f;
  p.endSizeMultiplier = 0.6f;
  p.endColorMultiplier = Color(1, 1, 1, 0.2f);
  p.shape = shape;
  if (shape == ParticleShape::Sprite) p.sprite = Assets::GetSprite("icons/heart.svg");
  p.sortingOrder = 95;  // in front of the pet
  return p;
}

}  // namespace

// ----- view -------------------------------------------------------------------------------

void PetStageView::Paint(Painter& painter, const Rect& r) {
  Object* root = stage.get();
  // A stageSize of zero or less would also break the division below.
  if (!root || !root->activeSelf() || stageSize <= 0.0f) return;
  // Stage world units to the rectangle's units (y down), then the painter's own map.
  const Vec3 at = root->transform().position();
  // The smaller side decides, so the stage fits without distortion: a 300 by 200 rectangle with a
  // stageSize of 4 gives 50 units per world unit.
  const float s = std::min(r.width, r.height) / stageSize;
  const float cx = at.x + stageCentre.x, cy = at.y + stageCentre.y;
  // Sends (cx, cy) to the rectangle's middle and flips y. At a scale of 50, a point one world unit
  // above the stage centre lands 50 units above the middle.
  const Affine2 stageToRect{s, 0, 0, -s, r.x + r.width * 0.5f - cx * s, r.y + r.height * 0.5f + cy * s};
  const Affine2 toFrame = painter.transform() * stageToRect;

  std::vector<Renderer*> renderers;
  root->GetComponentsInChildren(renderers);
  // The stable sort keeps renderers with equal layer and order in the order they were collected,
  // so ties don't flicker between frames.
  std::stable_sort(renderers.begin(), renderers.end(), [](const Renderer* a, const Renderer* b) {
    if (a->sortingLayer != b->sortingLayer) return a->sortingLayer < b->sortingLayer;
    return a->sortingOrder < b->sortingOrder;
  });
  for (Renderer* rd : renderers) {
    if (!rd->isActiveAndEnabled()) continue;
    // Keeps one renderer's painter changes from reaching the next.
    painter.Save();
    rd->Draw(painter, toFrame);
    painter.Restore();
  }
}

// The stage is not a child of the rectangle, so its active state has to be switched along with the
// view's.
void PetStageView::OnEnable() {
  if (Object* s = stage.get()) s->SetActive(true);
}

void PetStageView::OnDisable() {
  if (Object* s = stage.get(); s && !s->pendingDestroy()) s->SetActive(false);
}

// Removes just the stage's layer bit and leaves the rest of each mask alone, so repeating it each
// frame changes nothing further. Without it a camera could draw the pet in the scene as well.
void PetStageView::OnLateUpdate() {
  // Cameras made or reset by the scene after this view was built are covered too.
  for (Camera* c : world().FindObjects<Camera>(true)) c->cullingMask &= ~(1u << kOffscreenPetLayer);
}

// Destroying the rectangle would not take the parentless stage with it, so the view does that
// here.
void PetStageView::OnTearDown() {
  if (Object* s = stage.get(); s && !s->pendingDestroy()) world().Destroy(*s);
}

// ----- celebration ------------------------------------------------------------------------

void GameOverPet::OnEnable() {
  WhileEnabled(GameFlowActions::OnGameOverRewardDropped.Subscribe([this] { Celebrate(); }));
}

// The counter rises even if the animator or particles are gone; each reference is checked because
// the stage can be destroyed separately.
void GameOverPet::Celebrate() {
  ++celebrations_;
  if (anim::Animator* a = animator.get()) a->SetTrigger("Pet_Happy");
  for (auto& p : celebrationParticles)
    if (ParticleSystem* ps = p.get()) ps->Play();
  if (celebrationSfx) QVR_FXActions::TriggerFXPackAtPosition(*celebrationSfx, transform().position());
}

void GameOverPet::TriggerAnimEnd() { GameFlowActions::TriggerGameOverPetAnimFinished(); }

void GameOverPetHappyState::OnStateExit(anim::Animator&) { GameFlowActions::TriggerGameOverPetAnimFinished(); }

// Built once on first use and then shared by later callers.
std::shared_ptr<const anim::AnimatorController> GameOverPetAnimatorController() {
  static const std::shared_ptr<const anim::AnimatorController> ctrl = [] {
    // The edits below go to a copy, leaving the controller used by other pets as it was.
    auto c = std::make_shared<anim::AnimatorController>(*PetAnimatorController());
    c->name = "GameOverPet";
    for (anim::StateDef& s : c->base().states) {
      // Behaviours inherited from the copied controller are dropped, so the happy state's exit
      // report is the only one left in these states.
      s.behaviours.clear();
      if (s.name == pet_states::kHappy)
        s.behaviours.push_back([] { return std::make_unique<GameOverPetHappyState>(); });
    }
    return c;
  }();
  return ctrl;
}

GameOverPet& BuildGameOverPet(ui::RectTransform& rect, std::optional<PetKind> kind) {
  World& w = rect.world();
  const PetKind k = kind ? *kind : ChosenPet(w);
  Object& stage = w.CreateObject("GameOverPetStage");
  const PetRig rig = BuildPetRig(w, k, stage, GameOverPetAnimatorController());
  auto& hearts = Celebration(w, stage, "CelebrationHearts", ParticleShape::Sprite, Color::Hex(0xFF7AA2),
                             Color::Hex(0xFF9EBB), 8, {0, 0.9f, 0});
  auto& stars = Celebration(w, stage, "CelebrationStars", ParticleShape::Star, Color::Hex(0xFFC93C), Color::Hex(0xFFE08A), 16,
                            {0, 0.4f, 0});
  // Must follow the rig and both Celebration calls, since it reaches only children that already
  // exist.
  SetLayerInTree(stage, kOffscreenPetLayer);

  Object& o = rect.object();
  auto& view = o.AddComponent<PetStageView>();
  view.stage.Reset(&stage);
  view.raycastTarget = false;
  auto& pet = o.AddComponent<GameOverPet>();
  pet.animator.Reset(rig.animator);
  pet.celebrationParticles = {Ref<ParticleSystem>(&hearts), Ref<ParticleSystem>(&stars)};
  pet.celebrationSfx = pet_sounds::Packs(k).celebration;
  // An inactive rectangle must not leave its stage running; the view's OnEnable switches it on
  // later.
  if (!o.activeInHierarchy()) stage.SetActive(false);
  return pet;
}

}  // namespace pp
