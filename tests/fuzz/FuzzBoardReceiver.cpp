// Feeds arbitrary bytes to the controller-board receive path: once straight into the frame
// assembler, and once through a pipe standing in for the serial port, so that the link's
// packet handling (watch hits, state reports, frame dumps, replies) runs on them too.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Clock.h"
#include "core/SerialPort.h"
#include "game/BaseSAMGame.h"
#include "game/BoardReceiver.h"

namespace {

class FuzzGame : public BaseSAMGame {};

FuzzGame* game = nullptr;
uint32_t hits = 0;

void CheckReceiver(const uint8_t* data, size_t size) {
  BoardCrc crc;
  BoardReceiver rx(crc);
  for (size_t i = 0; i < size; ++i) {
    BoardReceiver::Result r = rx.Feed(data[i], static_cast<uint32_t>(i));
    if (rx.PayloadLength() > BoardReceiver::kPayloadSize) __builtin_trap();
    bool whole = rx.FrameLength() > 0 && rx.FrameLength() <= BoardReceiver::kPayloadSize;
    if (r == BoardReceiver::Result::Packet && whole &&
        crc.Compute(rx.Payload(), rx.PayloadLength()) != rx.ReceivedChecksum())
      __builtin_trap();
  }
}

void FeedLink(const uint8_t* data, size_t size) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // A pipe holds 64 KiB; the rest of a longer input is not needed to reach any state.
  size_t take = size < 65536 ? size : 65536;
  if (serialWrite(fds[1], data, take) < 0) take = 0;
  close(fds[1]);
  // Replies go to the pipe's read end and fail, as writes to a dead port do.
  game->Link().Attach(fds[0]);
  // Bytes may wait read in the receiver when the pipe is empty.
  for (size_t pass = 0;
       pass < take + 2 && (serialDataAvail(fds[0]) > 0 || game->Link().HoldsUnhandledBytes());
       ++pass) {
    Clock::Advance(1);
    game->Update(Clock::Now());
  }
  // Long enough for a cut-off frame to be abandoned before the next input.
  Clock::Advance(200);
  game->Update(Clock::Now());
  close(fds[0]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!freopen("/dev/null", "w", stdout)) return 0;
  Clock::Set(1);
  static char dir[] = "/tmp/fuzzboard.XXXXXX";
  if (!mkdtemp(dir)) abort();
  game = new FuzzGame;
  game->SetBoardPorts("/nonexistent/ttyAMA0", "/nonexistent/ttyS0");
  game->SetAuxPort("/nonexistent/korvantelaux");
  game->SetFrameDumpFile(std::string(dir) + "/dmdframe.bin");
  game->Init();
  game->AddFrameWatch(0, 0, 127, 31, 0x789E027F, 8, [](uint32_t) { ++hits; }, "Title");
  game->AddFrameWatch(0, 0, 127, 31, 0x789E027F, 0, nullptr, "Twin");
  game->AddFrameWatch(1, 2, 3, 4, 0x01020304, 0, [](uint32_t) { ++hits; }, "Other");
  // The board's handshake reply, so that every input meets a link past its handshake.
  const uint8_t handshake[] = {0xFA, 0x01, 0xF8, 0x15};
  FeedLink(handshake, sizeof handshake);
  if (!game->Link().HandshakeReceived()) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckReceiver(data, size);
  FeedLink(data, size);
  return 0;
}
