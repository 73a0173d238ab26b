/*
 * Draws red PNG files through the shared DisplayManager onto a 400 by 300 software screen and
 * reads pixels back to check placement, scaling, rotation and opacity. The fixture creates a
 * "scene" layer, AddImage writes a file and loads it into that layer, and Pass runs one update
 * followed by one render. Tests change properties on the image or the layer between passes. The
 * tests about teardown compare the exact text printed on stdout instead, because its order shows
 * when textures and objects go.
 */
#include "display/ImageObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "tests/unit/TestSupport.h"

using TestSupport::Near;

namespace {
const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kClear{0, 0, 0, 0};

class ImageObjectTest : public ::testing::Test {
 protected:
  ImageObjectTest() : screen(400, 300) {
    layer = DisplayManager::GetInstance()->CreateLayer("scene", 0);
  }

  // Each call uses a new file and a new object name, since a layer refuses a second object of the
  // same name. The counter moves between the two uses, so the first image is the file img0.png but
  // the object "img1".
  std::shared_ptr<ImageObject> AddImage(int w, int h, int x, int y) {
    std::string path = dir.File("img" + std::to_string(count++) + ".png");
    TestSupport::WritePng(path, w, h, kRed);
    auto image = std::make_shared<ImageObject>("img" + std::to_string(count), x, y, 0, true, path);
    layer->AddObject(image);
    return image;
  }

  // The update takes its time from Clock, so a test moves an animation along by calling Clock::Set
  // before Pass.
  static void Pass() {
    DisplayManager::GetInstance()->Update(Clock::Now(), false);
    DisplayManager::GetInstance()->Render();
  }

  bool Red(int x, int y) const { return Near(screen.Pixel(x, y), kRed); }
  bool Clear(int x, int y) const { return Near(screen.Pixel(x, y), kClear); }

  // Members are destroyed in reverse order, so the fixture lets go of its layer before the screen
  // disappears.
  TestSupport::SoftwareScreen screen;
  TestSupport::TempDir dir;
  std::shared_ptr<Layer> layer;
  int count = 0;
};

TEST_F(ImageObjectTest, LoadedImageTakesItsSizeAndFullOpacity) {
  auto image = AddImage(30, 20, 0, 0);
  EXPECT_EQ(image->Get<int>("w"), 30);
  EXPECT_EQ(image->Get<int>("h"), 20);
  EXPECT_EQ(image->Get<int>("a"), 255);
  EXPECT_TRUE(image->Get<bool>("active"));
  EXPECT_NE(image->Texture(), nullptr);
}

TEST_F(ImageObjectTest, DrawnAtPositionOffsetAndScaledSize) {
  struct Case {
    int w, h;  // image file size
    int setW;  // "w" written after loading, 0 to keep
    float scaleX, scaleY;
    int layerX, layerY;
    int x, y;        // where the drawing starts
    int drawnW, drawnH;
  };
  // Drawn size is the "w" or "h" property times its scale, with the fraction cut: 101 * 0.5 = 50.5
  // draws 50 pixels. The layer position is added unscaled, so the last row starts at 10 - 5 = 5
  // although its size doubles from 40 to 80.
  const Case cases[] = {
      {200, 100, 0, 1.5f, 0.5f, 0, 0, 10, 20, 300, 50},
      {200, 100, 101, 0.5f, 1.0f, 0, 0, 10, 20, 50, 100},
      {40, 30, 0, 1.0f, 1.0f, 100, 50, 110, 70, 40, 30},
      {40, 30, 0, 2.0f, 2.0f, -5, 0, 5, 20, 80, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " scale " << c.scaleX << "," << c.scaleY
                                    << " layer " << c.layerX << "," << c.layerY);
    // The layer is reused for each case, so the previous image has to go or its red pixels would
    // spoil the probes.
    layer->DeleteObjects();
    auto image = AddImage(c.w, c.h, 10, 20);
    if (c.setW) image->Set("w", c.setW);
    image->Set("scaleX", c.scaleX);
    image->Set("scaleY", c.scaleY);
    layer->Set("x", c.layerX);
    layer->Set("y", c.layerY);
    Pass();
    // These are the last covered pixels, not the first free ones: in the first case right is 10 +
    // 300 - 1 = 309 and bottom is 20 + 50 - 1 = 69. Testing both corners and the pixels just
    // outside them pins the size exactly.
    int right = c.x + c.drawnW - 1, bottom = c.y + c.drawnH - 1;
    EXPECT_TRUE(Red(c.x, c.y));
    EXPECT_TRUE(Red(right, bottom));
    EXPECT_TRUE(Clear(c.x - 1, c.y));
    EXPECT_TRUE(Clear(c.x, c.y - 1));
    EXPECT_TRUE(Clear(right + 1, bottom));
    EXPECT_TRUE(Clear(right, bottom + 1));
  }
}

// Adding the layer offset to the position leaves int's range here, as in 2147483647 + 10. The
// image is as big as the screen, so the coarse 10 pixel grid would notice it landing there.
TEST_F(ImageObjectTest, PositionsPastTheIntRangeDrawNothing) {
  const struct {
    int x, y, layerX, layerY;
  } cases[] = {{INT32_MAX, 0, 10, 0}, {0, INT32_MIN, 0, -10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    layer->DeleteObjects();
    layer->Set("x", c.layerX);
    layer->Set("y", c.layerY);
    AddImage(400, 300, c.x, c.y);
    Pass();
    for (int y = 0; y < 300; y += 10)
      for (int x = 0; x < 400; x += 10) EXPECT_TRUE(Clear(x, y)) << x << "," << y;
  }
}

// An origin inside int's range whose far edge is not: the renderer's edge sums would overflow.
TEST_F(ImageObjectTest, RectanglesReachingPastTheIntRangeDrawNothing) {
  // The first row ends at 2147483000 + 40 * 20 = 2147483800, past the int maximum of 2147483647.
  // The huge scales overflow by size alone, since 40 * 1e9 does not fit an int. Turned rows repeat
  // the check with a nonzero angle.
  const struct {
    const char* what;
    int x, y;
    float scaleX, scaleY;
    int angle;
  } cases[] = {
      {"x near the top", 2147483000, 10, 20.0f, 1.0f, 0},
      {"y near the top", 10, 2147483000, 1.0f, 30.0f, 0},
      {"huge width", 10, 10, 1e9f, 1.0f, 0},
      {"huge height", 10, 10, 1.0f, 1e9f, 0},
      {"x near the top, turned", 2147483000, 10, 20.0f, 1.0f, 90},
      {"y near the top, turned", 10, 2147483000, 1.0f, 30.0f, 45},
      {"huge height, turned", 10, 10, 1.0f, 1e9f, 45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    layer->DeleteObjects();
    auto image = AddImage(40, 30, 10, 10);
    Pass();
    // Proves that the file loaded and draws, so that the blank screen later can only come from the
    // changed properties.
    ASSERT_TRUE(Red(20, 20)) << "a normal image draws";
    image->Set("x", c.x);
    image->Set("y", c.y);
    image->Set("scaleX", c.scaleX);
    image->Set("scaleY", c.scaleY);
    image->Set("angle", c.angle);
    screen.Clear();
    Pass();
    for (int y = 0; y < 300; y += 5)
      for (int x = 0; x < 400; x += 5) ASSERT_TRUE(Clear(x, y)) << x << "," << y;
  }
}

TEST_F(ImageObjectTest, AngleTurnsClockwiseAboutTheScaledCentre) {
  // A 60 x 10 bar at (100, 100) drawn twice as high: 60 x 20, centre (130, 110).
  auto image = AddImage(60, 10, 100, 100);
  image->Set("scaleY", 2.0f);
  Pass();
  EXPECT_TRUE(Red(105, 110));
  EXPECT_TRUE(Clear(130, 88));

  // A quarter turn about (130, 110) makes the bar 20 wide and 60 high, covering x from 120 to 140
  // and y from 80 to 140. The old left end at (105, 110) is therefore empty, and y = 145 lies just
  // past the new lower end.
  image->Set("angle", 90);
  Pass();
  EXPECT_TRUE(Clear(105, 110));
  EXPECT_TRUE(Red(130, 85));
  EXPECT_TRUE(Red(130, 135));
  EXPECT_TRUE(Clear(130, 145));

  // Clockwise on screen: the right end goes down.
  image->Set("angle", 45);
  Pass();
  // The probe is about 25 pixels from the centre along the diagonal, within the half length of 30.
  // Its mirror image above is as far off the bar's axis, well beyond the half height of 10.
  EXPECT_TRUE(Red(130 + 18, 110 + 18));
  EXPECT_TRUE(Clear(130 + 18, 110 - 18));
}

TEST_F(ImageObjectTest, OpacityUsesTheLowEightBitsOfA) {
  const struct {
    int a;
    uint8_t drawn;
  } cases[] = {{255, 255}, {128, 128}, {0, 0}, {256, 0}, {384, 128}};
  // Values above 255 wrap instead of saturating: 256 leaves 0 in the low byte and the image
  // vanishes, while 384 - 256 = 128 draws it half opaque. Over a transparent black frame the red
  // channel is scaled by the opacity too, which is why both channels expect the same number.
  auto image = AddImage(20, 20, 10, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    image->Set("a", c.a);
    Pass();
    EXPECT_TRUE(Near(screen.Pixel(15, 15), SDL_Color{c.drawn, 0, 0, c.drawn}));
  }
}

TEST_F(ImageObjectTest, AnimatedOpacityFadesIn) {
  // The clock has to be set before Animate, as the start time comes from it. With two seconds for
  // 0 to 255, time 2500 is three quarters through: 191.25, cut to 191.
  Clock::Set(1000);
  auto image = AddImage(20, 20, 10, 10);
  image->Animate("a", 0, 255, LerpFunc::Linear, 2);
  const struct {
    uint32_t at;
    uint8_t drawn;
  } steps[] = {{1000, 0}, {2000, 127}, {2500, 191}, {3000, 255}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    Clock::Set(s.at);
    Pass();
    EXPECT_TRUE(Near(screen.Pixel(15, 15), SDL_Color{s.drawn, 0, 0, s.drawn}));
  }
}

TEST_F(ImageObjectTest, ColourPropertiesDoNotTintImages) {
  auto image = AddImage(20, 20, 10, 10);
  image->Set<uint8_t>("g", 255);
  // If the colour properties tinted the texture, red 255 times 0 would leave the square black.
  image->Set<uint8_t>("r", 0);
  Pass();
  EXPECT_TRUE(Red(15, 15));
}

TEST_F(ImageObjectTest, UnloadableImageReportsAndStaysInactive) {
  dir.Write("broken.png", "not an image at all");
  const struct {
    std::string path;
    bool renderer;
    int size;  // a file that loads keeps its size when the texture fails
  } cases[] = {{dir.File("missing.png"), true, 0},
               {dir.File("broken.png"), true, 0},
               {dir.File("good.png"), false, 20}};
  TestSupport::WritePng(dir.File("good.png"), 20, 20, kRed);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Without a renderer the good file still decodes, so this case reaches the texture step and
    // fails there, after the size has been stored.
    DisplayManager::GetInstance()->SetRenderer(c.renderer ? screen.Renderer() : nullptr);
    testing::internal::CaptureStdout();
    auto image = std::make_shared<ImageObject>("bad", 10, 10, 0, true, c.path);
    // Text still held in stdio's buffer would otherwise miss the capture.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    std::string head = "Could not load " + c.path + "\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    // More than a lone newline must follow the first line, so a reason has to be printed as well.
    EXPECT_GT(out.size(), head.size() + 1);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_FALSE(image->Get<bool>("active"));
    EXPECT_EQ(image->Get<int>("w"), c.size);
    EXPECT_EQ(image->Get<int>("h"), c.size);
    EXPECT_EQ(image->Texture(), nullptr);

    DisplayManager::GetInstance()->SetRenderer(screen.Renderer());
    layer->AddObject(image);
    // Undoes the inactive flag and the zero size by hand, so that only the null texture is left to
    // prevent drawing. The object must stay in its layer all the same.
    image->Set("active", true);
    image->Set("w", 20);
    image->Set("h", 20);
    Pass();
    EXPECT_TRUE(Clear(15, 15));
    EXPECT_EQ(layer->FindObject("bad"), image);
    // Frees the name "bad" for the next case, which adds another object under it.
    layer->RemoveObject("bad");
  }
}

TEST_F(ImageObjectTest, RemovedLayerDestroysTheTextureOnce) {
  auto image = AddImage(20, 20, 0, 0);
  std::weak_ptr<ImageObject> watch = image;
  // From here the layer holds the only strong reference, and the weak pointer tells whether
  // removal really ended the image.
  image.reset();
  testing::internal::CaptureStdout();
  DisplayManager::GetInstance()->RemoveLayer("scene");
  // The fixture's own handle keeps the layer alive after RemoveLayer, so it must be dropped before
  // the layer's destructor can print the last line.
  layer.reset();
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ImageObject Destroy called\nFreeing texture\nImageObject Destructor called\n"
            "GameObject destructor called\nGameObject destructor called\n");
  EXPECT_TRUE(watch.expired());
}

// The returned pointers are dropped, so the layer is the sole owner of both images. The first must
// be destroyed and deleted completely before the second is touched, which gives two whole blocks
// of text rather than mixed lines.
TEST_F(ImageObjectTest, RemovedLayerDeletesEachImageRightAfterItsDestroy) {
  AddImage(20, 20, 0, 0);
  AddImage(20, 20, 30, 0);
  testing::internal::CaptureStdout();
  DisplayManager::GetInstance()->RemoveLayer("scene");
  layer.reset();
  fflush(stdout);
  const std::string one =
      "ImageObject Destroy called\nFreeing texture\nImageObject Destructor called\n"
      "GameObject destructor called\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), one + one + "GameObject destructor called\n");
}

TEST_F(ImageObjectTest, DestroyFreesTheTextureAndStopsDrawing) {
  auto image = AddImage(20, 20, 10, 10);
  testing::internal::CaptureStdout();
  image->Destroy();
  // A second call prints its own line but frees nothing, because the first one left the texture
  // null. The image is still in the layer, so the pass below also meets that null texture.
  image->Destroy();
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ImageObject Destroy called\nFreeing texture\nImageObject Destroy called\n");
  EXPECT_EQ(image->Texture(), nullptr);
  Pass();
  EXPECT_TRUE(Clear(15, 15));
}
}  // namespace
