#pragma once

#include <cstdint>
#include <string>

// One entry of the display map: the videos a sound command number starts.
struct SoundCall {
  uint16_t soundNumber = 0;
  // Video folder below the asset root.
  std::string directory;
  // 0: a random file; any other value: the next file in name order.
  uint8_t selectionMode = 0;
  // Non-zero: over the running video; 0: replaces the main video and loops.
  uint8_t interject = 0;
  std::string prettyName;
  // Index of the next file in name order; grows with every sequential play.
  uint16_t state = 0;
  uint32_t lastHitTicks = 0;
};
