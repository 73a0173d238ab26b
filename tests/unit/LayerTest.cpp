/*
 * Drives Layer and DisplayManager with Probe objects that append each update, render and destroy
 * to a log, so the tests can tell which passes ran and in what order. Pixels read back from a 64
 * by 32 software screen show stacking and offsets, which the log cannot. The Layer tests own their
 * layer directly, while the DisplayManager tests work on the shared instance, where Reset builds
 * the "bootscene" layer they draw into.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/Font.h"
#include "display/FontRegistry.h"
#include "tests/unit/TestSupport.h"

namespace {

// Records its passes and fills its rectangle (shifted by the layer offsets) in its colour.
class Probe : public GameObject {
 public:
  // The log is borrowed, not owned, so it must live longer than the probe.
  Probe(const std::string& name, int order, std::vector<std::string>* log, bool active = true)
      : GameObject(name, 0, 0, 4, 4, order, active), log(log) {}
  // The entry is written after the base update, so it means that update returned normally.
  void Update(uint32_t ticks) override {
    GameObject::Update(ticks);
    log->push_back("update " + Get<std::string>("name"));
  }
  void Render(SDL_Renderer* r) override {
    // Logged before the properties are read, so a render that then throws on a badly typed x still
    // counts as attempted.
    log->push_back("render " + Get<std::string>("name"));
    SDL_Rect rect{Get<int>("x") + Get<int>("xOffset"), Get<int>("y") + Get<int>("yOffset"),
                  Get<int>("w"), Get<int>("h")};
    SDL_SetRenderDrawColor(r, Get<uint8_t>("r"), Get<uint8_t>("g"), Get<uint8_t>("b"), 255);
    SDL_RenderFillRect(r, &rect);
    GameObject::Render(r);
  }
  // Leaves out the base class work: all that matters here is whether and when Destroy is called.
  void Destroy() override { log->push_back("destroy " + Get<std::string>("name")); }
  std::vector<std::string>* log;
};

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::Set(1000); }
  std::shared_ptr<Probe> Add(const std::string& name, int order, bool active = true) {
    auto p = std::make_shared<Probe>(name, order, &log, active);
    layer.AddObject(p);
    return p;
  }
  std::vector<std::string> Renders() {
    // Dropping older entries leaves just this pass. The prefix "render " has seven characters, so
    // substr(7) yields the bare name.
    log.clear();
    layer.Render(nullptr == screen ? nullptr : screen->Renderer());
    std::vector<std::string> out;
    for (auto& l : log)
      if (l.rfind("render ", 0) == 0) out.push_back(l.substr(7));
    return out;
  }
  std::unique_ptr<TestSupport::SoftwareScreen> screen =
      std::make_unique<TestSupport::SoftwareScreen>(64, 32);
  std::vector<std::string> log;  // outlives the layer, which logs its objects' destruction
  Layer layer{"scene", 0};
};

TEST_F(LayerTest, DrawsInRenderOrderSortedAtAddition) {
  Add("five", 5);
  auto one = Add("one", 1);
  Add("three", 3);
  EXPECT_EQ(Renders(), (std::vector<std::string>{"one", "three", "five"}));
  // Changing the property does not sort anything, so "one" stays in front for now. The next
  // AddObject sorts the whole list and moves it to the end.
  one->Set("renderOrder", 9);
  EXPECT_EQ(Renders(), (std::vector<std::string>{"one", "three", "five"}));
  // Objects of equal order keep the order in which they were added, here behind the existing
  // "three".
  Add("tie-a", 3);
  Add("tie-b", 3);
  EXPECT_EQ(Renders(), (std::vector<std::string>{"three", "tie-a", "tie-b", "five", "one"}));
}

TEST_F(LayerTest, DuplicateNameThrowsAndChangesNothing) {
  Add("a", 0);
  auto other = std::make_shared<Probe>("a", 0, &log);
  EXPECT_THROW(layer.AddObject(other), const char*);
  // The refused object must be in neither the render list nor the name map, and the first "a" must
  // still be the one found.
  EXPECT_EQ(layer.RenderList().size(), 1u);
  EXPECT_NE(layer.FindObject("a"), other);
  EXPECT_EQ(layer.FindObject("missing"), nullptr);
  EXPECT_EQ(layer.Objects().size(), 1u);
}

TEST_F(LayerTest, DisposedObjectsGoInOnePassAndOthersUpdateOnce) {
  Add("a", 0);
  // Two disposed neighbours check that removing one does not make the loop skip the next: c must
  // still get its update and its destroy.
  Add("b", 1)->Set("dispose", true);
  Add("c", 2)->Set("dispose", true);
  Add("d", 3);
  auto e = Add("e", 4, false);
  // An inactive object is disposed of as well, but without an update first, so e appears in the
  // log only as destroyed.
  e->Set("dispose", true);
  auto f = Add("f", 5, false);
  layer.Set("x", 7);
  testing::internal::CaptureStdout();
  layer.Update(1000);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Disposed of game object b\n"), std::string::npos);
  EXPECT_NE(out.find("Disposed of game object c\n"), std::string::npos);
  EXPECT_NE(out.find("Disposed of game object e\n"), std::string::npos);
  EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b", "destroy b", "update c",
                                           "destroy c", "update d", "destroy e"}));
  // The remaining three are a, d and the inactive f.
  EXPECT_EQ(layer.RenderList().size(), 3u);
  EXPECT_EQ(f->Get<int>("xOffset"), 7);  // inactive objects still get offsets
}

TEST_F(LayerTest, LayerPositionMovesItsObjects) {
  auto p = Add("p", 0);
  p->Set<uint8_t>("r", 255);
  layer.Set("x", 20);
  // The update copies the layer position into each object's offsets, so it has to run before the
  // render. The 4 pixel wide probe then covers x from 20 to 23, and its own position at 0 stays
  // empty.
  layer.Update(1000);
  screen->Clear();
  layer.Render(screen->Renderer());
  EXPECT_TRUE(TestSupport::Near(screen->Pixel(21, 1), {255, 0, 0, 255}));
  EXPECT_TRUE(TestSupport::Near(screen->Pixel(1, 1), {0, 0, 0, 0}));
}

TEST_F(LayerTest, LayerAnimationRunsBeforeChildren) {
  auto p = Add("p", 0);
  layer.Animate("x", 0, 100, LerpFunc::Linear, 1);
  Clock::Set(1500);
  layer.Update(1500);
  // After 500 of 1000 ms the layer's x is 50. Had the children been updated first, they would have
  // received the old position and lagged one frame behind.
  EXPECT_EQ(p->Get<int>("xOffset"), 50);
}

TEST_F(LayerTest, RemovalGoesByTheLayersOwnKey) {
  auto p = Add("p", 0);
  // The layer files objects under the name they had when added. A later change of the property
  // does not move the entry, so only "p" finds it.
  p->Set("name", std::string("renamed"));
  EXPECT_EQ(layer.RemoveObject("renamed"), nullptr);
  EXPECT_EQ(layer.RemoveObject("p"), p);
  EXPECT_TRUE(layer.RenderList().empty());
  EXPECT_TRUE(log.empty());  // handed back, not destroyed

  auto q = Add("q", 0);
  q->Set("name", std::string("other"));
  // Disposal has to use the layer's key too. Going by the current name "other" would find nothing
  // and leave the object in the map.
  q->Set("dispose", true);
  testing::internal::CaptureStdout();
  layer.Update(1000);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(layer.Objects().empty());
}

TEST_F(LayerTest, BadPropertySkipsTheObjectAndLogsOnce) {
  auto bad = Add("bad", 0);
  Add("good", 1);
  // A string where a bool is expected makes the update of this one object fail. The layer must
  // catch that per object, as the three updates of "good" prove.
  bad->Set("active", std::string("yes"));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    layer.Update(1000);
    layer.Render(screen->Renderer());
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(log.begin(), log.end(), "update good"), 3);
  size_t first = err.find("bad in update");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(err.find("bad in update", first + 1), std::string::npos);
  // Clean again, then broken again: reported again.
  bad->Set("active", true);
  // One faultless update and render end the run of failures, which allows the next failure to be
  // reported again.
  layer.Update(1000);
  layer.Render(screen->Renderer());
  bad->Set("x", std::string("left"));
  // The second fault is a string in x, which first shows up while rendering, and two renders must
  // again give a single report.
  testing::internal::CaptureStderr();
  layer.Render(screen->Renderer());
  layer.Render(screen->Renderer());
  err = testing::internal::GetCapturedStderr();
  first = err.find("bad in render");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(err.find("bad in render", first + 1), std::string::npos);
}

class DisplayManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::Set(1000);
    // The path must be known before Reset, which opens the system fonts from it.
    dm->SetSystemFontPath(TestSupport::DejaVuPath());
  }
  // Outlives the screen, which takes the scene's objects with it and so logs their Destroy.
  std::vector<std::string> log;
  TestSupport::SoftwareScreen screen{64, 32};
  DisplayManager* dm = DisplayManager::GetInstance();
};

TEST_F(DisplayManagerTest, CreateReplacesAndGetDoesNotAdd) {
  auto first = dm->CreateLayer("bootscene", 0);
  first->AddObject(std::make_shared<Probe>("p", 0, &log));
  auto second = dm->CreateLayer("bootscene", 0);
  // Holding on to the first layer keeps its address in use, so the new layer cannot happen to get
  // the same one. Its probe is destroyed on replacement even though the handle lives on.
  EXPECT_NE(first, second);
  EXPECT_EQ(log, (std::vector<std::string>{"destroy p"}));
  EXPECT_EQ(dm->GetLayer("nothing"), nullptr);
  // Looking up an unknown name must not insert an empty layer.
  EXPECT_EQ(dm->RenderList().size(), 1u);
}

TEST_F(DisplayManagerTest, LayersDrawInOrderAndInactiveOnesSleep) {
  dm->Reset();
  auto top = dm->CreateLayer("top", 10);
  auto back = dm->GetLayer("bootscene");
  auto red = std::make_shared<Probe>("red", 0, &log);
  red->Set<uint8_t>("r", 255);
  auto blue = std::make_shared<Probe>("blue", 0, &log);
  blue->Set<uint8_t>("b", 255);
  back->AddObject(red);
  top->AddObject(blue);
  dm->Update(1000, false);
  dm->Render();
  // Both probes cover this pixel, and the layer with order 10 is drawn last, so blue hides red.
  // Once that layer is inactive red shows through, and blue is not updated either.
  EXPECT_TRUE(TestSupport::Near(screen.Pixel(1, 1), {0, 0, 255, 255}));
  top->Set("active", false);
  log.clear();
  dm->Update(1000, false);
  dm->Render();
  EXPECT_TRUE(TestSupport::Near(screen.Pixel(1, 1), {255, 0, 0, 255}));
  EXPECT_EQ(std::count(log.begin(), log.end(), "update blue"), 0);
}

TEST_F(DisplayManagerTest, FrameStartsFromTransparentBlack) {
  dm->Reset();
  // Leaves both the target and the renderer's draw colour red, so Render has to choose its own
  // clearing colour, alpha included.
  SDL_SetRenderDrawColor(screen.Renderer(), 255, 0, 0, 255);
  SDL_RenderFillRect(screen.Renderer(), nullptr);
  dm->Render();
  EXPECT_TRUE(TestSupport::Near(screen.Pixel(5, 5), {0, 0, 0, 0}));
}

TEST_F(DisplayManagerTest, ResetBuildsBootsceneAndKeepsFonts) {
  dm->CreateLayer("extra", 3);
  dm->Reset();
  ASSERT_NE(dm->GetLayer("bootscene"), nullptr);
  EXPECT_EQ(dm->GetLayer("extra"), nullptr);
  auto* fonts = FontRegistry::GetInstance();
  auto f24 = fonts->Find("system24");
  ASSERT_NE(f24, nullptr);
  EXPECT_EQ(f24->Size(), 24);
  EXPECT_EQ(fonts->Find("system48")->Size(), 48);
  // With this path a font could not be opened again, so finding the same pointer afterwards proves
  // that the loaded fonts were kept.
  dm->SetSystemFontPath("/nonexistent.ttf");  // a second reset opens nothing
  dm->Reset();
  EXPECT_EQ(fonts->Find("system24"), f24);
  EXPECT_EQ(dm->RenderList().size(), 1u);
}

TEST_F(DisplayManagerTest, PrintLayersListsNameAndVisibility) {
  dm->Reset();
  dm->CreateLayer("hud", 5)->Set("active", false);
  testing::internal::CaptureStdout();
  dm->PrintLayers();
  // Inactive layers are listed too, and the flag is printed as 1 or 0.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "bootscene - visible: 1\nhud - visible: 0\n");
}

}  // namespace
