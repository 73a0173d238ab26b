/*
 * Plays generated clips through VideoObject and reads the result back as pixels from a software
 * screen. A pass updates the object at the current tick, renders it and turns the grey at (1, 1)
 * into a frame number; Passes repeats that one frame period apart, so a playback becomes a list of
 * numbers. The tests set and advance the clock themselves, which lets due times, holds and pauses
 * be checked to the millisecond.
 */
#include "display/VideoObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "tests/unit/TestSupport.h"
#include "tests/unit/VideoClips.h"

using TestSupport::Near;
using TestSupport::SoftwareScreen;
using TestSupport::TempDir;

namespace {

// 40 ms at 25 frames a second.
constexpr uint32_t kPeriod = 1000 / VideoClips::kRate;
// Close below the wrap of the tick counter, so every run crosses it.
constexpr uint32_t kStart = 0xFFFFFF00u;

// The tests fill this by position: loop, paused, selfDestruct, hold. A hold of 1 becomes 1000 ms.
struct Options {
  bool loop = false;
  bool paused = false;
  bool selfDestruct = false;
  int hold = 0;
};

std::unique_ptr<VideoObject> MakeVideo(const std::string& path, Options o, int x = 0, int y = 0) {
  return std::make_unique<VideoObject>("clip", x, y, 0, true, path, o.loop, o.paused,
                                       o.selfDestruct, o.hold);
}

class VideoObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wrap comes 256 ms later: with passes 40 ms apart, frame 6 is shown at 240 ms before it
    // and frame 7 at 280 ms after it.
    Clock::Set(kStart);
    numbered = VideoClips::Numbered(dir);
    ASSERT_FALSE(numbered.empty()) << "ffmpeg could not make the clip";
  }

  // One pass at the current tick, then the frame number shown at (1, 1).
  int Pass(VideoObject& video) {
    video.Update(Clock::Now());
    // Cleared before the render, so the pixel read comes from this pass. If nothing were drawn,
    // the black pixel would read as frame -2, outside the clip's 0 to 9.
    screen.Clear();
    video.Render(screen.Renderer());
    return VideoClips::FrameIndex(screen.Pixel(1, 1));
  }

  // The frame shown at each of n passes, one frame period apart.
  std::vector<int> Passes(VideoObject& video, int n) {
    std::vector<int> shown;
    for (int i = 0; i < n; ++i) {
      shown.push_back(Pass(video));
      // Advancing after the pass leaves the clock one period past the last one, so the next pass a
      // test makes is due straight away.
      Clock::Advance(kPeriod);
    }
    return shown;
  }

  TempDir dir;
  SoftwareScreen screen{128, 96};
  std::string numbered;
};

// Both ends are included: Count(0, 9) has ten entries.
std::vector<int> Count(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

TEST_F(VideoObjectTest, CreationWritesTheStreamProperties) {
  auto video = MakeVideo(numbered, {});
  EXPECT_EQ(video->Get<int>("w"), 64);
  EXPECT_EQ(video->Get<int>("h"), 48);
  // The decoder of this FFmpeg reports no rate: the stream's average rate is used.
  EXPECT_EQ(video->Get<int>("frameRate"), VideoClips::kRate);
  EXPECT_EQ(video->Get<int>("duration"), VideoClips::kFrames * 1000 / VideoClips::kRate);
  EXPECT_EQ(video->Get<std::string>("filePath"), numbered);
  EXPECT_FALSE(video->Get<bool>("holding"));
}

// Rendered without an update, the 64 by 48 area is drawn black; the point (100, 80) lies outside
// it and keeps the white.
TEST_F(VideoObjectTest, ANewTextureIsBlack) {
  auto video = MakeVideo(numbered, {});
  screen.Clear({255, 255, 255, 255});
  video->Render(screen.Renderer());
  EXPECT_TRUE(Near(screen.Pixel(10, 10), {0, 0, 0, 255}));
  EXPECT_TRUE(Near(screen.Pixel(100, 80), {255, 255, 255, 255}));
}

struct RateCase {
  const char* name;
  nlohmann::json frameRate;  // null: as the clip gives it
  uint32_t period;
};

class FrameTiming : public VideoObjectTest, public ::testing::WithParamInterface<RateCase> {};

// The change comes exactly on the period: with 40 ms, frame 0 still shows at 39, frame 1 from 40
// to 79 and frame 2 at 80. A rate that is zero, negative, text or far too large falls back to 30,
// giving 1000 / 30 = 33 ms.
TEST_P(FrameTiming, AFrameIsDueEveryPeriod) {
  auto video = MakeVideo(numbered, {});
  if (!GetParam().frameRate.is_null()) video->Set("frameRate", GetParam().frameRate);
  uint32_t period = GetParam().period;
  EXPECT_EQ(Pass(*video), 0);
  Clock::Advance(period - 1);
  EXPECT_EQ(Pass(*video), 0);
  Clock::Advance(1);
  EXPECT_EQ(Pass(*video), 1);
  Clock::Advance(period - 1);
  EXPECT_EQ(Pass(*video), 1);
  Clock::Advance(1);
  EXPECT_EQ(Pass(*video), 2);
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameTiming,
                         ::testing::Values(RateCase{"ClipRate", nullptr, 40},
                                           RateCase{"Fifty", 50, 20},
                                           RateCase{"ZeroMeansThirty", 0, 33},
                                           RateCase{"NegativeMeansThirty", -4, 33},
                                           RateCase{"TextMeansThirty", "fast", 33},
                                           RateCase{"HugeMeansThirty", 1e20, 33}),
                         [](const auto& info) { return std::string(info.param.name); });

// An origin inside int's range whose far edge is not: the renderer's edge sums would overflow.
TEST_F(VideoObjectTest, RectanglesReachingPastTheIntRangeDrawNothing) {
  // Origin and size each fit an int, but their sum does not: 2147483000 + 1000 is 353 above the
  // largest one.
  const struct {
    const char* what;
    int x, y, w, h;
  } cases[] = {
      {"x near the top", 2147483000, 0, 1000, 48},
      {"y near the top", 0, 2147483000, 64, 1000},
      {"huge width", 10, 0, INT32_MAX, 48},
      {"huge height", 0, 10, 64, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto video = MakeVideo(numbered, {});
    EXPECT_EQ(Pass(*video), 0) << "a normal video draws";
    video->Set("x", c.x);
    video->Set("y", c.y);
    video->Set("w", c.w);
    video->Set("h", c.h);
    screen.Clear();
    video->Render(screen.Renderer());
    for (int y = 0; y < 96; y += 4)
      for (int x = 0; x < 128; x += 4)
        ASSERT_EQ(screen.Pixel(x, y).a, 0) << x << "," << y;
  }
}

// FrameDue also changes state: a yes moves the due time on, so asking again in the same tick gives
// no. A caller has to act on the first answer.
TEST_F(VideoObjectTest, FrameDueDecidesWithoutDecoding) {
  auto video = MakeVideo(numbered, {});
  uint32_t now = Clock::Now();
  EXPECT_TRUE(video->FrameDue(now));
  EXPECT_FALSE(video->FrameDue(now + kPeriod - 1));
  EXPECT_TRUE(video->FrameDue(now + kPeriod));
  EXPECT_FALSE(video->FrameDue(now + kPeriod));
}

TEST_F(VideoObjectTest, LoopingShowsEveryFrameInOrder) {
  auto video = MakeVideo(numbered, {true, false, false, 0});
  // The pass that meets the end seeks back; the next one shows the first frame.
  std::vector<int> want = Count(0, 9);
  want.push_back(9);
  std::vector<int> loop2 = Count(0, 9);
  want.insert(want.end(), loop2.begin(), loop2.end());
  want.push_back(9);
  want.push_back(0);
  // The list holds 23 passes: ten frames and a repeated 9 for each of two rounds, then frame 0 of
  // the third.
  EXPECT_EQ(Passes(*video, static_cast<int>(want.size())), want);
}

TEST_F(VideoObjectTest, WithoutLoopOrDisposalTheLastFrameStays) {
  auto video = MakeVideo(numbered, {});
  EXPECT_EQ(Passes(*video, 10), Count(0, 9));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(Pass(*video), 9);
    Clock::Advance(kPeriod);
  }
  EXPECT_TRUE(video->Get<bool>("active"));
  EXPECT_FALSE(video->Get<bool>("dispose"));
}

// The pass after the last frame meets the end and starts the hold. Release comes at exactly 1000
// ms, and that pass still shows frame 9; frame 0 follows on the next pass, 1 ms later, without
// waiting a full period.
TEST_F(VideoObjectTest, TheLastFrameIsHeldThenTheLoopStartsAgain) {
  auto video = MakeVideo(numbered, {true, false, false, 1});
  EXPECT_EQ(Passes(*video, 10), Count(0, 9));
  uint32_t end = Clock::Now();
  EXPECT_EQ(Pass(*video), 9);
  ASSERT_TRUE(video->Get<bool>("holding"));
  EXPECT_EQ(video->Get<uint32_t>("holdExpireTime"), end + 1000u);
  Clock::Set(end + 999);
  EXPECT_EQ(Pass(*video), 9);
  EXPECT_TRUE(video->Get<bool>("holding"));
  Clock::Set(end + 1000);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Pass(*video), 9);
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("HVE1 " + std::to_string(end + 1000) + " " + std::to_string(end + 1000)),
            std::string::npos)
      << out;
  EXPECT_FALSE(video->Get<bool>("holding"));
  Clock::Advance(1);
  EXPECT_EQ(Pass(*video), 0);
}

struct HoldCase {
  const char* name;
  nlohmann::json hold;
  uint32_t holdMs;  // 0: no hold
};

class HoldTime : public VideoObjectTest, public ::testing::WithParamInterface<HoldCase> {};

// The hold is read in whole seconds, so 2.7 gives 2000 ms. It is limited to a day, 24 * 3600 *
// 1000 = 86400000 ms, and a negative or non-numeric value means no hold.
TEST_P(HoldTime, TheHoldIsClamped) {
  auto video = MakeVideo(numbered, {});
  video->Set("lastFrameHoldTime", GetParam().hold);
  Passes(*video, 10);
  uint32_t end = Clock::Now();
  Pass(*video);
  EXPECT_EQ(video->Get<bool>("holding"), GetParam().holdMs > 0);
  if (GetParam().holdMs > 0) {
    EXPECT_EQ(video->Get<uint32_t>("holdExpireTime"), end + GetParam().holdMs);
  }
}

INSTANTIATE_TEST_SUITE_P(Holds, HoldTime,
                         ::testing::Values(HoldCase{"None", 0, 0}, HoldCase{"Negative", -5, 0},
                                           HoldCase{"NotANumber", "long", 0},
                                           HoldCase{"TwoSeconds", 2, 2000},
                                           HoldCase{"FractionTruncated", 2.7, 2000},
                                           HoldCase{"ClampedToADay", 100000, 86400000u},
                                           HoldCase{"HugeClampedToADay", 1e300, 86400000u}),
                         [](const auto& info) { return std::string(info.param.name); });

// A clip that neither loops nor destroys itself meets its end again one period after the hold runs
// out, here at end + 1040, and the fresh 1000 ms hold then lasts until end + 2040.
TEST_F(VideoObjectTest, ARestingVideoHoldsAgainEachPeriod) {
  auto video = MakeVideo(numbered, {false, false, false, 1});
  Passes(*video, 10);
  uint32_t end = Clock::Now();
  Pass(*video);
  Clock::Set(end + 1000);
  Pass(*video);  // hold over, resting
  EXPECT_FALSE(video->Get<bool>("holding"));
  Clock::Set(end + 1000 + kPeriod);
  EXPECT_EQ(Pass(*video), 9);
  EXPECT_TRUE(video->Get<bool>("holding"));
  EXPECT_EQ(video->Get<uint32_t>("holdExpireTime"), end + 2000 + kPeriod);
}

TEST_F(VideoObjectTest, ASelfDestructingVideoLeavesItsLayer) {
  auto layer = DisplayManager::GetInstance()->CreateLayer("videos", 1);
  std::shared_ptr<GameObject> video = MakeVideo(numbered, {false, false, true, 0});
  std::weak_ptr<GameObject> watch = video;
  // Moving the pointer gives up the test's own share; a copy kept here would stop the weak pointer
  // from expiring.
  layer->AddObject(std::move(video));
  for (int i = 0; i < VideoClips::kFrames; ++i) {
    layer->Update(Clock::Now());
    Clock::Advance(kPeriod);
  }
  ASSERT_FALSE(watch.expired());
  testing::internal::CaptureStdout();
  layer->Update(Clock::Now());
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(layer->FindObject("clip"), nullptr);
  EXPECT_NE(out.find("VIDEOOBJECT DESTRUCTOR\n"), std::string::npos) << out;
  DisplayManager::GetInstance()->RemoveLayer("videos");
}

// Paused from the start, the video still decodes one frame so that there is something to show.
// Playing goes on with the next frame, and no frame is skipped for the time spent paused.
TEST_F(VideoObjectTest, APausedVideoShowsItsFirstFrameUntilPlayed) {
  auto video = MakeVideo(numbered, {false, true, false, 0});
  EXPECT_EQ(Passes(*video, 5), std::vector<int>(5, 0));
  video->Play();
  EXPECT_FALSE(video->Get<bool>("paused"));
  EXPECT_EQ(Passes(*video, 3), Count(1, 3));
  video->Pause();
  EXPECT_EQ(Passes(*video, 4), std::vector<int>(4, 3));
  // A pause longer than half the tick range: the next frame still follows at once.
  for (int i = 0; i < 3; ++i) {
    // One step stays under half the tick range, 0x80000000, while two together, 0xE0000000, exceed
    // it.
    Clock::Advance(0x70000000u);
    EXPECT_EQ(Pass(*video), 3);
  }
  video->Play();
  EXPECT_EQ(Pass(*video), 4);
}

TEST_F(VideoObjectTest, ThePausedPropertyPausesToo) {
  auto video = MakeVideo(numbered, {});
  EXPECT_EQ(Passes(*video, 2), Count(0, 1));
  video->Set("paused", true);
  EXPECT_EQ(Passes(*video, 3), std::vector<int>(3, 1));
  video->Set("paused", false);
  EXPECT_EQ(Passes(*video, 2), Count(2, 3));
}

struct ColourCase {
  const char* name;
  const char* pixelFormat;
};

class Colours : public VideoObjectTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(Colours, TheClipIsDrawnAtItsPlaceInItsColour) {
  std::string path = VideoClips::OneColour(dir, "0xC03020", GetParam().pixelFormat);
  ASSERT_FALSE(path.empty());
  auto layer = DisplayManager::GetInstance()->CreateLayer("offset", 1);
  // The video is expected at (20, 30) and not at (120, 80): the layer's own place does not shift
  // it.
  layer->Set("x", 100);
  layer->Set("y", 50);
  std::shared_ptr<VideoObject> video = MakeVideo(path, {}, 20, 30);
  layer->AddObject(video);
  layer->Update(Clock::Now());
  screen.Clear();
  layer->Render(screen.Renderer());
  SDL_Color want{0xC0, 0x30, 0x20, 255};
  // The clip covers x 20 to 67 and y 30 to 61, so the two corners inside must carry the colour and
  // the neighbours just outside stay empty. A tolerance of 8 allows for lossy coding and colour
  // conversion.
  EXPECT_TRUE(Near(screen.Pixel(20, 30), want, 8));
  EXPECT_TRUE(Near(screen.Pixel(20 + 47, 30 + 31), want, 8));
  EXPECT_TRUE(Near(screen.Pixel(19, 30), {0, 0, 0, 0}));
  EXPECT_TRUE(Near(screen.Pixel(20 + 48, 30), {0, 0, 0, 0}));
  EXPECT_TRUE(Near(screen.Pixel(20, 30 + 32), {0, 0, 0, 0}));
  DisplayManager::GetInstance()->RemoveLayer("offset");
}

INSTANTIATE_TEST_SUITE_P(Formats, Colours,
                         ::testing::Values(ColourCase{"Planar420", "yuv420p"},
                                           ColourCase{"Planar422", "yuv422p"},
                                           ColourCase{"Planar444", "yuv444p"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file holds sound, a red 32 by 32 stream and a blue 16 by 16 one in that order, so both the
// width and the colour tell which was chosen.
TEST_F(VideoObjectTest, TheLastVideoStreamIsDecoded) {
  std::string path = dir.File("two.mkv");
  ASSERT_TRUE(VideoClips::RunFfmpeg(
      {"-f", "lavfi", "-i", "sine=d=1", "-f", "lavfi", "-i", "color=c=red:s=32x32:r=25:d=1",
       "-f", "lavfi", "-i", "color=c=blue:s=16x16:r=25:d=1", "-map", "0", "-map", "1", "-map",
       "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", path}));
  auto video = MakeVideo(path, {});
  EXPECT_EQ(video->Get<int>("w"), 16);
  video->Update(Clock::Now());
  screen.Clear();
  video->Render(screen.Renderer());
  EXPECT_TRUE(Near(screen.Pixel(5, 5), {0, 0, 255, 255}, 8));
}

struct RefusedCase {
  const char* name;
  const char* file;  // written into the scratch folder; null: the path as it stands
  const char* path;
};

class Refused : public VideoObjectTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, NoObjectIsMade) {
  std::string path = GetParam().path;
  if (GetParam().file) {
    dir.Write(GetParam().path, GetParam().file);
    path = dir.File(GetParam().path);
  }
  // The constructor throws a plain C string, so a handler for std::exception would not catch it.
  // FAIL makes a missing throw count as a failure.
  try {
    MakeVideo(path, {});
    FAIL() << "no exception";
  } catch (const char* e) {
    EXPECT_STREQ(e, "Could not load video file");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Refused,
    ::testing::Values(RefusedCase{"Missing", nullptr, "/nonexistent/clip.mp4"},
                      RefusedCase{"Text", "This is not a video, just some words.\n", "notes.mp4"},
                      RefusedCase{"Network", nullptr, "http://127.0.0.1:9/clip.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoObjectTest, OnlyTheFileProtocolIsOpened) {
  EXPECT_NO_THROW(MakeVideo("file:" + numbered, {}));
  // Both names wrap the same clip that opens above, so a refusal comes from the protocol and not
  // from the contents.
  for (const std::string& path : {"concat:" + numbered + "|" + numbered,
                                  "subfile,,start,0,end,0,,:" + numbered}) {
    try {
      MakeVideo(path, {});
      ADD_FAILURE() << path << " was opened";
    } catch (const char* e) {
      EXPECT_STREQ(e, "Could not load video file");
    }
  }
}

// A readable file with no video stream does not throw, unlike a refused one. The object exists but
// prints no creation line, draws nothing and leaves the screen as it was.
TEST_F(VideoObjectTest, AnAudioFileGivesAnInertObject) {
  std::string path = dir.File("tone.wav");
  ASSERT_TRUE(VideoClips::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=0.5", path}));
  testing::internal::CaptureStdout();
  auto video = MakeVideo(path, {});
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Video created"), std::string::npos);
  // Inert: reads nothing, so broken properties change nothing.
  video->Set("holding", "broken");
  video->Set("w", "broken");
  EXPECT_NO_THROW(video->Update(Clock::Now()));
  screen.Clear({9, 9, 9, 255});
  EXPECT_NO_THROW(video->Render(screen.Renderer()));
  EXPECT_TRUE(Near(screen.Pixel(5, 5), {9, 9, 9, 255}));
}

TEST_F(VideoObjectTest, WithoutARendererTheObjectIsInert) {
  // The renderer is taken away before the object is made, since creation is what needs it.
  DisplayManager::GetInstance()->SetRenderer(nullptr);
  testing::internal::CaptureStdout();
  auto video = MakeVideo(numbered, {});
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Video created"), std::string::npos);
  video->Set("holding", "broken");
  EXPECT_NO_THROW(video->Update(Clock::Now()));
  EXPECT_NO_THROW(video->Render(screen.Renderer()));
}

TEST_F(VideoObjectTest, AnimationCommandsChangeNothing) {
  auto video = MakeVideo(numbered, {});
  // Asks for x to become 50. No animation slot may be filled, and x must still be 0 after a pass.
  video->Invoke({{"func_name", "animate_to"}, {"lval", "x"}, {"end_val", 50}, {"func", 0},
                 {"duration", 0}});
  for (int i = 0; i < GameObject::kSlotCount; ++i) EXPECT_TRUE(video->Slot(i).lval.empty());
  Pass(*video);
  EXPECT_EQ(video->Get<int>("x"), 0);
}

TEST_F(VideoObjectTest, CreationPrintsOneLine) {
  testing::internal::CaptureStdout();
  auto video = MakeVideo(numbered, {true, true, false, 0});
  fflush(stdout);
  // The whole output is compared, so an extra line would fail the test.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Video created name=clip fr=25 paused=1 loop=1 active=1 w=64 h=48\n");
}

}  // namespace
