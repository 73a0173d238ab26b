/*
 * Checks how BaseSAMGame answers frame-watch hits. AddFrameWatch registers a watch, Clock::Set
 * fixes the time, and OnFrameWatchHit runs the callbacks with a matching checksum unless the
 * previous hit was too recent. Console text is compared word for word, so a reworded message fails
 * here just as changed behaviour does. The last test covers a new game before a port is opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "game/BaseSAMGame.h"

namespace {

class TestGame : public BaseSAMGame {};


// Hits one watch at each tick; says which ticks ran the callback.
std::vector<uint32_t> HitAt(uint32_t debounce, const std::vector<uint32_t>& ticks,
                            std::string* output = nullptr) {
  TestGame game;
  std::vector<uint32_t> calls;
  // The callback's argument is the checksum, so the time of the call has to come from the clock.
  game.AddFrameWatch(0, 0, 127, 31, 0x1234, debounce, [&](uint32_t) { calls.push_back(Clock::Now()); },
                     "Watch");
  testing::internal::CaptureStdout();
  for (uint32_t t : ticks) {
    Clock::Set(t);
    game.OnFrameWatchHit(0x1234);
  }
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  if (output) *output = out;
  return calls;
}

// The window is measured from the previous hit and its end is inclusive: with 8 s, 30000 comes
// exactly 8000 ms after 22000 and runs. Zero turns the check off, even for two hits on one tick.
// Across the wrap, unsigned subtraction gives 0x500 - 0xFFFFF000 = 5376 ms, which is ignored, then
// 11008 ms, which runs.
TEST(BaseSAMGameWatch, Debounce) {
  const struct {
    uint32_t debounce;
    std::vector<uint32_t> ticks;
    std::vector<uint32_t> calls;
  } cases[] = {
      {8, {10000, 15000, 22000, 30000}, {10000, 30000}},
      {0, {10000, 10000, 10001}, {10000, 10000, 10001}},
      {1, {5000, 5999, 7000}, {5000, 7000}},
      // Across the wrap of the tick counter.
      {8, {0xFFFFF000u, 0x00000500u, 0x00003000u}, {0xFFFFF000u, 0x00003000u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debounce);
    EXPECT_EQ(HitAt(c.debounce, c.ticks), c.calls);
  }
}

// The hit at 22000 is 12000 ms after the last callback but only 7000 ms after the ignored hit at
// 15000, so it is ignored too. A watch hit again and again inside its window stays silent.
TEST(BaseSAMGameWatch, IgnoredHitRestartsTheWindowAndSaysSo) {
  std::string out;
  HitAt(8, {10000, 15000, 22000, 30000}, &out);
  EXPECT_EQ(out,
            "FRAME WATCH Watch HIT\nCalling framewatch callback...\nFramewatch callback called\n"
            "FRAME WATCH Watch HIT\nHit frame watch 1234, but last hit was 5000 ms ago. Ignoring\n"
            "FRAME WATCH Watch HIT\nHit frame watch 1234, but last hit was 7000 ms ago. Ignoring\n"
            "FRAME WATCH Watch HIT\nCalling framewatch callback...\nFramewatch callback called\n");
}

// Each watch keeps its own window. At 2000 A is still within its 8 s, while B has no debounce and
// runs again; 0xBEEF is 48879 in decimal. A's run at tick 1000 also shows that a first hit is not
// held back by the window.
TEST(BaseSAMGameWatch, SharedChecksumServesEveryWatchInOrder) {
  TestGame game;
  std::vector<std::string> calls;
  game.AddFrameWatch(0, 0, 1, 1, 0xBEEF, 8, [&](uint32_t c) { calls.push_back("a" + std::to_string(c)); }, "A");
  game.AddFrameWatch(0, 0, 1, 1, 0xF00D, 8, [&](uint32_t) { calls.push_back("other"); }, "Other");
  game.AddFrameWatch(0, 0, 1, 1, 0xBEEF, 0, [&](uint32_t c) { calls.push_back("b" + std::to_string(c)); }, "B");
  Clock::Set(1000);
  game.OnFrameWatchHit(0xBEEF);
  Clock::Set(2000);
  game.OnFrameWatchHit(0xBEEF);
  EXPECT_EQ(calls, (std::vector<std::string>{"a48879", "b48879", "b48879"}));
}

TEST(BaseSAMGameWatch, NullCallbackIsDebouncedToo) {
  TestGame game;
  game.AddFrameWatch(0, 0, 1, 1, 0xAB, 8, nullptr, "Empty");
  testing::internal::CaptureStdout();
  Clock::Set(1000);
  game.OnFrameWatchHit(0xAB);
  Clock::Set(2000);
  game.OnFrameWatchHit(0xAB);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "FRAME WATCH Empty HIT\nHit frame watch ab, but the callback was a null pointer. Ignoring\n"
            "FRAME WATCH Empty HIT\nHit frame watch ab, but last hit was 1000 ms ago. Ignoring\n");
  // The ignored hit moved the tick on from 1000 as well.
  EXPECT_EQ(game.frameWatches[0].lastHitTick, 2000u);
}

TEST(BaseSAMGameWatch, ResetWatchNeverMatches) {
  TestGame game;
  // Paths that cannot be opened keep Init away from real devices; the complaints this causes on
  // stderr are captured and dropped.
  game.SetBoardPorts("/nonexistent/a", "/nonexistent/b");
  game.SetAuxPort("/nonexistent/aux");
  int calls = 0;
  game.AddFrameWatch(3, 4, 5, 6, 0x55, 8, [&](uint32_t) { ++calls; }, "Before");
  testing::internal::CaptureStderr();
  game.Init();
  testing::internal::GetCapturedStderr();
  // Init leaves the slot in place but puts it back to its defaults, callback included.
  const FrameWatch& w = game.frameWatches[0];
  EXPECT_EQ(w.x1 + w.y1 + w.x2 + w.y2, 0);
  EXPECT_EQ(w.checksum, FrameWatch::emptyChecksum);
  EXPECT_EQ(w.debounceSeconds, 0u);
  EXPECT_EQ(w.name, "Unknown");
  testing::internal::CaptureStdout();
  game.OnFrameWatchHit(0x55);
  // The cleared slot holds this very checksum, so a plain comparison would match it; the empty
  // output shows that the marker is excluded.
  game.OnFrameWatchHit(FrameWatch::emptyChecksum);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(calls, 0);
}

// The list grows from 1 to 101 while OnFrameWatchHit is still working on it. A reference to a
// watch held across the callback could be left dangling if the elements move, yet the tick must
// still reach watch 0.
TEST(BaseSAMGameWatch, CallbackMayAddWatches) {
  TestGame game;
  int calls = 0;
  game.AddFrameWatch(0, 0, 1, 1, 0x77, 0, [&](uint32_t) {
    ++calls;
    for (int i = 0; i < 100; ++i) game.AddFrameWatch(0, 0, 1, 1, 0x99, 0, nullptr, "Later");
  }, "Adder");
  Clock::Set(500);
  game.OnFrameWatchHit(0x77);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(game.frameWatches.size(), 101u);
  EXPECT_EQ(game.frameWatches[0].lastHitTick, 500u);
}

TEST(BaseSAMGameWatch, ConstructionAndGrabFrame) {
  TestGame* game = new TestGame;
  EXPECT_EQ(BaseGame::GetInstance(), game);
  EXPECT_EQ(game->videoWindow, "0,0,1366,768");
  EXPECT_EQ(game->videoOrientation, "0");
  EXPECT_LT(game->Link().Fd(), 0);
  EXPECT_LT(game->auxFd, 0);
  EXPECT_FALSE(game->auxEnabled);
  EXPECT_FALSE(game->Link().HandshakeReceived());
  EXPECT_EQ(game->Link().LastHeartbeatTick(), 0u);
  EXPECT_EQ(game->Link().RetriesLeft(), 0);
  testing::internal::CaptureStdout();
  game->GrabFrame();
  // The length is checked before the data is used, so a null pointer with length 0 yields just the
  // message.
  game->SendPacket(nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "BaseSAMGame::GrabFrame()\n!!! Invalid length argument to SendPacket. Ignoring\n");
}

}  // namespace
