#pragma once

#include <cstddef>
#include <cstdint>

// The 1-Wire (Dallas/Maxim) CRC-8: reflected polynomial 0x8C, initial value 0, no final XOR.
class Crc8 {
 public:
  void Clear() { state = 0; }
  // Clears the state and returns the CRC of the bytes.
  uint8_t Compute(const uint8_t* bytes, size_t count);
  // The CRC of the bytes started from the current state; the state is not changed.
  uint8_t Update(const uint8_t* bytes, size_t count) const;

 private:
  uint8_t state = 0;
};
