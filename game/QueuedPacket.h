#pragma once

#include <cstdint>
#include <memory>

// One complete frame waiting for the controller board: 0xFA, LEN, CRC, payload.
struct QueuedPacket {
  std::unique_ptr<uint8_t[]> frame;
  // LEN + 3; wider than a byte so that any 8-bit LEN fits.
  uint16_t length = 0;
};
