/*
 * Sends text commands as JSON through the dispatcher and checks their effect on a label in the
 * layer bootscene. SetUp creates the label, CreateText and On build the command strings, and the
 * tests read back the object, the drawn pixels, the echoed output and the error lines. Many tests
 * turn on the difference between storing a setting and rendering the text again: a font or shadow
 * may be accepted and still be refused when the next render would not fit.
 */
#include <gtest/gtest.h>

#include <string>

#include "display/Font.h"
#include "display/FontRegistry.h"
#include "display/TextObject.h"
#include "tests/unit/DispatcherRig.h"

using nlohmann::json;
using TestSupport::Near;

namespace {
class TextCommandsTest : public DispatcherRig {
 protected:
  void SetUp() override {
    DispatcherRig::SetUp();
    Run(CreateText("label", "system24"));
  }
  static std::string CreateText(const std::string& name, const std::string& font,
                                const std::string& text = "HH") {
    // The arguments are pasted in without escaping, so they must not hold quotes or backslashes.
    // The position 2, 2 is what DrawnIn relies on.
    return "{\"cmd\":\"createTextObject\",\"layer\":\"bootscene\",\"font\":\"" + font +
           "\",\"name\":\"" + name +
           "\",\"x\":2,\"y\":2,\"renderOrder\":3,\"active\":true,\"text\":\"" + text + "\","
           "\"foreground\":[255,255,255,255],\"background\":[1,2,3,4],\"maxWidth\":50,"
           "\"lineHeight\":20}";
  }
  std::shared_ptr<TextObject> Label() const {
    return std::dynamic_pointer_cast<TextObject>(Find("label"));
  }
  std::string On(const std::string& name, const std::string& members) const {
    // The members are raw JSON and must include the cmd member, so that a test can pass wrong
    // types or leave a member out.
    return "{\"layer\":\"bootscene\",\"name\":\"" + name + "\"," + members + "}";
  }
  // Whether any drawn pixel of the label's box is near the colour.
  bool DrawnIn(SDL_Color colour) {
    // Draws afresh before looking, then scans the box from the label's position 2, 2 over its
    // current size. One pixel within 8 of the colour is enough, since the blended edges of the
    // letters never match it.
    Drawn(0, 0);
    for (int y = 2; y < 2 + Label()->Get<int>("h"); ++y)
      for (int x = 2; x < 2 + Label()->Get<int>("w"); ++x)
        if (Near(screen.Pixel(x, y), colour, 8)) return true;
    return false;
  }
};
}  // namespace

TEST_F(TextCommandsTest, CreateTextObjectUsesEveryMember) {
  auto label = Label();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->Text(), "HH");
  EXPECT_EQ(label->font, FontRegistry::GetInstance()->Find("system24"));
  EXPECT_EQ(label->Get<int>("renderOrder"), 3);
  EXPECT_EQ(label->Alignment(), 0);
  EXPECT_EQ(label->MaxWidth(), 50);
  EXPECT_EQ(label->LineHeight(), 20);
  EXPECT_EQ(label->background.b, 3);
  EXPECT_TRUE(DrawnIn({255, 255, 255, 255}));
}

TEST_F(TextCommandsTest, UnknownFontCreatesNothing) {
  size_t fonts = FontRegistry::GetInstance()->Fonts().size();
  Run(CreateText("other", "nofont"));
  EXPECT_EQ(Find("other"), nullptr);
  // The lookup of an unknown key must not add an entry to the registry.
  EXPECT_EQ(FontRegistry::GetInstance()->Fonts().size(), fonts);
  EXPECT_EQ(Lines(err), 1);
}

TEST_F(TextCommandsTest, CreateWithoutFontEndsTheCall) {
  // The first command lacks its font and ends the call, so the second stays in the queue. The
  // empty RunAll afterwards picks it up, which shows that it was delayed and not lost.
  RunAll({R"({"cmd":"createTextObject","layer":"bootscene","name":"x"})",
          R"({"cmd":"createLayer","name":"next"})"});
  EXPECT_EQ(Find("x"), nullptr);
  EXPECT_EQ(display->GetLayer("next"), nullptr);
  EXPECT_EQ(queue.Size(), 1u);
  RunAll({});
  EXPECT_TRUE(display->GetLayer("next"));
}

TEST_F(TextCommandsTest, SetTextPrintsAgainAndRedraws) {
  Run(On("label", R"("cmd":"setText","text":"HHHH")"));
  EXPECT_EQ(Label()->Text(), "HHHH");
  // One command is echoed twice. The members appear in alphabetical order, whatever their order in
  // the input, because nlohmann::json sorts its keys.
  const std::string line =
      "{\"cmd\":\"setText\",\"layer\":\"bootscene\",\"name\":\"label\",\"text\":\"HHHH\"}\n";
  EXPECT_EQ(out, line + line);
}

TEST_F(TextCommandsTest, BlinkModesByName) {
  // Names are matched with their case, so "Slow" counts as unknown. A number and an absent mode
  // give None as well.
  const struct {
    const char* mode;
    BlinkMode want;
  } cases[] = {{"\"slow\"", BlinkMode::Slow}, {"\"medium\"", BlinkMode::Medium},
               {"\"fast\"", BlinkMode::Fast}, {"\"fade\"", BlinkMode::Fade},
               {"\"Slow\"", BlinkMode::None}, {"4", BlinkMode::None},
               {nullptr, BlinkMode::None}};
  for (const auto& c : cases) {
    // Starting from Medium shows that an unknown mode switches the blinking off and does not just
    // leave it as it was.
    Label()->blinkMode = BlinkMode::Medium;
    std::string members = R"("cmd":"setTextBlink")";
    if (c.mode) members += std::string(",\"mode\":") + c.mode;
    Run(On("label", members));
    EXPECT_EQ(Label()->blinkMode, c.want) << (c.mode ? c.mode : "absent");
  }
}

TEST_F(TextCommandsTest, SetTextFontKeepsTheFontWhenTheKeyIsUnknown) {
  Run(On("label", R"("cmd":"setTextFont","font":"system48")"));
  EXPECT_EQ(Label()->font, FontRegistry::GetInstance()->Find("system48"));
  Run(On("label", R"("cmd":"setTextFont","font":"nofont")"));
  EXPECT_EQ(Label()->font, FontRegistry::GetInstance()->Find("system48"));
  EXPECT_EQ(Lines(err), 1);
}

TEST_F(TextCommandsTest, ShadowWidensTheNextText) {
  int w = Label()->Get<int>("w");
  Run(On("label", R"("cmd":"setTextShadow","shadow":3)"));
  EXPECT_EQ(Label()->shadow, 3);
  // The shadow command only stores the value. The width grows by 3 when the same text is rendered
  // again.
  Run(On("label", R"("cmd":"setText","text":"HH")"));
  EXPECT_EQ(Label()->Get<int>("w"), w + 3);
}

TEST_F(TextCommandsTest, ShadowThatWouldOverflowTheSizeIsRefused) {
  // The accepted limit is 2 to the power of 30, which is 1073741824. One more is refused, as are
  // the largest and smallest int, and the shadow stays at 0 each time.
  for (const char* shadow : {"2147483647", "-2147483648", "1073741825"}) {
    Run(On("label", std::string(R"("cmd":"setTextShadow","shadow":)") + shadow));
    EXPECT_EQ(Label()->shadow, 0) << shadow;
    EXPECT_EQ(Lines(err), 1) << shadow;
  }
  Run(On("label", R"("cmd":"setTextShadow","shadow":1073741824)"));
  EXPECT_EQ(Label()->shadow, 1073741824);
}

TEST_F(TextCommandsTest, ForegroundIsDrawnAndBackgroundKept) {
  Run(On("label", R"("cmd":"setTextForeground","color":[255,0,0,255])"));
  // The foreground is held in the object's own colour properties, so green drops to 0. No white
  // pixel may remain after the new render.
  EXPECT_EQ(Label()->Get<int>("g"), 0);
  EXPECT_TRUE(DrawnIn({255, 0, 0, 255}));
  EXPECT_FALSE(DrawnIn({255, 255, 255, 255}));
  Run(On("label", R"("cmd":"setTextBackground","color":[9,8,7,6])"));
  EXPECT_EQ(Label()->background.r, 9);
  EXPECT_EQ(Label()->background.a, 6);
}

TEST_F(TextCommandsTest, FadeTextToStartsTheFade) {
  Run(On("label", R"("cmd":"fadeTextTo","speed":5,"finalAlpha":0)"));
  EXPECT_TRUE(Label()->Fading());
  // Speed 0 does not start a fade but sets the final alpha at once and ends the one under way. The
  // value true is taken as the number 1.
  Run(On("label", R"("cmd":"fadeTextTo","speed":0,"finalAlpha":true)"));
  EXPECT_FALSE(Label()->Fading());
  EXPECT_EQ(Label()->Get<int>("a"), 1);
}

TEST_F(TextCommandsTest, TextCommandsLeaveOtherKindsAlone) {
  AddRectangle("box");
  // All properties are compared with this copy, so a command that changes anything on the
  // rectangle is noticed. Each one must also report exactly one error line.
  json before = Find("box")->Properties();
  const char* members[] = {
      R"("cmd":"setText","text":"x")",           R"("cmd":"setTextBlink","mode":"fast")",
      R"("cmd":"setTextFont","font":"system24")", R"("cmd":"setTextShadow","shadow":2)",
      R"("cmd":"setTextForeground","color":[1,2,3,4])",
      R"("cmd":"setTextBackground","color":[1,2,3,4])",
      R"("cmd":"fadeTextTo","speed":1,"finalAlpha":0)"};
  for (const char* m : members) {
    Run(On("box", m));
    EXPECT_EQ(Find("box")->Properties(), before) << m;
    EXPECT_EQ(Lines(err), 1) << m << ": " << err;
  }
}

TEST_F(TextCommandsTest, TextsTooLargeToRenderAreRefusedAndTheOldTextStays) {
  // One byte over the limit of 65536, so the object is refused before it comes into being.
  Run(CreateText("huge", "system24", std::string(65537, 'H')));
  EXPECT_EQ(Find("huge"), nullptr);
  EXPECT_EQ(err, "Text refused for huge: 65537 bytes, longer than 65536\n");

  SDL_Texture* before = Label()->Texture();
  // These 2000 bytes are well within the byte limit, but the rendered line would be too large. The
  // label must keep its old text and its very same texture.
  Run(On("label", "\"cmd\":\"setText\",\"text\":\"" + std::string(2000, 'H') + "\""));
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_EQ(Label()->Text(), "HH");
  EXPECT_EQ(Label()->Texture(), before);
  EXPECT_TRUE(DrawnIn({255, 255, 255, 255}));
}

TEST_F(TextCommandsTest, ReRenderAfterAFontOrShadowChangeThatWouldNotFitIsRefused) {
  ASSERT_TRUE(FontRegistry::GetInstance()->Register(
      "big", std::make_shared<Font>(TestSupport::DejaVuPath(), 512)));
  std::string text(60, 'H');
  // The text fits at the small size, so each refusal below comes from the changed font or shadow
  // alone.
  Run(On("label", "\"cmd\":\"setText\",\"text\":\"" + text + "\""));
  ASSERT_EQ(Label()->Text(), text);
  SDL_Texture* before = Label()->Texture();
  int w = Label()->Get<int>("w");

  Run(On("label", R"("cmd":"setTextFont","font":"big")"));
  // The colour command renders the text again, and in the big font it no longer fits. The refused
  // render leaves texture and width alone, and the drawn letters stay white.
  Run(On("label", R"("cmd":"setTextForeground","color":[255,0,0,255])"));
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_EQ(Label()->Texture(), before);
  EXPECT_EQ(Label()->Get<int>("w"), w);
  EXPECT_TRUE(DrawnIn({255, 255, 255, 255}));

  // The small font is put back first, so that only the shadow of 20000 can make the same text too
  // large.
  Run(On("label", R"("cmd":"setTextFont","font":"system24")"));
  Run(On("label", R"("cmd":"setTextShadow","shadow":20000)"));
  Run(On("label", "\"cmd\":\"setText\",\"text\":\"" + text + "\""));
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_EQ(Label()->Texture(), before);
  EXPECT_EQ(Label()->Get<int>("w"), w);
}

TEST_F(TextCommandsTest, UnloadedFontStaysWithItsTexts) {
  // A weak pointer, so the test itself does not keep the font alive. After the unload the label is
  // the font's last owner: it can still render new text, and removing it frees the font.
  std::weak_ptr<Font> font = FontRegistry::GetInstance()->Find("system24");
  Run(R"({"cmd":"unloadFont","name":"system24"})");
  EXPECT_EQ(FontRegistry::GetInstance()->Find("system24"), nullptr);
  ASSERT_FALSE(font.expired());
  Run(On("label", R"("cmd":"setText","text":"HHH")"));
  EXPECT_TRUE(DrawnIn({255, 255, 255, 255}));
  Run(R"({"cmd":"removeObject","layer":"bootscene","name":"label"})");
  EXPECT_TRUE(font.expired());
}
