#include "game/PortFaults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "game/BaseSAMGame.h"
#include "game/BoardLink.h"
#include "tests/unit/Pty.h"
#include "tests/unit/TestSupport.h"

namespace {

using TestSupport::Pty;

TEST(BoardPort, AFailingPortIsReportedOnceEachWay) {
  Clock::Set(1000);
  // The link talks over the far end in raw mode, the test holds the master.
  Pty pty;
  pty.MakeRaw();
  BoardLink link{nullptr, nullptr};
  link.Attach(pty.Far());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const uint8_t motor[] = {0x1F, 30};
  link.SendPacket(motor, sizeof motor);
  Clock::Advance(10);
  link.Pass(Clock::Now());
  EXPECT_TRUE(link.Waitable());
  pty.HangUp();
  // A pass a second: each reads the dead port and the unanswered head is written again, until
  // it is dropped; then another packet fails to go out.
  for (int i = 0; i < 8; ++i) {
    Clock::Advance(1000);
    link.Pass(Clock::Now());
  }
  link.SendPacket(motor, sizeof motor);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[2010] Reading from the controller board failed: hang-up\n"
            "[2010] Writing to the controller board failed: Input/output error\n");
  EXPECT_NE(out.find("Dropping serial packet due to retry limit exceeded\n"), std::string::npos);
  // A wait on it would end at once, every pass.
  EXPECT_FALSE(link.Waitable());
}

// A rule set that may or may not read what the auxiliary device sends.
class AuxGame : public BaseSAMGame {
 public:
  ~AuxGame() { close(auxFd); }
  bool ReadsAux() const override { return readsAux; }
  bool readsAux = true;
};

using TestSupport::Count;

TEST(AuxPort, AHungUpDeviceThatIsReadIsReportedOnceAndNoLongerWaitedOn) {
  for (bool reads : {true, false}) {
    SCOPED_TRACE(reads ? "read" : "not read");
    Clock::Set(1000);
    Pty pty;
    auto game = std::make_unique<AuxGame>();
    game->readsAux = reads;
    game->SetBoardPorts("/nonexistent/a", "/nonexistent/b");
    game->SetAuxPort(pty.Path());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    game->Init();
    ASSERT_TRUE(game->auxEnabled);
    const InputWait before = game->InputToWaitFor();
    pty.HangUp();
    for (int i = 0; i < 5; ++i) {
      Clock::Advance(10);
      game->Update(Clock::Now());
    }
    const InputWait after = game->InputToWaitFor();
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(before.count, reads ? 1u : 0u);
    if (reads) {
      EXPECT_EQ(before.fds[0], game->auxFd);
    }
    EXPECT_EQ(after.count, 0u);
    EXPECT_EQ(Count(err, "] Reading from the aux device failed: hang-up\n"), reads ? 1u : 0u)
        << err;
    // The port stays open and enabled: only a failed write disables it.
    EXPECT_TRUE(game->auxEnabled);
  }
}

}  // namespace
