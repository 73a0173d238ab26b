/*
 * Drives SpriteSheet through its properties, its Update ticks and its Render calls, and judges the
 * result by reading pixels back from a software screen. The test image encodes its own coordinates
 * in its colours, so a screen pixel tells which image pixel was copied there. Ticks are
 * milliseconds handed to Update directly, while the global Clock is set before a sheet is created.
 * The later tests look into the SpriteTextureCache singleton to check when a texture's entry
 * appears and goes as sheets are created and destroyed.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "display/SpriteSheet.h"
#include "display/SpriteTextureCache.h"
#include "tests/unit/TestSupport.h"

using TestSupport::Near;
using TestSupport::SoftwareScreen;
using TestSupport::TempDir;

namespace {

// Each pixel tells where it lies in the image: r = x mod 256, b = x / 256, g = y.
void WriteCoordinateImage(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
  for (int y = 0; y < h; ++y) {
    // The pitch is in bytes and may be larger than w * 4, so the row start is reached through a
    // byte pointer.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    // Red alone repeats after 256 columns, so blue carries the rest: x = 420 is stored as r = 164,
    // b = 1. Green holds y unsplit, so h must not exceed 256. Alpha 255 lets SourceAt take alpha 0
    // to mean that nothing was drawn.
    for (int x = 0; x < w; ++x) row[x] = SDL_MapRGBA(s->format, x % 256, y, x / 256, 255);
  }
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
  SDL_FreeSurface(s);
}

class SpriteSheetTest : public testing::Test {
 protected:
  void SetUp() override {
    // The clock is global and one test moves it, so it goes back to 0 before a sheet is created.
    Clock::Set(0);
    // Gives 514 x 188 pixels. The extra 10 and 20 let a full grid of 6 x 2 tiles still fit when it
    // starts at sx 10, sy 20.
    WriteCoordinateImage(path, 6 * 84 + 10, 2 * 84 + 20);
  }

  // 6 tiles of 84 x 84 per row, tile 0 at (sx, sy).
  std::unique_ptr<SpriteSheet> Sheet(int frameCount = 12, float fps = 10, float sx = 0,
                                     float sy = 0, const std::string& file = "") {
    return std::make_unique<SpriteSheet>("coin", file.empty() ? path : file, 0, 0, 0, 84, 84,
                                         sx, sy, fps, 6, frameCount);
  }

  // Where in the image the screen pixel came from, or nothing for an empty pixel.
  std::optional<SDL_Point> SourceAt(int x, int y) const {
    SDL_Color c = screen.Pixel(x, y);
    if (c.a == 0) return std::nullopt;
    return SDL_Point{c.b * 256 + c.r, c.g};
  }

  // Renders the sheet on a cleared screen and probes one pixel, 40 right and 40 down from x, y,
  // which is inside an 84 x 84 tile. Offsets are not added to the probe, and a missing x or y
  // counts as 0. The render is a real one, so it can also end a seek for a stop frame.
  bool Drawn(SpriteSheet& sheet) {
    screen.Clear();
    sheet.Render(screen.Renderer());
    return SourceAt(sheet.TryGet<int>("x").value_or(0) + 40, sheet.TryGet<int>("y").value_or(0) + 40)
        .has_value();
  }

  // Scans the whole 640 x 320 screen, for tiles whose position the single probe of Drawn could not
  // follow.
  bool AnyInk() const {
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 640; ++x)
        if (screen.Pixel(x, y).a != 0) return true;
    return false;
  }

  // Members are initialised in the order of declaration, and path is built from dir, so dir has to
  // stay first.
  TempDir dir;
  std::string path = dir.File("sheet.png");
  SoftwareScreen screen{640, 320};
};

TEST_F(SpriteSheetTest, FullFormWritesItsProperties) {
  // The fractions show that floats are cut toward zero, not rounded: 3.9 gives 3, -2.7 gives -2
  // and 29.9 gives 29.
  SpriteSheet sheet("coin", path, 4, 3.9f, -2.7f, 84.5f, 40.2f, 10.9f, 20.1f, 29.9f, 6, 12);
  const struct {
    const char* key;
    nlohmann::json value;
  } want[] = {{"x", 3},          {"y", -2},         {"tileWidth", 84}, {"tileHeight", 40},
              {"w", 84},         {"h", 40},         {"sx", 10},        {"sy", 20},
              {"fps", 29},       {"tilesPerRow", 6}, {"frameCount", 12}, {"currentFrame", 0},
              {"playing", true}, {"loop", false},   {"a", 255},        {"renderOrder", 4},
              {"angle", 0.0},    {"stops", nlohmann::json::array()},   {"filePath", path},
              {"active", true}};
  for (const auto& w : want) EXPECT_EQ(sheet.Properties().at(w.key), w.value) << w.key;
  // The JSON comparison above takes 0 and 0.0 as equal, so the stored type needs its own check.
  EXPECT_TRUE(sheet.Properties().at("angle").is_number_float());
}

// The tile's column is frame % 6 and its row frame / 6. Frame 11 is column 5, row 1, so with sx
// 10, sy 20 its source starts at 10 + 5 * 84 = 430, 20 + 84 = 104.
TEST_F(SpriteSheetTest, DrawsTheTileOfTheCurrentFrame) {
  const struct {
    int sx, sy, frame;
    SDL_Point source;
  } cases[] = {{0, 0, 0, {0, 0}},     {0, 0, 5, {420, 0}},     {0, 0, 7, {84, 84}},
               {10, 20, 7, {94, 104}}, {10, 20, 11, {430, 104}}, {10, 20, 6, {10, 104}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " sx " << c.sx);
    auto sheet = Sheet(12, 10, c.sx, c.sy);
    sheet->Set("currentFrame", c.frame);
    sheet->Set("x", 3);
    sheet->Set("y", 5);
    sheet->Set("xOffset", 100);
    sheet->Set("yOffset", 50);
    screen.Clear();
    sheet->Render(screen.Renderer());
    // Position plus offset puts the tile at 3 + 100, 5 + 50. Its last pixel is 83 further on, and
    // the pixels at 102 and 187 must stay empty.
    auto first = SourceAt(103, 55), last = SourceAt(103 + 83, 55 + 83);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->x, c.source.x);
    EXPECT_EQ(first->y, c.source.y);
    EXPECT_EQ(last->x, c.source.x + 83);
    EXPECT_EQ(last->y, c.source.y + 83);
    EXPECT_FALSE(SourceAt(102, 55));
    EXPECT_FALSE(SourceAt(103 + 84, 55));
  }
}

// Turning by 180 degrees about the centre keeps the tile in place and brings source pixel 83, 83
// to the corner. About the top left corner, the tile would leave the screen.
TEST_F(SpriteSheetTest, RotatesAboutTheCentreOfTheTile) {
  auto sheet = Sheet();
  sheet->Set("angle", 180.0);
  screen.Clear();
  sheet->Render(screen.Renderer());
  auto corner = SourceAt(0, 0);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->x, 83);
  EXPECT_EQ(corner->y, 83);
}

// The next due tick is the current tick plus 1000 / fps with the fraction dropped: at 7 fps from
// tick 0, 142.86 becomes 142.
TEST_F(SpriteSheetTest, StepSetsTheNextDueTickFromTheFrameRate) {
  const struct {
    int fps;
    uint32_t tick, next;
  } cases[] = {{30, 1000, 1033}, {2, 1000, 1500}, {1, 1000, 2000}, {60, 1000, 1016},
               {1000, 5000, 5001}, {7, 0, 142}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps at " << c.tick);
    auto sheet = Sheet(12, static_cast<float>(c.fps));
    sheet->Set<uint32_t>("nextFrameTime", c.tick);
    // For the case at tick 0 this wraps to 0xFFFFFFFF, which still has to count as one tick before
    // the due time.
    sheet->Update(c.tick - 1);
    EXPECT_EQ(sheet->Get<int>("currentFrame"), 0);
    sheet->Update(c.tick);
    EXPECT_EQ(sheet->Get<int>("currentFrame"), 1);
    EXPECT_EQ(sheet->Get<uint32_t>("nextFrameTime"), c.next);
  }
}

TEST_F(SpriteSheetTest, StepsAcrossTheTickWrap) {
  auto sheet = Sheet(12, 30);
  sheet->Set<uint32_t>("nextFrameTime", 0xFFFFFFF0u);
  sheet->Update(0xFFFFFFF0u);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 1);
  // The sum is formed in single precision, where the tick already rounds up to 2^32.
  EXPECT_EQ(sheet->Get<uint32_t>("nextFrameTime"), 0u);
  // The due tick is now 0, one tick ahead across the wrap. A plain unsigned comparison would find
  // 0xFFFFFFFF past it and step too early.
  sheet->Update(0xFFFFFFFFu);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 1);
  sheet->Update(0);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 2);
}

TEST_F(SpriteSheetTest, SheetCreatedLateInTheTickRangeStepsAtOnce) {
  // This tick lies beyond 2^31. With a comparison that allows for the wrap, a first due tick of 0
  // would seem to lie 1294967296 ticks ahead, and the sheet would stand still. The clock must be
  // set before the sheet is created.
  Clock::Set(3000000000u);
  auto sheet = Sheet(12, 10);
  sheet->Update(3000000000u);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 1);
}

// The update comes before the drawing, so frame 0 is not among the first five shown. Frame 5
// appears at 400 and has its full 100 ms; only the step at 500 goes past the end, where a single
// run stops and hides the sheet and a loop returns to frame 0.
TEST_F(SpriteSheetTest, ShowsEveryFrameThenStopsOrLoops) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "once");
    auto sheet = Sheet(6, 10);
    sheet->Set("loop", loop);
    std::vector<int> shown;
    for (uint32_t t = 0; t < 500; t += 100) {
      sheet->Update(t);
      if (Drawn(*sheet)) shown.push_back(sheet->Get<int>("currentFrame"));
    }
    sheet->Update(500);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(sheet->Get<bool>("playing"), loop);
    EXPECT_EQ(sheet->Get<int>("currentFrame"), loop ? 0 : 5);
    EXPECT_EQ(Drawn(*sheet), loop);
  }
}

TEST_F(SpriteSheetTest, PlayResumesFromTheCurrentFrame) {
  auto sheet = Sheet(6, 10);
  for (uint32_t t = 0; t <= 500; t += 100) sheet->Update(t);
  ASSERT_FALSE(sheet->Get<bool>("playing"));

  // Play does not rewind: the sheet is still on frame 5, so the next step runs past the end at
  // once and stops it again.
  sheet->Play(false);
  EXPECT_TRUE(sheet->Get<bool>("playing"));
  sheet->Update(600);
  EXPECT_FALSE(sheet->Get<bool>("playing"));
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 5);
  EXPECT_FALSE(Drawn(*sheet));

  sheet->Play(true);
  sheet->Update(700);
  EXPECT_TRUE(sheet->Get<bool>("loop"));
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 0);
  EXPECT_TRUE(Drawn(*sheet));
}

TEST_F(SpriteSheetTest, AnimationsHoldBackFrameSteps) {
  auto sheet = Sheet(20, 10);
  sheet->Set("loop", true);
  // The fourth argument delays the start by a second and the last is the duration, so x moves from
  // tick 1000 to 2000. Ticks 1000 to 1900 give ten frame steps, and x is at 90 after 900 of the
  // 1000 ms.
  sheet->AddAnimation("x", 0, 100, 1.0f, LerpFunc::Linear, 1);
  for (uint32_t t = 0; t < 1000; t += 100) sheet->Update(t);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 0) << "pending animation holds the steps";
  for (uint32_t t = 1000; t < 2000; t += 100) sheet->Update(t);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 10);
  EXPECT_EQ(sheet->Get<int>("x"), 90);
  sheet->Update(2000);
  EXPECT_EQ(sheet->Get<int>("x"), 100);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 10) << "no step in the completing pass";
  sheet->Update(2100);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 11);
}

// The animation counts from tick 0, before the first Update, so at 500 it is half way although the
// sheet is paused.
TEST_F(SpriteSheetTest, PausedDoesNotHoldItsAnimations) {
  auto sheet = Sheet();
  sheet->Set("paused", true);
  sheet->Animate("x", 0, 100, LerpFunc::Linear, 1);
  sheet->Update(500);
  EXPECT_EQ(sheet->Get<int>("x"), 50);
}

TEST_F(SpriteSheetTest, SeeksAStopFrameAtTwoFramesASecond) {
  auto sheet = Sheet(12, 10);
  sheet->Set("stops", std::vector<int>{0, 4});
  sheet->Set("currentFrame", 2);
  sheet->Set<uint32_t>("nextFrameTime", 50);
  // A duration of 0 completes the animation in the first Update. Frame 2 is not a stop, so the
  // completion sets 2 fps and replaces the due tick 50 with 0 + 500.
  sheet->Animate("x", 0, 10, LerpFunc::Linear, 0);
  sheet->Update(0);
  EXPECT_EQ(sheet->Get<int>("fps"), 2);
  EXPECT_EQ(sheet->Get<uint32_t>("nextFrameTime"), 500u);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 2);

  // While seeking, a new rate is not taken up: frames come every 500 ms.
  sheet->Set("fps", 10);
  const struct {
    uint32_t tick;
    int frame;
  } steps[] = {{100, 2}, {499, 2}, {500, 3}, {600, 3}, {1000, 4}, {1400, 4}};
  for (const auto& s : steps) {
    sheet->Update(s.tick);
    // Drawing is part of the sequence here, not just a check, since the seek ends when a stop
    // frame is rendered. The step to frame 4 at 1000 comes before that drawing, so its due tick is
    // still 1500.
    ASSERT_TRUE(Drawn(*sheet));
    EXPECT_EQ(sheet->Get<int>("currentFrame"), s.frame) << "at " << s.tick;
  }
  // Frame 4 was drawn: the seeking ends and the rate applies again.
  sheet->Update(1500);
  EXPECT_EQ(sheet->Get<int>("currentFrame"), 5);
  EXPECT_EQ(sheet->Get<uint32_t>("nextFrameTime"), 1600u);
}

TEST_F(SpriteSheetTest, SeekingEndsOnlyOnADrawnStopFrame) {
  auto sheet = Sheet(12, 10);
  sheet->Set("stops", std::vector<int>{3});
  sheet->Set("currentFrame", 2);
  sheet->Animate("x", 0, 10, LerpFunc::Linear, 0);
  sheet->Update(0);
  sheet->Update(500);
  ASSERT_EQ(sheet->Get<int>("currentFrame"), 3);
  sheet->Set("fps", 10);
  // Frame 3 was reached at 500 but not rendered, so this step still uses the seeking pace: 1000 +
  // 500, not 1000 + 100.
  sheet->Update(1000);
  EXPECT_EQ(sheet->Get<uint32_t>("nextFrameTime"), 1500u) << "frame 3 was never drawn";
}

// No seek starts when the frame is already a stop, or when stops is empty, null or not a list. The
// due tick stays 50, and the step there adds the usual 100 ms.
TEST_F(SpriteSheetTest, CompletionOnAStopOrWithoutStopsKeepsThePace) {
  const struct {
    nlohmann::json stops;
    int frame;
  } cases[] = {{{0, 4}, 4}, {nlohmann::json::array(), 2}, {nullptr, 2}, {"4", 2}, {7, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stops.dump());
    auto sheet = Sheet(12, 10);
    sheet->Set("stops", c.stops);
    sheet->Set("currentFrame", c.frame);
    sheet->Set<uint32_t>("nextFrameTime", 50);
    sheet->Animate("x", 0, 10, LerpFunc::Linear, 0);
    sheet->Update(0);
    EXPECT_EQ(sheet->Get<int>("fps"), 10);
    EXPECT_EQ(sheet->Get<uint32_t>("nextFrameTime"), 50u);
    sheet->Update(50);
    EXPECT_EQ(sheet->Get<uint32_t>("nextFrameTime"), 150u);
  }
}

TEST_F(SpriteSheetTest, ShortFormWaitsForUsableGeometry) {
  SpriteSheet sheet("coin", path, 0);
  EXPECT_TRUE(sheet.Get<bool>("playing"));
  EXPECT_TRUE(sheet.Properties().at("stops").is_null());
  EXPECT_NO_THROW(sheet.Update(0));
  EXPECT_NO_THROW(sheet.Update(100));
  EXPECT_EQ(sheet.Get<int>("currentFrame"), 0);
  const struct {
    const char* key;
    nlohmann::json value;
  } geometry[] = {{"x", 0},          {"y", 0},           {"sx", 0},          {"sy", 0},
                  {"tileWidth", 84}, {"tileHeight", 84}, {"tilesPerRow", 6}, {"frameCount", 12}};
  for (const auto& g : geometry) {
    // The check runs before each key is set, so a sheet lacking only frameCount is still seen to
    // draw nothing.
    EXPECT_FALSE(Drawn(sheet)) << "before " << g.key;
    sheet.Set(g.key, g.value);
  }
  // Completes in the update at 200, where the short form's null stops are looked at. That pass
  // takes no frame step, so frame 1 comes only at 300.
  sheet.Animate("y", 0, 0, LerpFunc::Linear, 0);
  EXPECT_NO_THROW(sheet.Update(200)) << "completion with null stops";
  sheet.Update(300);
  EXPECT_EQ(sheet.Get<int>("currentFrame"), 1);
  EXPECT_TRUE(Drawn(sheet));
}

TEST_F(SpriteSheetTest, UnsuitableGeometryDrawsNothing) {
  const struct {
    const char* key;
    nlohmann::json value;
  } cases[] = {{"tilesPerRow", 0}, {"tilesPerRow", -3}, {"tileWidth", 0}, {"tileHeight", -1},
               {"x", "left"},      {"sx", 1e12},       {"frameCount", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto sheet = Sheet();
    // Shows that the sheet draws before the one bad value is set, so the empty result below is due
    // to that value.
    ASSERT_TRUE(Drawn(*sheet));
    sheet->Set(c.key, c.value);
    EXPECT_NO_THROW(sheet->Update(0));
    EXPECT_FALSE(Drawn(*sheet));
  }
}

TEST_F(SpriteSheetTest, FarOffsetsDrawNothing) {
  auto sheet = Sheet();
  // Each value fits in an int, but their sum, 2147484600, is above the limit of 2147483647.
  sheet->Set("x", 2147483600);
  sheet->Set("xOffset", 1000);
  EXPECT_FALSE(Drawn(*sheet));
}

// Rectangles whose origin fits in int but whose far edge does not: the copy would overflow
// inside the renderer and read outside the texture.
TEST_F(SpriteSheetTest, TilesReachingPastTheIntRangeDrawNothing) {
  // In the one-pixel column the source y is 2147483647, which fits, while its far edge is one
  // more. The rounded edge adds up to exactly 2147483647 in integers, but in single precision the
  // origin becomes 2147483520, and 187 more passes the limit.
  const struct {
    const char* what;
    std::vector<std::pair<const char*, nlohmann::json>> set;
  } cases[] = {
      {"last frame of a one-pixel column",
       {{"currentFrame", INT32_MAX}, {"tilesPerRow", 1}, {"tileHeight", 1}}},
      {"huge frame", {{"currentFrame", INT32_MAX}}},
      {"sx near the top", {{"sx", INT32_MAX - 10}}},
      {"sy near the top", {{"sy", 2147483646}}},
      {"wide tile", {{"sx", 1000000000}, {"tileWidth", 2000000000}}},
      {"tall tile", {{"sy", 1}, {"tileHeight", INT32_MAX}}},
      {"x near the top", {{"x", INT32_MAX - 10}}},
      {"offset y near the top", {{"y", INT32_MAX - 50}, {"yOffset", 10}}},
      {"negative x and offset", {{"x", INT32_MIN + 10}, {"xOffset", -20}}},
      {"x near the top, turned", {{"x", INT32_MAX - 10}, {"angle", 90.0}}},
      {"sy near the top, turned", {{"sy", 2147483646}, {"angle", 45.0}}},
      // Far edge exactly at the top: fits, lies off the screen.
      {"edge at the top", {{"x", INT32_MAX - 84}}},
      {"edge at the top, turned", {{"y", INT32_MAX - 84}, {"angle", 30.0}}},
      {"rounded edge at the top", {{"x", 2147483460}, {"tileWidth", 187}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto sheet = Sheet();
    ASSERT_TRUE(Drawn(*sheet)) << "a normal tile draws";
    for (const auto& [key, value] : c.set) sheet->Set(key, value);
    screen.Clear();
    sheet->Render(screen.Renderer());
    // Drawn is no use here, as adding its 40 to an x near the top would itself overflow.
    EXPECT_FALSE(AnyInk());
  }
}

// Both sheets hold the same entry, so it must outlive the first and go with the second. Find
// itself takes no reference, or the entry would remain at the end.
TEST_F(SpriteSheetTest, SheetsOfOneImageShareOneTexture) {
  auto* cache = SpriteTextureCache::GetInstance();
  auto first = Sheet(), second = Sheet();
  SDL_Texture* texture = cache->Find(path);
  ASSERT_NE(texture, nullptr);
  first.reset();
  EXPECT_EQ(cache->Find(path), texture);
  EXPECT_TRUE(Drawn(*second));
  second.reset();
  EXPECT_EQ(cache->Find(path), nullptr);
}

TEST_F(SpriteSheetTest, FailedLoadHoldsNoReference) {
  auto* cache = SpriteTextureCache::GetInstance();
  std::string later = dir.File("later.png");
  // The load happens in the constructor, so the capture has to start before the sheet is made.
  testing::internal::CaptureStdout();
  auto failed = Sheet(12, 10, 0, 0, later);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not load bitmap " + later + "\n");
  EXPECT_FALSE(failed->Get<bool>("active"));
  EXPECT_EQ(cache->Find(later), nullptr);

  WriteCoordinateImage(later, 84, 84);
  auto loaded = Sheet(12, 10, 0, 0, later);
  EXPECT_TRUE(loaded->Get<bool>("active"));
  // The failed sheet has the same path as the loaded one. If it gave back a reference it never
  // got, the loaded sheet's texture would go with it.
  failed.reset();
  EXPECT_NE(cache->Find(later), nullptr);
  loaded.reset();
  EXPECT_EQ(cache->Find(later), nullptr);
}

TEST_F(SpriteSheetTest, ReferenceGoesBackUnderTheLoadedPath) {
  auto* cache = SpriteTextureCache::GetInstance();
  std::string other = dir.File("other.png");
  WriteCoordinateImage(other, 84, 84);
  auto moved = Sheet(), keeper = Sheet(12, 10, 0, 0, other);
  // Changes the property after the texture was loaded. Releasing by the current filePath would
  // take away the reference of keeper and leave the entry for path behind.
  moved->Set("filePath", other);
  moved.reset();
  EXPECT_EQ(cache->Find(path), nullptr);
  EXPECT_NE(cache->Find(other), nullptr);
  EXPECT_TRUE(Drawn(*keeper));
}

// Rendering only looks the texture up; a path that was not loaded draws nothing and must not leave
// an empty entry in the cache.
TEST_F(SpriteSheetTest, DrawingAnUnloadedPathCreatesNoEntry) {
  auto* cache = SpriteTextureCache::GetInstance();
  auto sheet = Sheet();
  std::string never = dir.File("never.png");
  sheet->Set("filePath", never);
  EXPECT_FALSE(Drawn(*sheet));
  EXPECT_EQ(cache->Find(never), nullptr);
}

// The two sheets share one texture, so an opacity left on it by one would show in the other; both
// orders are tried for that reason. The probes both hit source pixel 80, 60, and at 128 of 255
// over the cleared screen its colour comes out as about 40, 30.
TEST_F(SpriteSheetTest, EachSheetDrawsAtItsOwnOpacity) {
  auto faded = Sheet(), solid = Sheet();
  faded->Set("a", 128);
  solid->Set("x", 100);
  for (bool fadedFirst : {true, false}) {
    SCOPED_TRACE(fadedFirst ? "faded first" : "solid first");
    screen.Clear();
    if (fadedFirst) faded->Render(screen.Renderer());
    solid->Render(screen.Renderer());
    if (!fadedFirst) faded->Render(screen.Renderer());
    EXPECT_TRUE(Near(screen.Pixel(80, 60), {40, 30, 0, 128}));
    EXPECT_TRUE(Near(screen.Pixel(180, 60), {80, 60, 0, 255}));
  }
}

}  // namespace
