/*
 * Checks three pieces of scene support: looking up and logging sound names, building display
 * objects from constant rows, and holding a loading screen. The sound tests need only a constant
 * table and captured stdout. The other tests share a fixture that resets the DisplayManager
 * singleton and empties the SDL event queue, because both outlive a single test. The loading test
 * puts a counting object in the boot layer, queues events, runs the hold, then reads both the
 * counts and what is left in the queue.
 */
#include <gtest/gtest.h>

#include <string>

#include "display/DisplayManager.h"
#include "display/GameObject.h"
#include "display/ImageObject.h"
#include "display/Layer.h"
#include "display/RectangleObject.h"
#include "display/SpriteSheet.h"
#include "rules/wpc/LoadingScreen.h"
#include "rules/wpc/SceneRow.h"
#include "rules/wpc/SoundNameTable.h"
#include "tests/unit/TestSupport.h"

namespace {

// Each entry is sound, bank, name. The null name and the repeated 81/122 pair are deliberate: they
// cover an entry without text and a later duplicate that must lose to "GameStart".
const SoundNameEntry kNames[] = {
    {81, 0, "Sound81"},
    {81, 122, "GameStart"},
    {5, 2, nullptr},
    {81, 122, "Shadowed"},
};

TEST(SoundNameTable, TheFirstEntryMatchingSoundAndBankNamesTheCommand) {
  const SoundNameTable table(kNames);
  EXPECT_EQ(table.Size(), 4u);
  EXPECT_STREQ(table.Find(81, 0), "Sound81");
  EXPECT_STREQ(table.Find(81, 122), "GameStart");
  // Sound and bank are not interchangeable. Swapping them finds nothing, and a miss gives an empty
  // string rather than null, as does a null name or an empty table.
  EXPECT_STREQ(table.Find(122, 81), "");
  EXPECT_STREQ(table.Find(5, 2), "");
  EXPECT_STREQ(SoundNameTable().Find(0, 0), "");
}

TEST(SoundNameTable, TheLogDecodesTheBytesAsTheDispatchDoes) {
  const SoundNameTable table(kNames);
  struct Case {
    uint8_t bytes[3];
    int count;
    const char* line;
  };
  // With two or more bytes the bank comes first, so 122, 81 means sound 81 in bank 122, and a
  // third byte changes nothing. With a count of 1 or 0 the first byte is the sound in bank 0, so
  // 81, 122 with count 0 logs Sound81. An unknown sound leaves the name blank, hence the two
  // spaces.
  const Case cases[] = {
      {{81, 0, 0}, 1, "Sound Sound81 playing\n"},
      {{122, 81, 0}, 2, "Sound GameStart playing\n"},
      {{122, 81, 9}, 3, "Sound GameStart playing\n"},
      {{81, 122, 0}, 0, "Sound Sound81 playing\n"},
      {{7, 0, 0}, 1, "Sound  playing\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    table.LogCommand(c.bytes, c.count);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << "count " << c.count;
  }
}

class ScenePieces : public testing::Test {
 protected:
  void SetUp() override {
    TestSupport::InitMedia();
    DisplayManager::GetInstance()->SetSystemFontPath(TestSupport::DejaVuPath());
    DisplayManager::GetInstance()->Reset();
  }
  void TearDown() override {
    DisplayManager::GetInstance()->Reset();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // As a fixture member, the screen exists before SetUp runs and is destroyed after TearDown.
  TestSupport::SoftwareScreen screen{64, 48};
};

TEST_F(ScenePieces, RowsMakeTheirObjects) {
  const SceneRow image = {"spiral", SceneRow::kImage, "Modes/Spiral/spiral.png", 0, -500, 31,
                          false};
  const SceneRow rectangle = {"spiral_bg", SceneRow::kRectangle, nullptr, 3, 4, 30, true, 1280,
                              390,         {255, 125, 36, 200}};
  const SceneRow sprite = {"twinkle",
                           SceneRow::kSprite,
                           "Modes/Attract/sparkle.png",
                           50,
                           60,
                           3,
                           false,
                           32,
                           16,
                           {},
                           4,
                           16,
                           16.0f};

  auto made = image.Make();
  EXPECT_EQ(made->Get<std::string>("name"), "spiral");
  EXPECT_EQ(made->Get<int>("y"), -500);
  EXPECT_EQ(made->Get<int>("renderOrder"), 31);
  EXPECT_FALSE(made->Get<bool>("active"));
  EXPECT_NE(dynamic_cast<ImageObject*>(made.get()), nullptr);

  made = rectangle.Make();
  EXPECT_NE(dynamic_cast<RectangleObject*>(made.get()), nullptr);
  EXPECT_EQ(made->Get<int>("x"), 3);
  EXPECT_EQ(made->Get<int>("w"), 1280);
  EXPECT_EQ(made->Get<int>("h"), 390);
  EXPECT_TRUE(made->Get<bool>("active"));
  EXPECT_EQ(made->Get<int>("g"), 125);
  EXPECT_EQ(made->Get<int>("a"), 200);
  EXPECT_EQ(made->Get<int>("border"), 0);

  made = sprite.Make();
  EXPECT_NE(dynamic_cast<SpriteSheet*>(made.get()), nullptr);
  // The row holds a relative path, while the object reports it under the assets root.
  EXPECT_EQ(made->Get<std::string>("filePath"), "/boot/assets/Modes/Attract/sparkle.png");
  EXPECT_EQ(made->Get<int>("x"), 50);
  EXPECT_EQ(made->Get<int>("tileWidth"), 32);
  EXPECT_EQ(made->Get<int>("tileHeight"), 16);
  EXPECT_EQ(made->Get<int>("tilesPerRow"), 4);
  EXPECT_EQ(made->Get<int>("frameCount"), 16);
  EXPECT_EQ(made->Get<int>("fps"), 16);
  EXPECT_FALSE(made->Get<bool>("active"));
}

// Draws a mark on every pass and records the ticks it was updated with.
class PassCounter : public GameObject {
 public:
  PassCounter() : GameObject("counter", 0, 0, 1, 1, 0, true) {}
  void Update(uint32_t ticks) override {
    updates.push_back(ticks);
    GameObject::Update(ticks);
  }
  void Render(SDL_Renderer* renderer) override {
    ++draws;
    GameObject::Render(renderer);
  }
  std::vector<uint32_t> updates;
  int draws = 0;
};

TEST_F(ScenePieces, LoadingPassesDrawTenTimesAndKeepWhatEndsTheProgram) {
  auto counter = std::make_shared<PassCounter>();
  DisplayManager::GetInstance()->GetLayer(DisplayManager::kBootScene)->AddObject(counter);
  // Start from an empty queue so the polls below see only events pushed here.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&key);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // SDL_PushEvent copies the event, so changing and reusing this struct leaves the queued ones
  // alone.
  key.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&key);
  key.key.repeat = 1;
  SDL_PushEvent(&key);

  LoadingScreen::Hold(1234);

  EXPECT_EQ(counter->draws, LoadingScreen::kPasses);
  EXPECT_EQ(counter->updates, std::vector<uint32_t>(LoadingScreen::kPasses, 1234));
  SDL_Event event;
  // Quit and the first Escape press survive in their original order; the A key and the repeated
  // Escape are gone, so the last poll finds nothing.
  ASSERT_TRUE(SDL_PollEvent(&event));
  EXPECT_EQ(event.type, SDL_QUIT);
  ASSERT_TRUE(SDL_PollEvent(&event));
  EXPECT_EQ(event.type, SDL_KEYDOWN);
  EXPECT_EQ(event.key.keysym.sym, SDLK_ESCAPE);
  EXPECT_EQ(event.key.repeat, 0);
  EXPECT_FALSE(SDL_PollEvent(&event));
}

}  // namespace
