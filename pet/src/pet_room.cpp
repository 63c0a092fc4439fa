/*
 * Builds the pet room: an animated pet made of layered sprites, its care, sound and touch
 * components, the props on the floor and walls, and an optional developer panel.
 * BuildPetRoomContent drives the rest and creates the pet early, because later steps attach to it
 * or need its PetManager. Components point to each other through Ref handles, filled in as the
 * objects are created. The developer buttons go through GiveItemToPet, which spawns an item that
 * raises the pick-up and drop actions itself.
 */
#include "pp/pet/pet_room.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "pp/anim/bone_clip.h"
#include "pp/audio/audio_source.h"
#include "pp/audio/sounds.h"
#include "pp/core/preferences.h"
#include "pp/input/input.h"
#include "pp/navigation/scene_names.h"
#include "pp/pet/cleanable.h"
#include "pp/pet/draggable_item.h"
#include "pp/pet/game_panel.h"
#include "pp/pet/room_floor.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/pet_manager.h"
#include "pp/pet/pet_sounds.h"
#include "pp/pet/pet_state_manager.h"
#include "pp/pet/room_containers.h"
#include "pp/pet/room_props.h"
#include "pp/pet/tutorial_manager.h"
#include "pp/pet/user_interaction.h"
#include "pp/render/particles.h"
#include "pp/render/sprite.h"
#include "pp/tween/tween.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/rigidbody2d.h"

namespace pp {

namespace {

constexpr float kPetSize = 4.2f;              // world units of the 512-pixel artboard
// About 0.0082 units per pixel, so the 132 pixels between the body joint (y 470) and the head
// joint (y 338) become about 1.08 units.
constexpr float kUnitsPerPixel = kPetSize / 512.0f;

/// Artboard pixel (y down) relative to another, in world units (y up).
Vec3 Rel(Vec2 joint, Vec2 parentJoint) {
  // The y difference is taken parent minus joint because artboard y grows downward: a joint with
  // the smaller y ends up above its parent.
  return {(joint.x - parentJoint.x) * kUnitsPerPixel, (parentJoint.y - joint.y) * kUnitsPerPixel, 0};
}

// Draws each part at full artboard size and puts its pivot on the joint, so the parts line up at
// rest and turn about their joints. The head joint {256, 338} gives the pivot (0.5, 0.34), with y
// flipped because pivots count from the bottom.
SpriteRenderer& Part(World& w, const std::string& name, const std::string& asset, Object& parent, Vec2 joint,
                     Vec2 parentJoint, int order) {
  Object& o = w.CreateObject(name, &parent);
  o.transform().SetLocalPosition(Rel(joint, parentJoint));
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = {kPetSize, kPetSize};
  r.overridePivot = true;
  r.pivot = {joint.x / 512.0f, 1.0f - joint.y / 512.0f};
  r.sortingOrder = order;
  return r;
}

// Unlike Part, this takes position and size directly in world units, relative to the parent, and
// leaves the sprite's own pivot in place.
SpriteRenderer& SpriteObj(World& w, const std::string& name, const std::string& asset, Object* parent, Vec3 pos, Vec2 size,
                       int order) {
  Object& o = w.CreateObject(name, parent);
  o.transform().SetLocalPosition(pos);
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = size;
  r.sortingOrder = order;
  return r;
}

/// Keeps the ground shadow under a hopping pet: smaller and lighter the higher the rig.
class PetShadow final : public Behaviour {
 public:
  Ref<Object> rig;
  // Local height of the rig at rest, from which a hop is measured. It stays 0 if no rig is set
  // when OnSetUp runs.
  float restY = 0.0f;
  void OnSetUp() override {
    if (Object* r = rig.get()) restY = r->transform().localPosition().y;
  }
  void OnLateUpdate() override {
    Object* r = rig.get();
    auto* s = GetComponent<SpriteRenderer>();
    if (!r || !s) return;
    // A rig below its rest height counts as no lift, so the shadow never grows past full size. A
    // lift of 1 unit gives k = 1 / 1.6 = 0.625 for both scale and opacity; opacity stops falling
    // at 0.3 while the scale keeps shrinking.
    const float lift = std::max(0.0f, r->transform().localPosition().y - restY);
    const float k = 1.0f / (1.0f + 0.6f * lift);
    transform().SetLocalScale({k, k, 1});
    s->color = Color(1, 1, 1, std::clamp(k, 0.3f, 1.0f));
  }
};

/// Swaps the face sprites the bone clips name ("Eyes": open, up, closed, happy, sad; "Mouth":
/// smile, open, lick, sad).
void BindFace(anim::BoneClipPlayer& player, SpriteRenderer& eyes, SpriteRenderer& mouth, const std::string& prefix) {
  Ref<SpriteRenderer> e(&eyes), m(&mouth);
  // The callback holds Refs, so a frame that arrives after a renderer is gone is ignored. Any slot
  // other than "Eyes" goes to the mouth. For a cat, slot "Eyes" with frame "happy" loads
  // pet/cat_eyes_happy.svg, so frame names have to match the asset names.
  player.onSlotFrame = [e, m, prefix](const std::string& slot, const std::string& frame) {
    SpriteRenderer* r = slot == "Eyes" ? e.get() : m.get();
    if (!r) return;
    r->sprite = Assets::GetSprite("pet/" + prefix + (slot == "Eyes" ? "_eyes_" : "_mouth_") + frame + ".svg");
  };
}

/// Calls the room's touch routing for every finger that goes down (the room's full-screen
/// pointer catcher).
class RoomPointerCatcher final : public Behaviour {
 public:
  Ref<InteractionManager> interaction;
  void OnUpdate() override {
    auto* input = world().GetSystem<InputSystem>();
    InteractionManager* m = interaction.get();
    if (!input || !m) return;
    for (const Touch& t : input->touches())
      if (t.phase == TouchPhase::Began) {
        // One call per frame is the limit: two fingers landing in the same frame still give a
        // single TouchDown, which takes no finger argument.
        m->TouchDown();
        break;
      }
  }
};

}  // namespace

PetKind ChosenPet(const World& w) {
  // Only a stored 1 means the dog; a missing key or any other number gives the cat. The const_cast
  // is there to reach preferences(), which is only read from here.
  return const_cast<World&>(w).preferences().GetInt(pref_keys::kCurrentCharacter, 0) == 1 ? PetKind::Dog : PetKind::Cat;
}

// Nests the bones as Rig, then Body, then tail, paws and head, with ears, eyes and mouth under the
// head, so moving one bone carries everything below it. A null controller falls back to
// PetAnimatorController(). The returned pointers do not own their objects, which belong to the
// world.
PetRig BuildPetRig(World& w, PetKind kind, Object& pet, std::shared_ptr<const anim::AnimatorController> controller) {
  const bool dog = kind == PetKind::Dog;
  const std::string p = dog ? "dog" : "cat";

  // Joints in artboard pixels (512 x 512, y down).
  const Vec2 centre{256, 256}, ground{256, 476}, body{256, 470}, head{256, 338};
  const Vec2 tail = dog ? Vec2{360, 400} : Vec2{352, 430};
  const Vec2 earL = dog ? Vec2{150, 140} : Vec2{176, 150}, earR = dog ? Vec2{362, 140} : Vec2{336, 150};

  // The shadow is a child of the pet and a sibling of the rig, so it follows a roaming pet but
  // stays on the ground while the rig hops.
  auto& shadow = SpriteObj(w, "Shadow", "pet/shadow.svg", &pet, Rel(ground, centre), {3.1f, 0.58f}, 9);
  Object& rig = w.CreateObject("Rig", &pet);
  // The rig's origin is the ground point under the pet, so scaling or rotating the rig works from
  // the feet and not from the middle of the body.
  rig.transform().SetLocalPosition(Rel(ground, centre));
  shadow.object().AddComponent<PetShadow>().rig.Reset(&rig);
  Object& bodyBone = w.CreateObject("Body", &rig);
  bodyBone.transform().SetLocalPosition(Rel(body, ground));
  auto& bodySprite = bodyBone.AddComponent<SpriteRenderer>(Assets::GetSprite("pet/" + p + "_body.svg"));
  bodySprite.size = {kPetSize, kPetSize};
  bodySprite.overridePivot = true;
  bodySprite.pivot = {body.x / 512.0f, 1.0f - body.y / 512.0f};
  // Back to front the pet uses shadow 9, tail 10, body 11, paws 12, body dirt 13, head 15, face 17
  // and head dirt 18. A new layer has to fit between these.
  bodySprite.sortingOrder = 11;
  auto& tailPart = Part(w, "Tail", "pet/" + p + "_tail.svg", bodyBone, tail, body, 10);
  auto& pawL = Part(w, "PawLeft", "pet/" + p + "_paw_left.svg", bodyBone, {212, 462}, body, 12);
  auto& pawR = Part(w, "PawRight", "pet/" + p + "_paw_right.svg", bodyBone, {300, 462}, body, 12);
  auto& headPart = Part(w, "Head", "pet/" + p + "_head.svg", bodyBone, head, body, 15);
  Object& headBone = headPart.object();
  // The dog's ears are drawn over the head (16 against 15), the cat's behind it (14).
  auto& earLeft = Part(w, "EarLeft", "pet/" + p + "_ear_left.svg", headBone, earL, head, dog ? 16 : 14);
  auto& earRight = Part(w, "EarRight", "pet/" + p + "_ear_right.svg", headBone, earR, head, dog ? 16 : 14);
  // Passing the head joint as both joint and parent gives a zero offset and the head's own pivot,
  // so the face art lies exactly over the head art.
  auto& eyes = Part(w, "Eyes", "pet/" + p + "_eyes_open.svg", headBone, head, head, 17);
  auto& mouth = Part(w, "Mouth", "pet/" + p + "_mouth_smile.svg", headBone, head, head, 17);

  // Animation: the given controller, this pet's bone clips.
  auto& animator = pet.AddComponent<anim::Animator>();
  animator.controller = controller ? std::move(controller) : PetAnimatorController();
  auto& player = pet.AddComponent<anim::BoneClipPlayer>();
  player.animator.Reset(&animator);
  player.clips = PetBoneClips(kind);
  player.AddBone("Rig", rig.transform());
  player.AddBone("Body", bodyBone.transform());
  player.AddBone("Head", headBone.transform());
  player.AddBone("Tail", tailPart.transform());
  player.AddBone("PawLeft", pawL.transform());
  player.AddBone("PawRight", pawR.transform());
  player.AddBone("EarLeft", earLeft.transform());
  player.AddBone("EarRight", earRight.transform());
  // The starting frames match the sprites the eyes and mouth were created with above.
  player.AddSlot("Eyes", "open");
  player.AddSlot("Mouth", "smile");
  BindFace(player, eyes, mouth, p);
  return PetRig{&rig, &bodyBone, &headBone, &animator};
}

// Adds the care components around the rig. The order follows the references: the animation manager
// exists before the roam manager that points to it, and the roam and patting managers exist before
// PetManager takes them.
Object& BuildPet(World& w, PetKind kind, Vec3 position, const PetRoomLayout& layout) {
  Object& pet = w.CreateObject(kind == PetKind::Dog ? "Dog" : "Cat");
  pet.transform().SetPosition(position);
  const PetRig parts = BuildPetRig(w, kind, pet);
  Object& bodyBone = *parts.body;
  Object& headBone = *parts.head;
  // These repeat the body and head joints of BuildPetRig. The dirt offsets are measured from them,
  // so changing a joint there without changing it here shifts the spots on the pet.
  const Vec2 body{256, 470}, head{256, 338};

  // Dirt: three spots on the body, three on the head, hidden (clean colour) until dirty.
  auto& cleanable = pet.AddComponent<Cleanable>();
  const Vec2 bodySpots[] = {{205, 380}, {306, 398}, {250, 446}};
  const Vec2 headSpots[] = {{186, 168}, {328, 160}, {214, 292}};
  // The counter runs on through both loops, which gives the spots the names Dirt0 to Dirt5.
  int spot = 0;
  for (const Vec2& s : bodySpots) {
    // Parented to the bone, so the spot moves with the body animation; order 13 puts it over body
    // and paws but under the head.
    auto& d = SpriteObj(w, "Dirt" + std::to_string(spot++), "pet/dirt.svg", &bodyBone, Rel(s, body), {0.9f, 0.77f}, 13);
    d.color = Color(1, 1, 1, 0);
    cleanable.dirtSprites.emplace_back(&d);
  }
  for (const Vec2& s : headSpots) {
    auto& d = SpriteObj(w, "Dirt" + std::to_string(spot++), "pet/dirt.svg", &headBone, Rel(s, head), {0.8f, 0.69f}, 18);
    d.color = Color(1, 1, 1, 0);
    cleanable.dirtSprites.emplace_back(&d);
  }
  auto& animator = *parts.animator;
  auto& animation = pet.AddComponent<PetAnimationManager>();
  animation.animator.Reset(&animator);

  // Thought bubble above the head, on the right; hidden (scaled down) until a need shows.
  Object& bubble = w.CreateObject("ThoughtBubble", &pet);
  bubble.transform().SetLocalPosition({1.75f, 2.05f, 0});
  bubble.transform().SetLocalScale({0.0001f, 0.0001f, 1});
  SpriteObj(w, "BubbleCloud", "pet/thought_bubble.svg", &bubble, {0, 0, 0}, {2.1f, 2.1f}, 40);
  auto& wanted = SpriteObj(w, "WantedItem", "icons/food.svg", &bubble, {0.12f, 0.17f, 0}, {1.0f, 1.0f}, 41);

  auto& state = pet.AddComponent<PetStateManager>();
  state.thoughtBubbleParent.Reset(&bubble);
  state.wantedItem.Reset(&wanted);
  state.foodSprite = Assets::GetSprite("icons/food.svg");
  state.soapSprite = Assets::GetSprite("icons/soap.svg");
  state.playItemSprite = Assets::GetSprite("icons/ball.svg");
  state.balloonItemSprite = Assets::GetSprite("icons/balloon.svg");
  state.drinkItemSprite = Assets::GetSprite("icons/drink.svg");
  state.cleanable.Reset(&cleanable);

  // Effect points and packs.
  const auto& packs = pet_sounds::Packs(kind);
  // A point fixed to the pet, separate from the face part of the same name under the head bone. It
  // follows roaming but not the head's animation.
  Object& mouthPoint = w.CreateObject("Mouth", &pet);
  mouthPoint.transform().SetLocalPosition({0, -0.3f, 0});
  Object& headFx = w.CreateObject("HeadFX", &pet);
  headFx.transform().SetLocalPosition({0, 1.0f, 0});
  Object& toyFx = w.CreateObject("ToyFX", &pet);
  toyFx.transform().SetLocalPosition({0.6f, -0.9f, 0});
  auto& fx = pet.AddComponent<PetFXManager>();
  fx.fxTransform.Reset(&headFx);
  fx.playEatFXTransform.Reset(&toyFx);
  fx.eatFX = packs.eat;
  fx.affectionFX = packs.affection;
  fx.playItemEatingPFX = packs.playItemEating;
  fx.playItemSFX = packs.playItem;
  fx.pattingStartFX = packs.pattingStart;
  fx.balloonHitFx = packs.balloonHit;
  fx.balloonPlayFx = packs.balloonPlay;
  fx.drinkFx = packs.drink;
  fx.drinkPfx = packs.drinkParticles;

  auto& roam = pet.AddComponent<PetRoamManager>();
  roam.animationManager.Reset(&animation);
  roam.roamLimitLeft = layout.roamLimitLeft;
  roam.roamLimitRight = layout.roamLimitRight;
  roam.idleWaitRange = {2.5f, 6.0f};

  Object& sfx = w.CreateObject("PattingSFX", &pet);
  auto& patting = sfx.AddComponent<PetPattingSFXManager>();
  // Strokes and the continuous sound get a source each, so one can play without cutting off the
  // other.
  auto& strokeSource = w.CreateObject("StrokeSource", &sfx).AddComponent<audio::AudioSource>();
  auto& purrSource = w.CreateObject("ContinuousSource", &sfx).AddComponent<audio::AudioSource>();
  purrSource.SetVolume(0.7f);
  patting.strokeSource.Reset(&strokeSource);
  patting.continuousSource.Reset(&purrSource);
  patting.strokeSfx = packs.stroke;
  patting.petContinuousPattingSfx = packs.continuousPatting;

  auto& manager = pet.AddComponent<PetManager>();
  manager.welcomeFX = packs.welcome;
  manager.mouthTransform.Reset(&mouthPoint);
  manager.roamManager.Reset(&roam);
  manager.pattingSfxManager.Reset(&patting);

  Object& patArea = w.CreateObject("PatArea", &pet);
  patArea.transform().SetLocalPosition({0, 0.7f, 0});
  // The touch radius and the trigger collider below use the same 1.1 and should change together,
  // or touch and physics would cover different areas.
  patArea.AddComponent<TouchArea>().radius = 1.1f;
  patArea.AddComponent<physics2d::CircleCollider2D>(1.1f).SetTrigger(true);
  patArea.AddComponent<PetPatCollider>().petManager.Reset(&manager);

  Object& reach = w.CreateObject("Reach", &pet);
  reach.transform().SetLocalPosition({0, -0.2f, 0});
  auto& trigger = reach.AddComponent<PetItemTrigger>();
  trigger.petManager.Reset(&manager);
  trigger.radius = 1.3f;
  // The collider takes its size from trigger.radius, so the radius has to be set before this line.
  reach.AddComponent<physics2d::CircleCollider2D>(trigger.radius).SetTrigger(true);
  // The pet moves by its transform (roaming): a kinematic body carries its shapes along.
  pet.AddComponent<physics2d::Rigidbody2D>().SetBodyType(physics2d::BodyType2D::Kinematic);
  return pet;
}

// The environment variable turns the panel on only when it is exactly "1". Any other value,
// including "0", leaves the decision to the preference, so the variable cannot switch the panel
// off.
bool DeveloperCarePanelEnabled(const World& w) {
  if (const char* e = std::getenv("PEBBLE_PALS_DEVELOPER"); e && std::string(e) == "1") return true;
  return const_cast<World&>(w).preferences().GetInt("DeveloperCarePanel", 0) > 0;
}

void BuildPetRoomContent(World& w, const PetRoomLayout& layout) {
  w.CreateObject("MetaSettings").AddComponent<MetaSettingsManager>();
  // Created only when no instance exists, so building the room while one is alive does not add a
  // second.
  if (!QVR_FXManager::instance()) w.Instantiate(MakeFXManagerTemplate());
  auto& interaction = w.CreateObject("InteractionManager").AddComponent<InteractionManager>();
  interaction.object().AddComponent<RoomPointerCatcher>().interaction.Reset(&interaction);

  const PetKind kind = ChosenPet(w);
  Object& pet = BuildPet(w, kind, layout.petPosition, layout);

  // Poop on the floor and cobwebs in the top-left corner; the manager picks this visit's.
  const auto& packs = pet_sounds::Packs(kind);
  Object& props = w.CreateObject("TertiaryInteractables");
  auto& tertiary = props.AddComponent<TertiartyInteractableManager>();
  const Vec3 poopAt[] = {{-5.6f, -3.95f, 0}, {-3.2f, -4.15f, 0}, {0.9f, -4.05f, 0}};
  for (int i = 0; i < 3; ++i) {
    // Order 30 puts poop in front of the pet's layers, which end at 18, and behind the thought
    // bubble at 40. The cobwebs below use -50 to stay behind the pet.
    auto& s = SpriteObj(w, "Poop" + std::to_string(i), "pet/poop.svg", &props, poopAt[i], {0.95f, 0.95f}, 30);
    // Slightly more than half the 0.95 sprite width, so a touch just beside the small sprite still
    // counts.
    s.object().AddComponent<TouchArea>().radius = 0.55f;
    s.object().AddComponent<TertiaryInteractable>().cleanUpFX = packs.poopCleanup;
    tertiary.poops.emplace_back(&s.object());
  }
  const Vec3 webAt[] = {{-5.0f, 4.2f, 0}, {-1.7f, 4.25f, 0}, {-7.95f, 2.7f, 0}};
  for (int i = 0; i < 3; ++i) {
    auto& s = SpriteObj(w, "Cobweb" + std::to_string(i), "pet/cobweb.svg", &props, webAt[i], {1.9f, 1.9f}, -50);
    // Only the third cobweb, the one furthest left, is mirrored vertically.
    s.flipY = i == 2;
    s.object().AddComponent<TouchArea>().radius = 0.8f;
    s.object().AddComponent<TertiaryInteractable>().cleanUpFX = packs.poopCleanup;
    tertiary.cobwebs.emplace_back(&s.object());
  }

  // The items earned today in their containers, the floor they land on, and the first-time
  // tutorials.
  BuildRoomContainers(w);
  // Dereferenced without a check because BuildPet adds a PetManager to each pet it returns.
  PetManager& manager = *pet.GetComponent<PetManager>();
  // Soap without a DraggableItem is left alone. Soap from the developer panel is such a case:
  // GiveItemToPet adds no DraggableItem, and DeveloperCarry removes the soap itself.
  manager.returnSoapToContainer = [](Object& soap) {
    if (auto* item = soap.GetComponent<DraggableItem>()) item->ReturnToContainer();
  };
  // Items let go at the pet but not taken are pushed aside: the push area moves with the pet.
  Object& dropped = w.CreateObject("DroppedItems", &pet);
  dropped.transform().SetLocalPosition({0, -0.9f, 0});
  dropped.AddComponent<DroppedPlayItemManager>();
  BuildGamePanel(w);
  BuildUnsupportedDevicePanel(w);
  // Both points, 0.2 and 1.3 units above the pet's starting position, are plain coordinates, so
  // they do not follow the pet when it roams.
  BuildRoomTutorials(w, layout.petPosition + Vec3{0, 0.2f, 0}, layout.petPosition + Vec3{0, 1.3f, 0});

  if (DeveloperCarePanelEnabled(w)) BuildDeveloperCarePanel(w, *pet.GetComponent<PetManager>());
}

// ----- developer care panel ---------------------------------------------------------------

namespace {

/// A balloon for the developer panel: floats, drifts when pushed, pops.
class DeveloperBalloon final : public Behaviour, public IBalloonItem {
 public:
  void Pop() override {
    // The effect is triggered before Destroy because it needs the balloon's position. It uses the
    // cat's pack whichever pet is in the room.
    QVR_FXActions::TriggerFXPackAtPosition(pet_sounds::Packs(PetKind::Cat).poopCleanup, transform().position());
    object().Destroy();
  }
  void Push(Vec2 impulse) override {
    // The sign of the vertical impulse is dropped, so a push lifts the balloon by at least 1.5
    // units. An impulse of {2, -3} moves it 0.8 sideways and 0.6 + 1.5 = 2.1 up.
    const Vec3 to = transform().position() + Vec3{impulse.x * 0.4f, std::fabs(impulse.y) * 0.2f + 1.5f, 0};
    tween::Move(transform(), to, 1.2f).SetEase(Ease::OutQuad);
    // The shrink waits for the 1.2 s move to end, so the balloon is destroyed about 1.7 s after
    // the push. The Ref covers a balloon that was popped in the meantime.
    tween::Scale(transform(), 0.0001f, 0.5f).SetDelay(1.2f).OnComplete([ref = Ref<Object>(&object())] {
      if (Object* o = ref.get()) o->Destroy();
    });
  }
  // A fixed 1.2 units below the balloon; the room's floor is not consulted.
  Vec3 FloorPoint() const override { return transform().position() + Vec3{0, -1.2f, 0}; }
};

/// Carries an item to the pet the way a child's drag would, then releases it.
class DeveloperCarry final : public Behaviour {
 public:
  Ref<PetManager> pet;
  DraggableItemType type = DraggableItemType::Food;
  // Carry reads pet and type, which GiveItemToPet fills in after adding the component, so both
  // must be set before OnStart runs.
  void OnStart() override { StartRoutine("carry", Carry()); }

 private:
  Routine Carry() {
    // Reads the position at the moment of each call, so the pick-up reports the starting place and
    // the drop reports where the item ended up.
    const auto pos2 = [this] {
      const Vec3 p = transform().position();
      return Vec2{p.x, p.y};
    };
    UserInteractionActions::TriggerPickUpItem(pos2(), object(), type);
    PetManager* m = pet.get();
    if (!m) co_return;
    const Vec3 mouth = m->mouthTransform ? m->mouthTransform->transform().position() : m->transform().position();
    tween::Move(transform(), mouth + Vec3{0.2f, 0.3f, 0}, 0.6f).SetEase(Ease::InOutQuad);
    // Slightly longer than the 0.6 s move, so the item has arrived before the next step reads its
    // position.
    co_await Seconds(0.75);
    if (type == DraggableItemType::Soap) {
      // Rub over the pet until it is clean (4 s of scrubbing), then lift the soap away.
      const Vec3 centre = transform().position();
      // 4.6 s leaves a margin over the 4 s of scrubbing. The sideways swing runs at twice the rate
      // of the vertical one, tracing a figure of eight, and each position is computed from the
      // centre, so the soap does not drift.
      for (float t = 0.0f; t < 4.6f; t += time().deltaTime()) {
        transform().SetPosition(centre + Vec3{0.45f * std::sin(t * 9.0f), 0.25f * std::sin(t * 4.5f), 0});
        co_await NextFrame();
      }
      // Moves the soap well beyond the 1.3 radius of the pet's item trigger before the drop is
      // raised; the 0.6 s wait outlasts the 0.4 s move.
      tween::Move(transform(), centre + Vec3{2.8f, 1.2f, 0}, 0.4f);
      co_await Seconds(0.6);
    }
    UserInteractionActions::TriggerDropItem(pos2(), object());
    // Toys, balloons and drinks stay in the room after the drop. Food and soap get 1.2 s to be
    // taken, and an item that is inactive by then is not destroyed here.
    if (type == DraggableItemType::Soap || type == DraggableItemType::Food) {
      co_await Seconds(1.2);
      if (object().activeSelf()) object().Destroy();  // not taken: back in its container
    }
  }
};

/// A button of the developer panel (touched through the room's touch routing).
class DeveloperButton final : public Behaviour, public IInteractable {
 public:
  std::function<void()> onTap;
  void OnTouchDown() override {
    // Two yoyo loops shrink the button to 94% and bring it back, so it ends at the size it started
    // with.
    tween::Scale(transform(), 0.94f, 0.06f).SetLoops(2, tween::LoopType::Yoyo);
    if (onTap) onTap();
  }
  void OnTouchUp() override {}
};

}  // namespace

// Makes an item work as soap: adds the Soap component, its audio source and two particle systems.
// The systems are children of the item and so move with it, and neither plays on awake, which
// leaves starting them to other code.
void AddSoapEffects(World& w, Object& item) {
  auto& soap = item.AddComponent<Soap>();
  soap.scrubFX = pet_sounds::Packs(ChosenPet(w)).scrub;
  soap.audioSource.Reset(&item.AddComponent<audio::AudioSource>());
  auto& bubbles = w.CreateObject("SoapBubbles", &item).AddComponent<ParticleSystem>();
  bubbles.playOnAwake = false;
  bubbles.looping = true;
  bubbles.rateOverTime = 14.0f;
  bubbles.startSpeed = {0.4f, 1.2f};
  bubbles.startSize = {0.12f, 0.3f};
  bubbles.startColorA = Color(1, 1, 1, 0.9f);
  bubbles.startColorB = Color::Hex(0x8FD3F4).WithAlpha(0.9f);
  // Negative gravity makes the bubbles rise, while the dirt flakes below use 5 and fall.
  bubbles.gravity = -0.6f;
  bubbles.radius = 0.3f;
  bubbles.sortingOrder = 96;
  soap.bubbleParticleSystem.Reset(&bubbles);
  auto& flakes = w.CreateObject("SoapDirt", &item).AddComponent<ParticleSystem>();
  flakes.playOnAwake = false;
  flakes.looping = true;
  flakes.rateOverTime = 8.0f;
  flakes.startSpeed = {0.5f, 1.5f};
  flakes.startSize = {0.06f, 0.12f};
  flakes.startColorA = flakes.startColorB = Color::Hex(0x8C5A36);
  flakes.gravity = 5.0f;
  flakes.sortingOrder = 96;
  soap.dirtParticleSystem.Reset(&flakes);
}

// The item's type is used as an index into both tables, so their order must match
// DraggableItemType: food, soap, toy, balloon, drink. A new type needs an entry in each.
void GiveItemToPet(World& w, PetManager& pet, DraggableItemType type) {
  static const char* const kTags[] = {item_tags::kFood, item_tags::kSoap, item_tags::kToy, item_tags::kBalloon, item_tags::kDrink};
  static const char* const kIcons[] = {"icons/food.svg", "icons/soap.svg", "icons/ball.svg", "icons/balloon.svg", "icons/drink.svg"};
  const auto i = static_cast<size_t>(type);
  Preferences& prefs = w.preferences();
  // The item's save key is set and saved before the item exists, so code that reads the key during
  // the pick-up or drop finds it set.
  prefs.SetInt(DefaultRewardItem(type)->saveKey, 1);
  prefs.Save();
  // Starts up and to the right, outside the pet's 1.3 reach, so the item enters the trigger by
  // being carried there.
  const Vec3 start = pet.transform().position() + Vec3{3.2f, 2.2f, 0};
  auto& item = SpriteObj(w, std::string("Developer") + kTags[i], kIcons[i], nullptr, start, {0.95f, 0.95f},
                      RoomConstants::inFrontOfFoodBowlSortingOrder);
  item.object().SetTag(kTags[i]);
  if (type == DraggableItemType::Balloon) item.object().AddComponent<DeveloperBalloon>();
  if (type == DraggableItemType::Soap) AddSoapEffects(w, item.object());
  auto& carry = item.object().AddComponent<DeveloperCarry>();
  carry.pet.Reset(&pet);
  carry.type = type;
}

void BuildDeveloperCarePanel(World& w, PetManager& pet) {
  Object& panel = w.CreateObject("DeveloperCarePanel");
  panel.transform().SetLocalPosition({-7.9f, -1.2f, 0});
  static const char* const kIcons[] = {"icons/food.svg", "icons/soap.svg", "icons/ball.svg", "icons/balloon.svg", "icons/drink.svg"};
  static const char* const kNames[] = {"DevFood", "DevSoap", "DevToy", "DevBalloon", "DevDrink"};
  Ref<PetManager> ref(&pet);
  for (int i = 0; i < 5; ++i) {
    Object& b = w.CreateObject(kNames[i], &panel);
    // Places the buttons from 2.2 down to -2.2 around the panel's origin. At 1.1 apart, their
    // touch circles of radius 0.45 do not overlap.
    b.transform().SetLocalPosition({0, 2.2f - 1.1f * static_cast<float>(i), 0});
    auto& bg = b.AddComponent<SpriteRenderer>(Assets::GetSprite("ui/button_round_yellow.svg"));
    bg.size = {0.95f, 0.95f};
    bg.sortingOrder = 60;
    SpriteObj(w, std::string(kNames[i]) + "Icon", kIcons[i], &b, {0, 0.03f, 0}, {0.6f, 0.6f}, 61);
    b.AddComponent<TouchArea>().radius = 0.45f;
    // The loop index doubles as the item type, so the icon and name tables must keep the enum's
    // order.
    const auto type = static_cast<DraggableItemType>(i);
    // The world is captured by reference and must outlive the button, while the pet is held
    // through a Ref, so a tap after the pet is gone does nothing.
    b.AddComponent<DeveloperButton>().onTap = [&w, ref, type] {
      if (PetManager* m = ref.get()) GiveItemToPet(w, *m, type);
    };
  }
}

}  // namespace pp
