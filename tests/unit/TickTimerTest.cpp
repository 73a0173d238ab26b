/*
 * Drives the timer by hand: each test sets the shared Clock, advances it and reads the ticks, so
 * no real time passes and an earlier test's clock value does not matter.
 */
#include <gtest/gtest.h>

#include "core/Clock.h"
#include "core/TickTimer.h"

namespace {

TEST(TickTimer, NeverStartedReadsZero) {
  Clock::Set(4000);
  TickTimer timer;
  EXPECT_EQ(timer.GetTicks(), 0u);
  EXPECT_FALSE(timer.IsStarted());
  EXPECT_FALSE(timer.IsPaused());
  timer.Pause();
  EXPECT_FALSE(timer.IsPaused());
  Clock::Advance(100);
  EXPECT_EQ(timer.GetTicks(), 0u);
}

TEST(TickTimer, CountsFromStart) {
  Clock::Set(4000);
  TickTimer timer;
  timer.Start();
  EXPECT_TRUE(timer.IsStarted());
  Clock::Advance(250);
  EXPECT_EQ(timer.GetTicks(), 250u);
  timer.Start();
  Clock::Advance(10);
  EXPECT_EQ(timer.GetTicks(), 10u);
  timer.Stop();
  EXPECT_FALSE(timer.IsStarted());
  EXPECT_EQ(timer.GetTicks(), 0u);
}

TEST(TickTimer, PauseHoldsAndUnpauseResumes) {
  Clock::Set(100);
  TickTimer timer;
  timer.Start();
  Clock::Advance(40);
  timer.Pause();
  EXPECT_TRUE(timer.IsPaused());
  Clock::Advance(500);
  // Pausing again must not move the held value: it stays 40, not 540.
  timer.Pause();
  EXPECT_EQ(timer.GetTicks(), 40u);
  timer.Unpause();
  EXPECT_FALSE(timer.IsPaused());
  EXPECT_EQ(timer.GetTicks(), 40u);
  Clock::Advance(5);
  EXPECT_EQ(timer.GetTicks(), 45u);
  timer.Unpause();
  EXPECT_EQ(timer.GetTicks(), 45u);
}

TEST(TickTimer, StopClearsPause) {
  Clock::Set(100);
  TickTimer timer;
  timer.Start();
  timer.Pause();
  timer.Stop();
  EXPECT_FALSE(timer.IsPaused());
  EXPECT_EQ(timer.GetTicks(), 0u);
}

TEST(TickTimer, CountsAcrossTheClockWrap) {
  Clock::Set(0xFFFFFFF0u);
  TickTimer timer;
  timer.Start();
  // Unsigned subtraction wraps, so 0x10 - 0xFFFFFFF0 gives 0x20: 16 ticks up to the wrap and 16
  // after it.
  Clock::Set(0x10u);
  EXPECT_EQ(timer.GetTicks(), 0x20u);
}

}  // namespace
