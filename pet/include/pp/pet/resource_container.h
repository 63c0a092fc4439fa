// The room's five containers (food bowl, toy box, bath, balloon tank, drink box) that show the
// items earned today, and the manager that fills them when the room opens and starts the
// first-time tutorial of each earned item one after another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/fx/fx.h"
#include "pp/pet/reward_item.h"

namespace pp {

class Preferences;

/// Which gesture a container's item teaches.
enum class ResourceTutorialType : int32_t { None = 0, DragAndDrop = 1, DragAndScrub = 2, TapHoldAndDrag = 3 };

/// Completed flag of the tutorial; throws std::out_of_range (after logging) for a value
/// outside the enumeration.
bool IsResourceTutorialCompleted(const Preferences& p, ResourceTutorialType type);

/// Container object names.
namespace container_names {
inline constexpr const char* kFoodBowl = "Food_Bowl";
inline constexpr const char* kToyBox = "Toy_Box";
inline constexpr const char* kBath = "Bath";
inline constexpr const char* kBalloonTank = "Balloon_Tank";
inline constexpr const char* kDrinkBox = "Drink_Box";
}  // namespace container_names

/// The container an item tagged `tag` belongs to (nullptr for other tags).
const char* ContainerNameForTag(std::string_view tag);

class IResourceContainer {
 public:
  virtual ~IResourceContainer() = default;
  virtual bool IsResourceEarned() const = 0;
  virtual bool IsFirstTimeSpawningRewardToday() const = 0;
  virtual ResourceTutorialType TutorialType() const = 0;
  virtual void SpawnResource() = 0;
  virtual void DropReward() = 0;
  virtual void PutItemInContainer(Object& item) = 0;
  virtual void UserWantsToRemoveItemFromContainer(Object& item) = 0;
  virtual bool IsTutorialCompleted() const = 0;
  virtual void TriggerTutorial() = 0;
};

/// One container. Items are created from `rewardToSpawn->itemTemplate`; the first slot of
/// `_itemReturnTransforms` is the spawn position (the container's own position without slots).
class ResourceContainer : public Behaviour, public IResourceContainer {
 public:
  bool shouldRespawnAfterPickUp = false;
  float spawnHeight = 5.0f;  // world units above the spawn point where a drop-in starts
  ResourceTutorialType tutorialType = ResourceTutorialType::DragAndDrop;
  FXPackPtr dropGlitter;
  std::vector<Ref<Object>> _itemReturnTransforms;
  RewardItemPtr rewardToSpawn;
  std::vector<Ref<Object>> _items;

  /// Raised with each item the container creates (the room wires dragging onto it).
  Event<Object&> onItemCreated;

  Vec3 SpawnPosition() const;

  bool IsResourceEarned() const override;
  bool IsFirstTimeSpawningRewardToday() const override;
  ResourceTutorialType TutorialType() const override { return tutorialType; }
  void SpawnResource() override;
  void DropReward() override;
  void PutItemInContainer(Object& item) override;
  void UserWantsToRemoveItemFromContainer(Object& item) override;
  bool IsTutorialCompleted() const override;
  void TriggerTutorial() override;

 private:
  Routine SpawnSequence();
  Object* CreateItem(Vec3 position);
  static void SetCollidersEnabled(Object& item, bool enabled);

  Vec3 baseScale_{1, 1, 1};  // the template's scale, taken from the first item created
  bool haveBaseScale_ = false;
};

/// The soap's container in the bath (its drop-in is the base one).
class SoapContainer final : public ResourceContainer {
 public:
  SoapContainer() { tutorialType = ResourceTutorialType::DragAndScrub; }
};

/// Exercise switches: an exercise that is off makes its item available without playing.
struct UIManagerExerciseTurnOnOff {
  static constexpr const char* kIsFoodOn = "IsFoodOn";
  static constexpr const char* kIsSoapOn = "IsSoapOn";
  static constexpr const char* kIsToyOn = "IsToyOn";
  static constexpr const char* kIsBalloonOn = "IsBalloonOn";
  static constexpr const char* kIsBottleOn = "IsBottleOn";
  /// On when the value (default 1) equals 1.
  static bool IsOn(const Preferences& p, const char* key);
};

struct UnsupportedDevicePrefs {
  static constexpr const char* kKey = "IsUnsupportedPanelAlreadyOpened";
  static bool IsPanelOpened(const Preferences& p);
  static void PanelOpened(Preferences& p);
};

/// Fills the containers when the room opens (once per visit) and queues the tutorials of the
/// earned items in container order, starting the next when one finishes.
class ResourceContainerManager final : public Behaviour {
 public:
  std::vector<Ref<Object>> resourceContainers;
  /// Seconds (real time) between the steps of the spawn sequence.
  double stepDelay = 0.45;
  /// Set while a notice must be answered before the room fills (the unsupported-device
  /// panel): spawn requests wait for EnableUnavailableResourcesAndSpawn.
  bool holdSpawn = false;

  void OnSetUp() override;
  void OnEnable() override;
  void OnStart() override;

  void RequestSpawn();
  void StartNextTutorial();
  /// The unsupported-device panel's button: the soap and toy become available, then spawn.
  void EnableUnavailableResourcesAndSpawn();
  /// The face games cannot be played here: soap and toy earned, their switches off.
  void ApplyUnsupportedDeviceRule();
  /// The game came back from the background: the rule again while its panel has been shown.
  void OnApplicationResume();

  const std::vector<ResourceTutorialType>& incompleteTutorialTypes() const { return incompleteTutorialTypes_; }
  bool spawnCalled() const { return _spawnCalled; }

 private:
  Routine SpawnSequence();
  Routine NextTutorialAfterDelay();
  void ApplyExerciseSwitches();
  void Collect();

  std::vector<IResourceContainer*> containers_;
  std::vector<bool> _alreadySpawned;
  std::vector<IResourceContainer*> newEarnedItemContainers_;
  std::vector<IResourceContainer*> containersWithNonFinishedTutorials_;
  std::vector<ResourceTutorialType> incompleteTutorialTypes_;
  bool _spawnCalled = false;
  bool collected_ = false;
  bool paused_ = false;
};

}  // namespace pp
