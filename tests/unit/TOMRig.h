#pragma once

// A TOM machine on the bench: the rule-set rig with the TOM images, and a pseudo-terminal in
// place of the expansion light controller.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rules/wpc/tom/LightController.h"
#include "rules/wpc/tom/TOMGame.h"
#include "tests/unit/Pty.h"
#include "tests/unit/RuleSetRig.h"
#include "tests/unit/TestSupport.h"

class GameObject;

namespace TOMTest {

using Frame = LightController::Frame;

// The bytes as six-byte frames; bytes left over fail the test.
std::vector<Frame> Frames(const std::vector<uint8_t>& bytes);

// One frame as it was written: its tick and the main video requested by then.
struct FrameAt {
  uint32_t tick;
  Frame frame;
  std::string video;
  bool operator==(const FrameAt& o) const {
    return tick == o.tick && frame == o.frame && video == o.video;
  }
};

std::ostream& operator<<(std::ostream& os, const FrameAt& f);

using TestSupport::Lines;

class Rig : public TestSupport::RuleSetRig {
 protected:
  static constexpr const char* kLeftCurtain = "leftCurtain";
  static constexpr const char* kRightCurtain = "rightCurtain";

  void SetUp() override;
  void TearDown() override;
  BaseGame& Game() override { return *game; }

  // Init, with its standard output kept.
  void Boot();
  // The standard output of one sound command.
  std::vector<std::string> SoundLog(uint8_t sound, uint8_t bank);
  // Frames the device has received since the last call.
  std::vector<Frame> Wire() { return Frames(light.Drain()); }

  // The player's argument vector for a main video of the asset root, as this rule set plays it.
  static std::vector<std::string> MainVideo(const std::string& file, int layer = 1000);

  TestSupport::Pty light;
  std::unique_ptr<TOMGame> game;
  std::vector<FrameAt> written;
  std::vector<std::string> initLines;
};

}  // namespace TOMTest
