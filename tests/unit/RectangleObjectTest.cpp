/*
 * Draws rectangles on a 300 x 200 software screen and compares single pixels with the expected
 * colours. Most tests put an object in the layer, call Pass to update and render, then hand a list
 * of points to ExpectProbes. Together they fix the pixel edges of border and fill, blending, layer
 * offsets, and what happens with sizes and positions near the limits of int. Properties changed
 * with Set count from the next pass.
 */
#include "display/RectangleObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/DisplayManager.h"
#include "tests/unit/TestSupport.h"

using TestSupport::Near;

namespace {
const SDL_Color kFill{255, 0, 0, 255};
const SDL_Color kBorder{0, 0, 255, 255};
const SDL_Color kClear{0, 0, 0, 0};

struct Probe {
  int x, y;
  SDL_Color want;
};

class RectangleObjectTest : public ::testing::Test {
 protected:
  // The screen is a member declared before the layer, so it exists by the time the display manager
  // is asked for a layer.
  RectangleObjectTest() : screen(300, 200) {
    layer = DisplayManager::GetInstance()->CreateLayer("scene", 0);
  }

  static void Pass() {
    DisplayManager::GetInstance()->Update(0, false);
    DisplayManager::GetInstance()->Render();
  }

  // Colours are compared through Near, and the channels are cast to int because a byte would be
  // printed as a character.
  void ExpectProbes(const std::vector<Probe>& probes) const {
    for (const Probe& p : probes) {
      SDL_Color got = screen.Pixel(p.x, p.y);
      EXPECT_TRUE(Near(got, p.want)) << "at " << p.x << "," << p.y << " got " << int(got.r) << ","
                                     << int(got.g) << "," << int(got.b) << "," << int(got.a);
    }
  }

  TestSupport::SoftwareScreen screen;
  std::shared_ptr<Layer> layer;
};

TEST_F(RectangleObjectTest, ConstructorWritesColoursAndBorderAsInts) {
  // Nearly all values differ, so two mixed-up arguments would show up under the wrong key.
  RectangleObject rect("r", 1, 2, 3, 4, 5, true, {10, 20, 30, 40}, 6, {50, 60, 70, 80});
  const struct {
    const char* key;
    int value;
  } expected[] = {{"r", 10},       {"g", 20},       {"b", 30},       {"a", 40},
                  {"border", 6},   {"borderR", 50}, {"borderG", 60}, {"borderB", 70},
                  {"borderA", 80}, {"x", 1},        {"y", 2},        {"w", 3},
                  {"h", 4},        {"renderOrder", 5}};
  for (const auto& e : expected) {
    EXPECT_TRUE(rect.Properties()[e.key].is_number_integer()) << e.key;
    EXPECT_EQ(rect.Get<int>(e.key), e.value) << e.key;
  }
}

// A rectangle covers x to x + w - 1. At 20 and 100 wide that is 20 to 119; a border of 5 leaves 25
// to 114 for the fill. With width 10 and border 5 the inside is 10 - 2 * 5 = 0 wide, so all of it
// is border; width 11 leaves the single column 25. A negative border counts as none, and a zero or
// negative size draws nothing.
TEST_F(RectangleObjectTest, BorderAndInsideFills) {
  const struct {
    const char* what;
    int x, y, w, h, border;
    std::vector<Probe> probes;
  } cases[] = {
      {"border 5 on 100 x 50",
       20, 30, 100, 50, 5,
       {{20, 30, kBorder}, {24, 34, kBorder}, {25, 35, kFill}, {114, 74, kFill},
        {115, 74, kBorder}, {114, 75, kBorder}, {119, 79, kBorder}, {19, 30, kClear},
        {120, 79, kClear}, {119, 80, kClear}}},
      {"no border", 20, 30, 100, 50, 0,
       {{20, 30, kFill}, {119, 79, kFill}, {120, 79, kClear}, {20, 29, kClear}}},
      {"negative border", 20, 30, 100, 50, -3, {{20, 30, kFill}, {119, 79, kFill}}},
      {"border half the width", 20, 30, 10, 40, 5,
       {{20, 30, kBorder}, {24, 50, kBorder}, {25, 50, kBorder}, {29, 69, kBorder},
        {30, 50, kClear}}},
      {"border past the height", 20, 30, 100, 6, 4, {{70, 32, kBorder}, {70, 33, kBorder}}},
      {"inside one pixel wide", 20, 30, 11, 40, 5,
       {{24, 50, kBorder}, {25, 50, kFill}, {26, 50, kBorder}}},
      {"zero width", 20, 30, 0, 40, 2, {{20, 30, kClear}, {19, 30, kClear}, {21, 40, kClear}}},
      {"negative height", 20, 30, 40, -5, 0,
       {{20, 30, kClear}, {20, 26, kClear}, {30, 28, kClear}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty layer. The clear probes also need the screen wiped on every
    // pass, since earlier cases painted some of the same pixels.
    layer->DeleteObjects();
    layer->AddObject(std::make_shared<RectangleObject>("rect", c.x, c.y, c.w, c.h, 0, true, kFill,
                                                       c.border, kBorder));
    Pass();
    ExpectProbes(c.probes);
  }
}

// Here adding the layer offset or the border leaves int's range: INT32_MAX + 10, INT32_MIN - 10,
// and INT32_MAX - 2 + 5 for the left edge of the inside.
TEST_F(RectangleObjectTest, PositionsPastTheIntRangeDrawNothing) {
  const struct {
    int x, layerX, border;
  } cases[] = {{INT32_MAX, 10, 0}, {INT32_MIN, -10, 0}, {INT32_MAX - 2, 0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    layer->DeleteObjects();
    // Set in every case, even to 0, because the layer keeps the offset of the case before.
    layer->Set("x", c.layerX);
    layer->AddObject(std::make_shared<RectangleObject>("rect", c.x, 0, 100, 50, 0, true, kFill,
                                                       c.border, kBorder));
    Pass();
    // A 10-pixel grid is finer than the 100 x 50 rectangle, so one that landed wholly on the
    // screen could not slip between the probes.
    for (int y = 0; y < 200; y += 10)
      for (int x = 0; x < 300; x += 10) ExpectProbes({{x, y, kClear}});
  }
}

// An origin inside int's range whose far edge is not: the renderer's edge sums would overflow.
TEST_F(RectangleObjectTest, RectanglesReachingPastTheIntRangeDrawNothing) {
  const struct {
    const char* what;
    // For example, 2147483000 + 1000 = 2147484000, past the largest int, 2147483647.
    int x, y, w, h, border;
  } cases[] = {
      {"x near the top", 2147483000, 10, 1000, 50, 0},
      {"y near the top", 10, 2147483000, 100, 1000, 0},
      {"x near the top with a border", 2147483000, 10, 1000, 50, 5},
      {"huge width", 10, 10, INT32_MAX, 50, 0},
      {"huge height with a border", 10, 10, 100, INT32_MAX, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    layer->DeleteObjects();
    auto rect = std::make_shared<RectangleObject>("rect", 10, 10, 100, 50, 0, true, kFill,
                                                  c.border, kBorder);
    layer->AddObject(rect);
    Pass();
    // The same object is first seen drawing at a normal size, so the empty screen afterwards comes
    // from the new values and not from a broken setup.
    ASSERT_FALSE(Near(screen.Pixel(50, 30), kClear)) << "a normal rectangle draws";
    rect->Set("x", c.x);
    rect->Set("y", c.y);
    rect->Set("w", c.w);
    rect->Set("h", c.h);
    Pass();
    for (int y = 0; y < 200; y += 5)
      for (int x = 0; x < 300; x += 5) ExpectProbes({{x, y, kClear}});
  }
}

// Inside int but far past the screen: what reaches the screen is filled.
TEST_F(RectangleObjectTest, SizesFarPastTheScreenFillWhatIsOnIt) {
  // Far edges that still fit in int must draw. From 0, a width of INT32_MAX ends exactly at the
  // limit, whereas the same width from 10 in the test above draws nothing. Starting at -(1 << 30)
  // with width (1 << 30) + 50, the edge falls at 50, so column 49 is the last one painted; a
  // border of 5 then takes columns 45 to 49.
  const struct {
    const char* what;
    int x, y, w, h, border;
    std::vector<Probe> probes;
  } cases[] = {
      {"widest from 0", 0, 0, INT32_MAX, 50, 0,
       {{0, 10, kFill}, {150, 10, kFill}, {299, 10, kFill}}},
      {"widest from left of the screen", -10, 0, INT32_MAX, 50, 0,
       {{0, 10, kFill}, {299, 10, kFill}}},
      {"far left, 50 on screen", -(1 << 30), 0, (1 << 30) + 50, 50, 0,
       {{0, 10, kFill}, {49, 10, kFill}, {50, 10, kClear}}},
      {"far up, 20 on screen", 0, -(1 << 30), 10, (1 << 30) + 20, 0,
       {{5, 0, kFill}, {5, 19, kFill}, {5, 20, kClear}}},
      {"far left with a border", -(1 << 30), 0, (1 << 30) + 50, 50, 5,
       {{0, 10, kFill}, {44, 10, kFill}, {45, 10, kBorder}, {49, 10, kBorder}, {50, 10, kClear},
        {20, 2, kBorder}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    layer->DeleteObjects();
    layer->AddObject(std::make_shared<RectangleObject>("rect", c.x, c.y, c.w, c.h, 0, true, kFill,
                                                       c.border, kBorder));
    Pass();
    ExpectProbes(c.probes);
  }
}

// The border colour lies under the fill as well, not just around it. Red at alpha 128 over blue
// gives 128 red and 255 - 128 = 127 blue; without blue beneath, that channel would be 0.
TEST_F(RectangleObjectTest, TranslucentFillLetsTheBorderShowThrough) {
  layer->AddObject(std::make_shared<RectangleObject>("rect", 10, 10, 40, 40, 0, true,
                                                     SDL_Color{255, 0, 0, 128}, 4,
                                                     SDL_Color{0, 0, 255, 255}));
  Pass();
  ExpectProbes({{12, 12, kBorder}, {30, 30, SDL_Color{128, 0, 127, 255}}});
}

TEST_F(RectangleObjectTest, TranslucentBorderBlendsWithWhatLiesUnderneath) {
  layer->AddObject(std::make_shared<RectangleObject>("under", 0, 0, 100, 100, 0, true,
                                                     SDL_Color{0, 255, 0, 255}, 0, kBorder));
  // Render order 1 puts it above the green one. Its half-transparent border mixes with the green
  // to 127 green and 128 blue, while the opaque fill hides the green completely.
  layer->AddObject(std::make_shared<RectangleObject>("over", 10, 10, 40, 40, 1, true, kFill, 4,
                                                     SDL_Color{0, 0, 255, 128}));
  Pass();
  ExpectProbes({{11, 11, SDL_Color{0, 127, 128, 255}}, {30, 30, kFill}, {60, 60, {0, 255, 0, 255}}});
}

// The offset is added to the object's own position: 10 + 100 = 110 and 20 + 50 = 70, with the last
// pixel at 139, 99.
TEST_F(RectangleObjectTest, LayerOffsetsMoveItRightAndDown) {
  layer->AddObject(std::make_shared<RectangleObject>("rect", 10, 20, 30, 30, 0, true, kFill, 0,
                                                     kBorder));
  layer->Set("x", 100);
  layer->Set("y", 50);
  Pass();
  ExpectProbes({{110, 70, kFill}, {139, 99, kFill}, {109, 70, kClear}, {110, 69, kClear},
                {10, 20, kClear}});
}

TEST_F(RectangleObjectTest, PropertyChangesShowInTheNextFrame) {
  auto rect =
      std::make_shared<RectangleObject>("rect", 10, 10, 30, 30, 0, true, kFill, 0, kBorder);
  layer->AddObject(rect);
  Pass();
  rect->Set("g", 255);
  rect->Set("border", 2);
  rect->Set("w", 50);
  Pass();
  // The new width ends at column 59, so a border of 2 takes 58 and 59 and column 55 is fill. Red
  // with g at 255 is yellow.
  ExpectProbes({{10, 10, kBorder}, {55, 20, SDL_Color{255, 255, 0, 255}}, {58, 20, kBorder},
                {60, 20, kClear}});
}

TEST_F(RectangleObjectTest, InactiveDrawsNothingAndDrawColourStaysSet) {
  RectangleObject rect("rect", 10, 10, 30, 30, 0, false, SDL_Color{1, 2, 3, 4}, 0, kBorder);
  // A colour that the object does not use, to show that an inactive one leaves the renderer's
  // state untouched.
  SDL_SetRenderDrawColor(screen.Renderer(), 9, 9, 9, 9);
  rect.Render(screen.Renderer());
  SDL_RenderPresent(screen.Renderer());
  ExpectProbes({{20, 20, kClear}});
  SDL_Color c{};
  SDL_GetRenderDrawColor(screen.Renderer(), &c.r, &c.g, &c.b, &c.a);
  EXPECT_TRUE(Near(c, SDL_Color{9, 9, 9, 9}, 0));

  rect.Set("active", true);
  rect.Render(screen.Renderer());
  SDL_GetRenderDrawColor(screen.Renderer(), &c.r, &c.g, &c.b, &c.a);
  // Render does not restore the draw colour: the fill colour stays set, so code that draws
  // afterwards has to set its own. The last argument, 0, asks Near for an exact match.
  EXPECT_TRUE(Near(c, SDL_Color{1, 2, 3, 4}, 0));
}

// A value of 300 does not fit a colour byte, so the object is left out of the pass and the rest of
// the program carries on. Putting the value back in range makes it draw again in the next pass.
TEST_F(RectangleObjectTest, ColourOutOfByteRangeSkipsTheObject) {
  auto rect =
      std::make_shared<RectangleObject>("rect", 10, 10, 30, 30, 0, true, kFill, 0, kBorder);
  layer->AddObject(rect);
  rect->Set("r", 300);
  testing::internal::CaptureStderr();
  Pass();
  Pass();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Skipping object rect in render pass"), std::string::npos);
  // The first message starts at position 0, so a search from 1 finds only a second one; two passes
  // must report the problem once.
  EXPECT_EQ(err.find("Skipping", 1), std::string::npos);
  ExpectProbes({{20, 20, kClear}});
  rect->Set("r", 255);
  Pass();
  ExpectProbes({{20, 20, kFill}});
}
}  // namespace
