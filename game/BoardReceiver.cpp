/*
 * Feed is a four-state machine: start byte, length, checksum, then payload, going back to
 * WaitStart when a frame completes, whether its checksum matched or not. FeedBuffered drives it
 * from the input buffer, where inputStart and inputEnd bound the bytes that TakeBuffered can also
 * remove.
 */
#include "game/BoardReceiver.h"

#include <algorithm>

BoardReceiver::Result BoardReceiver::Feed(uint8_t byte, uint32_t now) {
  switch (rxState) {
    case RxState::WaitStart:
      if (byte == kStartByte) {
        rxState = RxState::WaitLength;
        Stamp(now);
      }
      return Result::Pending;
    case RxState::WaitLength:
      rxLength = byte;
      rxState = RxState::WaitChecksum;
      Stamp(now);
      return Result::Pending;
    case RxState::WaitChecksum:
      rxChecksum = byte;
      rxCount = 0;
      rxCrc = 0;
      rxState = RxState::ReadPayload;
      Stamp(now);
      return Result::Pending;
    case RxState::ReadPayload:
      break;
  }
  // Bytes past the 64th are dropped but still counted: LEN 100 stores 64 and completes on the
  // 100th.
  if (rxCount < kPayloadSize) rxPayload[rxCount] = byte;
  // A LEN of 0 still takes one byte as the command, outside the checksum.
  if (rxCount < rxLength) rxCrc = crc.Step(rxCrc, byte);
  ++rxCount;
  Stamp(now);
  if (rxCount < rxLength) return Result::Pending;
  rxStored = rxCount < kPayloadSize ? rxCount : kPayloadSize;
  rxState = RxState::WaitStart;
  return rxCrc == rxChecksum ? Result::Packet : Result::BadChecksum;
}

bool BoardReceiver::ResetIfStalled(uint32_t now, RxState& state, uint32_t& elapsed) {
  // Unsigned subtraction survives a tick wrap: last 0xFFFFFFF0, now 0x10 gives 32.
  elapsed = now - rxLastByteTick;
  if (rxState == RxState::WaitStart || elapsed <= kStallMs) return false;
  state = rxState;
  rxState = RxState::WaitStart;
  rxCount = 0;
  Stamp(now);
  return true;
}

uint8_t* BoardReceiver::Input() {
  inputStart = inputEnd = 0;
  return input;
}

BoardReceiver::Result BoardReceiver::FeedBuffered(uint32_t now, size_t& budget) {
  while (budget > 0 && inputStart < inputEnd) {
    --budget;
    Result result = Feed(input[inputStart++], now);
    // Stopping here lets the caller use the payload before the next frame overwrites it; unfed
    // bytes stay buffered.
    if (result != Result::Pending) return result;
  }
  return Result::Pending;
}

size_t BoardReceiver::TakeBuffered(uint8_t* out, size_t count) {
  size_t taken = std::min(count, Buffered());
  std::copy(input + inputStart, input + inputStart + taken, out);
  inputStart += taken;
  return taken;
}
