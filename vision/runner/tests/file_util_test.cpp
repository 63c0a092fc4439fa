/*
 * Checks which paths count as rooted and that a relative model name is read from the folder set
 * through FileUtil, while rooted and `jar:file:` paths are opened on their own.
 */
#include "pp/vision/file_util.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pp/testsupport/shared_data.h"

namespace pp::vision {
namespace {

TEST(FileUtil, IsPathRooted) {
  EXPECT_TRUE(FileUtil::IsPathRooted("/models/pose.tflite"));
  EXPECT_TRUE(FileUtil::IsPathRooted("jar:file:/app.apk!/assets/pose.tflite"));
  EXPECT_FALSE(FileUtil::IsPathRooted("pose.tflite"));
  EXPECT_FALSE(FileUtil::IsPathRooted("models/pose.tflite"));
  EXPECT_FALSE(FileUtil::IsPathRooted(""));
}

TEST(FileUtil, RelativePathsResolveInTheModelFolder) {
  const auto dir = testsupport::MakeTempFolder("file-util");
  std::ofstream(dir / "m.tflite", std::ios::binary) << "abc";
  FileUtil::SetStreamingAssetsFolder(dir);
  EXPECT_EQ(FileUtil::StreamingAssetsFolder(), dir);
  EXPECT_EQ(FileUtil::LoadFile("m.tflite"), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(FileUtil::LoadFile((dir / "m.tflite").string()).size(), 3u);
  EXPECT_EQ(FileUtil::LoadFile("jar:file:" + (dir / "m.tflite").string()).size(), 3u);
  try {
    FileUtil::LoadFile("missing.tflite");
    FAIL() << "no error";
  } catch (const FileError& e) {
    // The message must carry the full path that was tried, so that a failed load shows which
    // folder was searched.
    EXPECT_NE(std::string(e.what()).find((dir / "missing.tflite").string()), std::string::npos) << e.what();
  }
  EXPECT_THROW(FileUtil::LoadFile("."), FileError);  // a folder is not a model
  // The folder setting is static and outlives this test, so an empty path replaces it before the
  // temporary folder is deleted.
  FileUtil::SetStreamingAssetsFolder({});
  EXPECT_NE(FileUtil::StreamingAssetsFolder(), dir);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pp::vision
