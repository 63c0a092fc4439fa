/*
 * Checks the two singleton bases across scene loads in one World: a PersistentSingleton keeps its
 * first instance and drops the copy a later scene places, while a NonPersistentSingleton is
 * replaced along with its scene. The menu and characters scenes build the same two objects, so
 * they differ only in what survives the switch.
 */
#include <gtest/gtest.h>

#include "pp/core/singleton.h"

namespace pp {
namespace {

class Music : public PersistentSingleton<Music> {
 public:
  static inline int setUps = 0;
  void OnSingletonSetUp() override { ++setUps; }
};

class RoomController : public NonPersistentSingleton<RoomController> {};

TEST(Singleton, PersistentSurvivesLoadsAndItsDuplicateDestroysItself) {
  World world;
  // Both scenes place a music object, as the menu scenes do.
  for (std::string name : {"menu", "characters"}) {
    world.RegisterScene(name, [](World& w) {
      w.CreateObject("music").AddComponent<Music>();
      w.CreateObject("controller").AddComponent<RoomController>();
    });
  }
  world.RegisterScene("room", [](World&) {});
  world.LoadSceneNow("menu");
  Music* first = Music::instance();
  RoomController* firstController = RoomController::instance();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(firstController, nullptr);
  world.LoadScene("characters");
  world.Frame(0.016);
  world.Frame(0.016);
  EXPECT_EQ(Music::instance(), first);
  // The duplicate from the second scene must not run OnSingletonSetUp.
  EXPECT_EQ(Music::setUps, 1);
  int musicObjects = 0;
  // Counts objects, not components, so an object left behind by the duplicate would show.
  for (Object* o : world.Objects()) musicObjects += o->name() == "music";
  EXPECT_EQ(musicObjects, 1);
  EXPECT_NE(RoomController::instance(), nullptr);
  EXPECT_NE(RoomController::instance(), firstController);

  world.Destroy(first->object());
  world.LoadScene("room");
  world.Frame(0.016);
  EXPECT_EQ(Music::instance(), nullptr);  // a destroyed instance counts as absent
  EXPECT_EQ(RoomController::instance(), nullptr);
}

}  // namespace
}  // namespace pp
