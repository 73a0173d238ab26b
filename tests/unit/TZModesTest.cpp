/*
 * Sends sound commands to a booted TZ rule set and checks the modes they start, repeat and end. A
 * test notes the clock, sends a sound, lets time pass with RunFor or RunLog, and then reads the
 * scene objects, the mode stack, the delayed actions, the printed lines and the player starts.
 * Expected times are counted from the clock value noted before the sound. Tests that go through a
 * table call Fresh before a case, so that its mode stack and players start anew.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "display/ImageObject.h"
#include "display/SpriteSheet.h"
#include "rules/wpc/tz/TZGame.h"
#include "tests/unit/TZRig.h"

using namespace TZTest;
using Names = std::vector<std::string>;

namespace {

class TZModes : public BootedRig {
 protected:
  // The handler's own lines: what a sound prints, without the dispatch and video lines.
  static Names OwnLines(const std::string& out) {
    // The pattern is a single negative lookahead at the line start, so a line is kept when it
    // begins with none of the listed prefixes. A blank line passes too and would show up in the
    // compared list. A new kind of dispatch or video line must be added here, or the exact
    // comparisons in the tests fail.
    return Lines(out,
                 "^(?!Sound .* playing$|Callback index triggered|Getting random file|mp4|PASS |"
                 "\\[\\d+\\] |Added callback|Video done playing|PID = )");
  }

  // The one animation of the property, which must be there.
  static Animation One(const GameObject& object, const char* key) {
    auto slots = Slots(object, key);
    // A function that returns a value cannot use ASSERT, so a wrong count is recorded and the test
    // goes on. With no slot the caller gets a default Animation instead of an access to an empty
    // vector.
    EXPECT_EQ(slots.size(), 1u) << key;
    return slots.empty() ? Animation{} : slots[0];
  }
};

// The five runners share one start time and differ only in delay, direction and duration. The last
// one ends at 12000 + 6000 = 18000 ms, which is just when the whole set is started again.
TEST_F(TZModes, TownSquareMadnessRunsItsRunnersEveryEighteenSeconds) {
  const uint32_t start = Clock::Now();
  EXPECT_EQ(OwnLines(SoundLog(11, 0)), Names{"Animating TSM"});
  EXPECT_EQ(game->ModeStack().Names(), Names{"town_square_madness"});
  EXPECT_TRUE(Active(TZObject::TsmBg));
  EXPECT_TRUE(Active(TZObject::TsmFg));
  struct Runner {
    TZObject sprite;
    int from, to;
    uint32_t delay, ms;
  };
  // The delay is counted from the sound, so Haggar runs from 8000 to 14000 ms. The opposite
  // runners have their ends swapped, from 1281 down to -150.
  const Runner runners[] = {
      {TZObject::RunningMan, -150, 1281, 0, 5000},
      {TZObject::WomanRunning, -150, 1281, 2000, 5000},
      {TZObject::WomanRunningOpposite, 1281, -150, 2000, 8000},
      {TZObject::Haggar, -150, 1281, 8000, 6000},
      {TZObject::SantaOpposite, 1281, -150, 12000, 6000},
  };
  for (const Runner& r : runners) {
    auto sheet = Object(r.sprite);
    EXPECT_TRUE(sheet->Get<bool>("active"));
    EXPECT_TRUE(sheet->Get<bool>("playing"));
    EXPECT_TRUE(sheet->Get<bool>("loop"));
    ExpectMove(One(*sheet, "x"), r.from, r.to, LerpFunc::Linear, start + r.delay, r.ms);
  }
  EXPECT_EQ(Due("townsquare_reanimate"), start + 18000);
  // Exactly one new line within the 18 s shows that the action fired once, on the last pass. It
  // then scheduled itself again for another 18 s, which gives the 36000 below.
  EXPECT_EQ(Lines(RunLog(18000), "^Animating TSM$").size(), 1u);
  EXPECT_EQ(Due("townsquare_reanimate"), start + 36000);
  // The delay is applied anew in the second round: 18000 + 12000 = 30000 ms after the sound. One
  // also demands a single x slot, so the finished run may not linger beside the new one.
  EXPECT_EQ(One(*Object(TZObject::SantaOpposite), "x").startTime, start + 18000 + 12000);
}

TEST_F(TZModes, GreedScrollsItsForegroundsInTurn) {
  const uint32_t start = Clock::Now();
  Sound(23, 0);
  EXPECT_EQ(game->ModeStack().Names(), Names{"greed"});
  for (TZObject o : {TZObject::GreedBg, TZObject::GreedFg1, TZObject::GreedFg2})
    EXPECT_TRUE(Active(o));
  EXPECT_EQ(Int(TZObject::GreedFg1, "y"), 0);
  // Read right after the sound, the object's own y is 390, while the move checked below starts at
  // 402.
  EXPECT_EQ(Int(TZObject::GreedFg2, "y"), 390);
  // Both strips move at the same speed, 402 in 4 s and 804 in 8 s, so they stay 402 apart while
  // they climb.
  ExpectMove(One(*Object(TZObject::GreedFg1), "y"), 0, -402, LerpFunc::Linear, start, 4000);
  ExpectMove(One(*Object(TZObject::GreedFg2), "y"), 402, -402, LerpFunc::Linear, start, 8000);
  EXPECT_EQ(Due("greed_reanimate"), start + 4000);
  EXPECT_EQ(game->GreedToggle(), 0);
  // Every 4 s a new 8 s climb, first foreground 1, then 2, then 1 again.
  const TZObject order[] = {TZObject::GreedFg1, TZObject::GreedFg2, TZObject::GreedFg1};
  // The toggle tells which foreground had its turn: at 4 s foreground 1 restarts and it reads 1,
  // at 8 s foreground 2 restarts and it reads 0, at 12 s it is 1 again.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    RunFor(4000);
    const uint32_t at = start + 4000 * static_cast<uint32_t>(i + 1);
    EXPECT_EQ(game->GreedToggle(), i % 2 == 0 ? 1 : 0);
    bool found = false;
    // A strip's previous climb ends at the same moment as its new one starts, for example
    // foreground 2 at 8000 ms. The new move is therefore looked up by its start time, where One
    // would insist on a single slot.
    for (const Animation& a : Slots(*Object(order[i]), "y")) {
      if (a.startTime != at) continue;
      found = true;
      ExpectMove(a, 402, -402, LerpFunc::Linear, at, 8000);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(Due("greed_reanimate"), at + 4000);
  }
}

// The turn and the action that restarts it both take 1000 ms, so a new turn begins as the old one
// ends. After the first second the start time has moved by 1000 and the action is due at 2000.
TEST_F(TZModes, SpiralTurnsOnceASecond) {
  const uint32_t start = Clock::Now();
  EXPECT_EQ(OwnLines(SoundLog(22, 0)), Names{"SPIRAL STARTED"});
  EXPECT_EQ(game->ModeStack().Names(), Names{"spiral"});
  EXPECT_TRUE(Active(TZObject::Spiral));
  EXPECT_TRUE(Active(TZObject::SpiralBg));
  ExpectMove(One(*Object(TZObject::Spiral), "angle"), 0, 359, LerpFunc::Linear, start, 1000);
  RunFor(1000);
  EXPECT_EQ(One(*Object(TZObject::Spiral), "angle").startTime, start + 1000);
  EXPECT_EQ(Due("reanimate_spiral"), start + 2000);
}

// Two clocks run side by side here: the reel action every 3 s, and the end action once after 60 s.
// The end hides the graphics only, and it takes a ball end to clear the mode itself.
TEST_F(TZModes, SuperSlotScrollsItsReelsAndItsGraphicsEndAfterAMinute) {
  const uint32_t start = Clock::Now();
  Sound(19, 0);
  EXPECT_EQ(game->ModeStack().Names(), Names{"superslot"});
  for (TZObject o : {TZObject::SuperSlot, TZObject::SuperSlotReels1, TZObject::SuperSlotReels2})
    EXPECT_TRUE(Active(o));
  EXPECT_EQ(Int(TZObject::SuperSlotReels2, "y"), 1203);
  // The first strip covers 1203 in 3 s and the second 2406 in 6 s, so they keep the same speed and
  // the same distance.
  ExpectMove(One(*Object(TZObject::SuperSlotReels1), "y"), 0, -1203, LerpFunc::Linear, start,
             3000);
  ExpectMove(One(*Object(TZObject::SuperSlotReels2), "y"), 1203, -1203, LerpFunc::Linear, start,
             6000);
  EXPECT_EQ(Due("reanimate_superslot"), start + 3000);
  EXPECT_EQ(Due("superslot_end"), start + 60000);
  RunFor(3000);
  EXPECT_EQ(game->ReelToggle(), 1);
  // The strip may still hold its earlier move, so the last matching slot is read and must be the
  // restarted one.
  EXPECT_EQ(Slots(*Object(TZObject::SuperSlotReels1), "y").back().startTime, start + 3000);
  RunFor(3000);
  EXPECT_EQ(game->ReelToggle(), 0);
  EXPECT_EQ(Slots(*Object(TZObject::SuperSlotReels2), "y").back().startTime, start + 6000);
  // 3000 + 3000 + 54000 makes up the 60000 ms after which superslot_end is due, so its lines fall
  // into this capture.
  const std::string out = RunLog(54000);
  EXPECT_EQ(OwnLines(out), (Names{"SS ended", "SS ended 2"}));
  for (TZObject o : {TZObject::SuperSlot, TZObject::SuperSlotReels1, TZObject::SuperSlotReels2})
    EXPECT_FALSE(Active(o));
  // The mode stays on the stack, the stars stay hidden, and the reel action, whose cancel was
  // refused inside the delayed actions, goes on scrolling the hidden strips.
  EXPECT_EQ(game->ModeStack().Names(), Names{"superslot"});
  EXPECT_FALSE(game->AttractStar(0)->Get<bool>("active"));
  EXPECT_FALSE(Pending("superslot_end"));
  RunFor(6000);
  EXPECT_TRUE(Pending("reanimate_superslot"));
  // A due time at most 3 s ahead shows that the action keeps rescheduling itself. Were it already
  // past, the unsigned difference would wrap to a huge number and fail as well.
  EXPECT_LE(Due("reanimate_superslot") - Clock::Now(), 3000u);
  // Ball end arrives as a sound and not from within a delayed action, so this time the cancel
  // takes effect.
  Sound(55, 0);
  EXPECT_FALSE(Pending("reanimate_superslot"));
  EXPECT_TRUE(game->ModeStack().Empty());
}

TEST_F(TZModes, VideoModesLoopTheirVideos) {
  struct Case {
    uint8_t sound, bank;
    const char* mode;
    std::string clip;
  };
  const Case cases[] = {
      {80, 122, "clock_chaos", Clip("Modes/ClockChaos")},
      {55, 122, "clock_millions", Clip("Modes/ClockMillions")},
      {184, 0, "multiball", kAssets + "Modes/Multiball/spacetravel-movingonly.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Fresh();
    PlayFor(60);
    Sound(c.sound, c.bank);
    EXPECT_EQ(game->ModeStack().Names(), Names{c.mode});
    EXPECT_TRUE(game->videoPlaying);
    // The count of player starts expected by now is set before Videos reads the runs.
    playersStarted = 1;
    EXPECT_EQ(Videos(), std::vector<Played>{(Played{c.clip, true, 10501})});
  }
}

// Five scene modes and one video mode are stacked up, then one ball end has to undo them all. Town
// square madness is started twice and stays on the stack twice, so its end routine runs twice,
// once as the oldest entry and once just before clock chaos.
TEST_F(TZModes, BallEndRunsTheEndRoutinesOldestFirstAndStopsTheVideo) {
  Sound(11, 0);
  Sound(23, 0);
  Sound(22, 0);
  Sound(19, 0);
  Sound(11, 0);
  Sound(80, 122);
  ASSERT_TRUE(game->videoPlaying);
  const std::string out = SoundLog(55, 0);
  // The order follows the sounds above: 11, 23, 22, 19, 11, 80. The stack is cleared only after
  // the last end routine, and the video is stopped after that.
  const Names want = {
      "Ballend routine begin",
      "TOWN SQUARE MADNESS ENDED", "TSM ended 2",
      "Greed ended", "Greed ended 2",
      "Spiral ended", "Spiral ended 2",
      "SS ended", "SS ended 2",
      "TOWN SQUARE MADNESS ENDED", "TSM ended 2",
      "CC ended", "CC ended 2",
      "Ballend clearing mode stack",
      "Ballend stopping video",
      "Ballend routine end",
  };
  EXPECT_EQ(OwnLines(out), want);
  EXPECT_TRUE(game->ModeStack().Empty());
  EXPECT_FALSE(game->videoPlaying);
  // The reanimate actions reschedule themselves, so one left pending would go on moving hidden
  // sprites. The one-minute superslot_end must go too, or it would fire long after the mode.
  for (const char* action : {"townsquare_reanimate", "greed_reanimate", "reanimate_spiral",
                             "reanimate_superslot", "superslot_end"})
    EXPECT_FALSE(Pending(action)) << action;
  for (TZObject o : {TZObject::TsmBg, TZObject::TsmFg, TZObject::RunningMan, TZObject::WomanRunning,
                     TZObject::WomanRunningOpposite, TZObject::Haggar, TZObject::SantaOpposite,
                     TZObject::GreedBg, TZObject::GreedFg1, TZObject::GreedFg2, TZObject::Spiral,
                     TZObject::SpiralBg, TZObject::SuperSlot, TZObject::SuperSlotReels1,
                     TZObject::SuperSlotReels2})
    EXPECT_FALSE(Active(o)) << kTZScene[Index(o)].name;
}

TEST_F(TZModes, BallEndEndsMultiballButKnowsNoBattlePower) {
  Sound(184, 0);
  const std::string out = SoundLog(55, 0);
  // The pattern has no end anchor and so takes both lines. Comparing the whole list also proves
  // that the routine ran once and in this order.
  EXPECT_EQ(Lines(out, "^MB ended"), (Names{"MB ended", "MB ended 2"}));
  EXPECT_FALSE(game->videoPlaying);
}

// The video a game-start, gumball or jackpot sound started stays while it is young.
TEST_F(TZModes, NormalPlayEndsTheModesAndKeepsAYoungVideo) {
  struct Case {
    uint8_t sound, bank;
    uint32_t after;
    bool kept;
  };
  // The limit is 10000 ms for sound 81 and 5000 ms for sounds 158 and 247. Reaching the limit
  // already counts as too old: 9999 keeps the video, 10000 ends it.
  const Case cases[] = {
      {81, 122, 9000, true},   {81, 122, 9999, true},  {81, 122, 10000, false},
      {81, 122, 11000, false}, {158, 122, 4999, true}, {158, 122, 5000, false},
      {247, 0, 4999, true},    {247, 0, 5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.sound) << " then " << c.after << " ms");
    Fresh();
    PlayFor(60);
    Sound(22, 0);
    Sound(c.sound, c.bank);
    ASSERT_TRUE(game->videoPlaying);
    // The clock jumps in one step, so the video's age is exactly the tabled value when sound 3
    // arrives.
    Clock::Advance(c.after);
    const Names lines = OwnLines(SoundLog(3, 0));
    Names want = {"Normal play resumed. Aborting modes and video", "Spiral ended",
                  "Spiral ended 2"};
    // The spiral ends in either case, only the video depends on its age. The line about the video
    // comes after those of the modes.
    if (!c.kept) want.push_back("Normal play, video killed");
    EXPECT_EQ(lines, want);
    EXPECT_TRUE(game->ModeStack().Empty());
    EXPECT_EQ(game->videoPlaying, c.kept);
  }
}

// Normal play knows battle power's end routine, but nothing puts its name on the stack.
TEST_F(TZModes, NeitherNormalPlayNorBallEndEndsBattlePower) {
  Sound(54, 0);
  ASSERT_TRUE(Active(TZObject::BattlePower));
  // Sounds 3, 18 and 50 resume normal play, and 55, 211 and 212 end the ball. They are sent one
  // after the other to the same game, so the object has to outlast all six.
  for (uint8_t sound : {3, 18, 50, 55, 211, 212}) {
    Sound(sound, 0);
    EXPECT_TRUE(Active(TZObject::BattlePower)) << int(sound);
  }
  EXPECT_TRUE(game->ModeStack().Empty());
}

TEST_F(TZModes, EndOldestModeTakesTheFrontOnly) {
  testing::internal::CaptureStdout();
  // The handler is called directly, so no dispatch lines are captured and an empty stack must give
  // no output at all.
  game->EndOldestMode(17, 122);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The stack is now multiball, spiral, greed. Each sound 17 in bank 122 takes one from the front,
  // so three of them empty it.
  Sound(184, 0);
  Sound(22, 0);
  Sound(23, 0);
  // Multiball is not in the oldest-mode list: it leaves the stack, its video plays on.
  EXPECT_TRUE(OwnLines(SoundLog(17, 122)).empty());
  EXPECT_EQ(game->ModeStack().Names(), (Names{"spiral", "greed"}));
  EXPECT_TRUE(game->videoPlaying);
  EXPECT_EQ(OwnLines(SoundLog(17, 122)), (Names{"Spiral ended", "Spiral ended 2"}));
  EXPECT_EQ(game->ModeStack().Names(), Names{"greed"});
  // Ending the spiral must leave the graphics of the next mode alone.
  EXPECT_TRUE(Active(TZObject::GreedBg));
  EXPECT_EQ(OwnLines(SoundLog(17, 122)), (Names{"Greed ended", "Greed ended 2"}));
  EXPECT_TRUE(game->ModeStack().Empty());
}

TEST_F(TZModes, TheSpiralSpinsOnceOutsideItsMode) {
  const uint32_t start = Clock::Now();
  Sound(235, 0);
  EXPECT_TRUE(game->ModeStack().Empty());
  EXPECT_TRUE(Active(TZObject::Spiral));
  EXPECT_TRUE(Active(TZObject::SpiralBg));
  ExpectMove(One(*Object(TZObject::Spiral), "angle"), 0, 359, LerpFunc::Linear, start, 1000);
  // The two runs straddle the end of the turn at 1000 ms: at 990 the spiral is still shown, at
  // 1010 it is gone.
  RunFor(990);
  EXPECT_TRUE(Active(TZObject::Spiral));
  RunFor(20);
  EXPECT_FALSE(Active(TZObject::Spiral));
  EXPECT_FALSE(Active(TZObject::SpiralBg));
  // While the spiral mode runs it changes nothing.
  Sound(22, 0);
  RunFor(500);
  const Animation turning = One(*Object(TZObject::Spiral), "angle");
  // This comes 500 ms into a turn. A restart would move the start time, and a pending
  // deactivate_spiral would hide the spiral of the running mode.
  Sound(235, 0);
  EXPECT_EQ(One(*Object(TZObject::Spiral), "angle").startTime, turning.startTime);
  EXPECT_FALSE(Pending("deactivate_spiral"));
  RunFor(2000);
  EXPECT_TRUE(Active(TZObject::Spiral));
}

TEST_F(TZModes, CoinsDropAndStayOn) {
  const uint32_t start = Clock::Now();
  Sound(225, 0);
  // Landing height, fall time and frame are checked as ranges, since they may differ from coin to
  // coin. The start height and start time are the same for all of them.
  for (size_t i = 0; i < kTZCoinCount; ++i) {
    SCOPED_TRACE(i);
    auto coin = game->Coin(i);
    EXPECT_TRUE(coin->Get<bool>("active"));
    const Animation fall = One(*coin, "y");
    EXPECT_EQ(fall.startVal, -86);
    EXPECT_GE(fall.endVal, 390);
    EXPECT_LE(fall.endVal, 550);
    EXPECT_EQ(fall.func, LerpFunc::EaseOutQuad);
    EXPECT_EQ(fall.startTime, start);
    EXPECT_GE(fall.endTime - fall.startTime, 1000u);
    EXPECT_LE(fall.endTime - fall.startTime, 4000u);
    EXPECT_GE(coin->Get<int>("currentFrame"), 0);
    EXPECT_LE(coin->Get<int>("currentFrame"), 5);
  }
  Sound(55, 0);
  // The longest fall takes 4 s, so after 5 s each coin has landed at 390 or lower on the screen,
  // and the ball end has not hidden it.
  RunFor(5000);
  for (size_t i = 0; i < kTZCoinCount; ++i) {
    auto coin = game->Coin(i);
    EXPECT_TRUE(coin->Get<bool>("active"));
    EXPECT_TRUE(coin->Get<bool>("playing"));
    EXPECT_GE(coin->Get<int>("y"), 390);
  }
}

TEST_F(TZModes, GameStartPlaysTheIntroAndTwinklesWhenItEnds) {
  // Sound 69 sets the block on ramp videos first, so that the game start is seen to lift it.
  Sound(69, 122);
  ASSERT_TRUE(game->RampVideosBlocked());
  EXPECT_EQ(OwnLines(SoundLog(81, 122)), Names{"TZ Game starting!"});
  EXPECT_FALSE(game->RampVideosBlocked());
  playersStarted = 1;
  EXPECT_EQ(Videos(), std::vector<Played>{(Played{Clip("Events/Intro"), false, 10501})});
  // Any twinkle already waiting is removed, so the one found below can only come from the end of
  // the intro.
  game->actions.erase("attracttwinkle");
  Clock::Advance(100);
  EndMainVideo();
  ASSERT_TRUE(Pending("attracttwinkle"));
  EXPECT_GE(Due("attracttwinkle"), Clock::Now() + 2000);
  EXPECT_LE(Due("attracttwinkle"), Clock::Now() + 8000);
}

TEST_F(TZModes, JackpotAndPowerballVideosAreNotModes) {
  EXPECT_EQ(OwnLines(SoundLog(247, 0)), Names{"JACKPOT SCORED"});
  Sound(41, 122);
  // The jackpot clip is the last path once more only after another video.
  Sound(247, 0);
  Sound(247, 0);
  EXPECT_TRUE(game->ModeStack().Empty());
  // There are four video sounds but only three starts, because the last 247 asks for the path that
  // was just played.
  playersStarted = 3;
  const std::vector<Played> want = {
      {kAssets + "Modes/Multiball/jackpot.mp4", false, 10501},
      {Clip("Modes/Powerball"), true, 10502},
      {kAssets + "Modes/Multiball/jackpot.mp4", false, 10503},
  };
  EXPECT_EQ(Videos(), want);
}

TEST_F(TZModes, FastLockPlaysItsFolderOrItsFallback) {
  struct Case {
    uint8_t sound;
    const char* folder;
    const char* fallback;
  };
  const Case cases[] = {
      {115, "Modes/FastLock_return_to_your_homes", "Modes/FastLock/return_to_your_homes.mp4"},
      {116, "Modes/FastLock_do_not_panic", "Modes/FastLock/do_not_panic.mp4"},
      {117, "Modes/FastLock_its_only_pinball", "Modes/FastLock/its_only_pinball.mp4"},
      {120, "Modes/FastLock_cousin_it", "Modes/FastLock/taf_cousin_it.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Fresh();
    PlayFor(60);
    Sound(c.sound, 122);
    // The first sound found no clip in the folder and took the fallback. With a clip written
    // there, the same sound must pick the folder. The asset tree outlives the case, but each case
    // has a folder of its own.
    WriteClip(std::string(c.folder) + "/clip.mp4");
    Sound(c.sound, 122);
    // Any other bank, or sound, does nothing.
    game->PlayFastLockVideo(c.sound, 0);
    game->PlayFastLockVideo(118, 122);
    EXPECT_TRUE(game->ModeStack().Empty());
    // Only the two sounds may have started a player, and the two direct calls must add nothing to
    // the list.
    playersStarted = 2;
    const std::vector<Played> want = {{kAssets + c.fallback, false, 10501},
                                      {Clip(c.folder), false, 10502}};
    EXPECT_EQ(Videos(), want);
  }
}

TEST_F(TZModes, EndFastLockDoesNothing) {
  // A running spiral gives the call something to disturb: neither the stack nor the scene may
  // change.
  Sound(22, 0);
  testing::internal::CaptureStdout();
  game->EndFastLock();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(game->ModeStack().Names(), Names{"spiral"});
  EXPECT_TRUE(Active(TZObject::Spiral));
}

}  // namespace
