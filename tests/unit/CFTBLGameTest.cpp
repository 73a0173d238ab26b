/*
 * Boots a game in the test rig, drives it with sound commands and a settable clock, and compares
 * the scene, the log, the started videos and drawn pixels with expected values. Whatever has to
 * influence Init, such as the grid setting or queued SDL events, is put in place before Boot. Time
 * then moves in steps through RunUntil and RunFor, or by Clock::Set and a single Pass when the log
 * of one exact tick is wanted. The idle attract tests depend on three things together: the attract
 * reference, the tick of the last sound and whether a video plays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "display/DisplayManager.h"
#include "display/ImageObject.h"
#include "display/Layer.h"
#include "display/RectangleObject.h"
#include "rules/wpc/cftbl/CFTBLSoundTable.h"
#include "tests/unit/CFTBLRig.h"
#include "tests/unit/TestSupport.h"

using namespace CFTBLTest;

namespace {

using TestSupport::Lines;

// The names come out in drawing order, rearmost first, so comparing the whole vector checks both
// which objects exist and what covers what.
std::vector<std::string> RenderNames(const Layer& layer) {
  std::vector<std::string> names;
  for (const auto& object : layer.RenderList()) names.push_back(object->Get<std::string>("name"));
  return names;
}

class CFTBLGameTest : public Rig {};

TEST_F(CFTBLGameTest, InitBuildsTheSceneAndRegistersTheSoundsInTableOrder) {
  // The registration keys, bank x 256 + sound, as the machine's table lists them.
  const unsigned keys[] = {4,   6,   8,  66, 176, 255, 156, 153, 75, 186, 9,  133, 134, 180,
                           67,  70,  72, 49, 174, 179, 122 * 256 + 62, 1, 2, 3, 5,   11,  12};
  std::vector<std::string> expected = {"CFTBLGame::Init"};
  // The log is compared line by line, so a missing, repeated or reordered registration fails. The
  // banked key is logged as 122 * 256 + 62 = 31294.
  for (unsigned key : keys) expected.push_back("Added callback at index " + std::to_string(key));
  expected.push_back("CFTBL Init done");

  EXPECT_EQ(Lines(Boot()), expected);
  EXPECT_EQ(game->soundCallbacks.size(), kCFTBLSoundCount);
  EXPECT_TRUE(game->actions.empty()) << "no delayed action after Init";

  // Tied render orders keep the order the objects were added in.
  auto layer = BootScene();
  ASSERT_TRUE(layer);
  // Lower renderOrder comes first: 6, then 12 twice, 101, 102, 110 four times, 1000 and 9999. Only
  // the ties at 12 and 110 depend on the order of adding.
  EXPECT_EQ(RenderNames(*layer),
            (std::vector<std::string>{"whirlpool", "bubbles_left", "bubbles_right",
                                      "kiss_gradientbg", "kiss_heartoverlay", "kiss_k", "kiss_i",
                                      "kiss_s", "kiss_s2", "full_screen_black", "loading"}));

  struct Expect {
    CFTBLSceneObject which;
    const char* name;
    int x, y, renderOrder, w, h;
  };
  const Expect objects[] = {
      {kLoading, "loading", 0, 0, 9999, 1024, 768},
      {kBubblesLeft, "bubbles_left", 0, 0, 12, 350, 300},
      {kBubblesRight, "bubbles_right", 0, 0, 12, 350, 300},
      {kWhirlpool, "whirlpool", -200, -300, 6, 800, 800},
      {kKissK, "kiss_k", 0, 0, 110, 200, 120},
      {kKissI, "kiss_i", 0, 0, 110, 200, 120},
      {kKissS, "kiss_s", 0, 0, 110, 200, 120},
      {kKissS2, "kiss_s2", 0, 0, 110, 200, 120},
      {kKissGradientBg, "kiss_gradientbg", 0, 0, 101, 1024, 768},
      {kKissHeartOverlay, "kiss_heartoverlay", 0, 0, 102, 300, 200},
      {kFullScreenBlack, "full_screen_black", 0, 0, 1000, 1024, 768},
  };
  for (const Expect& e : objects) {
    SCOPED_TRACE(e.name);
    auto object = Object(e.which);
    // A fatal check, because the lines below dereference the object.
    ASSERT_TRUE(object);
    EXPECT_EQ(layer->FindObject(e.name), object);
    EXPECT_EQ(object->Get<std::string>("name"), e.name);
    // The braces follow the order x, y, renderOrder, w, h on both sides. One vector comparison
    // shows the five numbers together when one is wrong.
    EXPECT_EQ(std::vector<int>({Int(e.which, "x"), Int(e.which, "y"), Int(e.which, "renderOrder"),
                                Int(e.which, "w"), Int(e.which, "h")}),
              std::vector<int>({e.x, e.y, e.renderOrder, e.w, e.h}));
    EXPECT_FALSE(Active(e.which)) << "every object is off after Init";
    // The cast gives null for an object that is not an image, such as the black rectangle, which
    // has no texture to check here.
    if (auto image = std::dynamic_pointer_cast<ImageObject>(object)) {
      EXPECT_NE(image->Texture(), nullptr) << "loaded, the JPEG images included";
    }
  }
  auto black = std::dynamic_pointer_cast<RectangleObject>(Object(kFullScreenBlack));
  ASSERT_TRUE(black);
  EXPECT_EQ(std::vector<int>({Int(kFullScreenBlack, "r"), Int(kFullScreenBlack, "g"),
                              Int(kFullScreenBlack, "b"), Int(kFullScreenBlack, "a"),
                              Int(kFullScreenBlack, "border")}),
            std::vector<int>({0, 0, 0, 255, 0}));
  // K is the current letter before any letter sound has come in.
  EXPECT_EQ(game->CurrentKissLetter(), Object(kKissK));
  // Without show_grid the grid's slot stays empty, so code that reaches for this object has to
  // expect null.
  EXPECT_FALSE(Object(kScreenGrid));
  EXPECT_EQ(layer->FindObject("screen_grid"), nullptr);
}

TEST_F(CFTBLGameTest, TheLoadingImageIsDrawnWhileInitRunsAndQuitSurvivesItsPasses) {
  // The SDL queue is shared by the process. Emptying it first makes sure that the events found at
  // the end are the two pushed here.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&key);
  SDL_PushEvent(&quit);
  Boot();
  // Nothing has drawn since the loading passes.
  EXPECT_TRUE(TestSupport::Near(Pixel(512, 384), Colour("loading.png")));
  EXPECT_FALSE(Active(kLoading));
  std::vector<Uint32> left;
  // Polling removes the events, so this both lists and empties what the loading passes left in the
  // queue.
  for (SDL_Event event; SDL_PollEvent(&event);) left.push_back(event.type);
  EXPECT_EQ(left, std::vector<Uint32>({SDL_QUIT})) << "the key press is dropped, the quit kept";
  Render();
  EXPECT_TRUE(TestSupport::Near(Pixel(512, 384), {0, 0, 0, 0})) << "an empty scene after Init";
}

TEST_F(CFTBLGameTest, ShowGridPutsTheGridUnderTheScene) {
  // Set before Boot, because Init decides whether the grid object is created.
  DisplayConfig::GetInstance()->show_grid = true;
  Boot();
  auto layer = BootScene();
  auto grid = Object(kScreenGrid);
  ASSERT_TRUE(grid);
  EXPECT_EQ(layer->FindObject("screen_grid"), grid);
  EXPECT_TRUE(Active(kScreenGrid));
  // 2 is below the whirlpool's 6, the lowest order among the other objects, so the grid is drawn
  // first.
  EXPECT_EQ(Int(kScreenGrid, "renderOrder"), 2);
  EXPECT_EQ(RenderNames(*layer).front(), "screen_grid");
  EXPECT_EQ(layer->Objects().size(), kCFTBLSceneObjectCount);
  Render();
  EXPECT_TRUE(TestSupport::Near(Pixel(800, 700), Colour("vantol-grid.png")));
  // Above the grid, the whirlpool.
  Sound(255);
  Pass();
  Render();
  // The whirlpool covers x -200 to 599 and y -300 to 499. This point is its centre, while (800,
  // 700) lies outside it and still shows the grid. The wider tolerance allows for JPEG colour
  // loss.
  EXPECT_TRUE(TestSupport::Near(Pixel(200, 100), Colour("Events/Whirlpool/whirlpool.jpg"), 6));
  EXPECT_TRUE(TestSupport::Near(Pixel(800, 700), Colour("vantol-grid.png")));
}

TEST_F(CFTBLGameTest, WithoutShowGridNothingIsDrawnWhereTheGridWouldBe) {
  Boot();
  // The constant counts the grid too, so a scene without it is one object short.
  EXPECT_EQ(BootScene()->Objects().size(), kCFTBLSceneObjectCount - 1);
  Render();
  EXPECT_TRUE(TestSupport::Near(Pixel(800, 700), {0, 0, 0, 0}));
}

TEST_F(CFTBLGameTest, ACommandIsLoggedWithItsEmptyNameThenDispatchedByBankAndSound) {
  Boot();
  EXPECT_EQ(game->FindSoundName(62, 0), "");
  EXPECT_EQ(game->FindSoundName(62, 122), "");
  // A single byte is a sound of bank 0: no handler has key 62.
  EXPECT_EQ(SoundLog(62), "Sound  playing\nCallback index triggered = 62\n");
  EXPECT_FALSE(Active(kWhirlpool));
  // The bank is the second argument: 122 * 256 + 62 = 31294. The same sound byte finds a handler
  // here and none in bank 0.
  EXPECT_EQ(SoundLog(62, 122),
            "Sound  playing\nCallback index triggered = 31294\nStarting whirlpool animation\n"
            "Animating whirlpool\n");
  EXPECT_TRUE(Active(kWhirlpool));
}

// The three lines of an idle attract at tick now.
std::string AttractLines(uint32_t now, uint32_t lav, uint32_t lst, size_t modes) {
  return "/boot/assets/Modes/Attract/clip.mp4\nNOW = " + std::to_string(now) + " LAV = " +
         std::to_string(lav) + " LST = " + std::to_string(lst) + "\nNext attract video. LAV = " +
         std::to_string(now - lav) + " LST = " + std::to_string(now - lst) +
         " IVP = 0 MSS = " + std::to_string(modes) + "\n";
}

TEST_F(CFTBLGameTest, TheIdleAttractComesAfterTwoMinutesThenEveryFiveAtTheSoonest) {
  Clock::Set(0);
  Boot();
  RunUntil(119000, 1000);
  EXPECT_TRUE(Started().empty());

  // One Pass at exactly this tick keeps the captured log to the moment the attract is due.
  Clock::Set(120000);
  testing::internal::CaptureStdout();
  Pass();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find(AttractLines(120000, 0, 0, 0)), std::string::npos) << log;
  EXPECT_EQ(Started(), std::vector<std::string>({Clip("Modes/Attract")}));
  // The reference is set three minutes ahead, 120000 + 180000. With the two minutes counted from
  // there, the next attract is due at 420000, five minutes after this one.
  EXPECT_EQ(game->LastAttractTick(), 300000u);

  // The reference lies in the future now: no attract when the video has ended.
  EndMainPlayer();
  RunFor(1000, 1000);
  EXPECT_FALSE(game->videoPlaying);
  // A snack bar in between: the mode it pushes is only counted in the log.
  RunUntil(200000, 1000);
  // This also makes the snack bar the last clip started, so the attract clip at 420000 is not
  // taken for a repeat.
  Sound(4);
  EndMainPlayer();
  RunUntil(419000, 1000);
  EXPECT_EQ(Started().size(), 2u);

  Clock::Set(420000);
  testing::internal::CaptureStdout();
  Pass();
  EXPECT_NE(testing::internal::GetCapturedStdout().find(AttractLines(420000, 300000, 200000, 1)),
            std::string::npos);
  EXPECT_EQ(Started(), std::vector<std::string>({Clip("Modes/Attract"), Clip("Modes/SnackBar"),
                                                 Clip("Modes/Attract")}));
  EXPECT_EQ(game->LastAttractTick(), 600000u);

  // The same clip as the last one starts nothing, but the lines and the reference still go.
  EndMainPlayer();
  RunUntil(719000, 1000);
  Clock::Set(720000);
  testing::internal::CaptureStdout();
  Pass();
  const std::string repeat = testing::internal::GetCapturedStdout();
  EXPECT_NE(repeat.find(AttractLines(720000, 600000, 200000, 1)), std::string::npos) << repeat;
  EXPECT_EQ(repeat.find("Playing video"), std::string::npos) << repeat;
  // The count stays at three although the attract came due, which is why the reference and not the
  // list of videos shows that it ran.
  EXPECT_EQ(Started().size(), 3u);
  EXPECT_FALSE(game->videoPlaying);
  EXPECT_EQ(game->LastAttractTick(), 900000u);
}

TEST_F(CFTBLGameTest, TheIdleAttractWaitsForAPlayingVideoToEnd) {
  Clock::Set(0);
  Boot();
  RunUntil(60000, 1000);
  // By 120000 this sound is a minute old, so only the playing video holds the attract back.
  Sound(66);
  RunUntil(130000, 1000);
  EXPECT_EQ(Started(), std::vector<std::string>({Clip("Modes/MoveYourCar")}));
  EndMainPlayer();
  Pass();
  EXPECT_EQ(Started(),
            std::vector<std::string>({Clip("Modes/MoveYourCar"), Clip("Modes/Attract")}));
  // The three minutes count from the tick the attract really started, 130000, and not from 120000
  // when it first came due.
  EXPECT_EQ(game->LastAttractTick(), 130000u + 180000u);
}

TEST_F(CFTBLGameTest, SuspendedAttractWaitsForTheResumeSoundAndFiftySecondsOfQuiet) {
  Clock::Set(0);
  Boot();
  RunUntil(10000, 1000);
  Sound(9);
  EXPECT_EQ(game->AttractSuppressed(), 1);
  RunUntil(400000, 1000);
  EXPECT_TRUE(Started().empty());
  Sound(180);
  EXPECT_EQ(game->AttractSuppressed(), 0);
  // The resume sound came at 400000, so the fifty quiet seconds end at 450000. The two minutes
  // since the reference are long over and add no wait.
  RunUntil(449990);
  EXPECT_TRUE(Started().empty());
  RunFor(10);
  EXPECT_EQ(Started(), std::vector<std::string>({Clip("Modes/Attract")}));
}

TEST_F(CFTBLGameTest, OperationsThatNothingCallsWorkWhenCalled) {
  Boot();
  RunFor(5000, 100);
  EXPECT_TRUE(game->actions.empty()) << "nothing schedules the attract count";

  // No count text exists: the count goes on without it.
  for (int i = 1; i < 70; i++) game->NextAttract();
  EXPECT_EQ(game->AttractCount(), 69);
  EXPECT_TRUE(Started().empty());
  // The 70th call starts the first video and the 120th the second, after which the count is back
  // at 0.
  game->NextAttract();
  Record();
  EXPECT_EQ(Started(), std::vector<std::string>({"/boot/assets/tzintro-cgi-cropped-bw.mp4"}));
  // A call schedules the next one a second later, so a single call is enough to keep the count
  // running.
  EXPECT_EQ(Due("nextAttract"), Clock::Now() + 1000);
  for (int i = 71; i <= 120; i++) game->NextAttract();
  Record();
  EXPECT_EQ(Started().back(), "/boot/assets/spacetravel-cropped.mp4");
  EXPECT_EQ(game->AttractCount(), 0);
  // Takes out the call that the count scheduled for itself, so that it cannot mix into the steps
  // below.
  game->actions.erase("nextAttract");

  testing::internal::CaptureStdout();
  game->PlayAttractVideo();
  game->GameStarting();
  const std::string log = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the start, so the log has to begin with
  // this line.
  EXPECT_EQ(log.rfind("Playing attract video\n", 0), 0u) << log;
  EXPECT_NE(log.find("\nCFTBL Game starting!\n"), std::string::npos) << log;
  Record();
  EXPECT_EQ(Started().back(), Clip("Modes/Attract"));

  Sound(4);
  Sound(8);
  EXPECT_EQ(game->Modes().Size(), 2u);
  EXPECT_TRUE(game->videoPlaying);
  game->ClearModes();
  EXPECT_TRUE(game->Modes().Empty());
  // Clearing the modes stops the video as well as emptying the stack.
  EXPECT_FALSE(game->videoPlaying);
}

}  // namespace
