/*
 * Builds the room's containers and the items that wait in them. BuildRoomContainers first gives
 * each reward a template from RoomItemTemplate, then places the layout markers, then creates five
 * containers that take those rewards, and last hands the containers' colliders to RoomBehaviour.
 * One index order, food, soap, toy, balloon, drink, ties together the art table, the reward list,
 * the container specs and the collider array, so a change to one has to be made in the others too.
 * The templates run later, when an item is spawned, and build its body, drawing, collider and
 * draggable component.
 */
#include "pp/pet/room_containers.h"

#include <array>
#include <string>

#include "pp/pet/draggable_item.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/pet_room.h"
#include "pp/pet/pet_sounds.h"
#include "pp/pet/resource_container.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/pet/room_floor.h"
#include "pp/pet/room_props.h"
#include "pp/physics2d/collider2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"

namespace pp {

namespace {

struct KindArt {
  const char* tag;
  const char* icon;
  float size;   // world units
  int order;    // drawing order in the container
};

// Indexed by the numeric value of DraggableItemType, so each row must stand at its kind's position
// in the enum. A new kind without a row here would make RoomItemTemplate read past the end.
constexpr std::array<KindArt, 5> kArt{{
    {item_tags::kFood, "icons/food.svg", 0.95f, RoomConstants::insideFoodBowlInFrontOfCatSortingOrder},
    {item_tags::kSoap, "icons/soap.svg", 0.9f, RoomConstants::soapOnContainerSortingOrder},
    {item_tags::kToy, "icons/ball.svg", 0.85f, RoomConstants::insideToyAndBathContainerSortingOrder},
    {item_tags::kBalloon, "icons/balloon.svg", 1.2f, RoomConstants::insideFoodBowlBehindCatSortingOrder},
    {item_tags::kDrink, "icons/drink.svg", 0.9f, RoomConstants::insideFoodBowlInFrontOfCatSortingOrder},
}};

// Container fronts sit between the bands of the items inside them and those in front.
constexpr int kToyBoxOrder = -10;
constexpr int kBathOrder = -6;
constexpr int kBalloonTankOrder = 5;
constexpr int kFrontContainerOrder = 95;  // food bowl and drink box

constexpr float kBalloonRise = 1.4f;  // the balloon drawing above its knot in the tank (at scale 1)

SpriteRenderer& AddSprite(Object& o, const char* asset, Vec2 size, int order) {
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = size;
  r.sortingOrder = order;
  return r;
}

// The shadow is a child of the item but keeps a reference to it through followedItem. Its height
// is 24% of its width: food of size 0.95 gets a width of 0.9025 and a height of about 0.217.
void AddShadow(World& w, Object& root, DraggableItem& item, float width) {
  Object& s = w.CreateObject("Shadow", &root);
  s.transform().SetLocalPosition({0, -0.45f, 0.01f});
  auto& r = AddSprite(s, "pet/shadow.svg", {width, width * 0.24f}, 0);
  r.color = Color(1, 1, 1, 0.8f);
  auto& shadow = s.AddComponent<ShadowBehaviour>();
  shadow.followedItem.Reset(&item);
}

// The position is set in world space, so the layout values hold wherever the parent stands.
Object& Marker(World& w, Object& parent, const char* name, Vec3 at) {
  Object& o = w.CreateObject(name, &parent);
  o.transform().SetPosition(at);
  return o;
}

// Takes a world position too; a caller with an offset relative to a container must add the
// container's position first.
physics2d::BoxCollider2D& Box(World& w, Object& parent, const char* name, Vec3 at, Vec2 size) {
  Object& o = w.CreateObject(name, &parent);
  o.transform().SetPosition(at);
  auto& box = o.AddComponent<physics2d::BoxCollider2D>();
  box.SetSize(size);
  return box;
}

}  // namespace

// The returned template does no work until its function is run on a fresh root object. The art row
// and the type are captured by value because the function outlives this call.
std::shared_ptr<const Template> RoomItemTemplate(DraggableItemType type) {
  const KindArt art = kArt[static_cast<size_t>(type)];
  return std::make_shared<Template>(Template{art.tag, [art, type](Object& root) {
    World& w = root.world();
    root.SetTag(art.tag);
    // DroppedPlayItemManager switches off collisions between this layer and both held and dropped
    // items, so a waiting item can't be knocked out of its container.
    root.SetLayer(room_layers::kInContainer);
    auto& body = root.AddComponent<physics2d::Rigidbody2D>();
    // Kinematic, so gravity does not pull the waiting item out of its slot.
    body.SetBodyType(physics2d::BodyType2D::Kinematic);
    body.SetDrag(type == DraggableItemType::Balloon ? 1.5f : 0.2f);
    DraggableItem* item = nullptr;
    if (type == DraggableItemType::Balloon) {
      // The knot sits on the tank's nozzle; the balloon grows above it while pumped.
      root.transform().SetLocalScale({0.4f, 0.4f, 1});
      // The drawing sits on a child so that the root, and with it the item's position, stays at
      // the knot. With the root at scale 0.4, the rise of 1.4 comes to 0.56 units.
      Object& visual = w.CreateObject("Visual", &root);
      visual.transform().SetLocalPosition({0, kBalloonRise, 0});
      AddSprite(visual, art.icon, {art.size, art.size * 1.25f}, art.order);
      Object& centre = w.CreateObject("CenterOfMass", &visual);
      centre.transform().SetLocalPosition({0, 0.15f, 0});
      auto& circle = root.AddComponent<physics2d::CircleCollider2D>(art.size * 0.42f);
      // Uses the same rise as the drawing, so the circle stays around the balloon and not around
      // the knot. Change both together.
      circle.SetOffset({0, kBalloonRise});
      auto& balloon = root.AddComponent<BalloonDraggableItem>();
      balloon.visual.Reset(&visual);
      balloon.centerOfMass.Reset(&centre);
      // The chosen pet is looked up when the item is built, not when the template is made.
      balloon.popFx = pet_sounds::Packs(ChosenPet(w)).balloonPop;
      balloon.gravityScaleOnDrop = 0.35f;  // drifts down like a balloon
      item = &balloon;
    } else {
      AddSprite(root, art.icon, {art.size, art.size}, art.order);
      // Toys get a circle so they can roll; for size 0.85 the radius is 0.3825. The other kinds
      // get a square of 80% of the drawn size, such as 0.76 for food.
      if (type == DraggableItemType::Toy) root.AddComponent<physics2d::CircleCollider2D>(art.size * 0.45f);
      else root.AddComponent<physics2d::BoxCollider2D>().SetSize({art.size * 0.8f, art.size * 0.8f});
      if (type == DraggableItemType::Soap) {
        AddSoapEffects(w, root);
        item = &root.AddComponent<SoapDraggableItem>();
      } else {
        item = &root.AddComponent<DraggableItem>();
      }
    }
    // Each branch above has set item, so it is not null here.
    item->_type = type;
    // The soap goes from the hand back to the bath and is drawn in front while held: it has no
    // floor mark.
    if (type != DraggableItemType::Soap) AddShadow(w, root, *item, art.size * 0.95f);
  }});
}

// The order of steps matters: containers copy their reward pointer from allRewards, and the room
// component must exist before the colliders are stored in it. The objects belong to the world; the
// caller gets only a reference to the manager.
ResourceContainerManager& BuildRoomContainers(World& w, const RoomContainerLayout& layout) {
  auto& rewards = w.CreateObject("Rewards").AddComponent<RewardManager>();
  // The list must have exactly five entries: more would index past kArt, fewer would leave the
  // container loop below reading past the end.
  for (size_t i = 0; i < rewards.allRewards.size(); ++i) {
    // The default reward is copied before its template is replaced, which leaves the default
    // itself unchanged.
    auto item = std::make_shared<RewardItem>(*DefaultRewardItem(static_cast<DraggableItemType>(i)));
    item->itemTemplate = RoomItemTemplate(static_cast<DraggableItemType>(i));
    rewards.allRewards[i] = item;
  }

  // The floor and wall lines.
  Object& layoutObject = w.CreateObject("RoomLayout");
  // Each marker carries one meaningful coordinate: y for the floor lines, x for the walls and roam
  // limits. The other is left at 0.
  auto& room = layoutObject.AddComponent<RoomBehaviour>();
  room.back.Reset(&Marker(w, layoutObject, "Back", {0, layout.back, 0}));
  room.front.Reset(&Marker(w, layoutObject, "Front", {0, layout.front, 0}));
  room.petFeet.Reset(&Marker(w, layoutObject, "PetFeet", {0, layout.petFeet, 0}));
  room.toyContainerFront.Reset(&Marker(w, layoutObject, "ToyContainerFront", {0, layout.toyContainerFront, 0}));
  room.bathFront.Reset(&Marker(w, layoutObject, "BathFront", {0, layout.bathFront, 0}));
  room.foodContainerBack.Reset(&Marker(w, layoutObject, "FoodContainerBack", {0, layout.foodContainerBack, 0}));
  room.foodContainerFront.Reset(&Marker(w, layoutObject, "FoodContainerFront", {0, layout.foodContainerFront, 0}));
  room.leftWallStart.Reset(&Marker(w, layoutObject, "LeftWallStart", {layout.leftWall, 0, 0}));
  room.rightWallStart.Reset(&Marker(w, layoutObject, "RightWallStart", {layout.rightWall, 0, 0}));
  room.roamLimitLeft.Reset(&Marker(w, layoutObject, "RoamLimitLeft", {layout.roamLimitLeft, 0, 0}));
  room.roamLimitRight.Reset(&Marker(w, layoutObject, "RoamLimitRight", {layout.roamLimitRight, 0, 0}));

  struct Spec {
    const char* name;
    const char* art;
    Vec3 at;
    Vec2 size;
    int order;
    Vec3 slot;  // the first slot, relative to the container
    Vec3 colliderAt;  // relative to the container: the part an item falls onto
    Vec2 colliderSize;
    ResourceTutorialType tutorial;
    bool respawn;
  };
  // The rows follow the reward order, since row i is paired with allRewards[i] below. Only the
  // bath, row 1, has respawn switched off.
  const Spec specs[5] = {
      {container_names::kFoodBowl, "room/food_bowl.svg", layout.foodBowl, {2.0f, 1.0f}, kFrontContainerOrder, {0, 0.45f, 0},
       {0, -0.2f, 0}, {1.6f, 0.5f}, ResourceTutorialType::DragAndDrop, true},
      {container_names::kBath, "room/bath.svg", layout.bath, {3.0f, 1.8f}, kBathOrder, {-0.55f, 0.7f, 0},
       {0, -0.45f, 0}, {2.6f, 0.7f}, ResourceTutorialType::DragAndScrub, false},
      {container_names::kToyBox, "room/toy_box.svg", layout.toyBox, {2.0f, 1.75f}, kToyBoxOrder, {0, 0.6f, 0},
       {0, -0.3f, 0}, {1.7f, 1.0f}, ResourceTutorialType::DragAndDrop, true},
      {container_names::kBalloonTank, "room/balloon_tank.svg", layout.balloonTank, {1.25f, 2.0f}, kBalloonTankOrder,
       {0, 0.95f, 0}, {0, -0.25f, 0}, {1.0f, 1.4f}, ResourceTutorialType::TapHoldAndDrag, true},
      {container_names::kDrinkBox, "room/drink_box.svg", layout.drinkBox, {2.0f, 1.25f}, kFrontContainerOrder, {0, 0.75f, 0},
       {0, -0.1f, 0}, {1.8f, 0.9f}, ResourceTutorialType::DragAndDrop, true},
  };
  const auto& packs = pet_sounds::Packs(ChosenPet(w));
  Object& managerObject = w.CreateObject("ResourceContainers");
  auto& manager = managerObject.AddComponent<ResourceContainerManager>();
  std::array<physics2d::Collider2D*, 5> colliders{};
  // In reward order: food, soap, toy, balloon, drink.
  for (size_t i = 0; i < 5; ++i) {
    const Spec& s = specs[i];
    Object& o = w.CreateObject(s.name);
    o.transform().SetPosition(s.at);
    AddSprite(o, s.art, s.size, s.order);
    Object& slot = w.CreateObject(std::string(s.name) + "_Slot", &o);
    slot.transform().SetLocalPosition(s.slot);
    // The offset is relative, so the container's position is added. For the food bowl, a centre at
    // -0.2 and a height of 0.5 cover -0.45 to 0.05, below the slot at 0.45.
    colliders[i] = &Box(w, o, (std::string(s.name) + "_Collider").c_str(), s.at + s.colliderAt, s.colliderSize);
    // Index 1 is the bath, which needs the soap variant; the rest of the loop treats both through
    // the base type.
    ResourceContainer& c = i == 1 ? o.AddComponent<SoapContainer>() : o.AddComponent<ResourceContainer>();
    c.tutorialType = s.tutorial;
    c.shouldRespawnAfterPickUp = s.respawn;
    c.rewardToSpawn = rewards.allRewards[i];
    c.dropGlitter = packs.dropGlitter;
    c._itemReturnTransforms.emplace_back(&slot);
    manager.resourceContainers.emplace_back(&o);
  }
  // These indexes follow the specs. RoomBehaviour::ContainerColliders returns another order, with
  // the toy box at 1 and the bath at 2, so the two must not be mixed.
  room.foodContainerCollider.Reset(colliders[0]);
  room.bathCollider.Reset(colliders[1]);
  room.toyContainerCollider.Reset(colliders[2]);
  room.balloonTankCollider.Reset(colliders[3]);
  room.drinkContainerCollider.Reset(colliders[4]);
  // The bath's water: items falling in splash.
  Object& bath = *manager.resourceContainers[1];
  // The water lies directly on the bath's solid part: it spans -0.1 to 0.4 around the bath's
  // position, while the solid box spans -0.8 to -0.1.
  auto& water = Box(w, bath, "Bath_Water", layout.bath + Vec3{0, 0.15f, 0}, {2.4f, 0.5f});
  // A trigger reports an item entering without stopping it, so the item falls on through the
  // water.
  water.SetTrigger(true);
  water.object().AddComponent<BathSplashTrigger>().waterSplashFX = packs.waterSplash;
  // Stored with the container colliders so that ApplyContainerRule can mute the splash for items
  // dropped at another depth.
  room.bathInsideTrigger.Reset(&water);

  // The balloon pump's sounds.
  Object& pump = w.CreateObject("BalloonPump");
  pump.transform().SetPosition(layout.balloonTank);
  auto& sfx = pump.AddComponent<BalloonPumpSfxManager>();
  sfx.source.Reset(&pump.AddComponent<audio::AudioSource>());
  sfx.fillClips = {pet_sounds::PumpFill(0), pet_sounds::PumpFill(1)};
  sfx.pumpFinishFx = packs.pumpFinish;
  return manager;
}

}  // namespace pp
