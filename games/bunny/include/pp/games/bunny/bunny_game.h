// The bunny jumper, scene "12_Barite_Bunny": every leg raised to the top makes the bunny jump
// to the next platform on that side; a climb of 20 jumps ends on balloons with a winning
// scene and the next biome. Frame-loop thread only; the hubs are static like the other event
// hubs of the game (their triggers are no-ops without listeners).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/core/ref.h"
#include "pp/core/routine.h"
#include "pp/games/common/high_score.h"
#include "pp/math/color.h"
#include "pp/math/vec.h"

namespace pp {
class Object;
class Camera;
class SpriteRenderer;
class World;
class UIManagerMiniGame;
namespace tween {
class TwoStateAnimation;
}
}  // namespace pp

namespace pp::games::common {
class GameOverPanel;
}

namespace pp::games::bunny {

enum class BBunny_Direction : int32_t { Right = 0, Left = 1 };
enum class CosmeticType : int32_t { Hat = 0, FaceWear = 1 };

class BBunny_Platform;

struct BBunny_PlayerActions {
  static inline Event<BBunny_Direction> onPlayerInputJump;
  static inline Event<BBunny_Direction> onRequestSpawnPlatform;
  static inline Event<BBunny_Platform*> onPlayerStartJumpTowardsPlatform;
  static inline Event<BBunny_Platform*> onPlayerLandOnPlatform;
  static inline Event<Vec3> onPlayerJumpStart;
  static void PlayerInputJump(BBunny_Direction d) { onPlayerInputJump.Trigger(d); }
  static void RequestSpawnPlatform(BBunny_Direction d);
  static void PlayerStartJumpTowardsPlatform(BBunny_Platform* p) { onPlayerStartJumpTowardsPlatform.Trigger(p); }
  static void PlayerLandOnPlatform(BBunny_Platform* p) { onPlayerLandOnPlatform.Trigger(p); }
  static void PlayerJumpStart(Vec3 cameraTarget) { onPlayerJumpStart.Trigger(cameraTarget); }
};

struct BBunny_Actions {
  static inline Event<> onRequestNextBiome;
  static inline Event<> onBiomeChanged;
  static inline Event<> onBalloonCollected;
  static void RequestNextBiome() { onRequestNextBiome.Trigger(); }
  static void BiomeChanged() { onBiomeChanged.Trigger(); }
};

struct BBunny_FxActions {
  static inline Event<> onLandFxRequested;
  static inline Event<> onJumpFxRequested;
  static inline Event<> onConsumableFxRequested;
  static inline Event<> onCosmeticCollectFxRequested;
  static inline Event<> onSparkleFxRequested;
  static void RequestLandFx() { onLandFxRequested.Trigger(); }
  static void JumpFxRequested() { onJumpFxRequested.Trigger(); }
  static void ConsumableFXRequested() { onConsumableFxRequested.Trigger(); }
  static void CosmeticCollectFXRequested() { onCosmeticCollectFxRequested.Trigger(); }
  static void SparkleFXRequested() { onSparkleFxRequested.Trigger(); }
};

/// Preference keys of the game.
inline constexpr const char* kHighScoreKey = "BunnyHighScore";
inline constexpr const char* kBiomeIndexKey = "Bunny_Biome_Index";
/// Jumps in one climb.
inline constexpr int32_t kMaxJumps = 20;

/// One cosmetic item template: its sprite (an asset path), where it sits in its slot and the
/// colours it may be tinted with.
struct BBunny_CosmeticItem {
  CosmeticType type = CosmeticType::Hat;
  std::string sprite;
  Vec2 size{0.6f, 0.6f};
  bool usesOffset = false;
  Vec2 placementOffset{};
  bool usesRandomTint = false;
  std::vector<Color> possibleTints;
};

/// One scenery theme: colours of the sky, the hills and clouds, the platforms' tint and the
/// cosmetics only offered here.
struct BBunny_Biome {
  std::string name;
  Color sky, farHills, nearHills, platform, backgroundCloud, foregroundCloud, tint;
  std::vector<BBunny_CosmeticItem> hats, faceWears;
};

/// The shipped biomes (meadow, sunset beach, starry night) and the items every biome offers.
const std::vector<BBunny_Biome>& DefaultBiomes();
const BBunny_Biome& SharedItemsBiome();

/// What a platform carries.
enum class PlatformItem { None, Carrot, Balloon, Cosmetic };

class BBunny_Platform final : public Behaviour {
 public:
  Ref<SpriteRenderer> itemRenderer;
  PlatformItem item = PlatformItem::None;
  Ref<Object> cosmetic;                  // the cosmetic item object standing on it
  std::shared_ptr<BBunny_CosmeticItem> cosmeticItem;
};

class BBunny_PlatformDuo final : public Behaviour {
 public:
  Ref<BBunny_Platform> leftPlatform, rightPlatform;
  BBunny_Platform* side(BBunny_Direction d) const {
    return d == BBunny_Direction::Left ? leftPlatform.get() : rightPlatform.get();
  }
};

/// Jumps made in this climb, the climb's end (ResetTheGame) and the score bindings.
class BBunny_GameManager final : public Behaviour {
 public:
  static inline int32_t jumpCount = 0;
  Ref<Object> bunny;
  Ref<Camera> gameCamera;
  Ref<Object> winScene;
  Ref<Object> scoreBox;
  Ref<Object> legSliders;
  Ref<Object> finishButton;
  std::function<void()> toggleFade;  // the fade panel (opaque / reveal)

  void OnSetUp() override;
  void OnStart() override;
  void OnEnable() override;
  void ResetTheGame();
  static void IncreaseScore();
  bool resetting() const { return resetting_; }

 private:
  Routine RestartGameWithDelay();
  bool resetting_ = false;
};

class BBunnyCosmeticsManager;
class BBunny_PlatformGenerator;

/// On the bunny: jumps up and to the side, 1.5 across and 6.5 up.
class BunnyJumpBehaviour final : public Behaviour {
 public:
  float jumpAnimationDuration = 0.9f;
  Ref<BBunny_PlatformGenerator> generator;
  /// The leg bars' fade: out (forward) at every jump, back in (backward) when a leg is down.
  Ref<tween::TwoStateAnimation> sliderFade;
  Event<> onJumpStarted;
  void FadeInJumpingSliders();
  void JumpLeft() { Jump(BBunny_Direction::Left); }
  void JumpRight() { Jump(BBunny_Direction::Right); }
  void OnEnable() override;
  bool isJumping() const { return isJumping_; }
  int jumpsMade() const { return jumpsMade_; }

 private:
  void Jump(BBunny_Direction d);
  bool isJumping_ = false;
  int jumpsMade_ = 0;  // over the whole game
};

class BBunny_BiomeCreator;

class BBunny_PlatformGenerator final : public Behaviour {
 public:
  Ref<BBunny_BiomeCreator> biomes;
  Ref<BBunnyCosmeticsManager> cosmetics;
  Vec3 startPlatformPosition{0, 0, 0};
  Ref<BBunny_PlatformDuo> currentPlatforms;
  bool recentlySpawned = false;
  std::vector<Ref<BBunny_PlatformDuo>> allPlatforms;

  void OnStart() override;
  void OnEnable() override;
  void SpawnStartPlatforms();
  void SpawnNextPlatforms(BBunny_Direction d);
  void SpawnNextPlatformItems();
  void DestroyAll();

 private:
  BBunny_PlatformDuo& CreateDuo(Vec3 at);
  void Decorate(BBunny_Platform& p, PlatformItem item);
};

/// The scenery of the current biome behind the game camera, its index kept between games.
class BBunny_BiomeCreator final : public Behaviour {
 public:
  std::vector<BBunny_Biome> allBiomes;
  int currentBiomeIndex = 0;
  Ref<Camera> gameCamera;
  Ref<SpriteRenderer> startPlatform;  // tinted with the biome's platform colour
  Ref<Object> winSky;  // the winning scene's background, tinted with the biome's sky
  std::vector<Ref<SpriteRenderer>> winClouds;

  void OnSetUp() override;
  void OnStart() override;
  void OnEnable() override;
  const BBunny_Biome* current() const;
  void DestroyOldAndCreateNewBiome();

 private:
  void SpawnBiomeAsChildOfCamAndSetZ();
  Ref<Object> scenery_;
};

/// Horizontal and vertical parallax of a scenery layer under the game camera.
class BBunny_Parallax final : public Behaviour {
 public:
  Ref<Camera> cam;
  float parallaxEffectX = 0, parallaxEffectY = 0;
  /// Wrap the layer's local y into [-wrap, wrap) (0: no wrap), so clouds keep coming.
  float wrapY = 0;
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  Vec2 start_{};
};

class BBunny_CameraFollow final : public Behaviour {
 public:
  float delayBeforeFollow = 0.1f;
  float transitionDuration = 0.8f;
  void OnEnable() override;
};

struct BBunny_CosmeticItemSlot {
  CosmeticType type = CosmeticType::Hat;
  Ref<SpriteRenderer> renderer;
  Vec3 baseLocalPos{};
  bool hasEquippedItem = false;
  std::shared_ptr<BBunny_CosmeticItem> equippedItem;
  Color equippedColor = Color::White();
};

class BBunnyCosmeticsManager final : public Behaviour {
 public:
  static inline Ref<BBunnyCosmeticsManager> instance;
  Ref<BBunny_BiomeCreator> biomes;
  std::vector<BBunny_CosmeticItemSlot> slots;
  std::array<std::vector<BBunny_CosmeticItem>, 2> allCosmetics;
  CosmeticType lastSpawnedType = CosmeticType::Hat;

  void OnSetUp() override;
  void OnEnable() override;
  void OnTearDown() override;
  void UpdateItemDict();
  /// Creates a cosmetic item under `anchor` (not yet worn) and returns its template.
  std::shared_ptr<BBunny_CosmeticItem> SpawnRandomNonEquippedCosmeticWithParent(Object& anchor, Color* tint);
  /// Wears the item of `platform` (0.5 s later, real time) and removes it from the platform.
  void Collect(BBunny_Platform& platform);
  BBunny_CosmeticItemSlot* Slot(CosmeticType t);
  int equippedCount() const;
};

/// Score, high score, the finish button and the game-over panel.
class BBunny_ScoreManager final : public Behaviour {
 public:
  Ref<UIManagerMiniGame> ui;
  Ref<common::GameOverPanel> gameOverPanel;
  std::vector<Ref<Object>> disableOnFinish;
  /// The reward's earned-today key (the game catalog's row).
  std::string rewardSaveKey;

  void OnStart() override;
  void OnEnable() override;
  void IncreaseScore();
  void FinishGame();
  int score() const { return score_; }
  int highScore() const { return highScore_.best(); }
  bool finished() const { return finished_; }

 private:
  int score_ = 0;
  common::HighScoreStore highScore_{kHighScoreKey};
  bool loadingScene_ = false, finished_ = false;
};

/// Builds the scene: calibration first, then the climbs.
void BuildBunnyScene(World& world);
void RegisterBunnyScene(World& world);

}  // namespace pp::games::bunny
