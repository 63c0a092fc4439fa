// A process killed (SIGKILL) at any moment while it records and saves workouts never leaves
// an unreadable or shorter history behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "store_fixture.h"

namespace pp {
namespace {

using test::StoreTest;

size_t StoredCount(const WallClock& clock) {
  WorkoutDatabase::Reset();
  WorkoutDataProcessor p(clock);
  p.LoadAllWorkoutsFromDB();
  return p.Workouts.size();
}

TEST_F(StoreTest, KillDuringRepeatedSavesNeverLosesOrBreaksTheHistory) {
  {
    // Start from a history of several pages so that a torn write would show.
    WorkoutDataProcessor p(clock_);
    for (int i = 0; i < 60; ++i) {
      Add(p, "Arm", "2024-03-01T08:00:00", 60 + i, {QVRStaticHold(50.0f, 2.0f), QVRStaticHold(60.0f, 3.0f)});
    }
    ASSERT_TRUE(p.SaveCurrentState());
  }
  size_t confirmed = StoredCount(clock_);
  ASSERT_EQ(confirmed, 60u);

  constexpr int kTrials = 200;
  for (int trial = 0; trial < kTrials; ++trial) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Child: record and save until killed; report each completed save.
      close(fds[0]);
      WorkoutDataProcessor p(clock_);
      for (uint32_t n = 0; n < 100000; ++n) {
        Add(p, "Neck", "2024-03-19T08:00:00", n, {QVRStaticHold(1.0f, 1.0f)});
        if (!p.SaveCurrentState()) _exit(3);
        const uint32_t count = static_cast<uint32_t>(WorkoutDatabase::Instance().FindTable("Workout")->size());
        if (write(fds[1], &count, sizeof count) != sizeof count) _exit(4);
      }
      _exit(0);
    }
    close(fds[1]);
    // Once the child is saving, kill it at a moment that moves through the save cycle from
    // trial to trial.
    uint32_t first = 0;
    ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first)) << "child did not save";
    confirmed = std::max<size_t>(confirmed, first);
    std::this_thread::sleep_for(std::chrono::microseconds((trial * 397) % 3000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended early with " << WEXITSTATUS(status);
    uint32_t count = 0;
    while (read(fds[0], &count, sizeof count) == sizeof count) confirmed = std::max<size_t>(confirmed, count);
    close(fds[0]);

    const size_t stored = StoredCount(clock_);
    ASSERT_FALSE(QVRWorkoutSaveLoadManager::LastSetAside()) << "trial " << trial << ": history became unreadable";
    ASSERT_GE(stored, confirmed) << "trial " << trial << ": a confirmed save was lost";
    ASSERT_LE(stored, confirmed + 1) << "trial " << trial;
    confirmed = stored;
  }
  // Every child saved at least once before it was killed.
  EXPECT_GE(confirmed, 60u + kTrials);
  // Loading cleared the temporaries of the killed saves.
  for (const auto& e : std::filesystem::directory_iterator(folder_)) {
    EXPECT_EQ(e.path().filename().string().rfind(".workouts.dat.tmp-", 0), std::string::npos) << e.path();
  }
}

}  // namespace
}  // namespace pp
