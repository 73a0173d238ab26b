/*
 * Feeds JSON command lines through the dispatcher and checks the effect on layers, objects, fonts
 * and broadcasts, together with what is printed. The fixture's Run and RunAll execute lines and
 * leave that call's standard output and error in out and err, so each check covers the latest call
 * alone. Two error styles recur: a target that does not exist is mostly passed over in silence,
 * while a bad value gives exactly one line in err. The last two tests build their own dispatchers
 * to control what happens while a queue is being worked off.
 */
#include "server/CommandDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/FontRegistry.h"
#include "display/ImageObject.h"
#include "display/RectangleObject.h"
#include "server/CommandQueue.h"
#include "tests/unit/DispatcherRig.h"

using nlohmann::json;
using TestSupport::Near;

class CommandDispatcherTest : public DispatcherRig {};

TEST_F(CommandDispatcherTest, EchoAndKillClientsBroadcast) {
  RunAll({R"({"cmd":"echo","n":[1,2]})", R"({"cmd":"killClients"})"});
  ASSERT_EQ(broadcasts.size(), 2u);
  EXPECT_EQ(broadcasts[0], json::parse(R"({"cmd":"echo","n":[1,2]})"));
  // The clients are told to die; the command name itself is not passed on.
  EXPECT_EQ(broadcasts[1], json::parse(R"({"cmd":"die"})"));
  EXPECT_EQ(out, "{\"cmd\":\"echo\",\"n\":[1,2]}\n{\"cmd\":\"killClients\"}\n");
}

TEST_F(CommandDispatcherTest, ResetLeavesAnEmptyBootscene) {
  AddRectangle("box");
  display->CreateLayer("extra", 3);
  Run(R"({"cmd":"reset"})");
  // One layer is left, so extra is gone, and the empty object list shows that box went with the
  // old contents.
  ASSERT_EQ(display->RenderList().size(), 1u);
  EXPECT_TRUE(Boot()->Objects().empty());
}

TEST_F(CommandDispatcherTest, CreateLayerReplacesWithDefaultOrder) {
  AddRectangle("box");
  Boot()->Set("renderOrder", 7);
  // A taken layer name replaces the layer, unlike a taken object name, which keeps the first
  // object. The first command gives no renderOrder, so the new layer has 0 and not the 7 set on
  // the old one.
  RunAll({R"({"cmd":"createLayer","name":"bootscene"})", R"({"cmd":"createLayer","name":"top","renderOrder":5})"});
  EXPECT_TRUE(Boot()->Objects().empty());
  EXPECT_EQ(Boot()->Get<int>("renderOrder"), 0);
  EXPECT_EQ(display->GetLayer("top")->Get<int>("renderOrder"), 5);
  // The list runs from low to high renderOrder: top with 5 comes after bootscene with 0.
  EXPECT_EQ(display->RenderList().back(), display->GetLayer("top"));
}

TEST_F(CommandDispatcherTest, SetLayerActivePrintsEvenWithoutTheLayer) {
  Run(R"({"cmd":"setLayerActive","layer":"bootscene","active":false})");
  EXPECT_FALSE(Boot()->Get<bool>("active"));
  // nlohmann::json keeps object keys sorted, so active is printed before cmd although the command
  // was sent with cmd first.
  const std::string line = "{\"active\":false,\"cmd\":\"setLayerActive\",\"layer\":\"bootscene\"}\n";
  EXPECT_EQ(out, line + line + "SET LAYER bootscene ACTIVE 0\n");
  Run(R"({"cmd":"setLayerActive","layer":"none","active":true})");
  // For an unknown layer the command is still printed twice, but the result line is left out.
  EXPECT_EQ(Lines(out), 2);
  EXPECT_EQ(out.find("SET LAYER"), std::string::npos);
}

TEST_F(CommandDispatcherTest, RemoveLayerPrintsAgainAndRemoves) {
  display->CreateLayer("gone", 1);
  Run(R"({"cmd":"removeLayer","layer":"gone"})");
  EXPECT_EQ(display->GetLayer("gone"), nullptr);
  const std::string line = "{\"cmd\":\"removeLayer\",\"layer\":\"gone\"}\n";
  // Only the first two lines are compared, because removing the layer may print more after them.
  EXPECT_EQ(out.substr(0, 2 * line.size()), line + line);
}

TEST_F(CommandDispatcherTest, MoveObjectLeavesAbsentAxis) {
  AddRectangle("box");
  Run(R"({"cmd":"moveObject","layer":"bootscene","name":"box","x":30})");
  EXPECT_EQ(Find("box")->Get<int>("x"), 30);
  EXPECT_EQ(Find("box")->Get<int>("y"), 10);
  Run(R"({"cmd":"moveObject","layer":"bootscene","name":"box","x":1,"y":2})");
  EXPECT_EQ(Find("box")->Get<int>("x"), 1);
  EXPECT_EQ(Find("box")->Get<int>("y"), 2);
  // The box now has its corner at 1,2, so 2,3 lies one pixel inside it each way.
  EXPECT_TRUE(Near(Drawn(2, 3), {0, 255, 0, 255}));
}

TEST_F(CommandDispatcherTest, SetActiveHidesTheObject) {
  AddRectangle("box");
  Run(R"({"cmd":"setActive","layer":"bootscene","name":"box","active":false})");
  EXPECT_FALSE(Find("box")->Get<bool>("active"));
  // With the only object hidden nothing is drawn there, and the pixel stays fully transparent.
  EXPECT_TRUE(Near(Drawn(12, 12), {0, 0, 0, 0}));
}

TEST_F(CommandDispatcherTest, CreateImageObjectFromTheAssetFolderOnly) {
  Run("{\"cmd\":\"createImageObject\",\"layer\":\"bootscene\",\"name\":\"img\",\"x\":5,\"y\":6,"
      "\"renderOrder\":2,\"active\":true,\"filePath\":\"" + assets.File("red.png") + "\"}");
  auto image = std::dynamic_pointer_cast<ImageObject>(Find("img"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Get<int>("renderOrder"), 2);
  EXPECT_TRUE(Near(Drawn(6, 7), {255, 0, 0, 255}));

  // Four ways to miss: a file in another folder, a path that begins with the asset folder but
  // climbs out of it, a file that does not exist, and the folder itself. Cutting five characters
  // off the outside path lets it follow the "..", which fits folders that lie directly under a
  // parent such as /tmp/.
  for (const std::string& path :
       {outside.File("blue.png"), assets.Path() + "/../" + outside.Path().substr(5) + "/blue.png",
        assets.File("missing.png"), assets.Path()}) {
    Run("{\"cmd\":\"createImageObject\",\"layer\":\"bootscene\",\"name\":\"other\",\"x\":0,"
        "\"y\":0,\"renderOrder\":0,\"active\":true,\"filePath\":\"" + path + "\"}");
    EXPECT_EQ(Find("other"), nullptr) << path;
    // Each refused path gives one line, so a failed load is not reported a second time further up.
    EXPECT_EQ(Lines(err), 1) << path;
  }
}

TEST_F(CommandDispatcherTest, CreatingATakenNameKeepsTheFirstObject) {
  AddRectangle("box");
  auto first = Find("box");
  Run("{\"cmd\":\"createImageObject\",\"layer\":\"bootscene\",\"name\":\"box\",\"x\":0,\"y\":0,"
      "\"renderOrder\":0,\"active\":true,\"filePath\":\"" + assets.File("red.png") + "\"}");
  EXPECT_EQ(Find("box"), first);
  EXPECT_NE(err.find("An object with this name already exists"), std::string::npos) << err;
  // The image is built before the name clash is noticed, so the rejected object has to be
  // destroyed again; its message proves that this happened.
  EXPECT_NE(out.find("ImageObject Destroy called"), std::string::npos);
}

TEST_F(CommandDispatcherTest, RemoveObjectDestroysIt) {
  AddRectangle("box");
  // A weak pointer does not keep the object alive. It expires only if the layer and everyone else
  // gave up their references, which a shared pointer held here would prevent.
  std::weak_ptr<GameObject> held = Find("box");
  Run(R"({"cmd":"removeObject","layer":"bootscene","name":"box"})");
  EXPECT_TRUE(held.expired());
  EXPECT_TRUE(Boot()->Objects().empty());
  const std::string line = "{\"cmd\":\"removeObject\",\"layer\":\"bootscene\",\"name\":\"box\"}\n";
  EXPECT_EQ(out.substr(0, 2 * line.size()), line + line);
}

TEST_F(CommandDispatcherTest, LoadAndUnloadFonts) {
  FontRegistry* fonts = FontRegistry::GetInstance();
  auto system = fonts->Find("system24");
  std::string font = TestSupport::DejaVuPath();
  std::string copy = assets.File("font.ttf");
  {
    // The inner scope closes both streams before loadFont opens the copy; otherwise its last bytes
    // could still sit in the output buffer.
    std::ifstream in(font, std::ios::binary);
    std::ofstream o(copy, std::ios::binary);
    o << in.rdbuf();
  }
  Run("{\"cmd\":\"loadFont\",\"name\":\"system24\",\"filename\":\"" + copy + "\",\"size\":60}");
  // A taken font name keeps the font already registered: the same pointer is found after the
  // attempt to load size 60.
  EXPECT_EQ(fonts->Find("system24"), system);

  // Sizes from 1 to 512 are accepted, so 0 and 513 fail just outside the range. The third case has
  // a good size but names the font at its own place outside the asset folder.
  struct {
    std::string file;
    int size;
    bool loads;
  } cases[] = {{copy, 0, false},  {copy, 513, false}, {font, 20, false},
               {copy, 512, true}, {copy, 1, true}};
  int n = 0;
  for (const auto& c : cases) {
    // The keys run from f0 to f4 in table order. Only f3 and f4 load, which is why f4 can be
    // unloaded below.
    std::string key = "f" + std::to_string(n++);
    Run("{\"cmd\":\"loadFont\",\"name\":\"" + key + "\",\"filename\":\"" + c.file +
        "\",\"size\":" + std::to_string(c.size) + "}");
    EXPECT_EQ(fonts->Find(key) != nullptr, c.loads) << c.file << " " << c.size;
    EXPECT_EQ(Lines(err), c.loads ? 0 : 1) << err;
  }
  size_t count = fonts->Fonts().size();
  // Unloading an unknown name is no error and leaves the count alone.
  Run(R"({"cmd":"unloadFont","name":"nothing"})");
  EXPECT_EQ(fonts->Fonts().size(), count);
  Run(R"({"cmd":"unloadFont","name":"f4"})");
  EXPECT_EQ(fonts->Find("f4"), nullptr);
  EXPECT_EQ(fonts->Fonts().size(), count - 1);
}

TEST_F(CommandDispatcherTest, SetLevelsChangesNothing) {
  AddRectangle("box");
  json before = Find("box")->Properties();
  Run(R"({"cmd":"setLevels","layer":"bootscene","name":"box","level":3})");
  EXPECT_EQ(Find("box")->Properties(), before);
  // The single line is the command itself; setLevels is accepted without a complaint and without
  // an effect.
  EXPECT_EQ(Lines(out), 1);
  EXPECT_TRUE(err.empty());
}

TEST_F(CommandDispatcherTest, CreateRectangleDrawsAndNeedsALayer) {
  AddRectangle("box");
  ASSERT_TRUE(std::dynamic_pointer_cast<RectangleObject>(Find("box")));
  EXPECT_TRUE(Near(Drawn(12, 12), {0, 255, 0, 255}));
  // All other parameters are valid, so the missing layer alone stops the rectangle, and it does so
  // silently.
  Run(R"({"cmd":"createRectangle","name":"nolayer","x":0,"y":0,"w":4,"h":4,"renderOrder":0,"active":true,"color":[1,1,1,1],"border":0,"borderColor":[0,0,0,0]})");
  EXPECT_EQ(Boot()->Objects().size(), 1u);
  EXPECT_TRUE(err.empty());
}

TEST_F(CommandDispatcherTest, SetRectangleColorChangesTheFill) {
  AddRectangle("box");
  Run(R"({"cmd":"setRectangleColor","layer":"bootscene","name":"box","color":[0,0,255,255]})");
  EXPECT_TRUE(Near(Drawn(12, 12), {0, 0, 255, 255}));
  Run("{\"cmd\":\"createImageObject\",\"layer\":\"bootscene\",\"name\":\"img\",\"x\":40,\"y\":40,"
      "\"renderOrder\":2,\"active\":true,\"filePath\":\"" + assets.File("red.png") + "\"}");
  json before = Find("img")->Properties();
  // An image object exists but has no fill to set. This counts as an error with one line, unlike
  // an object that cannot be found.
  Run(R"({"cmd":"setRectangleColor","layer":"bootscene","name":"img","color":[0,0,255,255]})");
  EXPECT_EQ(Find("img")->Properties(), before);
  EXPECT_EQ(Lines(err), 1);
}

TEST_F(CommandDispatcherTest, TweenAndScaleAnimateWithEaseInOutQuad) {
  AddRectangle("box");
  Run(R"({"cmd":"tweenTo","layer":"bootscene","name":"box","x":110,"y":50,"speed":2})");
  Run(R"({"cmd":"scaleTo","layer":"bootscene","name":"box","sx":5,"sy":9,"speed":2})");
  auto box = Find("box");
  // Two properties for each command fill slots 0 to 3. The speed is a duration in seconds, so 2
  // becomes 2000 ms.
  for (int i = 0; i < 4; ++i) {
    const Animation& a = box->Slot(i);
    EXPECT_EQ(a.func, LerpFunc::EaseInOutQuad);
    EXPECT_EQ(a.endTime - a.startTime, 2000u);
  }
  Clock::Advance(1000);
  box->Update(Clock::Now());
  // Half of the 2000 ms has passed, and this easing is at exactly one half there: from 10 to 110
  // that gives 60.
  EXPECT_EQ(box->Get<int>("x"), 60);
  Clock::Advance(1000);
  // The clock stands still over these four calls, as many as there are animations, before the end
  // values are read.
  box->Update(Clock::Now());
  box->Update(Clock::Now());
  box->Update(Clock::Now());
  box->Update(Clock::Now());
  EXPECT_EQ(box->Get<int>("x"), 110);
  EXPECT_EQ(box->Get<int>("y"), 50);
  EXPECT_EQ(box->Get<int>("scaleX"), 5);
  EXPECT_EQ(box->Get<int>("scaleY"), 9);
}

TEST_F(CommandDispatcherTest, TweenWithoutYHasStartedX) {
  AddRectangle("box");
  Run(R"({"cmd":"tweenTo","layer":"bootscene","name":"box","x":100,"speed":1})");
  // The axes are started one after the other: x is already running when the missing y raises the
  // error, and it is not taken back.
  EXPECT_EQ(Find("box")->Slot(0).lval, "x");
  EXPECT_TRUE(Find("box")->Slot(1).lval.empty());
  EXPECT_EQ(Lines(err), 1);
  // A negative speed, one above an hour and a number sent as a string are each turned down with
  // one line.
  for (const char* speed : {"-1", "3601", "\"2\""}) {
    Run(std::string(R"({"cmd":"tweenTo","layer":"bootscene","name":"box","x":1,"y":1,"speed":)") +
        speed + "}");
    EXPECT_EQ(Lines(err), 1) << speed;
  }
}

TEST_F(CommandDispatcherTest, TweenThatCannotRunBetweenItsValuesIsRefused) {
  AddRectangle("box");
  // An animation needs ends and a distance it can compute with. In the second case both ends are
  // 2^30 from zero, but the distance of 2^31 no longer fits an int. In the third the distance
  // would fit, yet the end 2^30 + 1 is refused.
  const struct {
    const char* position;
    const char* tween;
  } cases[] = {
      {R"("x":2147483647,"y":0)", R"("x":0,"y":0)"},
      {R"("x":-1073741824,"y":0)", R"("x":1073741824,"y":0)"},
      {R"("x":0,"y":0)", R"("x":1073741825,"y":0)"},
      {R"("x":0,"y":0)", R"("x":0,"y":-2147483648)"},
  };
  for (const auto& c : cases) {
    Run(std::string(R"({"cmd":"moveObject","layer":"bootscene","name":"box",)") + c.position +
        "}");
    Run(std::string(R"({"cmd":"tweenTo","layer":"bootscene","name":"box","speed":1,)") +
        c.tween + "}");
    EXPECT_EQ(Lines(err), 1) << c.tween;
    EXPECT_NE(err.find("Cannot animate"), std::string::npos) << err;
    // A tween refused on y can leave x running, as in the last case, and that must not reach into
    // the next one.
    Find("box")->StopAnimations();
  }
  Run(R"({"cmd":"setProperty","layer":"bootscene","name":"box","property":"scaleY","value":2147483647})");
  Run(R"({"cmd":"scaleTo","layer":"bootscene","name":"box","sx":2,"sy":1,"speed":1})");
  // scaleX starts before scaleY is refused for its huge start value, the same half-done state as
  // with a missing y.
  EXPECT_EQ(Find("box")->Slot(0).lval, "scaleX");
  EXPECT_TRUE(Find("box")->Slot(1).lval.empty());
  EXPECT_EQ(Lines(err), 1);
}

TEST_F(CommandDispatcherTest, SetPropertyOnObjectOrLayer) {
  AddRectangle("box");
  // With a name the object is set, without one the layer, which takes a JSON value of any shape
  // under x. An unknown name does not fall back to the layer.
  RunAll({R"({"cmd":"setProperty","layer":"bootscene","name":"box","property":"w","value":3})",
       R"({"cmd":"setProperty","layer":"bootscene","property":"x","value":{"k":[1]}})",
       R"({"cmd":"setProperty","layer":"bootscene","name":"nobody","property":"w","value":9})"});
  EXPECT_EQ(Find("box")->Get<int>("w"), 3);
  EXPECT_EQ(Boot()->Properties()["x"], json::parse(R"({"k":[1]})"));
  EXPECT_TRUE(err.empty());
  // The name cannot be changed through setProperty; the attempt is reported and the old name
  // stays.
  Run(R"({"cmd":"setProperty","layer":"bootscene","name":"box","property":"name","value":"b"})");
  EXPECT_EQ(Find("box")->Get<std::string>("name"), "box");
  EXPECT_EQ(Lines(err), 1);
}

TEST_F(CommandDispatcherTest, InvokeRunsTheAnimationCommand) {
  AddRectangle("box");
  // Without obj the animation runs on the layer itself, in that layer's own slot 0. An unknown obj
  // starts nothing and reports nothing.
  RunAll({R"({"cmd":"invoke","layer":"bootscene","obj":"box","func_name":"animate_to","lval":"x","end_val":40,"func":0,"duration":1})",
       R"({"cmd":"invoke","layer":"bootscene","func_name":"animate_to","lval":"y","end_val":20,"func":0,"duration":1})",
       R"({"cmd":"invoke","layer":"bootscene","obj":"nobody","func_name":"animate_to","lval":"x","end_val":1,"func":0,"duration":1})"});
  EXPECT_EQ(Find("box")->Slot(0).endVal, 40);
  EXPECT_EQ(Boot()->Slot(0).lval, "y");
  EXPECT_EQ(Boot()->Slot(0).endVal, 20);
  EXPECT_TRUE(err.empty());
}

TEST_F(CommandDispatcherTest, MissingTargetsChangeNothing) {
  AddRectangle("box");
  json before = Find("box")->Properties();
  const char* commands[] = {"moveObject", "setActive", "tweenTo", "scaleTo",
                            "setRectangleColor", "removeObject", "setProperty", "invoke",
                            "createRectangle", "createImageObject"};
  for (const char* cmd : commands) {
    for (const char* where : {R"("layer":"none","name":"box")", R"("layer":"bootscene","name":"x")",
                              R"("name":"box")"}) {
      // One set of parameters is sent with every command, so each finds its own and the bad target
      // is what stops it.
      Run(std::string("{\"cmd\":\"") + cmd + "\"," + where +
          R"(,"x":1,"y":1,"active":false,"speed":1,"sx":1,"sy":1,"color":[1,1,1,1],"property":"w","value":1,"func_name":"animate_to","lval":"x","end_val":1,"func":0,"duration":1})");
      if (std::string(where).find("\"layer\":\"bootscene\"") != std::string::npos &&
          (std::string(cmd) == "setProperty" || std::string(cmd) == "invoke" ||
           std::string(cmd).rfind("create", 0) == 0))
        continue;  // these target the layer, which exists
      EXPECT_EQ(Find("box")->Properties(), before) << cmd << " " << where;
      EXPECT_EQ(Boot()->Objects().size(), 1u) << cmd << " " << where;
      EXPECT_TRUE(err.empty()) << cmd << " " << where << ": " << err;
    }
  }
}

TEST_F(CommandDispatcherTest, FailingCommandsReportOneLineAndTheNextRuns) {
  const char* bad[] = {
      R"({"cmd":"createLayer"})",
      R"({"cmd":"createLayer","name":5})",
      R"({"cmd":"createLayer","name":"a","renderOrder":1e300})",
      R"({"cmd":"createLayer","name":"a","renderOrder":"1"})",
      R"({"cmd":7})",
      R"({"cmd":"echo","layer":3})",
      R"({"cmd":"setActive","layer":"bootscene","name":1})",
      R"({"cmd":"createRectangle","layer":"bootscene","name":"r","x":0,"y":0,"w":1,"h":1,"renderOrder":0,"active":true,"color":[1,2,3],"border":0,"borderColor":[0,0,0,0]})",
      R"({"cmd":"createRectangle","layer":"bootscene","name":"r","x":0,"y":0,"w":1,"h":1,"renderOrder":0,"active":true,"color":[1,2,3,256],"border":0,"borderColor":[0,0,0,0]})",
      R"({"cmd":"createRectangle","layer":"bootscene","name":"r","x":0,"y":0,"w":1,"h":1,"renderOrder":0,"active":1,"color":[1,2,3,4],"border":0,"borderColor":[0,0,0,0]})",
  };
  for (const char* line : bad) {
    // Both lines go through one call, which shows that a failure ends its own command and not the
    // pass.
    RunAll({line, R"({"cmd":"createLayer","name":"after"})"});
    EXPECT_EQ(Lines(err), 1) << line << ": " << err;
    EXPECT_TRUE(display->GetLayer("after")) << line;
    EXPECT_EQ(Boot()->FindObject("r"), nullptr) << line;
    // Without this the next round would find the layer of the round before and pass even if its
    // own command never ran.
    display->RemoveLayer("after");
  }
}

TEST_F(CommandDispatcherTest, NonObjectsAndUnknownCommandsArePrintedAndIgnored) {
  RunAll({"null", "[1]", "\"echo\"", "3", "true", R"({"no":"cmd"})", R"({"cmd":"fly"})"});
  EXPECT_EQ(out, "null\n[1]\n\"echo\"\n3\ntrue\n{\"no\":\"cmd\"}\n{\"cmd\":\"fly\"}\n");
  // The five values that are no objects are reported. An object without cmd or with an unknown one
  // is printed but otherwise ignored.
  EXPECT_EQ(Lines(err), 5);
  EXPECT_TRUE(broadcasts.empty());
}

TEST_F(CommandDispatcherTest, BooleansCountAsNumbers) {
  // The conversion goes one way: true serves as the number 1, while the number 1 is refused where
  // active needs a boolean.
  Run(R"({"cmd":"createLayer","name":"b","renderOrder":true})");
  EXPECT_EQ(display->GetLayer("b")->Get<int>("renderOrder"), 1);
}

TEST_F(CommandDispatcherTest, RunsOnlyWhatWasQueuedWhenCalled) {
  // Each echo queues another command, as a client would while the call runs.
  CommandDispatcher chained{[this](const json&) { queue.PushLine(R"({"cmd":"echo"})"); },
                            assets.Path()};
  queue.PushLine(R"({"cmd":"echo"})");
  queue.PushLine(R"({"cmd":"echo"})");
  testing::internal::CaptureStdout();
  chained.ProcessCommands(queue);
  testing::internal::GetCapturedStdout();
  // Both original commands ran and each left one behind. Running until the queue is empty would
  // never end here.
  EXPECT_EQ(queue.Size(), 2u);
}

// Each echo takes `cost` ms on the program's clock. A call starts no command once it has run for
// its budget (never more than kBudgetMs); the next call goes on with the rest, in order, and a
// call always runs one.
TEST_F(CommandDispatcherTest, CallStopsStartingCommandsOnceItsBudgetIsSpent) {
  constexpr uint32_t kFull = CommandDispatcher::kBudgetMs;
  // A command starts while the time spent is below the budget. At cost 2 four start at 0, 2, 4 and
  // 6 ms and the fifth would start at 8, so the table holds for a full budget of 7 or 8 ms. A
  // budget of 100 gives the same split because it is cut down to the full one.
  struct {
    uint32_t cost, budget;
    std::vector<size_t> perCall;
  } cases[] = {
      {0, kFull, {7}},
      {1, kFull, {7}},
      {2, kFull, {4, 3}},
      {3, kFull, {3, 3, 1}},
      {kFull, kFull, {1, 1, 1, 1, 1, 1, 1}},
      {100, kFull, {1, 1, 1, 1, 1, 1, 1}},
      {1, 3, {3, 3, 1}},
      {1, 1, {1, 1, 1, 1, 1, 1, 1}},
      {0, 0, {1, 1, 1, 1, 1, 1, 1}},
      {2, 100, {4, 3}},
  };
  for (const auto& c : cases) {
    std::vector<int> ran;
    CommandDispatcher slow{[&](const json& v) {
                             ran.push_back(v["n"]);
                             Clock::Advance(c.cost);
                           },
                           assets.Path()};
    for (int n = 0; n < 7; ++n) queue.PushLine(R"({"cmd":"echo","n":)" + std::to_string(n) + "}");
    std::vector<size_t> perCall;
    testing::internal::CaptureStdout();
    // The limit of ten calls ends the loop should a call ever run nothing.
    while (queue.Size() > 0 && perCall.size() < 10) {
      size_t before = ran.size();
      slow.ProcessCommands(queue, c.budget);
      perCall.push_back(ran.size() - before);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(perCall, c.perCall) << "cost " << c.cost << " budget " << c.budget;
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "cost " << c.cost << " budget " << c.budget;
  }
}
