/*
 * Drives ShellAudioEngine both directly and through the ShellAudio it is attached to, and reads
 * the effect from the world's audio system. The list kept by silent() shows which clip was asked
 * for, on which group and whether it loops, while the mixer shows live voices and rendered
 * samples. The shell only borrows the engine, so it is attached before use and detached at the
 * end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pp/audio/audio_system.h"
#include "pp/navigation/shell_audio.h"
#include "shell_audio_engine.h"

namespace pp::app {
namespace {

TEST(ShellAudioEngine, MusicPlaysOnTheMusicGroupAndFollowsItsVolume) {
  World world;
  auto& shell = world.AddSystem<ShellAudio>();
  ShellAudioEngine engine(world, "/nonexistent");
  shell.AttachEngine(&engine);
  const int track = shell.StartMusic("menu_tune");
  auto& sys = audio::Audio(world);
  ASSERT_EQ(sys.silent()->plays().size(), 1u);
  EXPECT_EQ(sys.silent()->plays()[0].clip, "menu_tune");
  EXPECT_EQ(sys.silent()->plays()[0].group, "Music");
  EXPECT_TRUE(sys.silent()->plays()[0].loop);
  shell.SetMixerParameter("Volume", -80.0f);
  std::vector<float> out(2 * 512);
  sys.mixer().Render(out.data(), 512);
  for (float s : out) ASSERT_EQ(s, 0.0f);  // faded out
  shell.SetMixerParameter("Volume", 0.0f);
  shell.SetGlobalVolume(0.5f);
  EXPECT_FLOAT_EQ(sys.globalVolume(), 0.5f);
  EXPECT_EQ(sys.mixer().voiceCount(), 1u);
  shell.StopMusic(track);
  EXPECT_EQ(sys.mixer().voiceCount(), 0u);
  // The engine is declared after the world and so is destroyed first, while the shell still
  // exists.
  shell.AttachEngine(nullptr);
}

TEST(ShellAudioEngine, UnknownOrUnsafeClipIdsPlayNothing) {
  World world;
  ShellAudioEngine engine(world, "/nonexistent");
  EXPECT_EQ(engine.StartMusic("no_such_tune"), 0);
  EXPECT_EQ(engine.StartMusic("../../etc/passwd"), 0);
  EXPECT_TRUE(audio::Audio(world).silent()->plays().empty());
}

}  // namespace
}  // namespace pp::app
