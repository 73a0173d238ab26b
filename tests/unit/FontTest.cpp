/*
 * Exercises bitmap fonts built from an XML description with a PNG atlas, TrueType fonts opened at
 * a given size, and the registry that shares fonts by name. The fixture paints a two-colour atlas
 * into a temporary folder and keeps a software screen for drawing. Bitmap tests write a
 * description beside the atlas, load it and check measures, pixels or the error thrown. Loading a
 * bitmap font prints to stdout, so the tests capture that output around the constructor.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <filesystem>

#include "display/DisplayManager.h"
#include "display/Font.h"
#include "display/FontRegistry.h"
#include "tests/unit/TestSupport.h"

namespace {

using TestSupport::Near;

// Atlas: A is a red 10x8 block at (0,0), B a green 12x8 block at (10,0).
const char* kDescription = R"(<?xml version="1.0"?>
<font>
  <info face="test"/>
  <common lineHeight="8" base="7"/>
  <pages><page id="0" file="score_0.png"/></pages>
  <chars count="4">
    <char id="65" x="0" y="0" width="10" height="8" xoffset="0" yoffset="0" xadvance="10" page="0" chnl="15" letter="A"/>
    <char id="66" x="10" y="0" width="12" height="8" xoffset="0" yoffset="0" xadvance="12" page="0" chnl="15" letter="Bee"/>
    <char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="5" page="0" chnl="15" letter="space"/>
    <char id="67" x="0" y="0" width="3" height="3"/>
    <kerning first="65" second="66" amount="1" letter="K" width="2"/>
  </chars>
</font>
)";

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.File("fonts"));
    // The surface is 22 wide to hold both blocks side by side, 10 + 12, with no gap.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 22, 8, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_Rect a{0, 0, 10, 8}, b{10, 0, 12, 8};
    // The blocks are fully opaque, so any transparency seen later comes from the colour given to
    // RenderText.
    SDL_FillRect(s, &a, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &b, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    IMG_SavePNG(s, dir.File("fonts/score_0.png").c_str());
    SDL_FreeSurface(s);
  }
  // Returns the full path, so the result can go straight into the Font constructor.
  std::string Write(const std::string& name, const std::string& text) {
    dir.Write(name, text);
    return dir.File(name);
  }
  TestSupport::TempDir dir;
  // Locals of a test body are destroyed before the fixture's members, so a font goes away while
  // the renderer still exists.
  TestSupport::SoftwareScreen screen{64, 32};
};

TEST_F(FontTest, BitmapFontLoadsGlyphsFromItsDescription) {
  testing::internal::CaptureStdout();
  Font font(Write("fonts/score.fnt", kDescription), 20);
  std::string out = testing::internal::GetCapturedStdout();
  // Searches for the atlas size instead of comparing the whole output, so other printed text does
  // not matter.
  EXPECT_NE(out.find("W 22\nH 8\n"), std::string::npos);
  EXPECT_TRUE(font.IsBitmap());
  // The height comes from lineHeight in the description; the size of 20 passed to the constructor
  // has no effect on it.
  EXPECT_EQ(font.LineHeight(), 8);
  ASSERT_EQ(font.Glyphs().count('B'), 1u);  // first byte of "Bee"
  EXPECT_EQ(font.Glyphs().at(' ').width, 5);  // blank is as wide as its advance
  EXPECT_EQ(font.Glyphs().count('C'), 0u);    // no letter: skipped
  EXPECT_EQ(font.Glyphs().count('K'), 1u);    // siblings of any name are read
  // The widths add up to 10 + 12 = 22, and '?' has no glyph and adds nothing.
  EXPECT_EQ(font.MeasureText("AB?"), std::make_pair(22, 8));
  // Empty text gives null instead of an empty texture, so callers have to expect null.
  EXPECT_EQ(font.RenderText(""), nullptr);
}

TEST_F(FontTest, BitmapTextCopiesGlyphsAndKeepsAtlasColours) {
  testing::internal::CaptureStdout();
  Font font(Write("fonts/score.fnt", kDescription), 20);
  testing::internal::GetCapturedStdout();
  // Blue with alpha 128: only the alpha may take effect on a bitmap font, the glyphs keep their
  // red and green.
  SDL_Texture* t = font.RenderText("BA", SDL_Color{0, 0, 255, 128});
  ASSERT_NE(t, nullptr);
  int w = 0, h = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 22);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(SDL_GetRenderTarget(screen.Renderer()), nullptr);  // target restored
  // An opaque black background makes the blend easy to work out: 255 * 128 / 255 + 0 = 128 in the
  // glyph's own channel.
  screen.Clear({0, 0, 0, 255});
  SDL_Rect dst{0, 0, w, h};
  SDL_RenderCopy(screen.Renderer(), t, nullptr, &dst);
  EXPECT_TRUE(Near(screen.Pixel(2, 2), {0, 128, 0, 255}, 3));   // B first, half opacity
  EXPECT_TRUE(Near(screen.Pixel(14, 2), {128, 0, 0, 255}, 3));  // A at pen 12
  SDL_DestroyTexture(t);
}

TEST_F(FontTest, HugeGlyphWidthsDoNotOverflowThePen) {
  // A and B together are 10 wide, but the pen passes int's range after "AA".
  const char* huge = R"(<font><common lineHeight="8"/><pages><page file="score_0.png"/></pages>
  <chars>
    <char x="0" y="0" width="1500000000" height="8" letter="A"/>
    <char x="10" y="0" width="-1499999995" height="8" letter="B"/>
  </chars></font>)";
  testing::internal::CaptureStdout();
  Font font(Write("fonts/huge.fnt", huge), 20);
  testing::internal::GetCapturedStdout();
  // The pen goes 1500000000, 3000000000, 1500000005, 10. The second step is above int's maximum of
  // 2147483647, so the sum needs a wider type, and only the final width has to fit.
  EXPECT_EQ(font.MeasureText("AABB"), std::make_pair(10, 8));
  SDL_Texture* t = font.RenderText("AABB");
  ASSERT_NE(t, nullptr);
  SDL_DestroyTexture(t);
}

TEST_F(FontTest, AtlasPathFollowsTheDescription) {
  // Without a folder in the path the atlas name is used unchanged (relative to the cwd).
  Write("fonts/score.fnt", kDescription);
  // The working directory belongs to the whole process, so it is saved here and put back before
  // the temporary folder goes away.
  std::string old = std::filesystem::current_path();
  std::filesystem::current_path(dir.File("fonts"));
  testing::internal::CaptureStdout();
  // The macro catches whatever the constructor throws, so the directory is restored on failure as
  // well.
  EXPECT_NO_THROW(Font("score.fnt", 1));
  testing::internal::GetCapturedStdout();
  std::filesystem::current_path(old);
}

TEST_F(FontTest, BadDescriptionsAreRefused) {
  // A broken description, or a page file that leads out of the font's folder, is refused as a
  // parse error. Only none.png, a valid name with no file behind it, gets as far as loading the
  // texture and gives the other message.
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"garbage.fnt", "<font><common", "Error parsing bitmap font file"},
      {"nocommon.fnt", "<font><pages><page file='score_0.png'/></pages><chars/></font>",
       "Error parsing bitmap font file"},
      {"nopage.fnt", "<font><common lineHeight='3'/><pages/><chars/></font>",
       "Error parsing bitmap font file"},
      {"nofile.fnt", "<font><common/><pages><page/></pages><chars/></font>",
       "Error parsing bitmap font file"},
      {"nochars.fnt", "<font><common/><pages><page file='score_0.png'/></pages></font>",
       "Error parsing bitmap font file"},
      {"escape.fnt", "<font><common/><pages><page file='../x.png'/></pages><chars/></font>",
       "Error parsing bitmap font file"},
      {"absolute.fnt", "<font><common/><pages><page file='/etc/x.png'/></pages><chars/></font>",
       "Error parsing bitmap font file"},
      {"noatlas.fnt", "<font><common/><pages><page file='none.png'/></pages><chars/></font>",
       "Could not load font texture"},
  };
  for (const auto& c : cases) {
    // The messages on stderr are swallowed to keep the log readable; only the thrown text is
    // checked.
    testing::internal::CaptureStderr();
    try {
      Font f(Write("fonts/" + std::string(c.name), c.text), 1);
      // Reached only if the constructor returns. An exception of another type than const char*
      // passes the handler and fails the test too.
      ADD_FAILURE() << c.name << " loaded";
    } catch (const char* e) {
      EXPECT_STREQ(e, c.error) << c.name;
    }
    testing::internal::GetCapturedStderr();
  }
}

TEST_F(FontTest, ExtensionDecidesTheKind) {
  std::string bak = Write("font.fnt.bak", kDescription);
  std::string upper = Write("TITLE.FNT", kDescription);
  // Only a lower-case ".fnt" at the very end selects a bitmap font. The first two files hold a
  // valid description and are still opened as TrueType, so the content plays no part. This error
  // is a std::string, unlike the const char* of bitmap fonts.
  for (const std::string& path : {bak, upper, dir.File("fnt")}) {
    try {
      Font f(path, 12);
      ADD_FAILURE() << path;
    } catch (const std::string& e) {
      EXPECT_EQ(e, "Could not open TTF font " + path);
    }
  }
}

TEST_F(FontTest, TrueTypeMeasuresAndRenders) {
  Font font(TestSupport::DejaVuPath(), 24);
  EXPECT_FALSE(font.IsBitmap());
  auto [w, h] = font.MeasureText("Hello");
  // Loose lower bounds, as exact pixel sizes depend on the font rasteriser.
  EXPECT_GT(w, 30);
  EXPECT_GT(h, 20);
  SDL_Texture* t = font.RenderText("Hello");
  ASSERT_NE(t, nullptr);
  int tw = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &tw, nullptr);
  // Measured and drawn width must agree, or text aligned by its measured width would be misplaced.
  EXPECT_EQ(tw, w);
  SDL_DestroyTexture(t);
  EXPECT_EQ(font.RenderText(""), nullptr);
}

TEST_F(FontTest, RegistryKeepsFirstAndSharesOnRemoval) {
  auto* reg = FontRegistry::GetInstance();
  EXPECT_EQ(reg->Find("custom"), nullptr);
  // Looking up an unknown name must not leave an empty entry behind.
  EXPECT_EQ(reg->Fonts().count("custom"), 0u);
  auto font = std::make_shared<Font>(TestSupport::DejaVuPath(), 10);
  EXPECT_TRUE(reg->Register("custom", font));
  // A taken name refuses the newcomer and keeps the old font, which is why the size below is still
  // 10.
  EXPECT_FALSE(reg->Register("custom", std::make_shared<Font>(TestSupport::DejaVuPath(), 11)));
  EXPECT_EQ(reg->Find("custom")->Size(), 10);
  std::weak_ptr<Font> watch = font;
  // From here the registry holds the only owning reference, and the weak pointer watches without
  // prolonging the font's life.
  font.reset();
  std::shared_ptr<Font> user = reg->Find("custom");  // a text still using it
  EXPECT_TRUE(reg->Remove("custom"));
  EXPECT_FALSE(reg->Remove("custom"));
  // Removal drops the registry's reference only; the font lives until its last user lets go.
  EXPECT_FALSE(watch.expired());
  user.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
