#pragma once

#include <cstdint>

// One sound command taken from the bus: its first two bytes and how many bytes it had.
struct SoundEvent {
  uint8_t bytes[2] = {0, 0};
  int32_t length = 0;
};
