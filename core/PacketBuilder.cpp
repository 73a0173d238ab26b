/*
 * Bytes go in at index while a frame is built, then Finish turns the same buffer and index over to
 * reading, so a frame is filled, closed and drained in that order until Reset reopens it.
 */
#include "core/PacketBuilder.h"

namespace {
// The largest frame length before the last byte: 2 header bytes and 124 payload bytes.
constexpr uint8_t kLastLengthAccepting = 125;
}  // namespace

PacketBuilder::PacketBuilder() : startByte(0x02), endByte(0x04) { Reset(); }

void PacketBuilder::Reset() {
  buffer[0] = startByte;
  index = 2;
  length = 2;
  building = true;
}

bool PacketBuilder::PutByte(uint8_t byte) {
  if (!building || length > kLastLengthAccepting) return false;
  buffer[index++] = byte;
  length = index;
  return true;
}

size_t PacketBuilder::Write(const uint8_t* bytes, size_t count) {
  size_t written = 0;
  while (written < count && PutByte(bytes[written])) ++written;
  return written;
}

void PacketBuilder::Finish() {
  if (!building) return;
  building = false;
  // With 3 payload bytes index is 5, so the CRC lands in buffer[5], the end byte in buffer[6], and
  // length becomes 7.
  uint8_t crcAt = index;
  buffer[crcAt + 1] = endByte;
  length = static_cast<uint8_t>(crcAt + 2);
  buffer[1] = length;
  buffer[crcAt] = crc.Compute(buffer + 2, crcAt - 2);
  index = 0;
}

int PacketBuilder::Available() const { return building ? 0 : length - index; }

int PacketBuilder::GetByte() {
  if (building || index >= length) return -1;
  return buffer[index++];
}
