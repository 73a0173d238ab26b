#include "rules/wpc/tom/LightController.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/SerialPort.h"
#include "tests/unit/TOMRig.h"
#include "tests/unit/Pty.h"
#include "tests/unit/TempDir.h"

using TOMTest::Frames;
using Frame = LightController::Frame;

namespace {

constexpr auto kOff = LightController::kOff;
constexpr auto kL1 = LightController::kEffect1;
constexpr auto kL2 = LightController::kEffect2;
constexpr auto kL3 = LightController::kEffect3;
constexpr auto kL4 = LightController::kEffect4;

class LightControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::Set(1000);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(lights.Open(pty.Path()));
    ASSERT_EQ(testing::internal::GetCapturedStderr(), "");
    lights.SetFrameHook([this](const Frame& frame) { hooked.push_back(frame); });
  }

  std::vector<Frame> Sent() { return Frames(pty.Drain()); }

  TestSupport::Pty pty;
  LightController lights;
  std::vector<Frame> hooked;
};

// Each step at its tick: the frame on the wire (none when dropped) and the busy end after it.
TEST_F(LightControllerTest, FramesAndBusyWindows) {
  struct Step {
    uint32_t tick;
    LightController::Command command;
    uint8_t r, g, b, d;
    std::vector<Frame> wire;
    uint32_t busyUntil;
  };
  const Step steps[] = {
      {1000, kL1, 1, 2, 3, 2, {{0xFE, 1, 1, 2, 3, 2}}, 3200},
      {2000, kL2, 9, 9, 9, 9, {}, 3200},
      {3199, kL4, 9, 9, 9, 9, {}, 3200},
      // Exactly at the end of the busy time the controller is free again.
      {3200, kL4, 0, 170, 170, 2, {{0xFE, 4, 0, 170, 170, 2}}, 5400},
      // Lights off goes out while busy, with zeros whatever it is given, and keeps the window.
      {3300, kOff, 7, 7, 7, 7, {{0xFE, 0, 0, 0, 0, 0}}, 5400},
      // Command 3 pre-empts a running effect and restarts the window.
      {3400, kL3, 255, 0, 255, 10, {{0xFE, 3, 255, 0, 255, 10}}, 14400},
      {14399, kL1, 255, 69, 0, 1, {}, 14400},
      {14400, kL2, 255, 0, 0, 2, {{0xFE, 2, 255, 0, 0, 2}}, 16600},
      // A shorter command 3 shortens the window too.
      {14500, kL3, 1, 1, 1, 0, {{0xFE, 3, 1, 1, 1, 0}}, 14500},
      {14500, kL1, 2, 2, 2, 255, {{0xFE, 1, 2, 2, 2, 255}}, 14500 + 255 * 1100},
  };
  std::vector<Frame> all;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tick);
    Clock::Set(s.tick);
    lights.Send(s.command, s.r, s.g, s.b, s.d);
    EXPECT_EQ(Sent(), s.wire);
    EXPECT_EQ(lights.BusyUntil(), s.busyUntil);
    EXPECT_TRUE(lights.Busy(s.busyUntil - 1) || s.busyUntil == s.tick);
    EXPECT_FALSE(lights.Busy(s.busyUntil));
    all.insert(all.end(), s.wire.begin(), s.wire.end());
  }
  EXPECT_EQ(hooked, all);
}

// Back-to-back frames all reach the device: the flush after a write no longer discards them.
TEST_F(LightControllerTest, FramesInARowAllArrive) {
  std::vector<Frame> expected;
  for (uint8_t i = 0; i < 50; i++) {
    lights.Send(kL3, i, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2), 1);
    expected.push_back({0xFE, 3, i, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2), 1});
    lights.Off();
    expected.push_back({0xFE, 0, 0, 0, 0, 0});
  }
  EXPECT_EQ(Sent(), expected);
}

// Whatever the device sends is never read; a frame discards it and leaves the frame intact.
TEST_F(LightControllerTest, StrayInputIsDiscarded) {
  pty.Write(TestSupport::Pty::Bytes{0x01, 0x02, 0x03, 0x0A});
  bool queued = false;
  for (int i = 0; i < 400 && !queued; i++) {
    queued = serialDataAvail(lights.Port()) == 4;
    if (!queued) poll(nullptr, 0, 5);
  }
  ASSERT_TRUE(queued);
  lights.Send(kL1, 10, 20, 30, 1);
  EXPECT_EQ(serialDataAvail(lights.Port()), 0);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0xFE, 1, 10, 20, 30, 1}}));
}

TEST_F(LightControllerTest, PortIsOpenedCloseOnExecAndWritesNeverWait) {
  const int flags = fcntl(lights.Port(), F_GETFL);
  EXPECT_NE(flags & O_NONBLOCK, 0);
  EXPECT_EQ(flags & O_ACCMODE, O_RDWR);
  EXPECT_NE(fcntl(lights.Port(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_TRUE(isatty(lights.Port()));
}

// A device that stops taking bytes fills the terminal's buffers; frames are then dropped with
// one line, the sender never waits, and frames go out whole again once the device reads.
TEST_F(LightControllerTest, AStuckDeviceNeverHoldsTheSender) {
  testing::internal::CaptureStderr();
  std::atomic<bool> done{false};
  std::thread sender([&] {
    // Far more than the terminal's buffers hold.
    for (int i = 0; i < 40000; i++) lights.Send(kL3, 1, 2, 3, 1);
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool finished = done;
  // Reads what is waiting until the sender is done, so a sender that blocked ends too.
  while (!done) pty.ReadWithin(20);
  sender.join();
  while (!pty.ReadWithin(50).empty()) {
  }
  pty.Drain();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(finished) << "a device that takes no bytes held the sender";
  EXPECT_LT(hooked.size(), 40000u);
  EXPECT_EQ(err, "Light controller is not taking frames; dropping them until it does\n");
  // Every frame the hook saw was written whole.
  for (const Frame& f : hooked) EXPECT_EQ(f, (Frame{0xFE, 3, 1, 2, 3, 1}));
  Clock::Set(5000);
  lights.Send(kL1, 7, 8, 9, 1);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0xFE, 1, 7, 8, 9, 1}}));
  EXPECT_EQ(hooked.back(), (Frame{0xFE, 1, 7, 8, 9, 1}));
}

TEST(LightController, BusyTimeSurvivesTheClockWrapping) {
  LightController lights;
  Clock::Set(0xFFFFF000u);
  lights.Send(kL3, 1, 2, 3, 10);
  EXPECT_EQ(lights.BusyUntil(), 0xFFFFF000u + 11000u);
  for (uint32_t t : {0xFFFFF000u, 0xFFFFFFFFu, 0u, 0xFFFFF000u + 10999u}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(lights.Busy(t));
  }
  Clock::Set(0xFFFFF000u + 10999u);
  lights.Send(kL1, 1, 1, 1, 1);
  EXPECT_EQ(lights.BusyUntil(), 0xFFFFF000u + 11000u);
  Clock::Set(0xFFFFF000u + 11000u);
  lights.Send(kL1, 1, 1, 1, 1);
  EXPECT_EQ(lights.BusyUntil(), 0xFFFFF000u + 12100u);
}

// Long idle spells never turn into busy time.
TEST(LightController, NeverBusyLongAfterTheLastEffect) {
  LightController lights;
  for (uint32_t t : {0u, 1u << 31, (1u << 31) + 1, 0xFFFFFFFFu}) EXPECT_FALSE(lights.Busy(t)) << t;
  Clock::Set(1000);
  lights.Send(kL3, 1, 1, 1, 10);
  for (uint32_t t : {12000u, 1000u + (1u << 31), 1000u + (1u << 31) + 11000, 999u}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(lights.Busy(t));
  }
}

int NextFreeDescriptor() {
  int fd = dup(0);
  close(fd);
  return fd;
}

// No device, or one that is not a terminal: one line, no byte anywhere, the same busy times.
TEST(LightController, WithoutADeviceTheBusyTimeStillMoves) {
  TestSupport::TempDir dir;
  dir.Write("not-a-tty", "");
  for (const std::string& path : {dir.File("missing"), dir.File("not-a-tty")}) {
    SCOPED_TRACE(path);
    const int freeBefore = NextFreeDescriptor();
    LightController lights;
    int hooked = 0;
    lights.SetFrameHook([&hooked](const Frame&) { hooked++; });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lights.Open(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Serial device could not be opened\n");
    EXPECT_FALSE(lights.IsOpen());
    EXPECT_EQ(NextFreeDescriptor(), freeBefore);
    Clock::Set(5000);
    lights.Off();
    lights.Send(kL3, 170, 0, 0, 9);
    EXPECT_EQ(lights.BusyUntil(), 14900u);
    Clock::Set(14899);
    lights.Send(kL1, 170, 0, 0, 2);
    EXPECT_EQ(lights.BusyUntil(), 14900u);
    Clock::Set(14900);
    lights.Send(kL4, 170, 0, 0, 2);
    EXPECT_EQ(lights.BusyUntil(), 17100u);
    EXPECT_EQ(hooked, 0);
    struct stat st;
    ASSERT_EQ(stat(dir.File("not-a-tty").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_NE(stat(dir.File("missing").c_str(), &st), 0);
  }
}

}  // namespace
