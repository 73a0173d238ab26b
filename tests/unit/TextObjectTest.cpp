/*
 * Checks text objects by drawing them with a software renderer and reading the pixels back. The
 * fixture opens the screen, makes a layer through the DisplayManager singleton and loads two
 * fonts: a bitmap font with a single 8 x 8 glyph, and a TrueType font. A typical test adds a text
 * to that layer, runs an update and a render through the manager, then compares the object's
 * properties with the box of pixels that came out. Oversized texts have to be refused with one
 * line on stderr and leave the earlier text, size and texture in place. The blink and fade tests
 * count passes, so an extra pass there shifts the expected numbers.
 */
#include "display/TextObject.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/Font.h"
#include "display/FontRegistry.h"
#include "tests/unit/TestSupport.h"

using TestSupport::Near;

namespace {
// Counts newline characters, so a last line without one is not counted. The refusal tests use it
// to check that a refused text logs exactly one line.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}
}  // namespace

namespace {
// Near compares these with pixels read from the screen; kClear is what a pixel reads as where
// nothing was drawn.
const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kBlack{0, 0, 0, 255};
const SDL_Color kClear{0, 0, 0, 0};

// One glyph: "A" is a solid 8 x 8 block, so a bitmap text is a solid bar 8 pixels per letter.
const char* kBlockFont = R"(<?xml version="1.0"?>
<font>
  <common lineHeight="8"/>
  <pages><page id="0" file="block.png"/></pages>
  <chars count="1">
    <char id="65" letter="A" x="0" y="0" width="8" height="8" xoffset="0" yoffset="0" xadvance="8" page="0" chnl="15"/>
  </chars>
</font>
)";

// The bounding box of the pixels that are not transparent, and their highest alpha.
struct Ink {
  // The box starts inside out, so the first drawn pixel sets all four edges through min and max.
  // With nothing drawn, right stays -1 and Any() is false.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int maxAlpha = 0;
  bool Any() const { return right >= 0; }
};

// Members are destroyed in reverse order of declaration, so the fonts and the layer pointer are
// released before the screen they were made under. Keep the screen first.
class TextObjectTest : public ::testing::Test {
 protected:
  // The font description names block.png as its page, so both files are written before the Font is
  // built. The screen already exists by then, because members are initialised ahead of the
  // constructor body.
  TextObjectTest() : screen(kW, kH) {
    layer = DisplayManager::GetInstance()->CreateLayer("scene", 0);
    TestSupport::WritePng(dir.File("block.png"), 8, 8, kWhite);
    dir.Write("block.fnt", kBlockFont);
    blockFont = std::make_shared<Font>(dir.File("block.fnt"), 8);
    ttf = std::make_shared<Font>(TestSupport::DejaVuPath(), 24);
  }

  // The counter gives each text of a test its own name. The layer and the caller both own the
  // result, so DeleteObjects takes a text off the screen while the caller's pointer stays valid.
  std::shared_ptr<TextObject> Add(const std::string& text, int x, int y, int alignment,
                                  std::shared_ptr<Font> font, SDL_Color colour = kWhite) {
    auto t = std::make_shared<TextObject>("text" + std::to_string(count++), x, y, 0, true, text,
                                          font, colour, kBlack, alignment, 0, 0);
    layer->AddObject(t);
    return t;
  }

  // One frame. The blink moves on with the render and the fade with the update, so the order and
  // number of these calls decide what the timing tests see. The time comes from Clock, which a
  // test sets beforehand.
  static void Pass() {
    DisplayManager::GetInstance()->Update(Clock::Now(), false);
    DisplayManager::GetInstance()->Render();
  }

  // Only what lies on the 320 x 120 screen is seen: a text running past the right edge reports
  // right = 319. Alpha 1 is enough to count, so faint glyph edges widen the box too.
  Ink Scan() const {
    Ink ink;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        SDL_Color c = screen.Pixel(x, y);
        if (c.a == 0) continue;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ink.maxAlpha = std::max<int>(ink.maxAlpha, c.a);
      }
    return ink;
  }

  static constexpr int kW = 320, kH = 120;
  TestSupport::SoftwareScreen screen;
  TestSupport::TempDir dir;
  std::shared_ptr<Layer> layer;
  std::shared_ptr<Font> blockFont, ttf;
  int count = 0;
};

TEST_F(TextObjectTest, ConstructorWritesColourSizeAndText) {
  TextObject t("t", 5, 6, 2, true, "Score", ttf, SDL_Color{10, 20, 30, 40}, kBlack, 1, 300, 28);
  // The check for a width above 0 keeps the size comparison from passing as 0 == 0 with a font
  // that did not load. w and h must equal the font's own measure, so the 300 and 28 do not alter
  // them.
  auto [w, h] = ttf->MeasureText("Score");
  ASSERT_GT(w, 0);
  EXPECT_EQ(t.Get<int>("w"), w);
  EXPECT_EQ(t.Get<int>("h"), h);
  EXPECT_EQ(t.Get<std::string>("text"), "Score");
  EXPECT_EQ(t.Text(), "Score");
  const struct {
    const char* key;
    int value;
  } colour[] = {{"r", 10}, {"g", 20}, {"b", 30}, {"a", 40}};
  for (const auto& c : colour) EXPECT_EQ(t.Get<int>(c.key), c.value) << c.key;
  EXPECT_NE(t.Texture(), nullptr);
  EXPECT_EQ(t.Alignment(), 1);
  EXPECT_EQ(t.MaxWidth(), 300);
  EXPECT_EQ(t.LineHeight(), 28);
}

TEST_F(TextObjectTest, AlignmentPlacesTheTextAroundX) {
  // With w = 101, centring gives 150 - 101 / 2 = 150 - 50 = 100 and right alignment gives 150 -
  // 101 = 49. Values outside 0 to 2 are treated as left alignment.
  const struct {
    int alignment;
    int left;
  } cases[] = {{0, 150}, {1, 100}, {2, 49}, {7, 150}, {-1, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    layer->DeleteObjects();
    auto t = Add("AAAA", 150, 20, c.alignment, blockFont);
    // The text itself is 32 pixels wide; setting w stretches the drawing to 101. An odd width
    // shows that the half is rounded down when centring.
    t->Set("w", 101);
    Pass();
    Ink ink = Scan();
    EXPECT_EQ(ink.left, c.left);
    EXPECT_EQ(ink.right, c.left + 100);
    EXPECT_EQ(ink.top, 20);
    EXPECT_EQ(ink.bottom, 27);
  }
}

TEST_F(TextObjectTest, PositionsPastTheIntRangeDrawNothing) {
  const struct {
    // Each row leaves int's range in a different step: INT32_MIN - 32 in right alignment,
    // INT32_MAX + 10 when the layer's x is added, and 150 - INT32_MIN when the width itself is
    // extreme.
    int x, alignment, w, layerX;
  } cases[] = {{INT32_MIN, 2, 32, 0}, {INT32_MAX, 0, 32, 10}, {150, 2, INT32_MIN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    layer->DeleteObjects();
    layer->Set("x", c.layerX);
    Add("AAAA", c.x, 20, c.alignment, blockFont)->Set("w", c.w);
    Pass();
    EXPECT_EQ(Scan().maxAlpha, 0);
  }
}

// An origin inside int's range whose far edge is not: the renderer's edge sums would overflow.
TEST_F(TextObjectTest, RectanglesReachingPastTheIntRangeDrawNothing) {
  // In the first row 2147483000 + 1000 is 353 past INT32_MAX. In the centred row the origin
  // becomes 2147483000 - 1073741823 = 1073741177, which fits, but adding the width again does not.
  const struct {
    const char* what;
    int x, y, w, h, alignment;
  } cases[] = {
      {"x near the top", 2147483000, 10, 1000, 8, 0},
      {"y near the top", 10, 2147483000, 32, 1000, 0},
      {"huge width", 10, 10, INT32_MAX, 8, 0},
      {"huge height", 10, 10, 32, INT32_MAX, 0},
      {"centred huge width", 2147483000, 10, INT32_MAX, 8, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    layer->DeleteObjects();
    auto t = Add("AAAA", 10, 10, c.alignment, blockFont);
    Pass();
    // Without this first draw, the empty scan below could also come from a text that never draws.
    ASSERT_TRUE(Scan().Any()) << "a normal text draws";
    t->Set("x", c.x);
    t->Set("y", c.y);
    t->Set("w", c.w);
    t->Set("h", c.h);
    Pass();
    EXPECT_FALSE(Scan().Any());
  }
}

TEST_F(TextObjectTest, TrueTypeTextIsDrawnInsideItsMeasuredBox) {
  const struct {
    int alignment;
    int shift;  // in widths
  } cases[] = {{0, 0}, {2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    layer->DeleteObjects();
    auto t = Add("Hello", 160, 30, c.alignment, ttf, kRed);
    int w = t->Get<int>("w"), h = t->Get<int>("h");
    Pass();
    Ink ink = Scan();
    ASSERT_TRUE(ink.Any());
    // A right-aligned text moves left by one whole width, so its box runs from 160 - w to 159.
    int left = 160 + c.shift * w;
    EXPECT_GE(ink.left, left);
    // Glyphs need not touch the sides of their box, so the ink may start or end up to 4 pixels
    // inside it, but never outside.
    EXPECT_LE(ink.left, left + 4);
    EXPECT_LT(ink.right, left + w);
    EXPECT_GE(ink.right, left + w - 4);
    EXPECT_GE(ink.top, 30);
    EXPECT_LT(ink.bottom, 30 + h);
    // The opaque black background is not drawn.
    EXPECT_TRUE(Near(screen.Pixel(left, 30), kClear));
  }
}

TEST_F(TextObjectTest, LayerPositionMovesTextRightButNotDown) {
  Add("AA", 10, 20, 0, blockFont);
  layer->Set("x", 100);
  layer->Set("y", 50);
  Pass();
  Ink ink = Scan();
  // 10 + 100 = 110 on the left, and two letters of 8 pixels end at 125. The top stays at 20
  // although the layer's y is 50.
  EXPECT_EQ(ink.left, 110);
  EXPECT_EQ(ink.right, 125);
  EXPECT_EQ(ink.top, 20);
  EXPECT_EQ(ink.bottom, 27);
}

TEST_F(TextObjectTest, BitmapTextSizeComesFromItsGlyphs) {
  auto t = Add("AAA", 40, 10, 0, blockFont);
  EXPECT_EQ(t->Get<int>("w"), 24);
  EXPECT_EQ(t->Get<int>("h"), 8);
  Pass();
  // Three letters cover x 40 to 63 and y 10 to 17. The first two probes are opposite corners of
  // that bar, the third is one pixel past it.
  EXPECT_TRUE(Near(screen.Pixel(40, 10), kWhite));
  EXPECT_TRUE(Near(screen.Pixel(63, 17), kWhite));
  EXPECT_TRUE(Near(screen.Pixel(64, 17), kClear));
}

TEST_F(TextObjectTest, EmptyTextHasNoTextureAndDrawsNothing) {
  auto t = Add("AA", 40, 10, 0, blockFont);
  // SetText is what reads the shadow, so it has to be set first. An empty text measures 0, which
  // leaves w = 0 + 3 even though no texture is made.
  t->shadow = 3;
  t->SetText("");
  EXPECT_EQ(t->Texture(), nullptr);
  EXPECT_EQ(t->Get<int>("w"), 3);
  EXPECT_EQ(t->Get<std::string>("text"), "");
  Pass();
  EXPECT_FALSE(Scan().Any());
}

// Bitmap fonts whose glyphs or lines are larger than a texture, up to int's range.
TEST_F(TextObjectTest, BitmapTextLargerThanATextureIsRefused) {
  // The limit of 16384 is inclusive and holds for each side on its own. In the last row the size
  // plus the shadow exceeds int's range, and the row expects a refusal, not a sum wrapped to
  // something small.
  const struct {
    const char* what;
    const char* width;
    const char* lineHeight;
    int shadow;
    bool taken;
  } cases[] = {
      {"tallest line", "8", "16384", 0, true},
      {"one pixel taller", "8", "16385", 0, false},
      {"widest glyph", "16384", "8", 0, true},
      {"one pixel wider", "16385", "8", 0, false},
      {"sizes at int's top, with a shadow", "2147483647", "2147483647", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("sized.fnt", std::string(R"(<font><common lineHeight=")") + c.lineHeight +
                               R"("/><pages><page file="block.png"/></pages><chars><char width=")" +
                               c.width + R"(" height="8" letter="A"/></chars></font>)");
    auto sized = std::make_shared<Font>(dir.File("sized.fnt"), 8);
    layer->DeleteObjects();
    auto t = Add("", 0, 0, 0, sized);
    // Read before the shadow is set, because a refused SetText must leave exactly these sizes. The
    // rows that are taken have no shadow, so there w and h are the glyph width and the line height
    // alone.
    int w = t->Get<int>("w"), h = t->Get<int>("h");
    t->shadow = c.shadow;
    testing::internal::CaptureStderr();
    EXPECT_EQ(t->SetText("A"), c.taken);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), c.taken ? 0 : 1) << err;
    EXPECT_EQ(t->Text(), c.taken ? "A" : "");
    EXPECT_EQ(t->Get<int>("w"), c.taken ? std::stoi(c.width) : w);
    EXPECT_EQ(t->Get<int>("h"), c.taken ? std::stoi(c.lineHeight) : h);
    EXPECT_EQ(t->Texture() != nullptr, c.taken);
    // The empty text makes no texture, so it is taken in any font.
    EXPECT_TRUE(t->SetText(""));
  }
}

// The software renderer reports no largest texture, so the fallback side is the limit here.
TEST_F(TextObjectTest, TextWiderThanATextureIsRefusedAndTheOldTextStays) {
  // 2048 letters make 16384 pixels, the largest width taken; 2047 letters with a shadow of 8 make
  // the same. In the last row 2049 x 8 - 16 = 16376 would fit if a negative shadow counted, so the
  // refusal shows that it does not.
  const struct {
    const char* what;
    int letters;  // 8 pixels each
    int shadow;
    bool taken;
  } cases[] = {
      {"as wide as a texture", 2048, 0, true},
      {"one letter wider", 2049, 0, false},
      {"shadow up to the side", 2047, 8, true},
      {"shadow past the side", 2047, 9, false},
      {"a negative shadow does not shrink the texture", 2049, -16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    layer->DeleteObjects();
    auto t = Add("AA", 40, 10, 0, blockFont);
    // Kept only to compare addresses: a refused text must leave this very texture, not an equal
    // copy.
    SDL_Texture* before = t->Texture();
    t->shadow = c.shadow;
    std::string text(c.letters, 'A');
    testing::internal::CaptureStderr();
    EXPECT_EQ(t->SetText(text), c.taken);
    std::string err = testing::internal::GetCapturedStderr();
    Pass();
    Ink ink = Scan();
    if (c.taken) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(t->Text(), text);
      EXPECT_EQ(t->Get<int>("w"), 8 * c.letters + c.shadow);
      // The text starts at x 40 and is over 16000 pixels long, so its ink runs to the last column
      // of the screen.
      EXPECT_EQ(ink.right, kW - 1);
      continue;
    }
    // The reported size adds the shadow only when it is positive: 2047 letters with a shadow of 9
    // give 16385 x 17, while 2049 letters with -16 give 16392 x 8.
    EXPECT_EQ(err, "Text refused for " + t->Get<std::string>("name") + ": " +
                       std::to_string(8 * c.letters + std::max(c.shadow, 0)) + " x " +
                       std::to_string(8 + std::max(c.shadow, 0)) +
                       " pixels, larger than the 16384 x 16384 a texture takes\n");
    EXPECT_EQ(t->Text(), "AA");
    EXPECT_EQ(t->Get<std::string>("text"), "AA");
    EXPECT_EQ(t->Get<int>("w"), 16);
    EXPECT_EQ(t->Get<int>("h"), 8);
    EXPECT_EQ(t->Texture(), before);
    // The shadow field already holds the new value here, but the old texture and sizes are drawn
    // until a text is taken: 40 + 16 - 1 = 55.
    EXPECT_EQ(ink.left, 40);
    EXPECT_EQ(ink.right, 55);
  }
}

TEST_F(TextObjectTest, TrueTypeTextIsMeasuredAgainstTheTextureSide) {
  // Counted with SDL_ttf itself: the most H's at 24 points that fit the side.
  TTF_Font* raw = TTF_OpenFont(TestSupport::DejaVuPath().c_str(), 24);
  ASSERT_NE(raw, nullptr);
  // The whole string is measured each time, since a line's width need not be an exact multiple of
  // one letter's width.
  auto width = [raw](size_t n) {
    int w = 0, h = 0;
    TTF_SizeText(raw, std::string(n, 'H').c_str(), &w, &h);
    return w;
  };
  // The loop stops where this many letters fit and one more does not, which gives both sides of
  // the limit without relying on exact font metrics.
  size_t most = 1;
  while (width(most + 1) <= 16384) ++most;
  TTF_CloseFont(raw);
  // A count of 500 or less would mean some 32 pixels for an H at 24 points, a sign that the
  // measuring went wrong.
  ASSERT_GT(most, 500u);

  auto t = Add("H", 0, 20, 0, ttf);
  EXPECT_TRUE(t->SetText(std::string(most, 'H')));
  EXPECT_EQ(t->Text().size(), most);
  EXPECT_NE(t->Texture(), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(t->SetText(std::string(most + 1, 'H')));
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1);
  EXPECT_EQ(t->Text().size(), most);
}

TEST_F(TextObjectTest, TextsOverSixtyFourKibibytesAreRefusedBeforeMeasuring) {
  // "b" has no glyph in the block font: such a text measures 0 pixels wide at any length,
  // so only its length can refuse it.
  auto t = Add("AA", 40, 10, 0, blockFont);
  EXPECT_TRUE(t->SetText(std::string(65536, 'b')));
  EXPECT_EQ(t->Text().size(), 65536u);
  // Returns to a text that has a texture, so the refusal below has something to leave untouched.
  EXPECT_TRUE(t->SetText("AA"));
  SDL_Texture* before = t->Texture();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(t->SetText(std::string(65537, 'b')));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Text refused for " + t->Get<std::string>("name") +
                ": 65537 bytes, longer than 65536\n");
  EXPECT_EQ(t->Text(), "AA");
  EXPECT_EQ(t->Texture(), before);
}

TEST_F(TextObjectTest, RefusedTextAtConstructionLeavesTheObjectEmpty) {
  testing::internal::CaptureStderr();
  // 70000 bytes exceed the 65536 allowed. The constructor must still leave text, w and texture in
  // a defined empty state, and the object must accept a later text: two letters give w = 16.
  TextObject t("long", 0, 0, 0, true, std::string(70000, 'A'), blockFont, kWhite, kBlack, 0, 0, 0);
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1);
  EXPECT_EQ(t.Text(), "");
  EXPECT_EQ(t.Get<std::string>("text"), "");
  EXPECT_EQ(t.Get<int>("w"), 0);
  EXPECT_EQ(t.Texture(), nullptr);
  EXPECT_TRUE(t.SetText("AA"));
  EXPECT_EQ(t.Get<int>("w"), 16);
}

TEST_F(TextObjectTest, ReRenderInANewFontThatWouldNotFitKeepsTheOldText) {
  // At this size the 100 letters need an average of only 164 pixels to pass 16384, while at 24
  // points they fit.
  auto big = std::make_shared<Font>(TestSupport::DejaVuPath(), 512);
  std::string text(100, 'H');
  auto t = Add(text, 0, 20, 0, ttf);
  int w = t->Get<int>("w"), h = t->Get<int>("h");
  SDL_Texture* before = t->Texture();
  ASSERT_NE(before, nullptr);
  // Assigning the font redraws nothing; SetText does. After the refusal the object holds the big
  // font together with a texture made in the small one, which is why the old sizes are still
  // expected.
  t->font = big;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(t->SetText(t->Text()));
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1);
  EXPECT_EQ(t->Text(), text);
  EXPECT_EQ(t->Get<int>("w"), w);
  EXPECT_EQ(t->Get<int>("h"), h);
  EXPECT_EQ(t->Texture(), before);
  Pass();
  EXPECT_TRUE(Scan().Any());
  // A text that fits the new font is taken in it.
  EXPECT_TRUE(t->SetText("H"));
  // The font size grew from 24 to 512, about 21 times, so a factor of 4 leaves ample room for
  // differences in metrics.
  EXPECT_GT(t->Get<int>("h"), 4 * h);
}

TEST_F(TextObjectTest, ShadowWidensAndHeightensTheDrawnText) {
  for (auto font : {blockFont, ttf}) {
    layer->DeleteObjects();
    auto t = Add("AA", 40, 10, 0, font);
    int w = t->Get<int>("w"), h = t->Get<int>("h");
    Pass();
    Ink before = Scan();
    // The shadow takes effect at the next SetText, even when the text is the same.
    t->shadow = 4;
    t->SetText("AA");
    EXPECT_EQ(t->Get<int>("w"), w + 4);
    EXPECT_EQ(t->Get<int>("h"), h + 4);
    Pass();
    Ink after = Scan();
    // The block glyph is solid to its edges, so its ink grows by exactly the shadow. For TrueType
    // glyphs only some growth is required, as their soft edges make the exact amount uncertain.
    if (font == blockFont) {
      EXPECT_EQ(after.right - after.left, before.right - before.left + 4);
      EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 4);
    } else {
      EXPECT_GT(after.right, before.right);
      EXPECT_GT(after.bottom, before.bottom);
    }
  }
}

TEST_F(TextObjectTest, BlinkPhasesCountDrawnFrames) {
  // phase is the number of drawn frames in each hidden or shown stretch; 0 marks the modes that
  // leave the text visible throughout.
  const struct {
    BlinkMode mode;
    int phase;
  } cases[] = {{BlinkMode::Slow, 10}, {BlinkMode::Medium, 5}, {BlinkMode::Fast, 2},
               {BlinkMode::None, 0}, {BlinkMode::Fade, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    layer->DeleteObjects();
    auto t = Add("AA", 40, 10, 0, blockFont);
    t->blinkMode = c.mode;
    for (int frame = 1; frame <= 30; ++frame) {
      Pass();
      // The first stretch is hidden. For Medium, frame 5 gives 4 / 5 = 0, hidden; frame 6 gives 1,
      // shown; frame 11 gives 2, hidden again. Testing for phase 0 first avoids a division by
      // zero.
      bool shown = c.phase == 0 || ((frame - 1) / c.phase) % 2 == 1;
      ASSERT_EQ(t->Visible(), shown) << "frame " << frame;
      ASSERT_EQ(Near(screen.Pixel(44, 14), kWhite), shown) << "frame " << frame;
    }
  }
}

TEST_F(TextObjectTest, UpdatesWithoutDrawingDoNotAdvanceTheBlink) {
  auto t = Add("AA", 40, 10, 0, blockFont);
  t->blinkMode = BlinkMode::Fast;
  Pass();
  EXPECT_FALSE(t->Visible());
  // Fast hides frames 1 and 2 and shows frame 3. If these updates counted, the next pass would be
  // frame 7, a shown one, since (7 - 1) / 2 = 3.
  for (int i = 0; i < 5; ++i) DisplayManager::GetInstance()->Update(Clock::Now(), false);
  Pass();
  EXPECT_FALSE(t->Visible());
  Pass();
  EXPECT_TRUE(t->Visible());
}

TEST_F(TextObjectTest, StoppingTheBlinkFreezesTheVisibleFlag) {
  auto t = Add("AA", 40, 10, 0, blockFont);
  t->blinkMode = BlinkMode::Slow;
  // This frame hides the text and uses up one of the ten hidden slow frames. The 25 passes without
  // blinking take nothing from the other nine.
  Pass();
  t->blinkMode = BlinkMode::None;
  for (int i = 0; i < 25; ++i) Pass();
  EXPECT_FALSE(t->Visible());
  EXPECT_FALSE(Scan().Any());
  // The countdown goes on from where the slow phase left it.
  t->blinkMode = BlinkMode::Medium;
  // The nine frames left over run out here and the tenth pass shows the text. A fresh Medium
  // stretch would have ended after five.
  for (int i = 0; i < 9; ++i) Pass();
  EXPECT_FALSE(t->Visible());
  Pass();
  EXPECT_TRUE(t->Visible());
}

TEST_F(TextObjectTest, OpacityIsAppliedOnceFromA) {
  // If alpha were applied to both the texture's pixels and the draw call, 128 would come out near
  // 64 and 64 near 16, far outside the tolerance of 3.
  const struct {
    int a;
    int drawn;
  } cases[] = {{255, 255}, {128, 128}, {64, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    for (auto font : {ttf, blockFont}) {
      layer->DeleteObjects();
      Add(font == ttf ? "Hello" : "AA", 20, 20, 0, font,
          SDL_Color{255, 255, 255, static_cast<uint8_t>(c.a)});
      Pass();
      EXPECT_NEAR(Scan().maxAlpha, c.drawn, 3);
    }
  }
}

TEST_F(TextObjectTest, AnimatedAFadesTheTextIn) {
  // The clock is set before Animate and the first pass, so the two seconds run from 5000 to 7000.
  // At 6500 three quarters have passed: 255 x 0.75 = 191.
  Clock::Set(5000);
  auto t = Add("Hello", 20, 20, 0, ttf);
  t->Animate("a", 0, 255, LerpFunc::Linear, 2);
  const struct {
    uint32_t at;
    int drawn;
  } steps[] = {{5000, 0}, {6000, 127}, {6500, 191}, {7000, 255}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    Clock::Set(s.at);
    Pass();
    EXPECT_NEAR(Scan().maxAlpha, s.drawn, 3);
  }
}

TEST_F(TextObjectTest, ColourReachesTrueTypeTextOnlyWhenTheTextIsSet) {
  auto t = Add("HHHH", 20, 20, 0, ttf, kRed);
  t->Set<uint8_t>("r", 0);
  t->Set<uint8_t>("g", 255);
  Pass();
  int x = 24, y = 0;
  // Walks down one column to the first fully opaque pixel, because soft glyph edges carry a lower
  // alpha. If there is none, y ends at 60 and the assertion stops the test.
  for (y = 20; y < 60 && screen.Pixel(x, y).a != 255; ++y) {
  }
  ASSERT_LT(y, 60);
  EXPECT_TRUE(Near(screen.Pixel(x, y), kRed));
  // The same string is set again on purpose: SetText must redraw it, not skip it, to pick up the
  // new r and g.
  t->SetText("HHHH");
  Pass();
  EXPECT_TRUE(Near(screen.Pixel(x, y), SDL_Color{0, 255, 0, 255}));
}

TEST_F(TextObjectTest, FadeToStepsAToTheTarget) {
  // From 255 in steps of 10, 25 updates reach 5 and the 26th stops at 0. From 100 toward 300, the
  // second step is held at 255. A speed of zero or less sets the target at once, without an
  // update.
  const struct {
    const char* what;
    int start;
    float speed, target;
    int updates;  // until the target is reached
    int finalA;
  } cases[] = {
      {"down by 10", 255, 10.0f, 0.0f, 26, 0},
      {"up by 50", 0, 50.0f, 200.0f, 4, 200},
      {"half steps", 100, 0.5f, 102.0f, 4, 102},
      {"zero speed jumps", 200, 0.0f, 30.0f, 0, 30},
      {"negative speed jumps", 200, -4.0f, 90.0f, 0, 90},
      {"target above 255", 100, 100.0f, 300.0f, 2, 255},
      {"target below 0", 100, 100.0f, -20.0f, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    layer->DeleteObjects();
    auto t = Add("AA", 40, 10, 0, blockFont, SDL_Color{255, 255, 255, static_cast<uint8_t>(c.start)});
    Pass();
    t->FadeTo(c.speed, c.target);
    int updates = 0;
    // The cap of 1000 turns a fade that never ends into a failed count instead of a hang.
    while (t->Fading() && updates < 1000) {
      int before = t->Get<int>("a");
      Pass();
      ++updates;
      int now = t->Get<int>("a");
      // With half steps, a can show the same whole number in two updates running, so a visible
      // change is required only from speed 1 upward.
      if (t->Fading() && c.speed >= 1.0f) {
        EXPECT_NE(now, before);
      }
      EXPECT_NEAR(Scan().maxAlpha, now, 1);
    }
    EXPECT_EQ(updates, c.updates);
    EXPECT_EQ(t->Get<int>("a"), c.finalA);
    EXPECT_EQ(t->foreground.a, c.finalA);
    EXPECT_EQ(t->background.a, c.finalA);
    Pass();
    EXPECT_EQ(t->Get<int>("a"), c.finalA);
  }
}

TEST_F(TextObjectTest, FadeStepsByItsSpeedPerUpdate) {
  auto t = Add("AA", 40, 10, 0, blockFont);
  t->FadeTo(30.0f, 100.0f);
  // 255 falls by 30 each time to 105; the next step would give 75, past the target, so it stops at
  // 100.
  for (int expected : {225, 195, 165, 135, 105, 100}) {
    Pass();
    EXPECT_EQ(t->Get<int>("a"), expected);
    EXPECT_NEAR(Scan().maxAlpha, expected, 1);
  }
  EXPECT_FALSE(t->Fading());
}

TEST_F(TextObjectTest, FontOutlivesItsRegistryEntry) {
  FontRegistry::GetInstance()->Register("block", blockFont);
  auto t = Add("AA", 40, 10, 0, FontRegistry::GetInstance()->Find("block"));
  // A weak pointer watches the font without keeping it alive. Once the fixture and the registry
  // let go, the text is the remaining owner and must still be able to measure and draw with it.
  std::weak_ptr<Font> watch = blockFont;
  blockFont.reset();
  FontRegistry::GetInstance()->Remove("block");
  EXPECT_FALSE(watch.expired());
  t->SetText("AAA");
  EXPECT_EQ(t->Get<int>("w"), 24);
  // The layer and t both hold the text, so both must release it before the font can be destroyed.
  layer->DeleteObjects();
  t.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(TextObjectTest, ReplacingTheTextKeepsOneTexture) {
  auto t = Add("Replaced text", 0, 0, 0, ttf);
  // These first rounds let the allocator and any caches settle, so that the figure taken next is a
  // steady baseline. Software textures live on the heap, where mallinfo2 counts them.
  for (int i = 0; i < 10; ++i) t->SetText("Replaced text");
  size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 300; ++i) t->SetText("Replaced text");
  size_t after = mallinfo2().uordblks;
  // One texture of this text is several kilobytes; 300 kept would be megabytes.
  EXPECT_LT(after, before + 256 * 1024);
  EXPECT_NE(t->Texture(), nullptr);
}
}  // namespace
