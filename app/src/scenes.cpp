#include "scenes.h"

#include "blazepose_debug_scene.h"
#include "facemesh_debug_scene.h"
#include "movenet_debug_scene.h"
#include "pp/core/world.h"
#include "pp/games/bunny/bunny_game.h"
#include "pp/games/burger/burger_game.h"
#include "pp/games/common/arm_calibration_screen.h"
#include "pp/games/caterpillar/caterpillar_game.h"
#include "pp/games/sloth/sloth_scene.h"
#include "pp/games/frog/frog_game.h"
#include "pp/navigation/scene_names.h"
#include "pp/pet/pet_room.h"
#include "pp/shell/shell_scenes.h"
#include "physics_test_scene.h"
#include "pp/workouts/screens/graph_screens.h"
#include "render_test_scene.h"

namespace pp::app {

std::string FirstScene() { return scene_names::kSplash; }

void RegisterAllScenes(World& world) {
  // An empty scene: the frame loop with nothing in it.
  world.RegisterScene("empty", [](World&) {});
  RegisterShellScenes(world, [](World& w) { BuildPetRoomContent(w); });
  RegisterMoveNetDebugScene(world);
  RegisterBlazePoseDebugScene(world);
  RegisterFaceMeshDebugScene(world);
  RegisterRenderTestScene(world);
  workouts::screens::RegisterGraphScene(world);
  RegisterPhysicsTestScene(world);
  games::bunny::RegisterBunnyScene(world);
  games::burger::RegisterBurgerScene(world);
  // The shoulder game's stand-in (the arm calibration alone): registers nothing while the
  // burger builder has the scene.
  games::common::RegisterArmTryoutScene(world);
  games::caterpillar::RegisterCaterpillarScene(world);
  games::sloth::RegisterSlothScene(world);
  games::frog::RegisterKiwiScene(world);
  // Last: every scene without its own content yet gets a placeholder under its name.
  RegisterPlaceholderScenes(world);
}

}  // namespace pp::app
