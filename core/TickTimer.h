#pragma once

#include <cstdint>

// A millisecond stopwatch over the program clock that can be paused.
class TickTimer {
 public:
  TickTimer() = default;

  void Start();
  void Stop();
  void Pause();
  void Unpause();
  uint32_t GetTicks() const;
  bool IsStarted() const { return started; }
  bool IsPaused() const { return paused; }

 private:
  uint32_t startTicks = 0;
  uint32_t pausedTicks = 0;
  bool paused = false;
  bool started = false;
};
