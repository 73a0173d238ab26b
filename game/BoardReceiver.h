#pragma once

#include <cstddef>
#include <cstdint>

#include "game/BoardCrc.h"

enum class RxState : uint8_t {
  WaitStart = 0,
  WaitLength = 1,
  WaitChecksum = 2,
  ReadPayload = 3,
};

// Assembles controller-board frames (0xFA, LEN, CRC-8, payload) from bytes fed one at a time.
// At most 64 payload bytes are kept, but every frame is counted to its LEN and checksummed as
// it arrives, so the stream stays in step whatever LEN says. The bytes come in chunks read from
// the port into its input buffer; those not yet fed wait there for the next pass.
class BoardReceiver {
 public:
  enum class Result { Pending, Packet, BadChecksum };

  static constexpr uint8_t kStartByte = 0xFA;
  static constexpr size_t kPayloadSize = 64;
  // A frame with no byte for longer than this is abandoned.
  static constexpr uint32_t kStallMs = 99;
  static constexpr size_t kInputSize = 4096;

  explicit BoardReceiver(const BoardCrc& crc) : crc(crc) {}

  // Packet or BadChecksum when the byte completes a frame.
  Result Feed(uint8_t byte, uint32_t now);

  // The input buffer, emptied, for a chunk of up to kInputSize bytes; Received tells how many
  // came. Only while nothing is buffered.
  uint8_t* Input();
  void Received(size_t count) { inputEnd = count; }
  // Bytes read and not yet fed.
  size_t Buffered() const { return inputEnd - inputStart; }
  // Feeds buffered bytes until one completes a frame or budget bytes have gone (the budget is
  // lowered by the bytes fed); Pending when no frame completed.
  Result FeedBuffered(uint32_t now, size_t& budget);
  // Moves up to count buffered bytes out unframed (a frame dump's raw bytes); gives how many.
  size_t TakeBuffered(uint8_t* out, size_t count);
  // Abandons a frame begun more than 100 ms after its last byte; gives the state it was in and
  // the time since that byte.
  bool ResetIfStalled(uint32_t now, RxState& state, uint32_t& elapsed);

  // The frame last completed (only the bytes that were kept).
  const uint8_t* Payload() const { return rxPayload; }
  size_t PayloadLength() const { return rxStored; }
  uint8_t Command() const { return rxPayload[0]; }
  // LEN as the frame gave it.
  uint8_t FrameLength() const { return rxLength; }
  uint8_t ReceivedChecksum() const { return rxChecksum; }
  uint8_t ComputedChecksum() const { return rxCrc; }
  RxState State() const { return rxState; }

 private:
  void Stamp(uint32_t now) { rxLastByteTick = now; }

  const BoardCrc& crc;
  uint8_t rxPayload[kPayloadSize] = {};
  RxState rxState = RxState::WaitStart;
  uint8_t rxLength = 0;
  uint8_t rxChecksum = 0;
  uint8_t rxCount = 0;
  uint8_t rxStored = 0;
  uint8_t rxCrc = 0;
  uint32_t rxLastByteTick = 0;
  uint8_t input[kInputSize] = {};
  size_t inputStart = 0;
  size_t inputEnd = 0;
};
