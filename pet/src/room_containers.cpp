#include "pp/pet/room_containers.h"

#include <array>
#include <string>

#include "pp/pet/resource_container.h"
#include "pp/pet/reward_save_manager.h"
#include "pp/physics2d/collider2d.h"
#include "pp/render/renderer.h"
#include "pp/render/sprite.h"

namespace pp {

namespace {

struct KindArt {
  const char* tag;
  const char* icon;
  float size;  // world units
};

constexpr std::array<KindArt, 5> kArt{{
    {item_tags::kFood, "icons/food.svg", 0.95f},
    {item_tags::kSoap, "icons/soap.svg", 0.9f},
    {item_tags::kToy, "icons/ball.svg", 0.85f},
    {item_tags::kBalloon, "icons/balloon.svg", 1.2f},
    {item_tags::kDrink, "icons/drink.svg", 0.9f},
}};

// Items draw above their container's sprite (20) and below the pet's bubble.
constexpr int kContainerOrder = 20;
constexpr int kItemOrder = 24;

SpriteRenderer& AddSprite(Object& o, const char* asset, Vec2 size, int order) {
  auto& r = o.AddComponent<SpriteRenderer>(Assets::GetSprite(asset));
  r.size = size;
  r.sortingOrder = order;
  return r;
}

}  // namespace

std::shared_ptr<const Template> RoomItemTemplate(DraggableItemType type) {
  const KindArt art = kArt[static_cast<size_t>(type)];
  return std::make_shared<Template>(Template{art.tag, [art](Object& root) {
                                               root.SetTag(art.tag);
                                               AddSprite(root, art.icon, {art.size, art.size}, kItemOrder);
                                               auto& box = root.AddComponent<physics2d::BoxCollider2D>();
                                               box.SetSize({art.size * 0.8f, art.size * 0.8f});
                                             }});
}

ResourceContainerManager& BuildRoomContainers(World& w, const RoomContainerLayout& layout) {
  auto& rewards = w.CreateObject("Rewards").AddComponent<RewardManager>();
  for (size_t i = 0; i < rewards.allRewards.size(); ++i) {
    auto item = std::make_shared<RewardItem>(*DefaultRewardItem(static_cast<DraggableItemType>(i)));
    item->itemTemplate = RoomItemTemplate(static_cast<DraggableItemType>(i));
    rewards.allRewards[i] = item;
  }

  struct Spec {
    const char* name;
    const char* art;
    Vec3 at;
    Vec2 size;
    Vec3 slot;  // the first slot, relative to the container
    ResourceTutorialType tutorial;
    bool respawn;
  };
  const Spec specs[5] = {
      {container_names::kFoodBowl, "room/food_bowl.svg", layout.foodBowl, {2.0f, 1.0f}, {0, 0.45f, 0},
       ResourceTutorialType::DragAndDrop, true},
      {container_names::kBath, "room/bath.svg", layout.bath, {3.0f, 1.8f}, {-0.55f, 0.75f, 0},
       ResourceTutorialType::DragAndScrub, false},
      {container_names::kToyBox, "room/toy_box.svg", layout.toyBox, {2.0f, 1.75f}, {0, 0.75f, 0},
       ResourceTutorialType::DragAndDrop, true},
      {container_names::kBalloonTank, "room/balloon_tank.svg", layout.balloonTank, {1.25f, 2.0f}, {0, 1.55f, 0},
       ResourceTutorialType::TapHoldAndDrag, true},
      {container_names::kDrinkBox, "room/drink_box.svg", layout.drinkBox, {2.0f, 1.25f}, {0, 0.6f, 0},
       ResourceTutorialType::DragAndDrop, true},
  };
  Object& managerObject = w.CreateObject("ResourceContainers");
  auto& manager = managerObject.AddComponent<ResourceContainerManager>();
  // In reward order: food, soap, toy, balloon, drink.
  for (size_t i = 0; i < 5; ++i) {
    const Spec& s = specs[i];
    Object& o = w.CreateObject(s.name);
    o.transform().SetPosition(s.at);
    AddSprite(o, s.art, s.size, kContainerOrder);
    Object& slot = w.CreateObject(std::string(s.name) + "_Slot", &o);
    slot.transform().SetLocalPosition(s.slot);
    ResourceContainer& c = i == 1 ? o.AddComponent<SoapContainer>() : o.AddComponent<ResourceContainer>();
    c.tutorialType = s.tutorial;
    c.shouldRespawnAfterPickUp = s.respawn;
    c.rewardToSpawn = rewards.allRewards[i];
    c._itemReturnTransforms.emplace_back(&slot);
    manager.resourceContainers.emplace_back(&o);
  }
  return manager;
}

}  // namespace pp
