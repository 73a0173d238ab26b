/*
 * Precomputes what eight shift-and-XOR rounds make of each byte value, so that Compute needs one
 * table lookup per byte.
 */
#include "game/BoardCrc.h"

namespace {
constexpr uint8_t kPolynomial = 0xD8;
}

void BoardCrc::Build() {
  for (int i = 0; i < 256; ++i) {
    uint8_t value = static_cast<uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      // Taken before the shift loses it: 1 reaches 0x80 after seven rounds, and the eighth gives
      // table[1] = 0xD8.
      bool out = value & 0x80;
      value = static_cast<uint8_t>(value << 1);
      if (out) value ^= kPolynomial;
    }
    table[i] = value;
  }
}

uint8_t BoardCrc::Compute(const uint8_t* start, size_t count) const {
  uint8_t crc = 0;
  for (size_t i = 0; i < count; ++i) crc = Step(crc, start[i]);
  return crc;
}
