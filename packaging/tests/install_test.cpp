// The installed game and its Debian package: `cmake --install` into a temporary prefix, the
// installed game run from another folder (it must find its own assets and models), the
// validators of the launcher and the AppStream data, the model check's screen, and the .deb
// that cpack builds (contents, dependencies, lintian).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pp/image/image.h"
#include "pp/testsupport/shared_data.h"

namespace pp {
namespace {
namespace fs = std::filesystem;
using testsupport::RunCommand;

constexpr const char* kAppId = "org.pebblepals.PebblePals";

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

bool HaveTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_TOOL(name)                                                                      \
  if (!HaveTool(name)) {                                                                        \
    if (testsupport::RunningUnderCi()) FAIL() << name << " is missing (scripts/debian-packages.txt)"; \
    GTEST_SKIP() << name << " is not installed";                                                \
  }

fs::path BinaryDir() { return PP_BUILD_TREE; }

// Installs the build tree once for all tests of this file. Empty with `why` set when the
// install failed (most often: the model files are not in the model folder).
struct InstalledTree {
  fs::path prefix;  // empty when the install failed
  std::string error;
  InstalledTree() {
    folder = testsupport::MakeTempFolder("install");
    const fs::path p = folder / "prefix";
    const auto r = RunCommand("cmake --install " + Quote(BinaryDir()) + " --prefix " + Quote(p) + " 2>&1");
    if (r.exitCode == 0)
      prefix = p;
    else
      error = r.out;
  }
  ~InstalledTree() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
};

const fs::path& InstalledPrefix(std::string* why) {
  static const InstalledTree tree;  // removed when the test program ends
  if (why) *why = tree.error;
  return tree.prefix;
}

#define REQUIRE_INSTALL(var)                                                                    \
  std::string var##_why;                                                                        \
  const fs::path var = InstalledPrefix(&var##_why);                                             \
  if (var.empty()) {                                                                            \
    if (testsupport::RunningUnderCi() || var##_why.find("model file") == std::string::npos)     \
      FAIL() << "cmake --install failed:\n" << var##_why;                                       \
    GTEST_SKIP() << "the model files are not in the model folder (run scripts/setup)";          \
  }

// Runs the installed game from an empty folder with its own home (no data, caches or models
// of the person running the tests).
testsupport::CommandResult RunInstalled(const fs::path& prefix, const std::string& args, const fs::path& home) {
  fs::create_directories(home / "cwd");
  return RunCommand("cd " + Quote(home / "cwd") + " && env -u PEBBLE_PALS_ASSETS -u PEBBLE_PALS_MODELS -u XDG_CACHE_HOME " +
                    "-u XDG_DATA_HOME HOME=" + Quote(home) + " " + Quote(prefix / "bin/pebble-pals") + " " + args +
                    " 2>&1");
}

TEST(Install, TheInstalledGameRunsFromAnotherFolderWithItsOwnAssetsAndModels) {
  REQUIRE_INSTALL(prefix);
  const fs::path data = prefix / "share/pebble-pals";
  for (const char* f : {"bin/pebble-pals", "bin/pebble-pals-vision", "bin/pebble-pals-model"})
    EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;
  EXPECT_TRUE(fs::is_regular_file(data / "assets/l10n/en.po"));
  EXPECT_TRUE(fs::is_regular_file(data / "assets/licences/licences.json"));
  int models = 0;
  for (const auto& e : fs::directory_iterator(data / "models")) models += e.path().extension() == ".tflite";
  EXPECT_EQ(models, 7);

  const testsupport::ScopedTempFolder home("install-home");
  const auto run = RunInstalled(prefix, "--headless --frames 120 --screenshot-dir " + Quote(home / "shots") +
                                            " --screenshot-every 119", home.path());
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // Its own assets and models, not the source tree's or a cache's.
  EXPECT_NE(run.out.find("assets: " + (data / "assets").string()), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("models: " + (data / "models").string()), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("model file"), std::string::npos) << run.out;
  std::string error;
  const auto shot = LoadImageFile(home / "shots/frame_000119.png", &error);
  ASSERT_TRUE(shot) << error;
  // The splash's sky, drawn from the installed sprites (a missing sprite is a pink cross).
  const Rgba8 sky = shot->at(40, 40);
  EXPECT_GT(sky.b, 200) << "sky colour " << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
  EXPECT_TRUE(fs::is_regular_file(home / ".local/share/pebble-pals/preferences.json"));
}

TEST(Install, LauncherIconsManPagesAndMetadataAreThereAndValid) {
  REQUIRE_INSTALL(prefix);
  REQUIRE_TOOL("desktop-file-validate");
  REQUIRE_TOOL("appstreamcli");
  const fs::path share = prefix / "share";
  const fs::path desktop = share / "applications" / (std::string(kAppId) + ".desktop");
  const fs::path metainfo = share / "metainfo" / (std::string(kAppId) + ".metainfo.xml");
  auto v = RunCommand("desktop-file-validate " + Quote(desktop) + " 2>&1");
  EXPECT_EQ(v.exitCode, 0) << v.out;
  v = RunCommand("appstreamcli validate --no-net " + Quote(metainfo) + " 2>&1");
  EXPECT_EQ(v.exitCode, 0) << v.out;
  EXPECT_TRUE(fs::is_regular_file(share / "icons/hicolor/scalable/apps" / (std::string(kAppId) + ".svg")));
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    std::string error;
    const auto icon = LoadImageFile(share / "icons/hicolor" / dim / "apps" / (std::string(kAppId) + ".png"), &error);
    ASSERT_TRUE(icon) << dim << ": " << error;
    EXPECT_EQ(icon->width(), size);
    EXPECT_EQ(icon->height(), size);
  }
  // Man pages are written from each program's --help: every option of the game is in its page.
  for (const char* prog : {"pebble-pals", "pebble-pals-vision", "pebble-pals-model"}) {
    const auto page = RunCommand("zcat " + Quote(share / "man/man1" / (std::string(prog) + ".1.gz")));
    ASSERT_EQ(page.exitCode, 0) << prog;
    EXPECT_NE(page.out.find(".SH NAME"), std::string::npos) << prog;
    EXPECT_NE(page.out.find("\\-\\-help"), std::string::npos) << prog;
  }
  const auto page = RunCommand("zcat " + Quote(share / "man/man1/pebble-pals.1.gz"));
  for (const char* option : {"\\-\\-fullscreen", "\\-\\-windowed", "\\-\\-camera", "\\-\\-list\\-cameras"})
    EXPECT_NE(page.out.find(option), std::string::npos) << option;
  EXPECT_TRUE(fs::is_regular_file(share / "doc/pebble-pals/copyright"));
}

TEST(Install, AMissingOrDamagedModelShowsWhichFileAndHowToRestoreIt) {
  REQUIRE_INSTALL(installed);
  // A copy of the installed tree, so that the other tests keep an intact one.
  const testsupport::ScopedTempFolder copy("install-damaged");
  const fs::path prefix = copy / "prefix";
  fs::copy(installed, prefix, fs::copy_options::recursive);
  const fs::path models = prefix / "share/pebble-pals/models";
  fs::remove(models / "pose_landmark_heavy.tflite");
  { std::ofstream(models / "face_landmark.tflite", std::ios::binary | std::ios::trunc) << "not a model"; }

  const testsupport::ScopedTempFolder home("install-damaged-home");
  const auto run = RunInstalled(prefix, "--headless --frames 30 --screenshot-dir " + Quote(home / "shots") +
                                            " --screenshot-every 29", home.path());
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find((models / "pose_landmark_heavy.tflite").string() + ": missing"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find((models / "face_landmark.tflite").string() + ": damaged"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("apt install --reinstall pebble-pals"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("pose_landmark_lite.tflite"), std::string::npos) << "intact files are not named";
  std::string error;
  const auto shot = LoadImageFile(home / "shots/frame_000029.png", &error);
  ASSERT_TRUE(shot) << error;
  // The problem screen: a cream card on the sky (this point lies on the card below the button).
  const Rgba8 card = shot->at(shot->width() * 5 / 16, shot->height() * 6 / 7);
  EXPECT_GT(card.r, 240);
  EXPECT_GT(card.g, 230);
  if (const char* keep = std::getenv("PP_KEEP_SCREENSHOTS"))
    fs::copy_file(home / "shots/frame_000029.png", fs::path(keep) / "model-problem.png", fs::copy_options::overwrite_existing);
}

TEST(Package, TheDebHasItsFilesAndDependenciesAndLintianFindsNoError) {
  REQUIRE_INSTALL(prefix);  // the same install step runs inside cpack; a failure shows here first
  REQUIRE_TOOL("cpack");
  REQUIRE_TOOL("dpkg-shlibdeps");
  REQUIRE_TOOL("lintian");
  const testsupport::ScopedTempFolder out("deb");
  // gzip instead of the release's xz: the same package, built in a fraction of the time.
  const auto built = RunCommand("cd " + Quote(BinaryDir()) + " && cpack -G DEB -B " + Quote(out.path()) +
                                " -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip 2>&1");
  ASSERT_EQ(built.exitCode, 0) << built.out;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(out.path()))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << built.out;
  EXPECT_EQ(deb.filename().string().rfind("pebble-pals_", 0), 0u) << deb;

  const auto contents = RunCommand("dpkg-deb -c " + Quote(deb));
  ASSERT_EQ(contents.exitCode, 0);
  for (const std::string f :
       {"./usr/bin/pebble-pals", "./usr/bin/pebble-pals-vision", "./usr/bin/pebble-pals-model",
        "./usr/share/pebble-pals/assets/l10n/en.po", "./usr/share/pebble-pals/assets/licences/licences.json",
        "./usr/share/pebble-pals/models/movenet_single_pose_lightning_ptq.tflite",
        "./usr/share/pebble-pals/models/face_landmark.tflite", "./usr/share/applications/org.pebblepals.PebblePals.desktop",
        "./usr/share/metainfo/org.pebblepals.PebblePals.metainfo.xml",
        "./usr/share/icons/hicolor/256x256/apps/org.pebblepals.PebblePals.png",
        "./usr/share/icons/hicolor/scalable/apps/org.pebblepals.PebblePals.svg", "./usr/share/man/man1/pebble-pals.1.gz",
        "./usr/share/doc/pebble-pals/copyright", "./usr/share/doc/pebble-pals/changelog.gz"})
    EXPECT_NE(contents.out.find(f + "\n"), std::string::npos) << f;
  EXPECT_EQ(contents.out.find(BinaryDir().string()), std::string::npos) << "no build-tree paths";

  // Dependencies come from dpkg-shlibdeps (the libraries the programs link) plus the fonts.
  const auto depends = RunCommand("dpkg-deb -f " + Quote(deb) + " Depends");
  for (const char* dep : {"libsdl2-2.0-0", "libcairo2", "librsvg2-2", "libavcodec", "libsqlite3-0", "libxnnpack0",
                          "libc6", "fonts-quicksand"})
    EXPECT_NE(depends.out.find(dep), std::string::npos) << dep << " in " << depends.out;

  // lintian exits non-zero on errors; warnings are listed for the reader.
  const auto lint = RunCommand("lintian --tag-display-limit 0 " + Quote(deb) + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.out;
  EXPECT_EQ(lint.out.find("\nE: "), std::string::npos) << lint.out;
  EXPECT_NE(lint.out.rfind("E: ", 0), 0u) << lint.out;
}

}  // namespace
}  // namespace pp
