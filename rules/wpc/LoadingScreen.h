#pragma once

#include <SDL.h>

#include <cstdint>

// Keeps a loading image on screen while a rule set builds its scene: a few whole passes of
// the display, each taking one waiting input event.
class LoadingScreen {
 public:
  // Ten passes at the given tick. A quit request or an Escape press taken on the way is put
  // back on the queue afterwards, so the run loop still ends on it; other events are dropped.
  static void Hold(uint32_t startTick);

  static constexpr int kPasses = 10;

 private:
  static bool EndsTheProgram(const SDL_Event& event);
};
