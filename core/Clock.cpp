/*
 * Serves SDL's tick count until Set switches to a hand-moved value; atomics let threads share
 * both.
 */
#include "core/Clock.h"

#include <SDL.h>

#include <atomic>

namespace {
std::atomic<bool> manual{false};
std::atomic<uint32_t> manualTicks{0};
}  // namespace

uint32_t Clock::Now() {
  if (manual.load(std::memory_order_relaxed)) return manualTicks.load(std::memory_order_relaxed);
  return SDL_GetTicks();
}

void Clock::Set(uint32_t ticks) {
  manualTicks.store(ticks);
  manual.store(true);
}

// Shows in Now() only in manual mode; wraps past 2^32.
void Clock::Advance(uint32_t ms) { manualTicks.fetch_add(ms); }

void Clock::UseSystem() { manual.store(false); }

bool Clock::IsManual() { return manual.load(); }
