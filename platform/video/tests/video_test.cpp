/*
 * Checks decoder, player and encoder against real files. The decoder and player tests share one
 * clip of 65 frames at 5 frames per second, 13 seconds long, from which the expected frame numbers
 * follow. Broken inputs are made on the spot in a temporary folder by cutting, moving or joining
 * the bytes of good files. The player tests drive a world in steps of 1/60 s through the fixture,
 * so time passes only when RunFor is called. The encoder test reads its own output back through
 * the decoder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/testsupport/shared_data.h"
#include "pp/video/video_decoder.h"
#include "pp/video/video_encoder.h"
#include "pp/video/video_player.h"

namespace pp::video {
namespace {
namespace fs = std::filesystem;

constexpr const char* kSquats = "media/tfjs_pose_squats.mp4";

void WriteBytes(const fs::path& p, const std::vector<char>& bytes) {
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be opened at once.
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t Be32(const char* p) {
  // Each byte goes through uint8_t first: a plain char of 0x80 or more may be negative and would
  // spread its sign over the higher bits. The bytes 0, 0, 1, 2 give 258.
  return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) | uint8_t(p[3]);
}
void PutBe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (24 - 8 * i));
}

// Rewrites an MP4 laid out ftyp, free, mdat, moov as ftyp, free, moov, mdat, moving the chunk
// offsets (stco) by the index's size. Empty when the file does not have that layout.
std::vector<char> MoveIndexFirst(const std::vector<char>& in) {
  std::vector<std::pair<size_t, size_t>> boxes;  // offset, size
  // Each box starts with four bytes of size, which counts the header too, and four bytes of type;
  // the next box begins right after it.
  for (size_t i = 0; i + 8 <= in.size();) {
    const size_t size = Be32(&in[i]);
    // A size below 8 cannot hold its own header, and 0 would keep the loop on the same spot. Sizes
    // of 0 and 1 have special meanings in MP4, and such files are turned down as well.
    if (size < 8 || i + size > in.size()) return {};
    boxes.emplace_back(i, size);
    i += size;
  }
  auto type = [&](size_t b) { return std::string(&in[boxes[b].first + 4], 4); };
  if (boxes.size() != 4 || type(2) != "mdat" || type(3) != "moov") return {};
  std::vector<char> moov(in.begin() + boxes[3].first, in.begin() + boxes[3].first + boxes[3].second);
  const std::string tag = "stco";
  // Finds each table by its tag rather than by walking the nested boxes. From the tag, 4 bytes on
  // are version and flags, at 8 the entry count and at 12 the first offset. There may be one table
  // for each track, so the search goes on behind the tag.
  for (size_t at = 0; (at = std::string(moov.begin(), moov.end()).find(tag, at)) != std::string::npos; at += 4) {
    const uint32_t count = Be32(&moov[at + 8]);
    for (uint32_t e = 0; e < count; ++e) {
      char* p = &moov[at + 12 + 4 * e];
      // Offsets count from the start of the file, and the sample data now sits behind the index.
      // With an index of 1000 bytes, an offset of 48 becomes 1048.
      PutBe32(p, Be32(p) + static_cast<uint32_t>(moov.size()));
    }
  }
  std::vector<char> out(in.begin(), in.begin() + boxes[2].first);
  out.insert(out.end(), moov.begin(), moov.end());
  out.insert(out.end(), in.begin() + boxes[2].first, in.begin() + boxes[2].first + boxes[2].second);
  return out;
}

TEST(VideoDecoder, ReportsTheFileAndDecodesEveryFrame) {
  PP_REQUIRE_SHARED_FILE(path, kSquats);
  std::string error;
  auto dec = VideoDecoder::Open(path, &error);
  ASSERT_TRUE(dec) << error;
  EXPECT_EQ(dec->info().width, 720);
  EXPECT_EQ(dec->info().height, 1280);
  EXPECT_DOUBLE_EQ(dec->info().frameRate, 5.0);
  EXPECT_EQ(dec->info().frameCount, 65);
  EXPECT_DOUBLE_EQ(dec->info().duration, 13.0);

  Image first, img;
  int frames = 0;
  while (dec->ReadFrame(img, &error)) {
    ASSERT_EQ(img.width(), 720);
    ASSERT_EQ(img.height(), 1280);
    if (frames == 0) first = img;
    EXPECT_EQ(dec->frameIndex(), frames);
    ++frames;
  }
  EXPECT_EQ(frames, 65) << error;
  // Reading past the end keeps failing instead of starting over.
  EXPECT_FALSE(dec->ReadFrame(img));

  // Opaque RGBA with real content (not a blank frame).
  EXPECT_EQ(first.at(10, 10).a, 255);
  long long sum = 0;
  // Every 16th pixel in both directions is enough to tell a picture from a black frame.
  for (int y = 0; y < first.height(); y += 16)
    for (int x = 0; x < first.width(); x += 16) sum += first.at(x, y).r + first.at(x, y).g + first.at(x, y).b;
  EXPECT_GT(sum, 0);

  ASSERT_TRUE(dec->Rewind(&error)) << error;
  ASSERT_TRUE(dec->ReadFrame(img));
  EXPECT_EQ(dec->frameIndex(), 0);
  // The same pixels as the first time show that the rewind reached the true first frame and left
  // nothing of the old position in the codec.
  EXPECT_TRUE(img == first);
}

TEST(VideoDecoder, RefusesMissingBrokenAndTruncatedFiles) {
  PP_REQUIRE_SHARED_FILE(path, kSquats);
  const fs::path dir = testsupport::MakeTempFolder("video");
  const auto full = ReadBytes(path);
  WriteBytes(dir / "empty.mp4", {});
  WriteBytes(dir / "garbage.mp4", std::vector<char>(4096, 'x'));
  // This clip has its index at the end, so the first half has none and the container itself cannot
  // be opened.
  WriteBytes(dir / "half.mp4", std::vector<char>(full.begin(), full.begin() + full.size() / 2));
  // The same video with its index first ("fast start"), then cut: the index is intact and
  // points past the end.
  auto faststart = MoveIndexFirst(full);
  ASSERT_FALSE(faststart.empty());
  // The comma expression writes the file before opening it. The rearranged clip must open whole,
  // or the refusal of the cut one would prove nothing about the cut.
  ASSERT_TRUE(VideoDecoder::Open((WriteBytes(dir / "faststart.mp4", faststart), dir / "faststart.mp4")));
  // Takes the last quarter off the sample data while the index at the front stays, so only the
  // check of sample positions against the file size can notice it.
  faststart.resize(faststart.size() * 3 / 4);
  WriteBytes(dir / "cut.mp4", faststart);
  // Three photos one after another: a motion-JPEG stream that states no frame count.
  PP_REQUIRE_SHARED_FILE(jpeg, "media/tfex_negative_table.jpg");
  const auto photo = ReadBytes(jpeg);
  std::vector<char> three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), photo.begin(), photo.end());
  WriteBytes(dir / "three.mjpeg", three);

  struct Case {
    const char* file;
    const char* fragment;
  };
  for (const Case& c : {Case{"missing.mp4", "no such video file"}, Case{"empty.mp4", "empty"},
                        Case{"garbage.mp4", "not a readable video"}, Case{"half.mp4", "not a readable video"},
                        Case{"cut.mp4", "truncated"}, Case{"three.mjpeg", "how many frames"}}) {
    std::string error;
    EXPECT_FALSE(VideoDecoder::Open(dir / c.file, &error)) << c.file;
    // Each message has to name the file as well as the reason, so that a log line is of use by
    // itself.
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.file << ": " << error;
  }
  fs::remove_all(dir);
}

struct PlayerFixture : ::testing::Test {
  World world;
  VideoPlayer* player = nullptr;
  int loops = 0;
  Connection loopConn;

  void Make(const fs::path& url, bool loop) {
    player = &world.CreateObject("video").AddComponent<VideoPlayer>();
    player->url = url;
    player->isLooping = loop;
    loopConn = player->loopPointReached.Subscribe([this] { ++loops; });
  }
  // Runs frames of 1/60 s until `seconds` of engine time have passed.
  void RunFor(double seconds) { world.Run(static_cast<int>(std::lround(seconds * 60.0)), 1.0 / 60.0); }
};

TEST_F(PlayerFixture, PlaysEveryFrameOnceInThirteenSeconds) {
  PP_REQUIRE_SHARED_FILE(path, kSquats);
  Make(path, false);
  std::vector<long long> shown;
  // Subscribed before Play, because Play itself shows frame 0 and raises the event for it.
  auto c = player->frameReady.Subscribe([&](long long i) { shown.push_back(i); });
  player->Play();
  ASSERT_TRUE(player->isPlaying());
  EXPECT_EQ(player->targetTexture->width(), 720);
  EXPECT_EQ(player->frame(), 0);

  RunFor(12.9);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->frame(), 64);  // the last frame is due at 12.8 s
  EXPECT_EQ(loops, 0);
  // Brings the total to 780 steps, 13.0 s. Frame 65 would now be due, one past the last, so
  // playback ends and the event is raised once.
  RunFor(0.1);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(player->framesPresented(), 65u);
  ASSERT_EQ(shown.size(), 65u);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], static_cast<long long>(i));
  // More updates after the end must neither show a frame nor raise the event again.
  RunFor(1.0);
  EXPECT_EQ(player->framesPresented(), 65u);
  EXPECT_EQ(player->frame(), 64);

  // Play after the end starts over; Pause holds the frame; Stop goes back to the start.
  player->Play();
  EXPECT_EQ(player->frame(), 0);
  RunFor(1.0);
  EXPECT_EQ(player->frame(), 5);
  player->Pause();
  RunFor(1.0);
  EXPECT_EQ(player->frame(), 5);
  player->Play();
  // Time stood at 1.0 s during the pause, so 0.2 s more makes 1.2 s, and 1.2 × 5 is frame 6.
  RunFor(0.2);
  EXPECT_EQ(player->frame(), 6);
  player->Stop();
  EXPECT_FALSE(player->isPlaying());
  // Stop forgot the shown frame, so this Play decodes frame 0 again instead of resuming at 1.2 s.
  player->Play();
  EXPECT_EQ(player->frame(), 0);
  EXPECT_DOUBLE_EQ(player->time(), 0.0);
}

TEST_F(PlayerFixture, LoopsAndFollowsTheChosenClock) {
  PP_REQUIRE_SHARED_FILE(path, kSquats);
  Make(path, true);
  player->Play();
  // The end is passed at 13 s and again at 26 s, where the time wraps to about 0 and frame 0 is
  // shown: 65 + 65 + 1 frames.
  RunFor(26.0);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(player->framesPresented(), 131u);  // two full loops and the first frame of the third
  EXPECT_EQ(player->frame(), 0);

  // Scaled time stops at time scale 0; real time does not.
  world.time().SetTimeScale(0.0f);
  RunFor(1.0);
  EXPECT_EQ(player->frame(), 0);
  player->timeKind = TimeKind::Real;
  // The position was held near 0 while scaled time stood still, so one real second leads to frame
  // 5.
  RunFor(1.0);
  EXPECT_EQ(player->frame(), 5);
}

TEST_F(PlayerFixture, ABadFileIsReportedAndNothingPlays) {
  LogCapture logs;
  Make("/nonexistent/video.mp4", false);
  std::string reported;
  auto c = player->errorReceived.Subscribe([&](const std::string& m) { reported = m; });
  // Prepare fails inside Play, which logs and raises the message and returns before playing
  // starts.
  player->Play();
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->isPrepared());
  EXPECT_NE(reported.find("no such video file"), std::string::npos);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "video.mp4"));
  RunFor(0.5);
  EXPECT_EQ(player->framesPresented(), 0u);
}

TEST(VideoEncoder, WritesAVideoTheDecoderReadsBackAndRefusesBadSizes) {
  const fs::path dir = testsupport::MakeTempFolder("video-encoder");
  const fs::path out = dir / "clip.mp4";
  std::string error;
  // 15 is both odd and below the minimum of 16; the message covers both.
  EXPECT_FALSE(VideoEncoder::Create(out, {15, 32, 12}, &error));
  EXPECT_NE(error.find("even"), std::string::npos) << error;
  {
    auto enc = VideoEncoder::Create(out, {64, 48, 12}, &error);
    ASSERT_TRUE(enc) << error;
    for (int i = 0; i < 12; ++i) {
      Image f(128, 96, {40, 60, 200, 255});  // scaled down to 64 x 48
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) f.set(x + i * 8, y + 32, {250, 200, 40, 255});
      ASSERT_TRUE(enc->WriteFrame(f, &error)) << error;
    }
    EXPECT_FALSE(fs::exists(out));  // only the part file while writing
    ASSERT_TRUE(enc->Finish(&error)) << error;
  }
  EXPECT_FALSE(fs::exists(out.string() + ".part"));
  auto dec = VideoDecoder::Open(out, &error);
  ASSERT_TRUE(dec) << error;
  EXPECT_EQ(dec->info().width, 64);
  EXPECT_EQ(dec->info().height, 48);
  EXPECT_DOUBLE_EQ(dec->info().frameRate, 12.0);
  Image img;
  int frames = 0;
  while (dec->ReadFrame(img, &error)) ++frames;
  EXPECT_EQ(frames, 12);
  // The last frame: the yellow square at the right, blue around it.
  const auto sq = img.at(52, 24), bg = img.at(4, 4);
  // The limits are loose because the compression and the change to YUV and back shift the colours
  // a little.
  EXPECT_GT(sq.r, 200);
  EXPECT_LT(sq.b, 100);
  EXPECT_GT(bg.b, 160);
  // An encoder dropped before Finish leaves nothing behind.
  {
    auto enc = VideoEncoder::Create(dir / "dropped.mp4", {32, 32, 12}, &error);
    ASSERT_TRUE(enc) << error;
    // The block ends without Finish, so the destructor has to close and remove the part file.
    ASSERT_TRUE(enc->WriteFrame(Image(32, 32, {0, 0, 0, 255})));
  }
  EXPECT_FALSE(fs::exists(dir / "dropped.mp4"));
  EXPECT_FALSE(fs::exists(dir / "dropped.mp4.part"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pp::video
