/*
 * Checks the factory that turns a JSON description into a display object whose class is picked by
 * objectType. A description ends in one of three ways: an object of the right class with the
 * expected properties, a null result, or an exception. Properties are compared as JSON, and
 * rectangles are also drawn and checked by pixel. The font registry and the sprite texture cache
 * are shared by the whole process, so what one test puts there can be seen by code that runs
 * later.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "display/Font.h"
#include "display/FontRegistry.h"
#include "display/GameObject.h"
#include "display/ImageObject.h"
#include "display/RectangleObject.h"
#include "display/SpriteSheet.h"
#include "display/SpriteTextureCache.h"
#include "display/TextObject.h"
#include "display/VideoObject.h"
#include "tests/unit/TestSupport.h"
#include "tests/unit/VideoClips.h"

using nlohmann::json;
using TestSupport::Near;
using TestSupport::SoftwareScreen;
using TestSupport::TempDir;

namespace {

class CreateTest : public testing::Test {
 protected:
  // The 40 by 20 size comes back as w and h of an image that is created without a size.
  void SetUp() override { TestSupport::WritePng(image, 40, 20, {200, 10, 10, 255}); }

  // The description as JSON text, with $IMAGE standing for the fixture image.
  json Description(std::string text) const {
    // Replaces each occurrence in the local copy, where 6 is the length of the token. The path
    // must not contain the token itself, or the loop would not end, nor quotes or backslashes,
    // since it is inserted into JSON without escaping.
    for (size_t at; (at = text.find("$IMAGE")) != std::string::npos;)
      text.replace(at, 6, image);
    return json::parse(text);
  }

  // Checks only the listed keys, so further properties do not matter. A listed key that the object
  // lacks makes at() throw, which fails the test. Numbers compare by value across JSON's integer
  // and float kinds.
  void ExpectProperties(const GameObject& o, const json& want) {
    for (const auto& [key, value] : want.items())
      EXPECT_EQ(o.Properties().at(key), value) << key;
  }

  TempDir dir;
  // Initialised from dir, which therefore has to be declared before it.
  std::string image = dir.File("image.png");
  SoftwareScreen screen{200, 100};
};

TEST_F(CreateTest, ImageWithDefaults) {
  auto o = GameObject::Create(
      Description(R"({"name":"logo","objectType":"image","x":5,"y":-6,"filePath":"$IMAGE"})"));
  // The cast of a null pointer is null, so this one check covers both a refused description and a
  // wrong class.
  ASSERT_NE(dynamic_cast<ImageObject*>(o.get()), nullptr);
  ExpectProperties(*o, {{"name", "logo"}, {"x", 5}, {"y", -6}, {"w", 40}, {"h", 20},
                        {"renderOrder", 0}, {"active", true}});
}

TEST_F(CreateTest, ImageWithOrderAndActive) {
  // A fractional position is accepted and cut toward zero, so 5.9 becomes 5.
  auto o = GameObject::Create(Description(R"({"name":"logo","objectType":"image","x":5.9,
      "y":0,"filePath":"$IMAGE","renderOrder":7,"active":false})"));
  ASSERT_NE(dynamic_cast<ImageObject*>(o.get()), nullptr);
  ExpectProperties(*o, {{"x", 5}, {"renderOrder", 7}, {"active", false}});
}

TEST_F(CreateTest, RectangleWithoutBorderColourLeavesTheMarginClear) {
  // The fifth colour element, 99, is ignored. Without a borderColor the border is stored as
  // transparent black while its width stays 5.
  auto o = GameObject::Create(json::parse(R"({"name":"box","objectType":"rectangle","x":10,
      "y":10,"w":50,"h":30,"color":[0,0,255,255,99],"border":5})"));
  ASSERT_NE(dynamic_cast<RectangleObject*>(o.get()), nullptr);
  ExpectProperties(*o, {{"r", 0}, {"g", 0}, {"b", 255}, {"a", 255}, {"border", 5},
                        {"borderR", 0}, {"borderG", 0}, {"borderB", 0}, {"borderA", 0}});
  screen.Clear();
  o->Render(screen.Renderer());
  // The box starts at 10 with a border of 5, so 10 to 14 is margin on each axis and 15 is the
  // first filled pixel. At (12, 12) the cleared screen has to show through.
  EXPECT_TRUE(Near(screen.Pixel(12, 12), {0, 0, 0, 0}));
  EXPECT_TRUE(Near(screen.Pixel(15, 15), {0, 0, 255, 255}));
}

TEST_F(CreateTest, RectangleWithBorderColour) {
  auto o = GameObject::Create(json::parse(R"({"name":"box","objectType":"rectangle","x":0,
      "y":0,"w":50,"h":30,"color":[0,0,255,255],"border":5,"borderColor":[255,0,0,255],
      "renderOrder":2})"));
  ASSERT_NE(o, nullptr);
  ExpectProperties(*o, {{"borderR", 255}, {"borderA", 255}, {"renderOrder", 2}});
  screen.Clear();
  o->Render(screen.Renderer());
  // The border covers 0 to 4 here, so (2, 2) lies in it and (25, 15) lies well inside the fill.
  EXPECT_TRUE(Near(screen.Pixel(2, 2), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(screen.Pixel(25, 15), {0, 0, 255, 255}));
}

TEST_F(CreateTest, SpriteFromItsFullDescription) {
  auto o = GameObject::Create(Description(R"({"name":"coin","objectType":"sprite",
      "filePath":"$IMAGE","renderOrder":3,"x":1.5,"y":2,"tileWidth":10,"tileHeight":20,
      "startX":4.7,"startY":0,"tilesPerRow":4,"frameCount":8,"fps":12.5,"active":false})"));
  ASSERT_NE(dynamic_cast<SpriteSheet*>(o.get()), nullptr);
  // Fractions are cut: 1.5 to 1, 4.7 to 4 and 12.5 to 12. The description says active false, yet a
  // sprite comes out active and playing. Its startX is stored under the key sx.
  ExpectProperties(*o, {{"x", 1}, {"y", 2}, {"tileWidth", 10}, {"tileHeight", 20}, {"sx", 4},
                        {"sy", 0}, {"tilesPerRow", 4}, {"frameCount", 8}, {"fps", 12},
                        {"renderOrder", 3}, {"active", true}, {"playing", true}});
  // Creating the sprite leaves its texture in the shared cache, keyed by the file path.
  EXPECT_NE(SpriteTextureCache::GetInstance()->Find(image), nullptr);
}

TEST_F(CreateTest, TextWithARegisteredFont) {
  auto font = std::make_shared<Font>(TestSupport::DejaVuPath(), 24);
  // Register returns false for a name already in use, so the test needs "plain" to be free when it
  // starts.
  ASSERT_TRUE(FontRegistry::GetInstance()->Register("plain", font));
  const char* text = R"({"name":"score","objectType":"text","font":"plain","x":10,"y":20,)"
                     R"("text":"123","alignment":1,"maxWidth":0,"lineHeight":0})";
  testing::internal::CaptureStdout();
  auto o = GameObject::Create(json::parse(text));
  // The description is printed as JSON with its keys in sorted order, so the expected text is
  // parsed and dumped again instead of being compared as written.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), json::parse(text).dump() + "\n");
  auto* t = dynamic_cast<TextObject*>(o.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Text(), "123");
  EXPECT_EQ(t->Alignment(), 1);
  // With no colour in the description, text is opaque white.
  ExpectProperties(*o, {{"r", 255}, {"g", 255}, {"b", 255}, {"a", 255}, {"y", 20}});
}

TEST_F(CreateTest, TextWithAnUnregisteredFontIsNull) {
  // Counted before the call, to show that a failed font lookup does not add an entry.
  size_t fonts = FontRegistry::GetInstance()->Fonts().size();
  testing::internal::CaptureStdout();
  auto o = GameObject::Create(json::parse(R"({"name":"score","objectType":"text",
      "font":"nowhere","x":10,"y":20,"text":"1","alignment":0,"maxWidth":0,"lineHeight":0})"));
  // The description is printed only once the font has been found, so nothing appears here.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(FontRegistry::GetInstance()->Fonts().size(), fonts);
  EXPECT_EQ(FontRegistry::GetInstance()->Find("nowhere"), nullptr);
}

TEST_F(CreateTest, TextTooLongToRenderIsNull) {
  ASSERT_TRUE(FontRegistry::GetInstance()->Register(
      "long", std::make_shared<Font>(TestSupport::DejaVuPath(), 12)));
  json d = json::parse(R"({"name":"score","objectType":"text","font":"long","x":10,"y":20,
      "alignment":0,"maxWidth":0,"lineHeight":0})");
  // One byte above the limit of 65536, the shortest text that is refused.
  d["text"] = std::string(65537, '1');
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto o = GameObject::Create(d);
  // Ends the capture without comparing, so the very long text cannot flood the log.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Text refused for score: 65537 bytes, longer than 65536\n");
  EXPECT_EQ(o, nullptr);
}

TEST_F(CreateTest, MovieDefaultsAndKeys) {
  std::string clip = VideoClips::Numbered(dir);
  // Without a clip path the cases below would have nothing to open, so the test stops here.
  ASSERT_FALSE(clip.empty());
  const struct {
    std::string extra;
    // The first row adds no keys and shows the defaults; the second sets each key to something
    // other than its default.
    json want;
  } cases[] = {
      {"", {{"loop", false}, {"paused", false}, {"selfDestruct", true},
            {"lastFrameHoldTime", 0}}},
      {R"(,"loop":true,"paused":true,"selfDestruct":false,"lastFrameHoldTime":3)",
       {{"loop", true}, {"paused", true}, {"selfDestruct", false}, {"lastFrameHoldTime", 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    // The extra text is spliced in right after the closing quote of filePath, so it has to be
    // empty or begin with a comma.
    auto o = GameObject::Create(json::parse(R"({"name":"clip","objectType":"movie","x":3,)"
                                            R"("y":4,"filePath":")" + clip + "\"" + c.extra +
                                            "}"));
    ASSERT_NE(dynamic_cast<VideoObject*>(o.get()), nullptr);
    ExpectProperties(*o, c.want);
    ExpectProperties(*o, {{"x", 3}, {"y", 4}});
  }
}

TEST_F(CreateTest, MovieThatIsNotAVideoThrowsItsMessage) {
  dir.Write("fake.mp4", "not a video");
  try {
    GameObject::Create(json::parse(R"({"name":"clip","objectType":"movie","x":0,"y":0,)"
                                   R"("filePath":")" + dir.File("fake.mp4") + "\"}"));
    // A file that is no video must throw, not give null as an unknown kind does. An exception of
    // another type would escape the handler and also fail the test.
    ADD_FAILURE() << "nothing thrown";
  } catch (const char* message) {
    EXPECT_STREQ(message, "Could not load video file");
  }
}

TEST_F(CreateTest, UnknownKindIsNullWithoutAMessage) {
  // "Image" with a capital shows that the kind is matched by exact case.
  for (const char* type : {"circle", "Image", ""}) {
    SCOPED_TRACE(type);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The nested braces become a JSON object, because each inner pair starts with a string. It has
    // no position or file, so an unknown kind has to be turned away before such keys are needed.
    auto o = GameObject::Create({{"name", "x"}, {"objectType", type}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(o, nullptr);
  }
}

TEST_F(CreateTest, MalformedDescriptionsRaiseTypeErrors) {
  ASSERT_TRUE(FontRegistry::GetInstance()->Register(
      "plain", std::make_shared<Font>(TestSupport::DejaVuPath(), 12)));
  // A missing key, a value of the wrong type and a number outside its range all give 302; the last
  // covers 1e12 and 3e9 for an int and -1 for a colour. Indexing into a string, as with the colour
  // "blue", gives 305. The rows also show which keys are required: a sprite needs renderOrder,
  // which an image may omit, and a rectangle needs border. The movie with a bad loop value names a
  // file that was not created, and the type error still comes first.
  const struct {
    const char* description;
    int id;
  } cases[] = {
      {R"({"objectType":"image","x":0,"y":0,"filePath":"$IMAGE"})", 302},
      {R"({"name":4,"objectType":"image","x":0,"y":0,"filePath":"$IMAGE"})", 302},
      {R"({"name":"a","x":0,"y":0,"filePath":"$IMAGE"})", 302},
      {R"({"name":"a","objectType":"image","x":"0","y":0,"filePath":"$IMAGE"})", 302},
      {R"({"name":"a","objectType":"image","x":0,"y":0})", 302},
      {R"({"name":"a","objectType":"image","x":1e12,"y":0,"filePath":"$IMAGE"})", 302},
      {R"({"name":"a","objectType":"image","x":0,"y":0,"filePath":"$IMAGE","renderOrder":"1"})",
       302},
      {R"({"name":"a","objectType":"image","x":0,"y":0,"filePath":"$IMAGE","active":1})", 302},
      {R"({"name":"a","objectType":"rectangle","x":0,"y":0,"w":5,"h":5,"color":[1,2,3],
           "border":0})",
       302},
      {R"({"name":"a","objectType":"rectangle","x":0,"y":0,"w":5,"h":5,"color":"blue",
           "border":0})",
       305},
      {R"({"name":"a","objectType":"rectangle","x":0,"y":0,"w":5,"h":5,"color":[1,2,3,4],
           "border":0,"borderColor":[1,2,3,-1]})",
       302},
      {R"({"name":"a","objectType":"rectangle","x":0,"y":0,"w":5,"h":5,"color":[1,2,3,4]})",
       302},
      {R"({"name":"a","objectType":"sprite","filePath":"$IMAGE","x":0,"y":0,"tileWidth":10,
           "tileHeight":10,"startX":0,"startY":0,"tilesPerRow":4,"frameCount":8,"fps":10})",
       302},
      {R"({"name":"a","objectType":"sprite","filePath":"$IMAGE","renderOrder":0,"x":0,"y":0,
           "tileWidth":10,"tileHeight":10,"startX":0,"startY":0,"tilesPerRow":4,"frameCount":8,
           "fps":"fast"})",
       302},
      {R"({"name":"a","objectType":"sprite","filePath":"$IMAGE","renderOrder":0,"x":3e9,"y":0,
           "tileWidth":10,"tileHeight":10,"startX":0,"startY":0,"tilesPerRow":4,"frameCount":8,
           "fps":10})",
       302},
      {R"({"name":"a","objectType":"text","font":"plain","x":0,"y":0,"alignment":0,
           "maxWidth":0,"lineHeight":0})",
       302},
      {R"({"name":"a","objectType":"text","font":7,"x":0,"y":0,"text":"t","alignment":0,
           "maxWidth":0,"lineHeight":0})",
       302},
      {R"({"name":"a","objectType":"movie","loop":"yes","x":0,"y":0,"filePath":"x.mp4"})", 302},
      {R"({"name":"a","objectType":"movie","x":0,"y":0})", 302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Some descriptions may be printed before they fail, so stdout is captured and dropped.
    testing::internal::CaptureStdout();
    try {
      // Parsing happens inside the try as well, but a syntax error is a json::parse_error and
      // would not be mistaken for the expected type_error.
      GameObject::Create(Description(c.description));
      ADD_FAILURE() << "no error raised";
    } catch (const json::type_error& e) {
      EXPECT_EQ(e.id, c.id);
    }
    testing::internal::GetCapturedStdout();
    // Keys are read before anything is built: no sprite took the image.
    EXPECT_EQ(SpriteTextureCache::GetInstance()->Find(image), nullptr);
  }
}

TEST_F(CreateTest, TextFailingAfterThePrintHasPrintedItsDescription) {
  ASSERT_TRUE(FontRegistry::GetInstance()->Register(
      "plain", std::make_shared<Font>(TestSupport::DejaVuPath(), 12)));
  // Only maxWidth is wrong, and it is read after the description has been printed, so the print
  // and the exception both happen.
  json d = json::parse(R"({"name":"a","objectType":"text","font":"plain","x":0,"y":0,
      "text":"t","alignment":0,"maxWidth":"wide","lineHeight":0})");
  testing::internal::CaptureStdout();
  EXPECT_THROW(GameObject::Create(d), json::type_error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), d.dump() + "\n");
}

}  // namespace
