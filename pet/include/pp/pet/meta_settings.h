// Values shared by the pet room: the settings asset and its scene singleton, and the sprite
// sorting orders of items in the room.
#pragma once

#include <memory>

#include "pp/core/singleton.h"

namespace pp {

/// The room's tunable values (an asset shared by the scene; defaults are the shipped values).
struct MetaGameSettings {
  int petNeedIntervalHours = 24;
  int petNeedIntervalMinutes = 0;
  float fastAnimationDuration = 0.225f;    // seconds: item to mouth, shrinking items
  float normalAnimationDuration = 0.425f;  // seconds: bubble, container animations
  float slowAnimationDuration = 0.675f;    // seconds
  float draggableItemYOffset = 0.5f;       // world units above the finger
  float particlesZOffset = -1.0f;          // world units (towards the camera)
};

/// Scene singleton publishing the settings asset through static properties. Without an
/// instance (or without an asset) the defaults apply, so pet code can run in tests without it.
class MetaSettingsManager final : public NonPersistentSingleton<MetaSettingsManager> {
 public:
  std::shared_ptr<const MetaGameSettings> _settings = std::make_shared<MetaGameSettings>();

  static const MetaGameSettings& Settings();
  static int PetNeedIntervalH() { return Settings().petNeedIntervalHours; }
  static int PetNeedIntervalm() { return Settings().petNeedIntervalMinutes; }
  static float FastAnimDuration() { return Settings().fastAnimationDuration; }
  static float NormalAnimDuration() { return Settings().normalAnimationDuration; }
  static float SlowAnimDuration() { return Settings().slowAnimationDuration; }
  static float DraggableItemYOffset() { return Settings().draggableItemYOffset; }
  static float ParticlesZOffset() { return Settings().particlesZOffset; }
};

/// Sprite sorting orders of items in the room (relative to the pet, which draws at 0..89).
struct RoomConstants {
  static constexpr int insideToyAndBathContainerSortingOrder = -13;
  static constexpr int inFrontOfToyContainerInsideBathSortingOrder = -8;
  static constexpr int inFrontOfBathBehindCatSortingOrder = -5;
  static constexpr int insideFoodBowlBehindCatSortingOrder = 0;
  static constexpr int insideFoodBowlInFrontOfCatSortingOrder = 90;
  static constexpr int inFrontOfFoodBowlSortingOrder = 100;
  static constexpr int soapOnContainerSortingOrder = -5;
  static constexpr int soapOnHandSortingOrder = 100;
};

}  // namespace pp
