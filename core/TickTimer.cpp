/*
 * Keeps elapsed time as the clock minus startTicks; paused at 300 and resumed at clock 1000, it
 * sets startTicks to 700, so counting goes on from 300.
 */
#include "core/TickTimer.h"

#include "core/Clock.h"

void TickTimer::Start() {
  started = true;
  paused = false;
  startTicks = Clock::Now();
}

void TickTimer::Stop() {
  started = false;
  paused = false;
}

void TickTimer::Pause() {
  if (!started || paused) return;
  paused = true;
  pausedTicks = Clock::Now() - startTicks;
}

void TickTimer::Unpause() {
  if (!paused) return;
  paused = false;
  startTicks = Clock::Now() - pausedTicks;
  pausedTicks = 0;
}

uint32_t TickTimer::GetTicks() const {
  if (!started) return 0;
  if (paused) return pausedTicks;
  return Clock::Now() - startTicks;
}
