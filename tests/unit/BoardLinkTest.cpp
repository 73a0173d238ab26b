#include "game/BoardLink.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/SerialPort.h"
#include "tests/unit/BoardFrame.h"
#include "tests/unit/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(const Bytes& payload) { return TestSupport::BoardFrame(payload); }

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

  // Bytes sent to the link and not yet taken in: on the socket or read and not yet handled.
  size_t Unhandled() {
    int waiting = 0;
    EXPECT_EQ(ioctl(ends[0], FIONREAD, &waiting), 0);
    return static_cast<size_t>(waiting) + link.Receiver().Buffered();
  }

  // Waits (in real time) until the board end has received bytes ending with these.
  bool BoardGets(const Bytes& tail, int ms) {
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{ends[1], POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      uint8_t buffer[256];
      ssize_t n = read(ends[1], buffer, sizeof buffer);
      if (n <= 0) return false;
      got.insert(got.end(), buffer, buffer + n);
      if (got.size() >= tail.size() && std::equal(tail.begin(), tail.end(), got.end() - tail.size()))
        return true;
    }
    return false;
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

TEST_F(LoneLink, AtMost4096BytesAreHandledAPass) {
  constexpr size_t kGarbage = 3 * 4096 + 100;
  const Bytes garbage(kGarbage, 0x55);
  ASSERT_EQ(serialWrite(ends[1], garbage.data(), garbage.size()), static_cast<long>(kGarbage));
  BoardSends({0x28, 0x78, 0x9E, 0x02, 0x7F});
  const size_t total = kGarbage + 8;
  testing::internal::CaptureStdout();
  for (size_t pass = 1; pass <= 3; ++pass) {
    Pass();
    EXPECT_EQ(Unhandled(), total - pass * 4096) << pass;
    EXPECT_TRUE(hits.empty()) << pass;
  }
  Pass();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Unhandled(), 0u);
  EXPECT_EQ(hits, (std::vector<std::pair<uint32_t, uint32_t>>{{0x789E027F, 1040}}));
}

// The board sends 1 MiB that is no frame, then a hit, as fast as the link takes it in.
TEST_F(LoneLink, AFloodIsSpreadOverPassesAndTheHitBehindItIsHandled) {
  constexpr size_t kFlood = 1 << 20;
  std::thread board([this] {
    const Bytes flood(kFlood, 0x42);
    EXPECT_EQ(serialWrite(ends[1], flood.data(), flood.size()), static_cast<long>(kFlood));
    BoardSends({0x28, 0x78, 0x9E, 0x02, 0x7F});
  });
  testing::internal::CaptureStdout();
  size_t passes = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (hits.empty() && std::chrono::steady_clock::now() < deadline) {
    if (!link.HoldsUnhandledBytes()) {
      pollfd p{ends[0], POLLIN, 0};
      poll(&p, 1, 50);
    }
    Pass();
    ++passes;
  }
  board.join();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].first, 0x789E027Fu);
  // No pass took in more than 4096 of the flood's bytes.
  EXPECT_GE(passes, (kFlood + 8 + 4095) / 4096);
  EXPECT_EQ(Unhandled(), 0u);
}

// The 512 bytes after a frame-data packet are waited for 100 ms at most; these come later.
TEST_F(LoneLink, AFrameDumpWaitsAtMost100Ms) {
  TestSupport::TempDir dir;
  link.SetFrameDumpFile(dir.File("dmdframe.bin"));
  Bytes dump = Frame({0xAF});
  dump.insert(dump.end(), 100, 0x33);
  ASSERT_EQ(serialWrite(ends[1], dump.data(), dump.size()), static_cast<long>(dump.size()));
  std::thread board([this] {
    // The wait starts right after the packet is acknowledged.
    EXPECT_TRUE(BoardGets(Frame({0x00}), 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Bytes rest(412, 0x33);
    EXPECT_EQ(serialWrite(ends[1], rest.data(), rest.size()), 412);
  });
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Pass();
  board.join();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(err.find("] Frame dump ended after 100 of 512 bytes. Not saved\n"), std::string::npos)
      << err;
  EXPECT_EQ(out.find("Saved frame to disk"), std::string::npos);
  EXPECT_NE(access(dir.File("dmdframe.bin").c_str(), F_OK), 0);
}

Bytes Lamp(uint8_t n) { return Bytes{0x20, n, 1, 2, 3, 0, 0, 23}; }
Bytes Motor(uint8_t n) { return Bytes{0x1F, n}; }

class FullQueue : public LoneLink {
 protected:
  void Send(const Bytes& payload) {
    link.SendPacket(payload.data(), static_cast<uint8_t>(payload.size()));
  }
  std::vector<Bytes> Queued() const {
    std::vector<Bytes> queued;
    for (const QueuedPacket& p : link.SendQueue())
      queued.emplace_back(p.frame.get() + 3, p.frame.get() + p.length);
    return queued;
  }
};

// The board answers nothing, so the head stays on the line.
TEST_F(FullQueue, MakesRoomByDroppingTheOldestWaitingLampColour) {
  testing::internal::CaptureStderr();
  // The head is a lamp colour as well, but it is being sent.
  Send(Lamp(0));
  for (uint8_t i = 1; i <= 100; ++i) Send(Lamp(i));
  for (uint8_t i = 1; i <= 155; ++i) Send(Motor(i));
  ASSERT_EQ(link.SendQueue().size(), 256u);
  Send(Lamp(101));
  Send(Motor(156));
  for (uint8_t i = 102; i <= 200; ++i) Send(Lamp(i));
  const std::string err = testing::internal::GetCapturedStderr();
  std::vector<Bytes> want{Lamp(0)};
  for (uint8_t i = 1; i <= 156; ++i) want.push_back(Motor(i));
  for (uint8_t i = 102; i <= 200; ++i) want.push_back(Lamp(i));
  EXPECT_EQ(Queued(), want);
  EXPECT_EQ(err, "Send queue full (256 packets); dropping the oldest waiting lamp colours\n");
}

TEST_F(FullQueue, WithNoLampColourWaitingTheNewPacketIsRefused) {
  testing::internal::CaptureStderr();
  Send(Lamp(0));
  for (int i = 1; i <= 255; ++i) Send(Motor(static_cast<uint8_t>(i)));
  Send(Lamp(1));
  Send(Motor(0));
  const std::string err = testing::internal::GetCapturedStderr();
  std::vector<Bytes> want{Lamp(0)};
  for (int i = 1; i <= 255; ++i) want.push_back(Motor(static_cast<uint8_t>(i)));
  EXPECT_EQ(Queued(), want);
  EXPECT_EQ(err, "Send queue full (256 packets); dropping new packets\n");
}

}  // namespace
