/*
 * Builds a frame around a payload with a bitwise CRC that starts at zero and takes the top bit
 * first: {0x15} becomes FA 01 F8 15.
 */
#include "tests/unit/BoardFrame.h"

namespace {
constexpr uint8_t kStart = 0xFA;
constexpr uint8_t kPolynomial = 0xD8;
}  // namespace

namespace TestSupport {

std::vector<uint8_t> BoardFrame(const std::vector<uint8_t>& payload) {
  uint8_t crc = 0;
  for (uint8_t b : payload) {
    crc ^= b;
    for (int i = 0; i < 8; i++)
      crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ kPolynomial : crc << 1);
  }
  std::vector<uint8_t> frame;
  frame.reserve(payload.size() + 3);
  frame.push_back(kStart);
  // The length field is one byte, so a payload may hold at most 255.
  frame.push_back(static_cast<uint8_t>(payload.size()));
  frame.push_back(crc);
  for (uint8_t b : payload) frame.push_back(b);
  return frame;
}

}  // namespace TestSupport
