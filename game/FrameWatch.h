#pragma once

#include <cstdint>
#include <functional>
#include <string>

// One watched rectangle of the machine's 128x32 display and what to do when the board reports
// the checksum of its picture.
struct FrameWatch {
  using Callback = std::function<void(uint32_t checksum)>;

  // Marks a reset watch: never sent to the board and never hit.
  static constexpr uint32_t emptyChecksum = 0xAABBCCDD;

  uint8_t x1 = 0;
  uint8_t y1 = 0;
  uint8_t x2 = 0;
  uint8_t y2 = 0;
  uint32_t checksum = emptyChecksum;
  Callback callback;
  // Tick of the last hit, accepted or ignored; 0 means never hit.
  uint32_t lastHitTick = 0;
  uint32_t debounceSeconds = 0;
  std::string name;
};
