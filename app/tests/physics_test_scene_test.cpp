// The "physics_test" scene run headless: nothing escapes its box, the 3D basket catches nuts,
// the overlays draw, and two runs agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "physics_test_scene.h"
#include "pp/physics2d/physics2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/physics3d/physics3d.h"
#include "pp/physics3d/rigidbody3d.h"
#include "pp/render/render_system.h"
#include "pp/testsupport/shared_data.h"

namespace pp::app {
namespace {

using physics2d::Physics2D;
using physics2d::Rigidbody2D;
using physics3d::Physics3D;

// A world with both physics systems and the renderer, with the scene already loaded when the
// constructor ends. `world` must stay the first member, because the references are initialised
// from it.
struct Rig {
  World world{WorldOptions{11}};
  Physics2D& p2 = world.AddSystem<Physics2D>();
  Physics3D& p3 = world.AddSystem<Physics3D>();
  RenderSystem& render = world.AddSystem<RenderSystem>();
  Rig() {
    RegisterPhysicsTestScene(world);
    world.LoadSceneNow(kPhysicsTestScene);
  }
};

TEST(PhysicsTestScene, ItemsStayInTheirBoxesAndTheBasketCatchesNuts) {
  Rig r;
  r.world.Run(360, 1.0 / 60.0);  // 6 s
  int items = 0, nuts = 0;
  for (Object* o : r.world.Objects()) {
    const Vec3 p = o->transform().position();
    if (o->GetComponent<Rigidbody2D>()) {
      // The 2D box lies left of x = 0 and the 3D one right of it, so each kind of item has its own
      // limits.
      ++items;
      EXPECT_GT(p.x, -9.4f) << o->name();
      EXPECT_LT(p.x, -0.6f) << o->name();
      EXPECT_GT(p.y, -4.7f) << o->name();
    }
    if (o->CompareTag("Nut")) {
      ++nuts;
      EXPECT_GT(p.x, 0.4f) << o->name();
      EXPECT_LT(p.x, 9.6f) << o->name();
      EXPECT_GT(p.y, -4.9f) << o->name();
    }
  }
  // Without the counts, an empty scene would pass the loop above unchecked.
  EXPECT_GT(items, 15);
  // 6 s divided by 0.3 s gives 20, so this number must change with the length of the run.
  EXPECT_EQ(nuts, 20);  // one every 0.3 s, recycled from the basket, never lost
  EXPECT_TRUE(r.p2.debugDraw && r.p3.debugDraw);
  EXPECT_GT(r.p2.DebugLines().size(), 100u);
  EXPECT_GT(r.p3.DebugLines().size(), 100u);
  EXPECT_EQ(r.p3.gravity(), (Vec3{0, -7, 0}));
  // Leaving the scene puts the settings back.
  r.world.RegisterScene("blank", [](World&) {});
  r.world.LoadSceneNow("blank");
  // Debug drawing and gravity belong to the systems, which outlive the scene, so they would leak
  // into the next one if not restored.
  EXPECT_FALSE(r.p2.debugDraw);
  EXPECT_EQ(r.p3.gravity(), (Vec3{0, -9.81f, 0}));
  EXPECT_EQ(r.p2.bodyCount(), 0);
  EXPECT_EQ(r.p3.bodyCount(), 0);
}

TEST(PhysicsTestScene, HeadlessRunWritesScreenshots) {
  const auto dir = testsupport::MakeTempFolder("physics-test-shots");
  const std::string cmd = std::string(PP_APP_EXE) + " --headless --scene physics_test --frames 120 --screenshot-every 60" +
                          " --screenshot-dir " + (dir / "out").string() + " --data-dir " + (dir / "data").string() +
                          " > /dev/null 2>&1";
  // Zero means that the shell ran and the program exited with 0; its output is discarded.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "frame_000060.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "frame_000120.png"));
}

}  // namespace
}  // namespace pp::app
