#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "options.h"
#include "pp/testsupport/shared_data.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;

struct RunResult {
  int exitCode;
  std::string out;
};

RunResult RunApp(const std::string& args) {
  const std::string cmd = std::string(PP_APP_EXE) + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Options, ParsesAndRejects) {
  auto r = ParseOptions({"--headless", "--frames", "10", "--scene", "empty", "--data-dir", "/tmp/x"});
  ASSERT_TRUE(r.options);
  EXPECT_TRUE(r.options->headless);
  EXPECT_EQ(r.options->frames, 10);
  EXPECT_EQ(r.options->scene, "empty");
  for (auto bad : std::vector<std::vector<std::string>>{{"--frames"}, {"--frames", "-3"}, {"--frames", "12x"}, {"--bogus"}}) {
    auto b = ParseOptions(bad);
    EXPECT_FALSE(b.options);
    EXPECT_EQ(b.exitCode, 2);
  }
}

TEST(App, HelpVersionAndAHeadlessRun) {
  const fs::path data = fs::temp_directory_path() / ("pp-app-" + std::to_string(::getpid()));
  auto help = RunApp("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--data-dir"), std::string::npos);
  auto version = RunApp("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("pebble-pals ", 0), 0u);
  auto run = RunApp("--headless --frames 600 --data-dir " + data.string());
  EXPECT_EQ(run.exitCode, 0) << run.out;
  auto unknownScene = RunApp("--headless --frames 1 --scene nowhere --data-dir " + data.string());
  EXPECT_EQ(unknownScene.exitCode, 2);
  auto bad = RunApp("--frobnicate");
  EXPECT_EQ(bad.exitCode, 2);
  fs::remove_all(data);
}

TEST(App, AHeadlessRunWithoutAnAnalyticsEndpointOpensNoNetworkConnection) {
  if (std::system("command -v strace > /dev/null 2>&1") != 0) {
    if (testsupport::RunningUnderCi()) FAIL() << "strace is missing (scripts/debian-packages.txt lists it)";
    GTEST_SKIP() << "strace is not installed";
  }
  const fs::path data = fs::temp_directory_path() / ("pp-app-net-" + std::to_string(::getpid()));
  const fs::path trace = data.string() + ".trace";
  // LeakSanitizer cannot run under ptrace; the leak check is not what this test is about.
  const std::string cmd = "env -u PEBBLE_PALS_ANALYTICS_ENDPOINT -u PEBBLE_PALS_ANALYTICS_TOKEN "
                          "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=connect -o " + trace.string() + " " +
                          PP_APP_EXE + " --headless --frames 300 --data-dir " + data.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string connects;
  if (FILE* f = std::fopen(trace.c_str(), "r")) {
    std::array<char, 4096> buf{};
    while (size_t n = std::fread(buf.data(), 1, buf.size(), f)) connects.append(buf.data(), n);
    std::fclose(f);
  }
  EXPECT_EQ(connects.find("AF_INET"), std::string::npos) << connects;  // also AF_INET6
  // The client ran and queued the start-up event locally.
  std::string queue;
  if (FILE* f = std::fopen((data / "analytics-queue.json").c_str(), "r")) {
    std::array<char, 4096> buf{};
    while (size_t n = std::fread(buf.data(), 1, buf.size(), f)) queue.append(buf.data(), n);
    std::fclose(f);
  }
  EXPECT_NE(queue.find("\"AppStarted\""), std::string::npos) << queue;
  fs::remove_all(data);
  fs::remove(trace);
}

}  // namespace
}  // namespace pp::app
