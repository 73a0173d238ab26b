// Feeds arbitrary bytes to the controller-board receive path: once straight into the frame
// assembler, and once through a pipe standing in for the serial port, so that the link's
// packet handling (watch hits, state reports, frame dumps, replies) runs on them too.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/SerialPort.h"
#include "game/BaseSAMGame.h"
#include "game/BoardReceiver.h"

namespace {

class FuzzGame final : public BaseSAMGame {};

std::string frameDumpFile;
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

void FeedLink(FuzzGame& game, const uint8_t* data, size_t size) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // A pipe holds 64 KiB; the rest of a longer input is not needed to reach any state.
  size_t take = size < 65536 ? size : 65536;
  if (serialWrite(fds[1], data, take) < 0) take = 0;
  close(fds[1]);
  // Replies go to the pipe's read end and fail, as writes to a dead port do.
  game.Link().Attach(fds[0]);
  // Bytes may wait read in the receiver when the pipe is empty.
  for (size_t pass = 0;
       pass < take + 2 && (serialDataAvail(fds[0]) > 0 || game.Link().HoldsUnhandledBytes());
       ++pass) {
    Clock::Advance(1);
    game.Update(Clock::Now());
  }
  // Long enough for a cut-off frame to be abandoned.
  Clock::Advance(200);
  game.Update(Clock::Now());
  close(fds[0]);
}

// Every input meets the same machine: a game just set up, its link past the handshake, with the
// watch registrations that the handshake queues waiting for the board's replies.
std::unique_ptr<FuzzGame> FreshGame() {
  Clock::Set(1);
  // No Init: it would only try the machine's ports and fail; the link is attached below.
  auto game = std::make_unique<FuzzGame>();
  game->SetFrameDumpFile(frameDumpFile);
  game->AddFrameWatch(0, 0, 127, 31, 0x789E027F, 8, [](uint32_t) { ++hits; }, "Title");
  game->AddFrameWatch(0, 0, 127, 31, 0x789E027F, 0, nullptr, "Twin");
  game->AddFrameWatch(1, 2, 3, 4, 0x01020304, 0, [](uint32_t) { ++hits; }, "Other");
  // The board's handshake reply.
  const uint8_t handshake[] = {0xFA, 0x01, 0xF8, 0x15};
  FeedLink(*game, handshake, sizeof handshake);
  if (!game->Link().HandshakeReceived()) abort();
  return game;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char dir[] = "/tmp/fuzzboard.XXXXXX";
  if (!mkdtemp(dir)) abort();
  frameDumpFile = std::string(dir) + "/dmdframe.bin";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckReceiver(data, size);
  std::unique_ptr<FuzzGame> game = FreshGame();
  FeedLink(*game, data, size);
  // Nothing may point at the game once it is gone.
  BaseGame::SetInstance(nullptr);
  return 0;
}
