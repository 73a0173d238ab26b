/*
 * Plays the controller board and the auxiliary device to a TRON game over two pseudo-terminals and
 * records what the game sends. SetUp stages the assets and makes the game, and Boot runs Init and
 * discards the start-up traffic. Pump then alternates answering the board line and updating the
 * game until the line and the send queue are quiet, stamping each payload with the tick at which
 * it was taken.
 */
#include "tests/unit/TronRig.h"

#include <gtest/gtest.h>

#include "core/Clock.h"
#include "generated/TronFixtures.h"
#include "tests/unit/TestSupport.h"

namespace TronTest {

namespace {
// Board replies the rig does not record: acknowledgements and NACKs.
const std::vector<uint8_t> kAck{0x00};
const std::vector<uint8_t> kNack{0x27};
constexpr size_t kAuxCommandSize = 7;
}  // namespace

void Rig::SetUp() {
  RuleSetRig::SetUp();
  // A skip or a fatal failure in the base set-up returns from that call but does not stop this
  // one.
  if (IsSkipped() || HasFatalFailure()) return;
  for (const char* folder : TronFixtures::kVideoFolders) AddClip(folder);
  for (const TronFixtures::Image& image : TronFixtures::kImages)
    AddImage(image.path, image.w, image.h, {image.r, image.g, image.b, 255});
  boardSent.clear();
  auxSent.clear();
  boardBuffer.clear();
  auxBuffer.clear();
  game = std::make_unique<TRONGame>();
  game->SetBoardPorts(board.Path(), board.Path());
  game->SetAuxPort(aux.Path());
}

void Rig::Boot() {
  game->Init();
  Pump();
  boardSent.clear();
  auxSent.clear();
}

void Rig::Hit(uint32_t checksum) {
  game->OnFrameWatchHit(checksum);
  Pump();
}

std::string Rig::HitLog(uint32_t checksum) {
  return TestSupport::Stdout([&] { Hit(checksum); });
}

void Rig::Pump() {
  for (int i = 0; i < 5000; i++) {
    // Waits up to 20 ms while the game still has frames queued; with an empty queue it just
    // collects what is already there.
    bool got = TakeBoardFrames(game->Link().SendQueue().empty() ? 0 : 20);
    if (game->Link().SendQueue().empty() && !got) break;
    game->Update(Clock::Now());
  }
  TakeAux();
}

bool Rig::TakeBoardFrames(int waitMs) {
  auto bytes = waitMs == 0 ? board.Drain() : board.ReadWithin(waitMs);
  boardBuffer.insert(boardBuffer.end(), bytes.begin(), bytes.end());
  bool got = false;
  while (boardBuffer.size() >= 3) {
    if (boardBuffer[0] != 0xFA) {
      boardBuffer.erase(boardBuffer.begin());
      continue;
    }
    size_t len = boardBuffer[1];
    // A frame is three leading bytes plus its payload, so a length of 7 needs 10 bytes. A partial
    // one stays buffered for the next call.
    if (boardBuffer.size() < len + 3) break;
    std::vector<uint8_t> payload(boardBuffer.begin() + 3, boardBuffer.begin() + 3 + len);
    boardBuffer.erase(boardBuffer.begin(), boardBuffer.begin() + 3 + len);
    if (payload == kAck || payload == kNack) continue;
    boardSent.push_back({Clock::Now(), payload});
    board.Write(BoardFrame(kAck));
    got = true;
  }
  return got;
}

void Rig::TakeAux() {
  auto bytes = aux.Drain();
  auxBuffer.insert(auxBuffer.end(), bytes.begin(), bytes.end());
  while (auxBuffer.size() >= kAuxCommandSize) {
    auxSent.push_back({Clock::Now(), {auxBuffer.begin(), auxBuffer.begin() + kAuxCommandSize}});
    auxBuffer.erase(auxBuffer.begin(), auxBuffer.begin() + kAuxCommandSize);
  }
}

std::vector<std::vector<uint8_t>> Rig::Bytes(const std::vector<Sent>& sent) {
  std::vector<std::vector<uint8_t>> out;
  for (const Sent& s : sent) out.push_back(s.bytes);
  return out;
}

}  // namespace TronTest
