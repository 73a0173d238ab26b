#pragma once

#include <cstdint>

class BaseGame;

// When a WPC rule set may start an idle attract video: two minutes past its reference tick, fifty
// seconds since the last sound command, and no main video playing. The differences are signed,
// so a reference set ahead of now holds the next one back.
class IdleAttract {
 public:
  static bool Due(const BaseGame& game, uint32_t ticks, uint32_t reference);

  // The folder of the attract videos.
  static constexpr const char* kVideos = "Modes/Attract";
};
