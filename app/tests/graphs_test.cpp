// The progress scene driven by an input script with screenshots, and the therapist report
// written by `pebble-pals workouts report`, both on a history recorded through the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pp/image/image.h"
#include "pp/testsupport/shared_data.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;

class Graphs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pp-graphs-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "shots");
  }
  void TearDown() override { fs::remove_all(root_); }

  testsupport::CommandResult Run(const std::string& args) {
    return testsupport::RunCommand("env -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 HOME=" + (root_ / "home").string() +
                                   " XDG_CONFIG_HOME=" + (root_ / "home").string() + " " PP_APP_EXE " " + args +
                                   " 2>&1");
  }
  void Add(const std::string& type, const std::string& start, const std::string& end, const std::string& holds) {
    const auto r = Run("workouts add --data-dir " + data() + " --type " + type + " --start " + start + " --end " + end +
                       (holds.empty() ? "" : " --hold " + holds));
    ASSERT_EQ(r.exitCode, 0) << r.out;
  }
  /// Today's date plus `days` (negative: before) at 09:00, ISO.
  static std::string Day(int days) {
    const std::time_t t = std::time(nullptr) + days * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT09:00", &tm);
    return buf;
  }
  static std::string Later(const std::string& iso) { return iso.substr(0, 11) + "09:05"; }
  std::string data() const { return (root_ / "data").string(); }

  fs::path root_;
};

Rgba8 Pixel(const fs::path& file, int x, int y) {
  std::string error;
  const auto image = LoadImageFile(file, &error);
  EXPECT_TRUE(image) << file << ": " << error;
  if (!image) return {};
  EXPECT_EQ(image->width(), 1280);
  return image->at(x, y);
}

::testing::AssertionResult Near(Rgba8 got, uint32_t want, int tol = 30) {
  const int r = (want >> 16) & 255, g = (want >> 8) & 255, b = want & 255;
  if (std::abs(got.r - r) <= tol && std::abs(got.g - g) <= tol && std::abs(got.b - b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << int(got.r) << "," << int(got.g) << "," << int(got.b);
}

TEST_F(Graphs, ScriptedPagesMetricsSliderAndReportButton) {
  Add("Arm", Day(0), Later(Day(0)), "20:60,10:80");
  Add("Arm", Day(-3), Later(Day(-3)), "15:50");
  Add("Arm", Day(-200), Later(Day(-200)), "30:40");
  const fs::path shots = root_ / "shots";
  const auto run = Run("--headless --data-dir " + data() + " --scene 8_Graph_Exercise_Documentation --screenshot-dir " +
                       shots.string() + " --input-script " PP_GRAPHS_SCRIPT);
  ASSERT_EQ(run.exitCode, 0) << run.out;  // every tap found its control; the back button reached the menu

  constexpr uint32_t kSelected = 0x9D79F2, kDefault = 0x4CC9F0, kCream = 0xFFF4E0;
  // The metric buttons' centres (1280x720, top-left origin).
  const int bx = 173, staticY = 217, countY = 417, romY = 517;
  EXPECT_TRUE(Near(Pixel(shots / "g01_start.png", bx - 60, staticY + 10), kSelected));
  EXPECT_TRUE(Near(Pixel(shots / "g01_start.png", bx - 60, countY + 10), kDefault));
  EXPECT_TRUE(Near(Pixel(shots / "g02_count.png", bx - 60, countY + 10), kSelected));
  EXPECT_TRUE(Near(Pixel(shots / "g02_count.png", bx - 60, staticY + 10), kDefault));
  // Today's bar: the last slot of the daily chart, in the metric's colour.
  EXPECT_TRUE(Near(Pixel(shots / "g01_start.png", 1158, 440), 0x4CC9F0));
  EXPECT_TRUE(Near(Pixel(shots / "g02_count.png", 1158, 440), 0x7BD389));
  // Trunk extension has no workouts and no range graph: the range button is greyed.
  EXPECT_FALSE(Near(Pixel(shots / "g03_trunk.png", bx - 60, romY + 10), kDefault, 12));
  EXPECT_TRUE(Near(Pixel(shots / "g04_rom.png", bx - 60, romY + 10), kSelected));
  EXPECT_TRUE(Near(Pixel(shots / "g04_rom.png", 1158, 440), 0xFF7AA2));
  EXPECT_TRUE(Near(Pixel(shots / "g04_rom.png", 330, 522), 0xFFC93C));  // the info button
  EXPECT_TRUE(Near(Pixel(shots / "g05_popup.png", 640, 250), kCream));  // the pop-up's card
  // The whole year: the current week is the last slot, the workout 200 days ago is further left.
  EXPECT_TRUE(Near(Pixel(shots / "g06_year.png", 1192, 440), 0x4CC9F0));
  int saved = 0;
  for (const auto& e : fs::directory_iterator(root_ / "home"))
    saved += e.path().extension() == ".pdf" && e.path().filename().string().starts_with("pebble-pals-report-");
  EXPECT_EQ(saved, 1);
}

TEST_F(Graphs, ReportCommandWritesOnePagePerExercise) {
  Add("Arm", Day(-1), Later(Day(-1)), "20:60");
  Add("KneeExtension", Day(-10), Later(Day(-10)), "10:30");
  const fs::path pdf = root_ / "report.pdf";
  auto r = Run("workouts report --data-dir " + data() + " --format pdf -o " + pdf.string() + " --language pt");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto info = testsupport::RunCommand("pdfinfo " + pdf.string() + " 2>&1");
  ASSERT_EQ(info.exitCode, 0) << info.out;
  EXPECT_NE(info.out.find("Pages:           5"), std::string::npos) << info.out;
  const auto text = testsupport::RunCommand("pdftotext -f 1 -l 1 " + pdf.string() + " - 2>&1");
  EXPECT_NE(text.out.find("Relatório de progresso"), std::string::npos) << text.out;  // in the language asked for
  const fs::path page = root_ / "page";
  ASSERT_EQ(testsupport::RunCommand("pdftoppm -f 1 -l 1 -r 40 -png " + pdf.string() + " " + page.string()).exitCode, 0);
  const auto image = LoadImageFile(root_ / "page-1.png");
  ASSERT_TRUE(image);
  int inked = 0;
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x) {
      const auto p = image->at(x, y);
      inked += (p.r < 200 || p.g < 200 || p.b < 200) ? 1 : 0;
    }
  EXPECT_GT(inked, image->width() * image->height() / 50) << "page 1 looks blank";

  // PNG; errors: usage 2, an unwritable file 1 (and nothing left behind).
  r = Run("workouts report --data-dir " + data() + " --format png -o " + (root_ / "r.png").string());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(fs::exists(root_ / "r.png"));
  EXPECT_EQ(Run("workouts report --data-dir " + data() + " --format svg").exitCode, 2);
  EXPECT_EQ(Run("workouts report --data-dir " + data() + " --from 2024-03-10 --to 2024-03-01").exitCode, 2);
  EXPECT_EQ(Run("workouts report --data-dir " + data() + " --from yesterday").exitCode, 2);
  EXPECT_EQ(Run("workouts report --data-dir " + data() + " --language xx").exitCode, 2);
  r = Run("workouts report --data-dir " + data() + " -o " + (root_ / "r.png" / "r.pdf").string());
  EXPECT_EQ(r.exitCode, 1) << r.out;
}

}  // namespace
}  // namespace pp::app
