/*
 * Folds in each byte lowest bit first, hence the right shifts and the reflected polynomial; from
 * state 0, the byte 0x01 gives 0x5E.
 */
#include "core/Crc8.h"

namespace {
constexpr uint8_t kPolynomial = 0x8C;
}

uint8_t Crc8::Compute(const uint8_t* bytes, size_t count) {
  Clear();
  return Update(bytes, count);
}

uint8_t Crc8::Update(const uint8_t* bytes, size_t count) const {
  uint8_t crc = state;
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      bool low = (crc ^ byte) & 1;
      crc >>= 1;
      if (low) crc ^= kPolynomial;
      byte >>= 1;
    }
  }
  return crc;
}
