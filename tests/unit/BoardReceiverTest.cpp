/*
 * Drives BoardReceiver byte by byte with made-up ticks, so no port or real waiting is involved.
 * Feed returns Pending until a frame is complete, then Packet or BadChecksum, and the payload can
 * be read until later bytes replace it. ResetIfStalled is a separate call that gives up a frame
 * whose bytes stopped coming. The checksums in the frames are those confirmed by the first test.
 */
#include "game/BoardReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/BoardCrc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The CRC starts at zero, so no bytes and a single zero byte both give 0.
TEST(BoardCrc, CheckValues) {
  BoardCrc crc;
  const struct {
    Bytes bytes;
    uint8_t value;
  } cases[] = {
      {Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xF8},
      {Bytes{0x15}, 0xF8},
      {Bytes{0x19}, 0x50},
      {Bytes{0x00}, 0x00},
      {Bytes{0x27}, 0x58},
      {Bytes{}, 0x00},
  };
  for (const auto& c : cases) EXPECT_EQ(crc.Compute(c.bytes.data(), c.bytes.size()), c.value);
}

// Feeds the bytes one per millisecond and keeps every completed result.
std::vector<BoardReceiver::Result> FeedAll(BoardReceiver& rx, const Bytes& bytes,
                                           uint32_t& now) {
  std::vector<BoardReceiver::Result> out;
  for (uint8_t b : bytes) {
    // The caller's tick moves on too, ending one past the last byte's, so a test can go on from
    // there.
    BoardReceiver::Result r = rx.Feed(b, now++);
    if (r != BoardReceiver::Result::Pending) out.push_back(r);
  }
  return out;
}

// A stated length of 0 still takes one payload byte, but the checksum covers zero bytes and must
// be 0. A 0xFA inside the payload is plain data and does not start a new frame. Good or bad, a
// finished frame leaves the receiver waiting for the next start byte.
TEST(BoardReceiver, Frames) {
  using R = BoardReceiver::Result;
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<R> results;
    Bytes lastPayload;
  } cases[] = {
      {"handshake", {0xFA, 0x01, 0xF8, 0x15}, {R::Packet}, {0x15}},
      {"garbage first", {0x00, 0x13, 0xFF, 0xFA, 0x01, 0x50, 0x19}, {R::Packet}, {0x19}},
      {"bad crc", {0xFA, 0x01, 0x51, 0x19}, {R::BadChecksum}, {0x19}},
      {"zero length, crc 0", {0xFA, 0x00, 0x00, 0x28}, {R::Packet}, {0x28}},
      {"zero length, crc not 0", {0xFA, 0x00, 0x01, 0x28}, {R::BadChecksum}, {0x28}},
      {"two frames", {0xFA, 0x01, 0x00, 0x00, 0xFA, 0x01, 0x58, 0x27}, {R::Packet, R::Packet},
       {0x27}},
      {"start byte inside payload", {0xFA, 0x02, 0x00, 0xFA, 0x00}, {R::BadChecksum}, {0xFA, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoardCrc crc;
    BoardReceiver rx(crc);
    uint32_t now = 1000;
    EXPECT_EQ(FeedAll(rx, c.bytes, now), c.results);
    EXPECT_EQ(Bytes(rx.Payload(), rx.Payload() + rx.PayloadLength()), c.lastPayload);
    EXPECT_EQ(rx.State(), RxState::WaitStart);
  }
}

// The checksum covers all 200 bytes although only 64 are stored, so the receiver has to go on
// computing and counting past its buffer. If it stopped at 64, the frame could not end as a
// Packet.
TEST(BoardReceiver, OversizeFrameKeepsStepAndItsFirst64Bytes) {
  BoardCrc crc;
  BoardReceiver rx(crc);
  Bytes payload(200);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i + 1);
  Bytes frame{0xFA, 200, crc.Compute(payload.data(), payload.size())};
  frame.insert(frame.end(), payload.begin(), payload.end());
  // A handshake right behind it must still be found.
  frame.insert(frame.end(), {0xFA, 0x01, 0xF8, 0x15});
  uint32_t now = 0;
  std::vector<BoardReceiver::Result> results;
  for (size_t i = 0; i < frame.size(); ++i) {
    BoardReceiver::Result r = rx.Feed(frame[i], now);
    if (r == BoardReceiver::Result::Pending) continue;
    results.push_back(r);
    // The stored bytes must be looked at now, since the handshake that follows overwrites them.
    if (results.size() == 1) {
      EXPECT_EQ(rx.FrameLength(), 200);
      ASSERT_EQ(rx.PayloadLength(), 64u);
      EXPECT_EQ(Bytes(rx.Payload(), rx.Payload() + 64), Bytes(payload.begin(), payload.begin() + 64));
    }
  }
  EXPECT_EQ(results, (std::vector<BoardReceiver::Result>{BoardReceiver::Result::Packet,
                                                         BoardReceiver::Result::Packet}));
  EXPECT_EQ(rx.Command(), 0x15);
}

// Silence of 99 ms is tolerated and 100 ms is not, whichever part of the frame is missing. Outside
// a frame there is nothing to give up, so even 5000 ms changes nothing. The state handed back is
// the one before the reset.
TEST(BoardReceiver, StallAfterMoreThan99Ms) {
  const struct {
    Bytes bytes;
    uint32_t wait;
    bool reset;
    RxState state;
  } cases[] = {
      {{0xFA}, 100, true, RxState::WaitLength},
      {{0xFA}, 99, false, RxState::WaitLength},
      {{0xFA, 0x05}, 150, true, RxState::WaitChecksum},
      {{0xFA, 0x05, 0x00, 0x01}, 100, true, RxState::ReadPayload},
      {{0x11, 0x22}, 5000, false, RxState::WaitStart},
  };
  for (const auto& c : cases) {
    BoardCrc crc;
    BoardReceiver rx(crc);
    // Adding 100 wraps to 84, and unsigned subtraction still gives 100 ms.
    uint32_t now = 0xFFFFFFF0u;  // across the wrap of the tick counter
    for (uint8_t b : c.bytes) rx.Feed(b, now);
    RxState state = RxState::WaitStart;
    uint32_t elapsed = 0;
    EXPECT_EQ(rx.ResetIfStalled(now + c.wait, state, elapsed), c.reset) << c.wait;
    if (c.reset) {
      EXPECT_EQ(state, c.state);
      EXPECT_EQ(elapsed, c.wait);
      EXPECT_EQ(rx.State(), RxState::WaitStart);
    } else {
      EXPECT_EQ(rx.State(), c.state);
    }
  }
}

// Without the reset, the second 0xFA would be taken as the first frame's checksum and 0x01 as its
// payload, and the good frame would be lost.
TEST(BoardReceiver, StalledFrameIsDroppedAndTheNextOneRead) {
  BoardCrc crc;
  BoardReceiver rx(crc);
  uint32_t now = 500;
  FeedAll(rx, {0xFA, 0x01}, now);
  RxState state;
  uint32_t elapsed;
  // The last byte came at 501 and now is 502, so the silence is 702 - 501 = 201 ms.
  ASSERT_TRUE(rx.ResetIfStalled(now + 200, state, elapsed));
  now += 200;
  EXPECT_EQ(FeedAll(rx, {0xFA, 0x01, 0x50, 0x19}, now),
            std::vector<BoardReceiver::Result>{BoardReceiver::Result::Packet});
}

}  // namespace
