/*
 * Builds the TOM game for its tests with a pseudo-terminal as its light device. SetUp empties the
 * device and the records, makes a new game and hooks its frame writes; Boot must follow, since
 * Init opens the port.
 */
#include "tests/unit/TOMRig.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "tests/unit/StandInPlayer.h"

namespace TOMTest {

std::vector<Frame> Frames(const std::vector<uint8_t>& bytes) {
  constexpr size_t kSize = LightController::kFrameSize;
  std::vector<Frame> frames;
  // Takes whole frames only: 14 bytes give two frames, and the 2 left over fail the check below.
  for (size_t i = 0; i + kSize <= bytes.size(); i += kSize) {
    Frame f;
    std::copy(bytes.begin() + i, bytes.begin() + i + kSize, f.begin());
    frames.push_back(f);
  }
  EXPECT_EQ(bytes.size() % kSize, 0u) << "a frame cut short";
  return frames;
}

std::ostream& operator<<(std::ostream& os, const FrameAt& f) {
  os << "@" << f.tick << ":";
  for (uint8_t b : f.frame) os << " " << static_cast<int>(b);
  return os << " video '" << f.video << "'";
}

void Rig::SetUp() {
  RuleSetRig::SetUp();
  // A skip or fatal failure in the base setup returns only from that call, so this method has to
  // stop by itself.
  if (IsSkipped() || HasFatalFailure()) return;
  AddImage("portal.png", 64, 64, {200, 0, 200, 255});
  AddImage("mm_curtainhalf.png", 64, 64, {200, 0, 0, 255});
  light.Drain();
  written.clear();
  initLines.clear();
  game = std::make_unique<TOMGame>();
  game->SetLightPort(light.Path());
  game->Lights().SetFrameHook([this](const Frame& frame) {
    written.push_back({Clock::Now(), frame, game->currentVideoPath});
  });
}

void Rig::TearDown() {
  RuleSetRig::TearDown();
  // Game() dereferences this pointer, so it is cleared only after the base teardown.
  game.reset();
}

void Rig::Boot() {
  initLines = Lines(TestSupport::Stdout([&] { game->Init(); }));
}

std::vector<std::string> Rig::SoundLog(uint8_t sound, uint8_t bank) {
  return Lines(RuleSetRig::SoundLog(sound, bank));
}

std::vector<std::string> Rig::MainVideo(const std::string& file, int layer) {
  return {TestSupport::StandInPlayer::Path(),
          "-n", "-1", "--no-osd", "--fps", "30", "--win", "0,0,1280,390",
          "--aspect-mode", "stretch", "--orientation", "0", "--threshold", "0",
          "--video_fifo", "1", "--layer", std::to_string(layer), "/boot/assets/" + file};
}

}  // namespace TOMTest
