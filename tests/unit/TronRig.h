#pragma once

// A TRON machine on the bench: the rule-set rig with the TRON asset tree, and pseudo-terminals
// in place of the controller board and the auxiliary device.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rules/tron/TRONGame.h"
#include "tests/unit/BoardFrame.h"
#include "tests/unit/Pty.h"
#include "tests/unit/RuleSetRig.h"

namespace TronTest {

using TestSupport::BoardFrame;

struct Sent {
  uint32_t tick;
  std::vector<uint8_t> bytes;
  bool operator==(const Sent& o) const { return tick == o.tick && bytes == o.bytes; }
};

inline std::ostream& operator<<(std::ostream& os, const Sent& s) {
  os << "@" << s.tick << ":";
  for (uint8_t b : s.bytes) os << " " << std::hex << static_cast<int>(b) << std::dec;
  return os;
}

inline std::vector<uint8_t> Color(uint8_t lamp, uint8_t r, uint8_t g, uint8_t b, uint8_t fade,
                                  uint8_t last = 0) {
  return {0x20, lamp, r, g, b, fade, 0, last};
}
inline std::vector<uint8_t> AllColor(uint8_t r, uint8_t g, uint8_t b, uint8_t fade) {
  return Color(0, r, g, b, fade, 23);
}
inline std::vector<uint8_t> Pattern(uint8_t lamp, uint32_t p, uint8_t last = 0) {
  return {2,
          lamp,
          static_cast<uint8_t>(p >> 24),
          static_cast<uint8_t>(p >> 16),
          static_cast<uint8_t>(p >> 8),
          static_cast<uint8_t>(p),
          last};
}
inline std::vector<uint8_t> AllPattern(uint32_t p) { return Pattern(0, p, 23); }
inline std::vector<uint8_t> Motor(uint8_t position) { return {4, position, 0, 0, 0, 0, 0}; }

using Commands = std::vector<std::vector<uint8_t>>;

// One command a lamp, lamps 0 to 23 in order.
template <typename Make>
Commands EachLamp(Make make) {
  Commands out;
  for (uint8_t lamp = 0; lamp < 24; lamp++) out.push_back(make(lamp));
  return out;
}

// Board colours of the gameplay look.
inline Commands GameplayColours() {
  return EachLamp([](uint8_t lamp) {
    return lamp % 2 ? Color(lamp, 200, 200, 200, 10) : Color(lamp, 0, 0, 200, 10);
  });
}

inline Commands LampByLamp(uint32_t pattern) {
  return EachLamp([pattern](uint8_t lamp) { return Pattern(lamp, pattern); });
}

// The disc and jackpot patterns: one half of the lamps against the other.
inline Commands HalfPatterns() {
  return EachLamp([](uint8_t lamp) { return Pattern(lamp, lamp < 12 ? 0xFF00FF00 : 0x00FF00FF); });
}

class Rig : public TestSupport::RuleSetRig {
 protected:
  void SetUp() override;
  BaseGame& Game() override { return *game; }
  // The board's replies: every frame it gets is acknowledged.
  void AfterPass() override { Pump(); }

  // Init, then everything it sent is taken off the lines.
  void Boot();
  void Hit(uint32_t checksum);
  // Standard output of one watch hit.
  std::string HitLog(uint32_t checksum);
  // Acknowledges every frame the board gets until the send queue is empty.
  void Pump();
  bool TakeBoardFrames(int waitMs);
  void TakeAux();

  // Payloads only, in order.
  static std::vector<std::vector<uint8_t>> Bytes(const std::vector<Sent>& sent);

  TestSupport::Pty board;
  TestSupport::Pty aux;
  std::vector<Sent> boardSent;
  std::vector<Sent> auxSent;
  std::vector<uint8_t> boardBuffer;
  std::vector<uint8_t> auxBuffer;
  std::unique_ptr<TRONGame> game;
};

}  // namespace TronTest
