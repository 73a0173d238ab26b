#pragma once

#include <cstddef>
#include <cstdint>

// The controller board's CRC-8: polynomial 0xD8 shifted most-significant bit first, initial
// value 0, not reflected, no final XOR. The board relies on exactly this.
class BoardCrc {
 public:
  BoardCrc() { Build(); }

  void Build();
  uint8_t Compute(const uint8_t* start, size_t count) const;
  // One byte more into a running checksum.
  uint8_t Step(uint8_t crc, uint8_t byte) const { return table[crc ^ byte]; }

 private:
  uint8_t table[256] = {};
};
