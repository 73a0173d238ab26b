/*
 * Feeds raw sound commands to BaseGame and checks which callback runs, what is printed and which
 * ticks are stamped. Register adds a callback that logs its arguments, and Send passes the bytes
 * to OnSoundCommand and returns the captured output. The Clock is set by hand, so stamps and the
 * time since a sound can be compared exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "game/BaseGame.h"

namespace {

struct TestGame : BaseGame {};

// Holds the sound first and the bank second, the reverse of a two-byte command.
struct Call {
  uint8_t sound, bank;
  bool operator==(const Call& o) const { return sound == o.sound && bank == o.bank; }
};

class SoundDispatch : public ::testing::Test {
 protected:
  void SetUp() override { Clock::Set(5000); }

  void Register(uint8_t sound, uint8_t bank) {
    game.AddSoundCallback(sound, bank, [this](uint8_t s, uint8_t b) { calls.push_back({s, b}); });
  }
  // The count is separate from the bytes so that a test can announce fewer than it supplies.
  std::string Send(std::vector<uint8_t> bytes, int count) {
    testing::internal::CaptureStdout();
    game.OnSoundCommand(bytes.data(), count);
    return testing::internal::GetCapturedStdout();
  }

  TestGame game;
  std::vector<Call> calls;
};

// Two bytes give bank * 256 + sound, so {2, 5} is 517. With a count of 1 the second byte is
// ignored and the bank is 0; a count of 0 is handled the same way, so {0x30, 7} gives 48.
TEST_F(SoundDispatch, CommandsMapToKeysAndCallbacks) {
  struct Case {
    std::vector<uint8_t> bytes;
    int count;
    uint16_t key;
    Call call;
  };
  const Case cases[] = {
      {{2, 5}, 2, 517, {5, 2}},
      {{0x22}, 1, 34, {0x22, 0}},
      {{0x22, 9}, 1, 34, {0x22, 0}},
      {{0x30, 7}, 0, 48, {0x30, 0}},
      {{0xFF, 0xFF}, 2, 65535, {0xFF, 0xFF}},
      {{0, 0x40}, 2, 64, {0x40, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    calls.clear();
    Register(c.call.sound, c.call.bank);
    Clock::Advance(7);
    std::string out = Send(c.bytes, c.count);
    EXPECT_EQ(out, "Callback index triggered = " + std::to_string(c.key) + "\n");
    EXPECT_EQ(calls, std::vector<Call>{c.call});
    EXPECT_EQ(game.soundTicks.at(c.key), Clock::Now());
    EXPECT_EQ(game.lastSoundTick, Clock::Now());
    game.RemoveSoundCallback(c.call.sound, c.call.bank);
  }
}

TEST_F(SoundDispatch, AddingPrintsTheKeyAndReplaces) {
  testing::internal::CaptureStdout();
  game.AddSoundCallback(5, 2, [this](uint8_t, uint8_t) { calls.push_back({0, 0}); });
  Register(5, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Added callback at index 517\nAdded callback at index 517\n");
  Send({2, 5}, 2);
  EXPECT_EQ(calls, (std::vector<Call>{{5, 2}}));
  EXPECT_EQ(game.soundCallbacks.size(), 1u);
}

// Removing an unregistered key does no harm, and a command without a callback still stamps its
// tick.
TEST_F(SoundDispatch, AKeyWithoutCallbackIsLoggedOnly) {
  Register(5, 2);
  game.RemoveSoundCallback(5, 2);
  game.RemoveSoundCallback(9, 9);
  EXPECT_EQ(Send({2, 5}, 2), "Callback index triggered = 517\n");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(game.soundTicks.at(517), Clock::Now());
}

// Keys 517 and 2 are both registered, so neither the first two bytes nor the third-byte-free
// prefix may be taken for a command.
TEST_F(SoundDispatch, LongCommandsOnlyStampTheTick) {
  Register(5, 2);
  Register(2, 0);
  Clock::Advance(300);
  EXPECT_EQ(Send({2, 5, 1}, 3), "");
  EXPECT_EQ(game.lastSoundTick, 5300u);
  EXPECT_TRUE(game.soundTicks.empty());
  EXPECT_TRUE(calls.empty());
}

TEST_F(SoundDispatch, ACallbackMayRemoveItsOwnRegistration) {
  auto marker = std::make_shared<std::string>("still alive");
  std::string seen;
  game.AddSoundCallback(1, 0, [this, marker, &seen](uint8_t, uint8_t) {
    game.RemoveSoundCallback(1, 0);
    seen = *marker;
  });
  // From here only the callable's capture owns the string, so reading it after the removal needs
  // the running callable to stay alive.
  marker.reset();
  Send({1}, 1);
  EXPECT_EQ(seen, "still alive");
  EXPECT_TRUE(game.soundCallbacks.empty());
  seen.clear();
  Send({1}, 1);
  EXPECT_EQ(seen, "");
}

// The replacement does not run for the command in progress; it logs from the next one on.
TEST_F(SoundDispatch, ACallbackMayReplaceItselfAndAddOthers) {
  auto marker = std::make_shared<int>(3);
  int seen = 0;
  game.AddSoundCallback(1, 0, [this, marker, &seen](uint8_t, uint8_t) {
    Register(1, 0);
    Register(2, 0);
    seen = *marker;
  });
  marker.reset();
  Send({1}, 1);
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(calls.empty());
  Send({1}, 1);
  Send({2}, 1);
  EXPECT_EQ(calls, (std::vector<Call>{{1, 0}, {2, 0}}));
}

// A sound not heard yet counts from tick 0, hence 5000. Across the wrap, 0x100 - 0xFFFFFF00 is
// 0x200 in 32-bit arithmetic.
TEST_F(SoundDispatch, TimeSinceSound) {
  EXPECT_EQ(game.TimeSinceSound(5, 2), 5000u);
  Send({2, 5}, 2);
  Clock::Advance(250);
  EXPECT_EQ(game.TimeSinceSound(5, 2), 250u);
  EXPECT_EQ(game.TimeSinceSound(2, 5), 5250u);
  Clock::Set(0xFFFFFF00u);
  Send({7}, 1);
  Clock::Set(0x100u);
  EXPECT_EQ(game.TimeSinceSound(7, 0), 0x200u);
}

}  // namespace
