/*
 * Sends JSON command lines through the dispatcher and checks the objects they create or change in
 * the boot scene. Run handles one line, after which the tests look at the object returned by Find,
 * at drawn pixels and at the text in out and err. The checks count on err holding the output of
 * the latest Run alone. Files under assets may be loaded, while paths under outside must be
 * refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "display/SpriteSheet.h"
#include "display/VideoObject.h"
#include "tests/unit/DispatcherRig.h"
#include "tests/unit/VideoClips.h"

using nlohmann::json;

namespace {
// Both builders paste the name and path into the JSON unescaped, so neither may contain a quote or
// a backslash. The video starts paused so that playVideo has something to change.
class ObjectCommandsTest : public DispatcherRig {
 protected:
  std::string CreateVideo(const std::string& name, const std::string& path) const {
    return "{\"cmd\":\"createVideoObject\",\"layer\":\"bootscene\",\"name\":\"" + name +
           "\",\"x\":0,\"y\":0,\"renderOrder\":1,\"active\":true,\"filePath\":\"" + path +
           "\",\"loop\":true,\"paused\":true,\"selfDestruct\":false}";
  }
  std::string CreateSprite(const std::string& name, const std::string& path) const {
    return "{\"cmd\":\"createSpriteSheet\",\"layer\":\"bootscene\",\"name\":\"" + name +
           "\",\"filePath\":\"" + path + "\",\"renderOrder\":4}";
  }
};
}  // namespace

TEST_F(ObjectCommandsTest, CreateAndPlayVideo) {
  std::string clip = VideoClips::Numbered(assets);
  ASSERT_FALSE(clip.empty());
  Run(CreateVideo("movie", clip));
  auto video = std::dynamic_pointer_cast<VideoObject>(Find("movie"));
  ASSERT_TRUE(video) << err;
  EXPECT_TRUE(video->Get<bool>("paused"));
  EXPECT_TRUE(video->Get<bool>("loop"));
  EXPECT_FALSE(video->Get<bool>("selfDestruct"));
  // The command does not give this property, so 0 is its default.
  EXPECT_EQ(video->Get<int>("lastFrameHoldTime"), 0);
  Run(R"({"cmd":"playVideo","layer":"bootscene","name":"movie"})");
  EXPECT_FALSE(video->Get<bool>("paused"));

  // A second video of a taken name is not even made.
  Run(CreateVideo("movie", clip));
  // The same pointer shows that the first object was kept. This duplicate is silent, whereas
  // createObject reports a taken name.
  EXPECT_EQ(Find("movie"), video);
  EXPECT_TRUE(err.empty()) << err;
}

// Covers two different failures: a permitted path whose content is no video, and a path outside
// the assets, which is refused for its location. Neither may leave an object behind.
TEST_F(ObjectCommandsTest, VideoThatCannotLoadIsReported) {
  assets.Write("bad.mp4", "not a video at all");
  Run(CreateVideo("movie", assets.File("bad.mp4")));
  EXPECT_EQ(Find("movie"), nullptr);
  EXPECT_NE(err.find("Remote command failed: Could not load video file\n"), std::string::npos)
      << err;
  Run(CreateVideo("movie", outside.File("blue.png")));
  EXPECT_EQ(Find("movie"), nullptr);
  EXPECT_NE(err.find("Refused file path"), std::string::npos) << err;
}

TEST_F(ObjectCommandsTest, CreateAndPlaySpriteSheet) {
  Run(CreateSprite("stars", assets.File("red.png")));
  auto sprite = std::dynamic_pointer_cast<SpriteSheet>(Find("stars"));
  ASSERT_TRUE(sprite) << err;
  EXPECT_EQ(sprite->Get<int>("renderOrder"), 4);
  // Stopped by hand first, so that the check after the command proves that the command started it.
  sprite->Set("playing", false);
  Run(R"({"cmd":"playSpriteFromSheet","layer":"bootscene","name":"stars","loop":true})");
  EXPECT_TRUE(sprite->Get<bool>("playing"));
  EXPECT_TRUE(sprite->Get<bool>("loop"));
  // Without "loop" the command is reported with one line.
  Run(R"({"cmd":"playSpriteFromSheet","layer":"bootscene","name":"stars"})");
  EXPECT_EQ(Lines(err), 1);
  Run(CreateSprite("far", outside.File("blue.png")));
  EXPECT_EQ(Find("far"), nullptr);
}

// Each command names an existing object of the wrong kind. Comparing all properties before and
// after shows that nothing was partly applied, and the single line in err shows that the mismatch
// was reported.
TEST_F(ObjectCommandsTest, KindCommandsLeaveOtherKindsAlone) {
  AddRectangle("box");
  Run(CreateSprite("stars", assets.File("red.png")));
  const struct {
    const char* name;
    const char* members;
  } cases[] = {
      {"box", R"("cmd":"playVideo")"},
      {"box", R"("cmd":"playSpriteFromSheet","loop":true)"},
      {"stars", R"("cmd":"setRectangleColor","color":[1,2,3,4])"},
  };
  for (const auto& c : cases) {
    json before = Find(c.name)->Properties();
    Run(std::string("{\"layer\":\"bootscene\",\"name\":\"") + c.name + "\"," + c.members + "}");
    EXPECT_EQ(Find(c.name)->Properties(), before) << c.members;
    EXPECT_EQ(Lines(err), 1) << c.members;
  }
}

TEST_F(ObjectCommandsTest, CreateObjectFromADescription) {
  Run(R"({"cmd":"createObject","layer":"bootscene","name":"r","objectType":"rectangle","x":1,"y":1,"w":5,"h":5,"color":[0,0,255,255],"border":0})");
  EXPECT_NE(out.find("Created game object\n"), std::string::npos);
  ASSERT_TRUE(Find("r"));
  // The rectangle covers 1 to 5 both ways, so (3,3) lies well inside it.
  EXPECT_TRUE(TestSupport::Near(Drawn(3, 3), {0, 0, 255, 255}));

  Run("{\"cmd\":\"createObject\",\"layer\":\"bootscene\",\"name\":\"img\",\"objectType\":"
      "\"image\",\"x\":20,\"y\":20,\"filePath\":\"" + assets.File("red.png") + "\"}");
  EXPECT_TRUE(TestSupport::Near(Drawn(21, 21), {255, 0, 0, 255}));

  // Same name and place but black: had it replaced the first one, the blue pixel checked further
  // down would have changed.
  Run(R"({"cmd":"createObject","layer":"bootscene","name":"r","objectType":"rectangle","x":1,"y":1,"w":5,"h":5,"color":[0,0,0,255],"border":0})");
  EXPECT_NE(err.find("An object with this name already exists"), std::string::npos) << err;
  // An image outside the assets, a sprite description and a rectangle lacking y, w and h: each
  // gives one error line and no success message.
  const std::string refused[] = {
      "{\"cmd\":\"createObject\",\"layer\":\"bootscene\",\"name\":\"far\",\"objectType\":"
      "\"image\",\"x\":0,\"y\":0,\"filePath\":\"" + outside.File("blue.png") + "\"}",
      R"({"cmd":"createObject","layer":"bootscene","name":"s","objectType":"sprite","filePath":"x"})",
      R"({"cmd":"createObject","layer":"bootscene","name":"r2","objectType":"rectangle","x":1})",
  };
  for (const auto& line : refused) {
    Run(line);
    EXPECT_EQ(Lines(err), 1) << line << ": " << err;
    EXPECT_EQ(out.find("Created game object"), std::string::npos) << line;
  }
  EXPECT_TRUE(TestSupport::Near(Drawn(3, 3), {0, 0, 255, 255}));
  // Just "r" and "img" exist; none of the refused commands added anything.
  EXPECT_EQ(Boot()->Objects().size(), 2u);

  // An unknown font and an unknown object type add no object either, and the unknown type leaves
  // err empty.
  Run(R"({"cmd":"createObject","layer":"bootscene","name":"t","objectType":"text","font":"nofont"})");
  Run(R"({"cmd":"createObject","layer":"bootscene","name":"u","objectType":"wheel"})");
  EXPECT_EQ(Boot()->Objects().size(), 2u);
  EXPECT_TRUE(err.empty());
}
