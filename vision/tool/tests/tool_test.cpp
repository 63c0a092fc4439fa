#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "pp/testsupport/shared_data.h"

namespace {

using RunResult = pp::testsupport::CommandResult;

RunResult Exec(const std::string& args) {
  const std::string cmd = std::string(PP_VISION_EXE) + " " + args + " 2>/dev/null";
  return pp::testsupport::RunCommand(cmd);
}

TEST(VisionTool, PrintsKeypointsBodyPartsAndScoresPerFrame) {
  PP_REQUIRE_SHARED_FILE(model, "models/movenet_single_pose_lightning_ptq.tflite");
  PP_REQUIRE_SHARED_FILE(photo, "media/coral_squat.bmp");
  PP_REQUIRE_SHARED_FILE(video, "media/tfjs_pose_squats.mp4");
  const RunResult one = Exec("keypoints " + photo.string() + " --json --model " + model.string());
  ASSERT_EQ(one.exitCode, 0);
  const auto j = nlohmann::json::parse(one.out);
  ASSERT_EQ(j["keypoints"].size(), 17u);
  ASSERT_EQ(j["bodyParts"].size(), 13u);
  EXPECT_EQ(j["keypoints"][16]["name"], "RIGHT_ANKLE");
  EXPECT_GT(j["keypoints"][16]["y"].get<float>(), 0.8f);  // feet at the bottom of the picture
  EXPECT_EQ(j["bodyParts"][11]["name"], "LeftFoot");      // read from RIGHT_ANKLE
  EXPECT_NEAR(j["bodyParts"][11]["x"].get<float>(), j["keypoints"][16]["x"].get<float>(), 0.01f);
  EXPECT_GT(j["legConfidenceScore"].get<float>(), 0.3f);

  const RunResult frames = Exec("keypoints " + video.string() + " --json --frames 3 --model " + model.string());
  ASSERT_EQ(frames.exitCode, 0);
  std::istringstream lines(frames.out);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) EXPECT_EQ(nlohmann::json::parse(line)["frame"], n++);
  EXPECT_EQ(n, 3);

  const RunResult text = Exec("keypoints " + photo.string() + " --model " + model.string());
  EXPECT_NE(text.out.find("LEFT_SHOULDER"), std::string::npos);
  EXPECT_NE(text.out.find("scores: leg"), std::string::npos);
}

TEST(VisionTool, BadInputsFailWithACode) {
  EXPECT_EQ(Exec("").exitCode, 2);
  EXPECT_EQ(Exec("bogus").exitCode, 2);
  EXPECT_EQ(Exec("keypoints /nonexistent/photo.png").exitCode, 1);
  EXPECT_EQ(Exec("keypoints " + std::string(PP_VISION_EXE)).exitCode, 1);  // not a video
}

}  // namespace
