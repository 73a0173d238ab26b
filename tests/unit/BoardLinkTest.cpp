#include "game/BoardLink.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/SerialPort.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(const Bytes& payload) {
  BoardCrc crc;
  Bytes f(payload.size() + 3);
  f[0] = 0xFA;
  f[1] = static_cast<uint8_t>(payload.size());
  f[2] = crc.Compute(payload.data(), payload.size());
  std::copy(payload.begin(), payload.end(), f.begin() + 3);
  return f;
}

// A link on its own, without a game, attached to one end of a socket pair; the test is the
// board at the other end.
class LoneLink : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::Set(1000);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    link.Attach(ends[0]);
  }
  void TearDown() override {
    close(ends[0]);
    close(ends[1]);
  }

  void BoardSends(const Bytes& payload) {
    Bytes frame = Frame(payload);
    ASSERT_EQ(serialWrite(ends[1], frame.data(), frame.size()), static_cast<long>(frame.size()));
  }

  // Everything the link has written so far.
  Bytes BoardReads() {
    Bytes got;
    uint8_t buffer[256];
    pollfd p{ends[1], POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      ssize_t n = read(ends[1], buffer, sizeof buffer);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

  void Pass() {
    Clock::Advance(10);
    link.Pass(Clock::Now());
  }

  int ends[2] = {-1, -1};
  int handshakes = 0;
  std::vector<std::pair<uint32_t, uint32_t>> hits;
  BoardLink link{[this] {
                   ++handshakes;
                   const uint8_t registration[] = {0x13, 1, 2, 3, 4, 0xCA, 0xFE, 0xBA, 0xBE};
                   link.SendPacket(registration, sizeof registration);
                 },
                 [this](uint32_t checksum, uint32_t now) { hits.emplace_back(checksum, now); }};
};

TEST_F(LoneLink, HandshakeAndWatchHitsGoToTheHandlers) {
  BoardSends({0x15});
  BoardSends({0x28, 0x78, 0x9E, 0x02, 0x7F});
  BoardSends({0x28, 0xAA, 0xBB, 0xCC, 0xDD});
  BoardSends({0x28, 0x01, 0x02});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Pass();
  EXPECT_EQ(handshakes, 1);
  EXPECT_TRUE(link.HandshakeReceived());
  EXPECT_TRUE(hits.empty());
  // The reply is acknowledged before the handler's packet goes out, which then waits at the head.
  Bytes want = Frame({0x00});
  Bytes registration = Frame({0x13, 1, 2, 3, 4, 0xCA, 0xFE, 0xBA, 0xBE});
  want.insert(want.end(), registration.begin(), registration.end());
  EXPECT_EQ(BoardReads(), want);
  ASSERT_EQ(link.SendQueue().size(), 1u);
  for (int i = 0; i < 3; ++i) Pass();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // Every checksum is passed on, the reset-watch marker too: what a checksum means is the
  // owner's business. The packet too short for one is not.
  EXPECT_EQ(hits, (std::vector<std::pair<uint32_t, uint32_t>>{{0x789E027F, 1020},
                                                               {0xAABBCCDD, 1030}}));
  EXPECT_EQ(err, "Frame watch hit packet too short (3 bytes). Ignoring\n");
  EXPECT_EQ(out,
            "Sending ACK to control board\n[1010] Got handshake from controller board\n"
            "Sending ACK to control board\nSending ACK to control board\n"
            "Sending ACK to control board\n");
  EXPECT_EQ(handshakes, 1);
}

TEST_F(LoneLink, WithoutAPortNothingIsDelivered) {
  BoardLink closed{[this] { ++handshakes; },
                   [this](uint32_t checksum, uint32_t now) { hits.emplace_back(checksum, now); }};
  closed.SetPorts("/nonexistent/a", "/nonexistent/b");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(closed.Open());
  const uint8_t motor[] = {0x1F, 30};
  closed.SendPacket(motor, sizeof motor);
  for (int i = 0; i < 3; ++i) closed.Pass(Clock::Now() + 20000 * i);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Could not connect to MCU at /nonexistent/a\nCould not connect to MCU at "
            "/nonexistent/b\nNo controller board connected; packets are not sent\n");
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_TRUE(closed.SendQueue().empty());
  EXPECT_EQ(handshakes, 0);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
