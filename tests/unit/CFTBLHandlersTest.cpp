/*
 * Sends sound commands to a booted game and checks what their handlers do to videos, modes, flags,
 * scene objects and delayed actions. The tests note the tick of a sound, advance the clock and
 * look just before and at the moment something is due, often 10 ms apart. Delayed actions are held
 * by name: scheduling a name again replaces its pending action, while actions under other names
 * still run. Videos carry state from one sound to the next, because a clip that equals the last
 * one started is not started again, so loops over cases boot a new game for each.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "display/Animation.h"
#include "display/GameObject.h"
#include "tests/unit/CFTBLRig.h"
#include "tests/unit/TestSupport.h"

using namespace CFTBLTest;

namespace {

using Clips = std::vector<std::string>;

class CFTBLHandlersTest : public Rig {
 protected:
  // Every case starts from a booted game; Fresh boots the next one.
  void SetUp() override {
    Rig::SetUp();
    // Boot is skipped if the rig's own setup left no game behind.
    if (game) Boot();
  }
  // The animations of the property in the object's slots (none without the object).
  std::vector<Animation> Animating(CFTBLSceneObject which, const std::string& key) const {
    // A missing object gives an empty list, which ExpectAnimation reports as a failure instead of
    // dereferencing null.
    auto object = Object(which);
    return object ? TestSupport::Slots(*object, key) : std::vector<Animation>{};
  }
  // The first of them moves as given.
  void ExpectAnimation(CFTBLSceneObject which, const std::string& key, int from, int to,
                       LerpFunc func, uint32_t start, uint32_t ms) {
    // The trace names the object and property, since a failure in here would otherwise point only
    // at this shared helper.
    SCOPED_TRACE(std::string(kCFTBLScene[which].name) + " " + key);
    const std::vector<Animation> slots = Animating(which, key);
    // Guards the access to the first slot. A fatal check leaves only this helper, so the calling
    // test goes on with its next lines.
    ASSERT_FALSE(slots.empty());
    TestSupport::ExpectMove(slots[0], from, to, func, start, ms);
  }
};

// Handlers that start a video from a folder, some of them only when none plays.
TEST_F(CFTBLHandlersTest, VideoHandlersPlayARandomClipOfTheirFolder) {
  struct Case {
    uint8_t sound;
    const char* folder;
    bool onlyWithoutVideo;
  };
  const Case cases[] = {
      {4, "Modes/SnackBar", false},         {6, "Modes/Multiball", false},
      {8, "Modes/SnackBar", false},         {66, "Modes/MoveYourCar", false},
      {176, "Events/SnackBarOpen", true},   {75, "Events/ShootLeftRamp", false},
      {186, "Events/ShootRightRamp", false}, {174, "Events/FILM", true},
      {179, "Events/FILM", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    // A new game forgets the last clip. Otherwise sound 8 would find the snack bar clip of sound 4
    // and start nothing.
    Fresh();
    Sound(c.sound);
    EXPECT_EQ(Started(), Clips({Clip(c.folder)}));
    EXPECT_TRUE(game->videoPlaying);

    // Over another video.
    Fresh();
    // The first video has to come from another folder, or the second sound would be dropped as a
    // repeat. Sound 66 is the usual one, so its own case takes 75.
    const uint8_t other = std::string(c.folder) == "Modes/MoveYourCar" ? 75 : 66;
    Sound(other);
    // at() throws if nothing was started, which fails the test instead of reading past the end.
    const std::string first = Started().at(0);
    Sound(c.sound);
    if (c.onlyWithoutVideo)
      EXPECT_EQ(Started(), Clips({first}));
    else
      EXPECT_EQ(Started(), Clips({first, Clip(c.folder)}));
  }
}

TEST_F(CFTBLHandlersTest, SnackBarsPushTheMegaMenuAndMultiballSetsItsFlag) {
  Sound(4);
  Sound(8);  // the same clip again: not restarted, but pushed again
  EXPECT_EQ(Started(), Clips({Clip("Modes/SnackBar")}));
  EXPECT_EQ(game->Modes().Names(), std::vector<std::string>({"mega_menu", "mega_menu"}));
  EXPECT_TRUE(game->IsModeActive("mega_menu"));
  EXPECT_FALSE(game->MultiballActive());
  Sound(6);
  EXPECT_TRUE(game->MultiballActive());
  // Multiball is only a flag. It adds nothing to the two menus on the mode stack.
  EXPECT_EQ(game->Modes().Size(), 2u);
}

TEST_F(CFTBLHandlersTest, EndOfModeSoundsStopMultiballAndMegaMenuVideos) {
  for (uint8_t end : {1, 2, 3, 5, 11, 12}) {
    SCOPED_TRACE(static_cast<int>(end));
    // Neither running: nothing changes.
    Fresh();
    Sound(66);
    const pid_t player = game->Players().MainPid();
    Sound(end);
    EXPECT_TRUE(game->videoPlaying);
    // The same process id shows that the player was left running, not stopped and started again.
    EXPECT_EQ(game->Players().MainPid(), player);

    // Multiball: its video (or whatever plays by then) stops.
    Fresh();
    Sound(6);
    Sound(66);
    Sound(end);
    EXPECT_FALSE(game->videoPlaying);
    EXPECT_FALSE(game->MultiballActive());
    EXPECT_EQ(Started(), Clips({Clip("Modes/Multiball"), Clip("Modes/MoveYourCar")}));

    // Multiball whose video has ended.
    Fresh();
    Sound(6);
    EndMainPlayer();
    Pass();
    // The flag has to drop even when there is no longer a video to stop.
    Sound(end);
    EXPECT_FALSE(game->MultiballActive());

    // Every mega menu goes at once, with the video.
    Fresh();
    Sound(4);
    Sound(8);
    Sound(end);
    EXPECT_FALSE(game->videoPlaying);
    EXPECT_TRUE(game->Modes().Empty());
  }
}

TEST_F(CFTBLHandlersTest, SuspendAndResumeAttractSetTheFlags) {
  Sound(49);  // KISS complete
  EXPECT_TRUE(game->KissCompleteShowing());
  EndMainPlayer();
  // The video is over, but the KISS complete flag runs on its own 18 second timer, so it is still
  // set when the suspension comes.
  Pass();
  Sound(6);
  Sound(9);
  EXPECT_FALSE(game->videoPlaying) << "the suspension stops the video";
  EXPECT_FALSE(game->MultiballActive());
  EXPECT_FALSE(game->KissCompleteShowing());
  EXPECT_EQ(game->AttractSuppressed(), 1);
  // The suppression is a flag and not a count: after two suspensions it is still 1, so one resume
  // sound lifts it.
  Sound(9);
  EXPECT_EQ(game->AttractSuppressed(), 1);

  Sound(66);
  Sound(6);
  Sound(180);
  EXPECT_TRUE(game->videoPlaying) << "the resumption stops nothing";
  EXPECT_FALSE(game->MultiballActive());
  EXPECT_EQ(game->AttractSuppressed(), 0);
}

TEST_F(CFTBLHandlersTest, NoBubblesInTheFirstOneAndAHalfSeconds) {
  // The limit applies to the tick itself: 1499 is refused and 1500 accepted, although the game was
  // booted before the clock was set to 0. Tests that expect bubbles at once therefore need a clock
  // that is already at 1500 or more.
  Clock::Set(0);
  EXPECT_EQ(SoundLog(133), "Sound  playing\nCallback index triggered = 133\nSlings!\n");
  Clock::Set(1499);
  EXPECT_EQ(SoundLog(134), "Sound  playing\nCallback index triggered = 134\nSlings!\n");
  EXPECT_FALSE(Active(kBubblesLeft));
  EXPECT_FALSE(Active(kBubblesRight));
  Clock::Set(1500);
  Sound(133);
  Sound(134);
  EXPECT_TRUE(Active(kBubblesLeft));
  EXPECT_TRUE(Active(kBubblesRight));
}

TEST_F(CFTBLHandlersTest, SlingBubblesCrossTheScreenFadingToHalf) {
  const uint32_t start = Clock::Now();
  Sound(133);
  Sound(134);
  for (auto [side, y] : {std::pair{kBubblesLeft, 0}, std::pair{kBubblesRight, 400}}) {
    EXPECT_TRUE(Active(side));
    EXPECT_EQ(std::vector<int>({Int(side, "x"), Int(side, "y"), Int(side, "a")}),
              std::vector<int>({-350, y, 255}));
    // The image is 350 wide, so -350 places it just off the left edge, and 1350 is beyond the 1024
    // wide screen.
    ExpectAnimation(side, "x", -350, 1350, LerpFunc::EaseInOutQuad, start, 3000);
    ExpectAnimation(side, "a", 255, 128, LerpFunc::EaseInOutQuad, start, 3000);
  }
  RunFor(1500);
  // Half way in time this easing is half way in distance: -350 + 1700 / 2 = 500. The left image
  // then covers x 500 to 849, so (675, 150) is inside it and (300, 150) is not.
  EXPECT_EQ(Int(kBubblesLeft, "x"), 500);
  Render();
  EXPECT_FALSE(TestSupport::Near(Pixel(675, 150), {0, 0, 0, 0}));
  EXPECT_TRUE(TestSupport::Near(Pixel(300, 150), {0, 0, 0, 0}));
  RunFor(1500);
  for (CFTBLSceneObject side : {kBubblesLeft, kBubblesRight}) {
    EXPECT_EQ(std::vector<int>({Int(side, "x"), Int(side, "a")}), std::vector<int>({1350, 128}));
    EXPECT_TRUE(Active(side)) << "they stay on past the right edge";
  }
}

TEST_F(CFTBLHandlersTest, ASideShowsAgainOnlyFifteenHundredMillisecondsAfterItsLastShow) {
  struct Case {
    uint32_t gap;
    bool again;
  };
  for (const Case& c : {Case{1499, false}, Case{1500, true}}) {
    SCOPED_TRACE(c.gap);
    Fresh();
    Sound(133);
    // Steps of one millisecond reach 1499 exactly, right beside the limit.
    RunFor(c.gap, 1);
    // The position before the sound tells a sling that was ignored from one that put the bubbles
    // back to -350.
    const int x = Int(kBubblesLeft, "x");
    Sound(134);  // the other side has a gap of its own
    Sound(133);
    EXPECT_EQ(Int(kBubblesLeft, "x"), c.again ? -350 : x);
    EXPECT_EQ(Int(kBubblesRight, "x"), -350);
    // A skipped sling does not move the side's reference.
    RunFor(300, 1);
    Sound(133);
    // After the refused sling at 1499, this one comes 1799 ms after the last show and is accepted.
    // After the accepted one at 1500 it comes only 300 ms later and is refused, with the bubbles
    // already on their way.
    EXPECT_EQ(Int(kBubblesLeft, "x") == -350, !c.again);
  }
}

TEST_F(CFTBLHandlersTest, TheWhirlpoolTurnsThenEndsIntoMultiballWhenNothingKeepsItBusy) {
  const uint32_t start = Clock::Now();
  Sound(66);
  EXPECT_EQ(SoundLog(255),
            "Sound  playing\nCallback index triggered = 255\nStarting whirlpool animation\n"
            "Animating whirlpool\n");
  EXPECT_FALSE(game->videoPlaying) << "the whirlpool stops the video";
  EXPECT_TRUE(Active(kWhirlpool));
  EXPECT_EQ(game->WhirlpoolTurns(), 1);
  ExpectAnimation(kWhirlpool, "angle", 359, 0, LerpFunc::Linear, start, 2000);
  // The next turn is due exactly when this one has run its 2000 ms, so the rotation continues
  // without a gap.
  EXPECT_EQ(Due("reanimate_whirlpool"), start + 2000);
  Render();
  EXPECT_TRUE(TestSupport::Near(Pixel(200, 100), Colour("Events/Whirlpool/whirlpool.jpg"), 6));

  // Turns begin at 0, 2000 and 4000. The first chance to end is the fourth, at 6000, so 5990 is
  // the last step before it.
  RunFor(5990);
  EXPECT_EQ(game->WhirlpoolTurns(), 3);
  EXPECT_TRUE(Active(kWhirlpool));
  testing::internal::CaptureStdout();
  RunFor(10);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("Ending whirlpool mode\nResuming multiball video\n"), std::string::npos)
      << log;
  EXPECT_FALSE(Active(kWhirlpool));
  EXPECT_FALSE(Pending("reanimate_whirlpool"));
  // No multiball sound was sent: ending the whirlpool starts that video by itself.
  EXPECT_EQ(Started(), Clips({Clip("Modes/MoveYourCar"), Clip("Modes/Multiball")}));
}

TEST_F(CFTBLHandlersTest, TheEightBusySoundsKeepTheWhirlpoolTurning) {
  struct Case {
    uint8_t sound;
    bool busy;
  };
  // 199 and 206 are the two ends of the busy range, and 198 and 207 lie just outside it.
  const Case cases[] = {{198, false}, {199, true}, {203, true}, {206, true}, {207, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sound));
    Fresh();
    const uint32_t start = Clock::Now();
    Sound(255);
    RunFor(5000);
    Sound(c.sound);
    RunFor(1000);
    // Turn four, 1000 ms after the sound.
    EXPECT_EQ(Active(kWhirlpool), c.busy);
    RunUntil(start + 8000);
    EXPECT_FALSE(Active(kWhirlpool)) << "ended at the first check 2000 ms after the sound";
    // A busy sound at 5000 is 1000 ms old at turn four, so the whirlpool goes on. At turn five, at
    // 8000, it is 3000 ms old and the whirlpool ends.
    EXPECT_EQ(game->WhirlpoolTurns(), c.busy ? 5 : 4);
  }
}

TEST_F(CFTBLHandlersTest, ASoundEverySecondHoldsTheWhirlpoolUntilTwoQuietSeconds) {
  const uint32_t start = Clock::Now();
  Sound(255);
  // The sounds fall half way between seconds, so the checks at 6000, 8000 and 10000 find one only
  // 500 ms old. The last, at 9500, is 2500 ms old at 12000, where the whirlpool ends.
  for (uint32_t t = 500; t <= 9500; t += 1000) {
    RunUntil(start + t);
    Sound(200);
  }
  RunUntil(start + 11990);
  EXPECT_TRUE(Active(kWhirlpool));
  EXPECT_EQ(game->WhirlpoolTurns(), 6);
  RunFor(10);
  EXPECT_FALSE(Active(kWhirlpool));
  EXPECT_EQ(Started(), Clips({Clip("Modes/Multiball")}));
}

TEST_F(CFTBLHandlersTest, ANewStartResetsTheTurnsAndReplacesThePendingTurn) {
  const uint32_t start = Clock::Now();
  Sound(255);
  RunUntil(start + 3000);
  EXPECT_EQ(game->WhirlpoolTurns(), 2);
  Sound(62, 122);
  EXPECT_EQ(game->WhirlpoolTurns(), 1);
  // The turn pending for start + 4000 is replaced, not joined, by one at 5000. The fourth turn of
  // the new count then falls at 9000.
  EXPECT_EQ(Due("reanimate_whirlpool"), start + 5000);
  RunUntil(start + 8990);
  EXPECT_TRUE(Active(kWhirlpool));
  RunFor(10);
  EXPECT_FALSE(Active(kWhirlpool));
}

TEST_F(CFTBLHandlersTest, TheTurnCountWrapsAfter255) {
  const uint32_t start = Clock::Now();
  Sound(255);
  // Busy through turn 255, at start + 508000.
  for (uint32_t t = 1000; t <= 508000; t += 1000) {
    RunUntil(start + t, 1000);
    Sound(200);
  }
  RunUntil(start + 510000, 1000);
  // The last sound is 2000 ms old here, enough to end the whirlpool, but the count has wrapped to
  // 0 and is below four again. Turns 1 to 4 follow from 512000 to 518000, where it ends.
  EXPECT_EQ(game->WhirlpoolTurns(), 0) << "turn 256";
  EXPECT_TRUE(Active(kWhirlpool));
  RunUntil(start + 516000, 1000);
  EXPECT_TRUE(Active(kWhirlpool));
  RunUntil(start + 518000, 1000);
  EXPECT_FALSE(Active(kWhirlpool));
  EXPECT_EQ(game->WhirlpoolTurns(), 4);
}

TEST_F(CFTBLHandlersTest, AfterAWhirlpoolTheSameMultiballClipDoesNotComeBack) {
  Sound(6);
  Sound(255);
  EXPECT_FALSE(game->videoPlaying);
  RunFor(6000);
  EXPECT_FALSE(Active(kWhirlpool));
  // The whirlpool stopped the video, but its clip still counts as the last one started, so the
  // resumption finds a repeat and starts nothing.
  EXPECT_EQ(Started(), Clips({Clip("Modes/Multiball")}));
  EXPECT_FALSE(game->videoPlaying) << "the scene shows instead";
}

TEST_F(CFTBLHandlersTest, AKissShowFliesTheLettersInPulsesOneAndFadesToBlack) {
  const uint32_t k = Clock::Now();
  Sound(67);
  EXPECT_EQ(game->CurrentKissLetter(), Object(kKissK));
  EXPECT_TRUE(Active(kKissGradientBg));
  EXPECT_EQ(Int(kKissGradientBg, "a"), 255);
  EXPECT_TRUE(Active(kKissHeartOverlay));
  ExpectAnimation(kKissHeartOverlay, "x", 0, -500, LerpFunc::Linear, k, 30000);
  ExpectAnimation(kKissHeartOverlay, "y", 0, -500, LerpFunc::Linear, k, 30000);
  struct Letter {
    CFTBLSceneObject which;
    int y;
    uint32_t delay;
  };
  const Letter letters[] = {
      {kKissK, 80, 1000}, {kKissI, 242, 1200}, {kKissS, 421, 1400}, {kKissS2, 583, 1600}};
  for (const Letter& l : letters) {
    EXPECT_TRUE(Active(l.which));
    EXPECT_EQ(std::vector<int>({Int(l.which, "x"), Int(l.which, "y")}),
              std::vector<int>({1025, l.y}));
    // These moves start in the future, 200 ms apart, and the letters stay at 1025 until then. The
    // last one lands at 1600 + 2000 = 3600.
    ExpectAnimation(l.which, "x", 1025, 450, LerpFunc::EaseOutBounce, k + l.delay, 2000);
  }
  // Only the current letter pulses. The others stay at 255.
  ExpectAnimation(kKissK, "a", 128, 255, LerpFunc::EaseInOutQuad, k, 1000);
  EXPECT_EQ(Int(kKissI, "a"), 255);
  EXPECT_EQ(Due("kiss_pu"), k + 1000);
  EXPECT_EQ(Due("kiss_end"), k + 5000);

  RunFor(1000);
  EXPECT_EQ(Int(kKissK, "x"), 1025) << "the letters wait just beyond the right edge";
  // The kiss_pu action has run: it starts the fade down and schedules kiss_pd for the moment that
  // fade ends.
  ExpectAnimation(kKissK, "a", 255, 128, LerpFunc::EaseInOutQuad, k + 1000, 1000);
  EXPECT_EQ(Due("kiss_pd"), k + 2000);
  RunUntil(k + 3600);
  for (const Letter& l : letters) EXPECT_EQ(Int(l.which, "x"), 450);
  RunUntil(k + 4000);
  Render();
  EXPECT_TRUE(TestSupport::Near(Pixel(550, 300), Colour("Events/Kiss/kiss-i.png")));
  EXPECT_TRUE(TestSupport::Near(Pixel(550, 480), Colour("Events/Kiss/kiss-s.png")));
  EXPECT_TRUE(TestSupport::Near(Pixel(550, 650), Colour("Events/Kiss/kiss-s.png")));
  EXPECT_TRUE(TestSupport::Near(Pixel(900, 700), Colour("Events/Kiss/kiss_gradient_bg.jpg"), 6));
  // After 4000 of 30000 ms the heart has drifted only about 67 pixels up and left, so it still
  // covers this point. (900, 700) shows the bare gradient.
  EXPECT_TRUE(TestSupport::Near(Pixel(100, 50), Colour("Events/Kiss/heart-overlay.png")));
  EXPECT_FALSE(Active(kFullScreenBlack));

  RunUntil(k + 5000);
  EXPECT_TRUE(Active(kFullScreenBlack));
  ExpectAnimation(kFullScreenBlack, "a", 0, 255, LerpFunc::EaseInOutQuad, k + 5000, 2000);
  EXPECT_EQ(Due("deactivate_kiss_heartoverlay"), k + 7000);
  EXPECT_EQ(Due("deactivate_full_screen_black"), k + 8000);
  EXPECT_TRUE(Pending("kiss_pu") || Pending("kiss_pd")) << "the cancels were refused";

  RunUntil(k + 7000);
  // The fade reaches full black at 5000 + 2000, so the kiss objects go off unseen behind it. The
  // black itself stays a second longer.
  for (CFTBLSceneObject o : {kKissK, kKissI, kKissS, kKissS2, kKissGradientBg, kKissHeartOverlay})
    EXPECT_FALSE(Active(o)) << kCFTBLScene[o].name;
  EXPECT_TRUE(Active(kFullScreenBlack));
  Render();
  EXPECT_TRUE(TestSupport::Near(Pixel(550, 300), {0, 0, 0, 255}));
  RunUntil(k + 8000);
  EXPECT_FALSE(Active(kFullScreenBlack));
  Render();
  EXPECT_TRUE(TestSupport::Near(Pixel(550, 300), {0, 0, 0, 0}));

  // The pulse goes on, unseen, a second each way.
  for (uint32_t t = k + 8000; t < k + 20000; t += 1000) {
    RunUntil(t);
    // Comparing the two booleans for inequality demands that exactly one is pending, neither both
    // nor none.
    EXPECT_TRUE(Pending("kiss_pu") != Pending("kiss_pd")) << t - k;
  }
  EXPECT_FALSE(Pending("kiss_end"));
}

TEST_F(CFTBLHandlersTest, EachLetterSoundPulsesItsLetter) {
  Sound(70);
  EXPECT_EQ(game->CurrentKissLetter(), Object(kKissI));
  ASSERT_FALSE(Animating(kKissI, "a").empty());
  EXPECT_TRUE(Animating(kKissK, "a").empty());
  Sound(72);
  EXPECT_EQ(game->CurrentKissLetter(), Object(kKissS));
  EXPECT_FALSE(Animating(kKissS, "a").empty());
  EXPECT_TRUE(Animating(kKissS2, "a").empty()) << "the second S never pulses";
  Sound(67);
  EXPECT_EQ(game->CurrentKissLetter(), Object(kKissK));
}

TEST_F(CFTBLHandlersTest, ALetterDuringTheFadeShowsAgainButTheOldDeactivationsStillRun) {
  const uint32_t k = Clock::Now();
  Sound(67);
  RunUntil(k + 6000);
  Sound(70);
  EXPECT_TRUE(Active(kKissI));
  EXPECT_EQ(Int(kKissI, "x"), 1025);
  // The end of the show moves to 6000 + 5000, but the deactivations scheduled by the first show
  // have names of their own and stay at 7000 and 8000.
  EXPECT_EQ(Due("kiss_end"), k + 11000);
  RunUntil(k + 7000);
  EXPECT_FALSE(Active(kKissI));
  EXPECT_FALSE(Active(kKissGradientBg));
  RunUntil(k + 8000);
  EXPECT_FALSE(Active(kFullScreenBlack));
  RunUntil(k + 11000);
  EXPECT_TRUE(Active(kFullScreenBlack)) << "the new show fades to black again";
}

TEST_F(CFTBLHandlersTest, ALetterWhileAVideoPlaysOnlyLiftsTheKissCompleteBlock) {
  Sound(70);
  // The first show is over after 8000 ms, so anything active later would have to come from a new
  // one.
  RunFor(9000);
  Sound(49);
  EXPECT_TRUE(game->KissCompleteShowing());
  EXPECT_EQ(game->CurrentKissLetter(), Object(kKissK));
  EXPECT_EQ(Started(), Clips({Clip("Events/KissComplete")}));
  Sound(72);
  EXPECT_FALSE(game->KissCompleteShowing());
  EXPECT_FALSE(Active(kKissGradientBg));
  EXPECT_FALSE(Pending("kiss_end"));
  // The letter sound 72 leaves the current letter at K, where KISS complete put it, since a video
  // is playing.
  EXPECT_EQ(game->CurrentKissLetter(), Object(kKissK));
}

TEST_F(CFTBLHandlersTest, KissCompleteBlocksFilmForEighteenSeconds) {
  const uint32_t start = Clock::Now();
  Sound(49);
  EXPECT_EQ(Due("mark_kiss_inactive"), start + 18000);
  EndMainPlayer();
  // FILM also refuses to start over a playing video. With the video ended, the KISS complete flag
  // alone can hold it back.
  Pass();
  Sound(174);
  RunUntil(start + 17990);
  Sound(179);
  EXPECT_EQ(Started(), Clips({Clip("Events/KissComplete")}));
  RunFor(10);
  EXPECT_FALSE(game->KissCompleteShowing());
  Sound(174);
  EXPECT_EQ(Started(), Clips({Clip("Events/KissComplete"), Clip("Events/FILM")}));
}

TEST_F(CFTBLHandlersTest, KissCompleteWhileAVideoPlaysDoesNothing) {
  Sound(70);
  Sound(66);
  Sound(49);
  EXPECT_FALSE(game->KissCompleteShowing());
  EXPECT_FALSE(Pending("mark_kiss_inactive"));
  EXPECT_EQ(game->CurrentKissLetter(), Object(kKissI));
  EXPECT_EQ(Started(), Clips({Clip("Modes/MoveYourCar")}));
}

TEST_F(CFTBLHandlersTest, JackpotAndCreatureShareTheReturnToMultiball) {
  const uint32_t start = Clock::Now();
  Sound(6);
  RunFor(1000);
  EXPECT_NE(SoundLog(156).find("Jackpot scored, stopping current video\n"), std::string::npos);
  EXPECT_EQ(Due("resume_multiball"), start + 8500);
  RunFor(2000);
  testing::internal::CaptureStdout();
  Sound(153);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Creature found! Playing video\n"),
            std::string::npos);
  // The jackpot waits 7500 ms from 1000 and the creature 10500 ms from 3000. Both use the same
  // action name, so 8500 is replaced by 13500 and multiball returns only once.
  EXPECT_EQ(Due("resume_multiball"), start + 13500) << "the later event decides";
  RunUntil(start + 13490);
  EXPECT_EQ(Started(), Clips({Clip("Modes/Multiball"), Clip("Events/Jackpot"),
                              Clip("Events/CreatureFound")}));
  RunFor(10);
  EXPECT_EQ(Started().back(), Clip("Modes/Multiball"));
  EXPECT_FALSE(Pending("resume_multiball"));
  EXPECT_TRUE(game->videoPlaying);
}

TEST_F(CFTBLHandlersTest, AJackpotLeadsBackToMultiballAfterSevenAndAHalfSeconds) {
  const uint32_t start = Clock::Now();
  testing::internal::CaptureStdout();
  Sound(156);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("Jackpot scored, stopping current video\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Playing jackpot video\n"), std::string::npos) << log;
  RunUntil(start + 7490);
  EXPECT_EQ(Started(), Clips({Clip("Events/Jackpot")}));
  testing::internal::CaptureStdout();
  RunFor(10);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Resuming multiball video\n"),
            std::string::npos);
  EXPECT_EQ(Started(), Clips({Clip("Events/Jackpot"), Clip("Modes/Multiball")}));
  EXPECT_FALSE(game->MultiballActive()) << "no flag is looked at or set";
}

}  // namespace
