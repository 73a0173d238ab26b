/*
 * Checks the exact bytes BaseSAMGame writes for lamp, motor and colour commands, using
 * pseudo-terminals as the board and the auxiliary device. Rig starts the game and reads off its
 * handshake. The board link sends the next packet only after the previous one is acknowledged, so
 * a test acknowledges before it expects another board frame. With an auxiliary device connected,
 * patterns and motor commands go there as plain seven-byte messages without acknowledgement, while
 * colours still go to the board.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "game/BaseSAMGame.h"
#include "tests/unit/BoardFrame.h"
#include "tests/unit/KeptConfig.h"
#include "tests/unit/Pty.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TestGame : public BaseSAMGame {};

using TestSupport::Pty;

Bytes Frame(const Bytes& payload) { return TestSupport::BoardFrame(payload); }

// The board's acknowledgement has a payload of one zero byte.
const Bytes kAck = Frame({0x00});

// The game on a board pty (and an auxiliary pty when asked), initialised, handshake read off.
struct Rig {
  explicit Rig(bool withAux) {
    Clock::Set(50000);
    // The fallback port does not exist, so the game can only link to the pty.
    game.SetBoardPorts(board.Path(), "/nonexistent/ttyS0");
    game.SetAuxPort(withAux ? aux.Path() : "/nonexistent/aux");
    game.Init();
    // Init sends the handshake by itself, without a pass: one payload byte plus three of framing.
    // Reading it here leaves the line empty, but the packet stays at the head of the queue until
    // Ack.
    EXPECT_EQ(board.Read(4), Frame({0x15}));
  }
  // The board acknowledges the head and the game takes it in.
  void Ack() {
    board.Write(kAck);
    PassUntilQueueShrinks();
  }
  // Up to 200 passes of 5 ms real time, about a second. The clock advances 1 ms per pass, 200 ms
  // at most, which keeps it short of the 1000 ms after which an unanswered packet is sent again.
  // With an empty queue the size cannot shrink and the loop runs to its end.
  void PassUntilQueueShrinks() {
    size_t before = game.Link().SendQueue().size();
    for (int i = 0; i < 200 && game.Link().SendQueue().size() == before; ++i) {
      Clock::Advance(1);
      game.Update(Clock::Now());
      poll(nullptr, 0, 5);
    }
  }
  // The game is declared last and so destroyed first, while both terminals still exist.
  Pty board;
  Pty aux;
  TestGame game;
};

TEST(BaseSAMGameCommands, BoardFramesOfLampAndMotorCommands) {
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*send)(BaseSAMGame&);
    Bytes payload;
  } cases[] = {
      {"all patterns", [](BaseSAMGame& g) { g.SetAllLampPatterns(0xFF00FF00); },
       {0x21, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x17}},
      {"pattern off", [](BaseSAMGame& g) { g.SetLampPattern(5, 0x12345678, false, 0); },
       {0x22, 0x05, 0x12, 0x34, 0x56, 0x78, 0x00}},
      {"motor", [](BaseSAMGame& g) { g.SetMotor(30); }, {0x1F, 0x1E}},
      {"colour", [](BaseSAMGame& g) { g.SetLampColor(3, 255, 200, 128, 30, 0); },
       {0x20, 0x03, 0xFF, 0xC8, 0x80, 0x1E, 0x00, 0x00}},
      {"all colours", [](BaseSAMGame& g) { g.SetAllLampColors(1, 2, 3, 4); },
       {0x20, 0x00, 0x01, 0x02, 0x03, 0x04, 0x00, 0x17}},
  };
  Rig rig(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first round acknowledges the handshake, each later one the previous case's command.
    // Without it the new command would wait in the queue and nothing would reach the board.
    rig.Ack();
    c.send(rig.game);
    // A frame is three bytes longer than its payload: the motor payload 1F 1E arrives as five
    // bytes. Multi-byte patterns go out highest byte first.
    EXPECT_EQ(rig.board.Read(c.payload.size() + 3), Frame(c.payload));
  }
}

TEST(BaseSAMGameCommands, AuxiliaryDeviceTakesPatternsAndMotorButNotColours) {
  Rig rig(true);
  ASSERT_TRUE(rig.game.auxEnabled);
  rig.Ack();
  rig.game.SetAllLampPatterns(0xFF00FF00);
  EXPECT_EQ(rig.aux.Read(7), (Bytes{0x02, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x17}));
  rig.game.SetMotor(30);
  // Shorter commands are padded with zeros to the fixed seven bytes.
  EXPECT_EQ(rig.aux.Read(7), (Bytes{0x04, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00}));
  rig.game.SetLampPattern(1, 0x01020304, false, 0);
  EXPECT_EQ(rig.aux.Read(7), (Bytes{0x03, 0x01, 0x01, 0x02, 0x03, 0x04, 0x00}));
  EXPECT_EQ(rig.board.Read(0), Bytes{});
  rig.game.SetLampColor(7, 10, 20, 30, 0, 0);
  // The board link was idle, so the colour frame goes out at once.
  EXPECT_EQ(rig.board.Read(11), Frame({0x20, 0x07, 10, 20, 30, 0, 0, 0}));
  EXPECT_EQ(rig.aux.Read(0), Bytes{});
}

TEST(BaseSAMGameCommands, BrightnessScalesColours) {
  const struct {
    int level;
    uint8_t in[3];
    uint8_t out[3];
  } cases[] = {
      {3, {255, 200, 128}, {153, 120, 76}},
      {1, {255, 0, 10}, {25, 0, 1}},
      {0, {255, 200, 128}, {0, 0, 0}},
      {4, {255, 200, 128}, {255, 200, 128}},
      {2, {255, 100, 1}, {76, 30, 0}},
  };
  TestSupport::KeptConfig config;
  Rig rig(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    DisplayConfig::GetInstance()->brightness = c.level;
    rig.Ack();
    // The value 9 after the three colours must come through unscaled at each level.
    rig.game.SetLampColor(2, c.in[0], c.in[1], c.in[2], 9, 0);
    EXPECT_EQ(rig.board.Read(11), Frame({0x20, 2, c.out[0], c.out[1], c.out[2], 9, 0, 0}));
  }
}

TEST(BaseSAMGameCommands, FailedAuxWriteSendsTheNextCommandToTheBoard) {
  Rig rig(true);
  ASSERT_TRUE(rig.game.auxEnabled);
  rig.Ack();
  // The descriptor turns read-only under the device, so the next write fails.
  int readOnly = open("/dev/null", O_RDONLY);
  // dup2 keeps the descriptor's number but makes it refer to the read-only file, so the game
  // notices nothing until it writes.
  dup2(readOnly, rig.game.auxFd);
  close(readOnly);
  testing::internal::CaptureStderr();
  rig.game.SetMotor(10);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[" + std::to_string(Clock::Now()) + "] AUX PORT WRITE FAILED. Disabling aux logic\n");
  EXPECT_FALSE(rig.game.auxEnabled);
  rig.game.SetMotor(20);
  // The first frame on the board is the motor command with 20: the command with 10, whose write
  // failed, is not repeated there.
  EXPECT_EQ(rig.board.Read(5), Frame({0x1F, 20}));
}

TEST(BaseSAMGameCommands, ConnectAuxClosesTheEarlierDescriptor) {
  Rig rig(true);
  int first = rig.game.auxFd;
  // Cleared so that the check below proves that ConnectAux itself sets it.
  rig.game.auxEnabled = false;
  rig.game.ConnectAux();
  EXPECT_TRUE(rig.game.auxEnabled);
  // The earlier descriptor was closed, so the new open took its number again.
  EXPECT_EQ(rig.game.auxFd, first);
  // Repeated with the device still enabled: the descriptor must be closed in that state too.
  rig.game.ConnectAux();
  EXPECT_EQ(rig.game.auxFd, first);
}

}  // namespace
