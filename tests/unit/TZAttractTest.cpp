/*
 * Checks what the TZ game does while idle, on a simulated clock: the band of drifting, twinkling
 * stars, the comet, and the video that plays after a quiet spell. Tests send sounds or end the
 * player, then let a pass run, because the stars mostly react in the pass after an event and not
 * at the event itself. The clock therefore moves before an update and the stars are read right
 * after it, while new animations still start at the current tick.
 */
#include <string>
#include <vector>

#include "display/ImageObject.h"
#include "display/SpriteSheet.h"
#include "rules/wpc/tz/TZGame.h"
#include "tests/unit/TZRig.h"

using namespace TZTest;

namespace {

// Every test starts with a booted game whose stars are out. Star hands out the live objects, so a
// test can move, hide or spoil one and watch how the next pass treats it.
class TZAttract : public Rig {
 protected:
  void SetUp() override {
    Rig::SetUp();
    if (IsSkipped()) return;
    Boot();
  }

  std::shared_ptr<ImageObject> Star(size_t i) const { return game->AttractStar(i); }

  size_t StarsActive() const {
    size_t n = 0;
    for (size_t i = 0; i < kTZAttractStarCount; ++i) n += Star(i)->Get<bool>("active");
    return n;
  }

  // Every star stands where a fresh drift of 100 to 200 s leftward across the band starts now.
  void ExpectScattered() const {
    for (size_t i = 0; i < kTZAttractStarCount; ++i) {
      SCOPED_TRACE(i);
      auto star = Star(i);
      EXPECT_TRUE(star->Get<bool>("active"));
      auto drift = Slots(*star, "x");
      ASSERT_EQ(drift.size(), 1u);
      // True only at the tick of the scatter itself, so the clock must not move between the
      // scatter and this check.
      EXPECT_EQ(drift[0].startTime, Clock::Now());
      EXPECT_EQ(drift[0].startVal, star->Get<int>("x"));
      // The end depends on the start. From 1000 the drift ends at -280, far enough left for the
      // star to come back on the right; from 1260 it ends at -20, where the star stays until the
      // next scatter.
      EXPECT_EQ(drift[0].endVal, drift[0].startVal - 1280);
      EXPECT_GE(drift[0].startVal, 0);
      EXPECT_LE(drift[0].startVal, 1260);
      EXPECT_GE(star->Get<int>("y"), 0);
      EXPECT_LE(star->Get<int>("y"), 370);
      EXPECT_GE(star->Get<int>("a"), 64);
      EXPECT_LE(star->Get<int>("a"), 255);
    }
  }

  // Puts a star at x with nothing moving it.
  void Park(size_t i, int x) {
    // The drift has to stop first, or it would go on setting x and pull the star away from its
    // place.
    Star(i)->StopAnimations();
    Star(i)->Set("x", x);
  }
};

TEST_F(TZAttract, AFirstPassChangesNothingAndTheStarsDrift) {
  Pass();
  EXPECT_EQ(StarsActive(), kTZAttractStarCount);
  // A star far enough from the left edge not to leave the band in 10 s.
  size_t far = 0;
  while (far < kTZAttractStarCount - 1 && Star(far)->Get<int>("x") < 300) ++far;
  // The fastest drift covers 1280 pixels in 100 s, so 128 in 10 s; a star at 300 or beyond cannot
  // reach the left edge meanwhile.
  ASSERT_GE(Star(far)->Get<int>("x"), 300);
  const int x = Star(far)->Get<int>("x");
  const auto drift = Slots(*Star(far), "x").at(0);
  RunFor(10000, 100);
  EXPECT_LT(Star(far)->Get<int>("x"), x);
  // An unchanged start time shows that this is still the first drift and that no pass has started
  // another.
  EXPECT_EQ(Slots(*Star(far), "x").at(0).startTime, drift.startTime);
}

TEST_F(TZAttract, AMainVideoHidesTheStarsAndItsEndScattersThem) {
  PlayFor(60);
  Sound(81, 122);
  ASSERT_TRUE(game->videoPlaying);
  Pass();
  EXPECT_EQ(StarsActive(), 0u);
  // No drift or twinkle while the video plays.
  Park(0, -40);
  // An idle pass would send a star at -40 back to the right edge, so its staying there shows that
  // the drift step is skipped.
  RunFor(500);
  EXPECT_EQ(Star(0)->Get<int>("x"), -40);
  EXPECT_EQ(StarsActive(), 0u);
  EndMainVideo();
  EXPECT_FALSE(game->videoPlaying);
  EXPECT_EQ(StarsActive(), 0u) << "the video's end is seen in the pass after it is reaped";
  Clock::Advance(10);
  game->Update(Clock::Now());
  ExpectScattered();
}

TEST_F(TZAttract, TheFirstModeHidesTheStarsAndTheEmptiedStackScattersThem) {
  Sound(22, 0);  // spiral
  Pass();
  EXPECT_EQ(StarsActive(), 0u);
  // A second mode changes nothing further.
  Star(7)->Set("active", true);
  // Star 7 was switched on by hand just before. It stays on because the stars are hidden when the
  // stack stops being empty, not each time a mode is added.
  Sound(23, 0);  // greed
  Pass();
  EXPECT_TRUE(Star(7)->Get<bool>("active"));
  Star(7)->Set("active", false);
  // No drift while a mode runs.
  Park(0, -40);
  RunFor(200);
  EXPECT_EQ(Star(0)->Get<int>("x"), -40);
  // Ball end empties the mode stack; the scatter follows in the next update.
  Sound(55, 0);  // ball end
  Clock::Advance(10);
  game->Update(Clock::Now());
  ExpectScattered();
}

TEST_F(TZAttract, WithAVideoPlayingTheEmptiedStackLeavesTheStarsToTheVideosEnd) {
  PlayFor(60);
  Sound(80, 122);  // clock chaos: a mode with its video
  Pass();
  EXPECT_EQ(StarsActive(), 0u);
  Sound(17, 122);  // the oldest mode ends; its video stops with it
  ASSERT_FALSE(game->videoPlaying);
  // No pass runs between the end of the mode and this video, so the next pass finds the stack
  // empty but a video playing, and must leave the stars hidden.
  Sound(81, 122);  // the game-start video
  ASSERT_TRUE(game->videoPlaying);
  Pass();
  EXPECT_TRUE(game->ModeStack().Empty());
  EXPECT_EQ(StarsActive(), 0u);
  EndMainVideo();
  Clock::Advance(10);
  game->Update(Clock::Now());
  ExpectScattered();
}

TEST_F(TZAttract, WithAModeOnTheStackAVideosEndScattersTheStarsAndTheyStayStill) {
  PlayFor(60);
  Sound(81, 122);
  Sound(22, 0);
  Pass();
  EXPECT_EQ(StarsActive(), 0u);
  EndMainVideo();
  Clock::Advance(10);
  game->Update(Clock::Now());
  ExpectScattered();
  // The scatter has switched the stars on, but the mode still blocks the idle step: a star at -40
  // is not brought back.
  Park(0, -40);
  RunFor(200);
  EXPECT_EQ(Star(0)->Get<int>("x"), -40);
}

TEST_F(TZAttract, AStarBelowMinusThirtyOneComesBackOnTheRight) {
  // The limit lies between the first two values: -31 stays, -32 is the first to come back. The
  // last value shows that the distance beyond the limit does not matter.
  const int xs[] = {-31, -32, -20, 5, -1000};
  for (size_t i = 0; i < std::size(xs); ++i) Park(i, xs[i]);
  Clock::Advance(10);
  game->Update(Clock::Now());
  for (size_t i = 0; i < std::size(xs); ++i) {
    SCOPED_TRACE(xs[i]);
    auto star = Star(i);
    auto drift = Slots(*star, "x");
    if (xs[i] >= -31) {
      // Parked at the left edge until the next scatter.
      EXPECT_EQ(star->Get<int>("x"), xs[i]);
      EXPECT_TRUE(drift.empty());
      continue;
    }
    EXPECT_EQ(star->Get<int>("x"), 1280);
    EXPECT_GE(star->Get<int>("y"), 0);
    EXPECT_LE(star->Get<int>("y"), 370);
    const float scale = star->Get<float>("scaleX");
    EXPECT_EQ(star->Get<float>("scaleY"), scale);
    EXPECT_GE(scale, 0.0f);
    EXPECT_LE(scale, 1.0f);
    EXPECT_GE(star->Get<int>("a"), 64);
    ASSERT_EQ(drift.size(), 1u);
    EXPECT_EQ(drift[0].startVal, 1280);
    // Ending at -34, below the limit of -31, makes sure that a star sent in from the right edge
    // comes back again when its drift is over, unlike a scattered star that may stop short of the
    // limit.
    EXPECT_EQ(drift[0].endVal, -34);
    EXPECT_EQ(drift[0].func, LerpFunc::Linear);
    EXPECT_EQ(drift[0].startTime, Clock::Now());
    const uint32_t seconds = (drift[0].endTime - drift[0].startTime) / 1000;
    EXPECT_GE(seconds, 100u);
    EXPECT_LE(seconds, 200u);
  }
  // Ten more passes must not move the star at -31, so it is not merely brought back late.
  RunFor(1000, 100);
  EXPECT_EQ(Star(0)->Get<int>("x"), -31);
}

TEST_F(TZAttract, EveryIdlePassStartsOneTwinkle) {
  for (int pass = 0; pass < 20; ++pass) {
    // Each pass needs a tick of its own, because a new twinkle is recognised by its start time.
    Clock::Advance(10);
    Pass();
    size_t started = 0;
    for (size_t i = 0; i < kTZAttractStarCount; ++i) {
      for (const Animation& a : Slots(*Star(i), "a")) {
        // Twinkles last up to 10 s, so those of earlier passes may still be running and are left
        // out of the count.
        if (a.startTime != Clock::Now()) continue;
        ++started;
        EXPECT_EQ(a.func, LerpFunc::EaseOutBounce);
        EXPECT_GE(a.endVal, 0);
        EXPECT_LE(a.endVal, 255);
        const uint32_t seconds = (a.endTime - a.startTime) / 1000;
        EXPECT_GE(seconds, 1u);
        EXPECT_LE(seconds, 10u);
      }
    }
    EXPECT_EQ(started, 1u) << "pass " << pass;
  }
}

TEST_F(TZAttract, ABadRemoteWriteSkipsThatStarOnly) {
  // Star 5 gets text where its x should be a number, and the stars other than 6 get text as their
  // alpha. The pass must skip the bad values without an exception and still bring star 6 back from
  // -40.
  Park(5, 0);
  Star(5)->Set("x", "left");
  Park(6, -40);
  for (size_t i = 0; i < kTZAttractStarCount; ++i)
    if (i != 6) Star(i)->Set("a", "bright");
  Clock::Advance(10);
  EXPECT_NO_THROW(game->Update(Clock::Now()));
  EXPECT_EQ(Star(5)->Get<std::string>("x"), "left");
  EXPECT_EQ(Star(6)->Get<int>("x"), 1280);
  // Fifty passes give the twinkle fifty chances to meet a star with a bad alpha; none of those
  // stars may end up with an alpha animation.
  for (int pass = 0; pass < 50; ++pass) {
    Clock::Advance(10);
    EXPECT_NO_THROW(game->Update(Clock::Now()));
  }
  for (size_t i = 0; i < kTZAttractStarCount; ++i) {
    if (i == 6) continue;
    EXPECT_TRUE(Slots(*Star(i), "a").empty()) << i;
  }
}

TEST_F(TZAttract, ARemoteResetLeavesTheRuleSetRunningWithoutItsScene) {
  // Held weakly, so that the test does not keep the comet alive. Its expiry shows that the game
  // holds no owning reference to its scene objects either.
  std::weak_ptr<GameObject> comet = Object(TZObject::Comet);
  DisplayManager::GetInstance()->Reset();
  EXPECT_TRUE(comet.expired());
  EXPECT_EQ(Object(TZObject::Comet), nullptr);
  EXPECT_EQ(game->AttractStar(0), nullptr);
  PlayFor(0);
  testing::internal::CaptureStdout();
  // Every registered handler, each timer it arms, and the attract cycle, with no scene.
  for (const SoundRow<TZGame>& row : kTZSounds) {
    Sound(row.sound, row.bank);
    RunFor(200);
  }
  Sound(54, 0);
  Sound(164, 0);
  Sound(13, 122);
  RunFor(240000, 1000);
  testing::internal::GetCapturedStdout();
  // The boot layer itself outlives the reset, and no handler or timer may have put an object back
  // into it.
  EXPECT_EQ(DisplayManager::GetInstance()->GetLayer(DisplayManager::kBootScene)->Objects().size(),
            0u);
  // The rule set still follows its sounds.
  Sound(55, 0);
  EXPECT_TRUE(game->ModeStack().Empty());
  Sound(11, 0);
  EXPECT_TRUE(game->IsModeActive("town_square_madness"));
}

TEST_F(TZAttract, ShowHideAndPauseActOnEveryStar) {
  game->HideAttractStars();
  EXPECT_EQ(StarsActive(), 0u);
  game->ShowAttractStars();
  EXPECT_EQ(StarsActive(), kTZAttractStarCount);
  game->PauseAttractStars(1000);
  for (size_t i = 0; i < kTZAttractStarCount; ++i) EXPECT_TRUE(Star(i)->Get<bool>("paused"));
  RunFor(990);
  // Tests the 1000 ms pause from both sides: at 990 ms the stars are still paused, at 1010 ms they
  // run again.
  EXPECT_TRUE(Star(149)->Get<bool>("paused"));
  RunFor(20);
  for (size_t i = 0; i < kTZAttractStarCount; ++i) EXPECT_FALSE(Star(i)->Get<bool>("paused"));
}

TEST_F(TZAttract, IsModeActiveComparesExactNames) {
  Sound(22, 0);
  Sound(19, 0);
  // Both modes are found at once, so the search covers the whole stack and not just its newest
  // entry.
  EXPECT_TRUE(game->IsModeActive("spiral"));
  EXPECT_TRUE(game->IsModeActive("superslot"));
  EXPECT_FALSE(game->IsModeActive("Spiral"));
  EXPECT_FALSE(game->IsModeActive("super_slot"));
  EXPECT_FALSE(game->IsModeActive(""));
}

TEST_F(TZAttract, TheTwinkleActionRearmsItselfAndSometimesFliesTheComet) {
  for (int cycle = 0; cycle < 3; ++cycle) {
    const uint32_t due = game->actions.at("attracttwinkle").due;
    // One millisecond early the action must not fire, which shows as an unchanged due time. At the
    // due tick it fires and arms itself again, 2 to 8 s ahead.
    Clock::Set(due - 1);
    Pass();
    EXPECT_EQ(game->actions.at("attracttwinkle").due, due);
    Clock::Set(due);
    Pass();
    const uint32_t next = game->actions.at("attracttwinkle").due;
    EXPECT_GE(next, due + 2000);
    EXPECT_LE(next, due + 8000);
  }
  auto comet = Object(TZObject::Comet);
  int flights = 0, calls = 0;
  for (; calls < 200; ++calls) {
    // Clears the flight of an earlier call, so that an x animation found below can only come from
    // this one.
    comet->StopAnimations();
    Clock::Advance(1);
    game->AttractTwinkle();
    const uint32_t delay = game->actions.at("attracttwinkle").due - Clock::Now();
    EXPECT_GE(delay, 2000u);
    EXPECT_LE(delay, 8000u);
    auto x = Slots(*comet, "x");
    if (x.empty()) continue;
    ++flights;
    EXPECT_EQ(x[0].startVal, -160);
    EXPECT_EQ(x[0].endVal, 1281);
    EXPECT_EQ(Slots(*comet, "y").at(0).endVal, 280);
  }
  // One chance in six: 200 calls all alike would happen about once in 10^15 runs.
  EXPECT_GT(flights, 0);
  EXPECT_LT(flights, calls);
}

TEST_F(TZAttract, TheTwinklePlaysOnceAndStops) {
  auto twinkle = std::dynamic_pointer_cast<SpriteSheet>(Object(TZObject::Twinkle));
  ASSERT_TRUE(twinkle);
  // The animation is still running after 500 ms. By 2500 ms it has stopped on frame 15 instead of
  // starting over, and the object stays active.
  RunFor(500);
  EXPECT_TRUE(twinkle->Get<bool>("playing"));
  RunFor(2000);
  EXPECT_FALSE(twinkle->Get<bool>("playing"));
  EXPECT_EQ(twinkle->Get<int>("currentFrame"), 15);
  EXPECT_TRUE(twinkle->Get<bool>("active"));
}

// The quiet times the idle attract video waits for, from a sound and from the last attract.
TEST_F(TZAttract, TheIdleAttractWaitsForTwoMinutesAndFiftySecondsOfQuiet) {
  struct Case {
    const char* what;
    uint32_t soundAt;  // 0: none
    uint32_t firstTick;
  };
  // The video needs 120 s since the last attract and 50 s since the last sound, whichever ends
  // later. A sound at 60 s is over by 110 s, so 120 s decides; one at 100 s moves the start to 150
  // s.
  const Case cases[] = {
      {"no sound since start", 0, 120000},
      {"a sound at 60 s", 60000, 120000},
      {"a sound at 100 s", 100000, 150000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    PlayFor(60);
    testing::internal::CaptureStdout();
    if (c.soundAt) {
      Clock::Set(c.soundAt);
      Sound(1, 0);
    }
    // One millisecond before the limit nothing may play; at the limit itself the video starts.
    Clock::Set(c.firstTick - 1);
    Pass();
    EXPECT_FALSE(game->videoPlaying);
    Clock::Set(c.firstTick);
    Pass();
    testing::internal::GetCapturedStdout();
    playersStarted = 1;
    ASSERT_EQ(Videos().size(), 1u);
    EXPECT_EQ(Videos()[0], (Played{Clip("Modes/Attract"), false, 10501}));
    EXPECT_EQ(game->LastAttractTick(), c.firstTick);
    EXPECT_FALSE(game->keepRendering);
  }
}

TEST_F(TZAttract, NoIdleAttractWithAModeOrAVideoOrVantol) {
  struct Case {
    const char* what;
    uint8_t sound, bank;
    bool vantol;
  };
  const Case cases[] = {
      {"a mode on the stack", 23, 0, false},
      {"a video playing", 41, 122, false},
      {"vantol", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    PlayFor(3600);
    // The configuration is a shared singleton, so every case writes the flag, including those that
    // need it false.
    DisplayConfig::GetInstance()->vantol = c.vantol;
    testing::internal::CaptureStdout();
    if (c.sound) Sound(c.sound, c.bank);
    // Ticks from 120 s to almost 600 s in steps of one second, so the two minutes are over at
    // every pass and only the case's own condition holds the video back.
    for (uint32_t t = 120000; t < 600000; t += 1000) {
      Clock::Set(t);
      Pass();
    }
    testing::internal::GetCapturedStdout();
    // The case with sound 41 starts one video of its own, which must not be the attract clip; the
    // other two start none.
    playersStarted = c.sound == 41 ? 1 : 0;
    for (const Played& run : Videos()) EXPECT_NE(run.clip, Clip("Modes/Attract"));
    EXPECT_EQ(game->LastAttractTick(), 0u);
  }
  // With vantol the stars, twinkles and the comet go on.
  EXPECT_EQ(StarsActive(), kTZAttractStarCount);
  EXPECT_GT(game->actions.at("attracttwinkle").due, Clock::Now());
}

TEST_F(TZAttract, TheAttractCycleTakesSignedDifferences) {
  PlayFor(60);
  // As a signed number this tick is -65536, so the time since attract tick 0 is negative and the
  // video waits. An unsigned difference would be over four billion and start it at once. After the
  // wrap the count goes on as usual, up to 120000.
  Clock::Set(0xFFFF0000u);
  testing::internal::CaptureStdout();
  Pass();
  EXPECT_FALSE(game->videoPlaying) << "0 is ahead of a tick just before the wrap";
  Clock::Set(119999);
  Pass();
  EXPECT_FALSE(game->videoPlaying);
  Clock::Set(120000);
  Pass();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(game->videoPlaying);
  EXPECT_EQ(game->LastAttractTick(), 120000u);
}

TEST_F(TZAttract, TheAttractVideosEndScattersAndRestartsTheTwoMinutes) {
  PlayFor(60);
  testing::internal::CaptureStdout();
  Clock::Set(120000);
  Pass();
  ASSERT_TRUE(game->videoPlaying);
  // The pass that starts the video leaves the stars alone; the next one sees it playing and hides
  // them.
  Pass();
  EXPECT_EQ(StarsActive(), 0u);
  Clock::Set(125000);
  EndMainVideo();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Lines(out, "AttractVideoEnded"),
            std::vector<std::string>{"[125000] TZGame::AttractVideoEnded"});
  // The end of the video, not its start at 120000, begins the next two minutes, so the next
  // attempt is due at 125000 + 120000 = 245000.
  EXPECT_EQ(game->LastAttractTick(), 125000u);
  ExpectScattered();
  // The single clip of the folder is the last path asked for: later attempts are ignored, and
  // the two minutes start again from each attempt.
  testing::internal::CaptureStdout();
  // An attempt one millisecond early would be recorded as 244999, and the check for 245000 below
  // would fail.
  Clock::Set(244999);
  Pass();
  Clock::Set(245000);
  Pass();
  EXPECT_FALSE(game->videoPlaying);
  EXPECT_EQ(game->LastAttractTick(), 245000u);
  Clock::Set(365000);
  Pass();
  EXPECT_EQ(game->LastAttractTick(), 365000u);
  EXPECT_TRUE(Lines(testing::internal::GetCapturedStdout(), "AttractVideoEnded").empty());
  playersStarted = 1;
  EXPECT_EQ(Videos().size(), 1u);
}

TEST_F(TZAttract, NextAttractCountsAndPlaysItsTwoClipsWithoutACountText) {
  // Neither Init nor five seconds of passes arm this action. It arms itself from its first direct
  // call on, one second ahead each time.
  EXPECT_EQ(game->actions.count("nextAttract"), 0u);
  RunFor(5000, 100);
  EXPECT_EQ(game->actions.count("nextAttract"), 0u);
  EXPECT_EQ(game->AttractCount(), 0);
  PlayFor(60);
  testing::internal::CaptureStdout();
  game->NextAttract();
  EXPECT_EQ(game->AttractCount(), 1);
  EXPECT_EQ(game->actions.at("nextAttract").due, Clock::Now() + 1000);
  for (int i = 2; i <= 70; ++i) game->NextAttract();
  EXPECT_EQ(game->AttractCount(), 70);
  for (int i = 71; i <= 120; ++i) game->NextAttract();
  EXPECT_EQ(game->AttractCount(), 0);
  // The count returns to 0 on reaching 120, so the 190 calls make one whole round and 70 steps of
  // the next. That gives the first clip twice and the second once.
  for (int i = 1; i <= 70; ++i) game->NextAttract();
  testing::internal::GetCapturedStdout();
  playersStarted = 3;
  const std::vector<Played> want = {
      {kAssets + "tzintro-cgi-cropped-bw.mp4", false, 10501},
      {kAssets + "spacetravel-cropped.mp4", false, 10502},
      {kAssets + "tzintro-cgi-cropped-bw.mp4", false, 10503},
  };
  EXPECT_EQ(Videos(), want);
}

TEST_F(TZAttract, TheSoundLogNamesNothingAndTheDispatchDecodesTheBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* callbackLine;  // null: no dispatch
    const char* handlerLine;   // null: no handler
  };
  // With two bytes the first is the bank and the second the sound: 122 * 256 + 81 = 31313. A
  // single byte is a sound of bank 0, so 55 alone and 0, 55 reach the same handler. Three bytes
  // are logged but not dispatched.
  const Case cases[] = {
      {{81}, "Callback index triggered = 81", nullptr},
      {{122, 81}, "Callback index triggered = 31313", "TZ Game starting!"},
      {{55}, "Callback index triggered = 55", "Ballend routine begin"},
      {{0, 55}, "Callback index triggered = 55", "Ballend routine begin"},
      {{122, 55, 9}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callbackLine ? c.callbackLine : "three bytes");
    // Moves the clock so that the tick stored for this case differs from the one before; even the
    // three-byte command must update it.
    Clock::Advance(100);
    testing::internal::CaptureStdout();
    game->OnSoundCommand(c.bytes.data(), static_cast<int>(c.bytes.size()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n')), "Sound  playing");
    EXPECT_EQ(game->lastSoundTick, Clock::Now());
    // Sound 81 of bank 0 prints its index although no handler belongs to it, so this line proves
    // the decoding and the handler's text proves the lookup.
    EXPECT_EQ(Lines(out, "^Callback index triggered").size(), c.callbackLine ? 1u : 0u);
    if (c.callbackLine) {
      EXPECT_EQ(Lines(out, "^Callback index triggered")[0], c.callbackLine);
    }
    EXPECT_EQ(Lines(out, "^(TZ Game starting!|Ballend routine begin)$").size(),
              c.handlerLine ? 1u : 0u);
  }
  EXPECT_STREQ(game->FindSoundName(81, 0), "");
  EXPECT_STREQ(game->FindSoundName(81, 122), "");
}

}  // namespace
