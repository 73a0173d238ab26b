#pragma once

#include <cstdint>

// The one millisecond clock of the program: SDL's tick counter, or a value set by a test.
class Clock {
 public:
  static uint32_t Now();

  // Tests freeze the clock at a value and move it by hand.
  static void Set(uint32_t ticks);
  static void Advance(uint32_t ms);
  // Back to SDL's tick counter.
  static void UseSystem();
  static bool IsManual();

  // Wrap-safe "is t at or past d".
  static bool Reached(uint32_t t, uint32_t d) { return static_cast<int32_t>(t - d) >= 0; }
};
