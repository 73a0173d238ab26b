/*
 * Decodes short generated clips and checks the order, number and format of the pictures. A
 * numbered clip carries its frame number as luma, so Number can read it back from one pixel, and
 * DecodeAll turns a whole run into a list that is compared with Count.
 */
#include "display/VideoDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/unit/TestSupport.h"
#include "tests/unit/VideoClips.h"

using TestSupport::TempDir;

namespace {

// The frame number that a numbered picture's luma carries.
int Number(const AVFrame& picture) {
  // Rows may be padded, so the row step is linesize and not the width. A luma of 88 at pixel (2,
  // 2) gives (88 - 40) / 16 = frame 3.
  int luma = picture.data[0][picture.linesize[0] * 2 + 2];
  return static_cast<int>(std::lround((luma - VideoClips::Level(0)) / 16.0));
}

// Every frame until the end, by number.
std::vector<int> DecodeAll(VideoDecoder& decoder) {
  std::vector<int> numbers;
  // The guard ends the loop even if the decoder never reports the end, so a fault shows as a wrong
  // list and not as a hang.
  for (int guard = 0; guard < 100; ++guard) {
    VideoDecoder::Result r = decoder.NextFrame();
    if (r == VideoDecoder::Result::kEnd) break;
    if (r == VideoDecoder::Result::kFrame) numbers.push_back(Number(decoder.Picture()));
  }
  return numbers;
}

std::vector<int> Count(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

class VideoDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = VideoClips::Numbered(dir);
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make the clip";
  }
  TempDir dir;
  std::string path;
};

// B-frames make the decoder hold pictures back, and those have to be drained once the input is
// used up. After that, further calls keep reporting the end.
TEST_F(VideoDecoderTest, EveryFrameComesOutInOrderIncludingTheDelayedOnes) {
  VideoDecoder decoder(path);
  ASSERT_TRUE(decoder.IsOpen());
  EXPECT_EQ(DecodeAll(decoder), Count(VideoClips::kFrames));
  EXPECT_EQ(decoder.NextFrame(), VideoDecoder::Result::kEnd);
  EXPECT_EQ(decoder.NextFrame(), VideoDecoder::Result::kEnd);
}

class Containers : public VideoDecoderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Containers, RewindStartsAgainFromTheFirstFrame) {
  std::string clip = VideoClips::Numbered(dir, GetParam());
  ASSERT_FALSE(clip.empty());
  VideoDecoder decoder(clip);
  EXPECT_EQ(DecodeAll(decoder), Count(VideoClips::kFrames));
  decoder.Rewind();
  EXPECT_EQ(DecodeAll(decoder), Count(VideoClips::kFrames));
}

INSTANTIATE_TEST_SUITE_P(Files, Containers, ::testing::Values("mp4", "mkv", "ts", "avi", "mov"),
                         [](const auto& info) { return std::string(info.param); });

// Six calls leave the decoder part way through; a picture still held from before the rewind would
// appear ahead of frame 0.
TEST_F(VideoDecoderTest, RewindInTheMiddleDropsWhatTheDecoderHeld) {
  VideoDecoder decoder(path);
  for (int i = 0; i < 6; ++i) decoder.NextFrame();
  decoder.Rewind();
  EXPECT_EQ(DecodeAll(decoder), Count(VideoClips::kFrames));
}

TEST_F(VideoDecoderTest, RatesAndCounts) {
  VideoDecoder decoder(path);
  EXPECT_EQ(decoder.Width(), 64);
  EXPECT_EQ(decoder.Height(), 48);
  EXPECT_EQ(decoder.FrameRate(), VideoClips::kRate);
  EXPECT_EQ(decoder.FrameCount(), VideoClips::kFrames);
}

TEST_F(VideoDecoderTest, OtherFormatsComeOutAsPlanar420OfTheDecoderSize) {
  std::string clip = VideoClips::OneColour(dir, "0x808080", "yuv422p", 32, 16);
  ASSERT_FALSE(clip.empty());
  VideoDecoder decoder(clip);
  ASSERT_EQ(decoder.NextFrame(), VideoDecoder::Result::kFrame);
  const AVFrame& picture = decoder.Picture();
  EXPECT_EQ(picture.format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(picture.width, 32);
  EXPECT_EQ(picture.height, 16);
}

}  // namespace
