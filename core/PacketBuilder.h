#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Crc8.h"

// Builds one frame of start byte 0x02, length, up to 124 payload bytes, CRC-8 and end byte 0x04,
// then hands it out byte by byte.
class PacketBuilder {
 public:
  static constexpr size_t kFrameSize = 128;

  PacketBuilder();

  // Starts a new frame.
  void Reset();
  // Refused while reading or when the payload is full.
  bool PutByte(uint8_t byte);
  // Returns how many bytes were appended, stopping at the first refusal.
  size_t Write(const uint8_t* bytes, size_t count);
  // Closes the frame and starts reading it from the start byte; a second call does nothing.
  void Finish();
  // Frame bytes not yet read; 0 while building.
  int Available() const;
  // The next frame byte, or -1 while building or when all are read.
  int GetByte();

 private:
  uint8_t startByte;
  uint8_t endByte;
  uint8_t buffer[kFrameSize] = {};
  uint8_t index = 0;
  uint8_t length = 0;
  bool building = false;
  Crc8 crc;
};
