#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "core/Utilities.h"
#include "display/DisplayManager.h"
#include "game/BaseGame.h"
#include "tests/unit/RuleSetRig.h"

namespace {

// A sound-driven rule set as small as it gets: one sound plays a mode video, another
// interjects an event clip.
struct SoundRules : BaseGame {
  using BaseGame::SetInstance;
  // Registers itself on construction, so the instance must be cleared before the fixture destroys
  // the game; the rig's TearDown does that.
  SoundRules() { SetInstance(this); }
  void Init() override {
    AddSoundCallback(0x10, 2, [this](uint8_t, uint8_t) {
      PlayVideo(AssetPath("Modes/Attract/clip.mp4"), true);
    });
    AddSoundCallback(0x11, 0, [this](uint8_t, uint8_t) {
      InterjectVideo(AssetPath("Events/Hello/clip.mp4"));
    });
  }
};

class SoundRulesRig : public TestSupport::RuleSetRig {
 protected:
  void SetUp() override {
    RuleSetRig::SetUp();
    // A skip or a failed ASSERT returns only from the base SetUp, so the outcome has to be checked
    // here before assets are written and a game is made.
    if (IsSkipped() || HasFatalFailure()) return;
    AddClip("Modes/Attract");
    AddClip("Events/Hello");
    AddImage("logo.png", 8, 4, {0, 0, 255, 255});
    game = std::make_unique<SoundRules>();
    game->Init();
  }
  BaseGame& Game() override { return *game; }

  std::unique_ptr<SoundRules> game;
};

bool SameFile(const std::string& a, const std::string& b) {
  // Device and inode together identify a file, so a directory and its bind mount compare equal
  // under two different paths. A path that cannot be read gives false.
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

TEST_F(SoundRulesRig, SoundCommandsReachTheRuleSetAndStartPlayersOnTheTree) {
  EXPECT_TRUE(FileExists(Clip("Modes/Attract")));
  EXPECT_TRUE(FileExists("/boot/assets/logo.png"));
  EXPECT_EQ(Clock::Now(), kStartTick);
  ASSERT_TRUE(DisplayManager::GetInstance()->GetLayer("bootscene"));
  Sound(0x10, 2);
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Attract"));
  EXPECT_EQ(game->lastSoundTick, kStartTick);
  // The mode video above was started with a play time of 0 and ends at once; only the interjected
  // player gets 30 seconds.
  PlayFor(30);
  Sound(0x11, 0);
  ASSERT_TRUE(game->interjectedPlaying);
  playersStarted = 2;
  const auto runs = PlayerRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].front(), TestSupport::StandInPlayer::Path());
  EXPECT_EQ(runs[0][1], "--loop");
  EXPECT_EQ(runs[0].back(), Clip("Modes/Attract"));
  EXPECT_EQ(InterjectedClips(), std::vector<std::string>{Clip("Events/Hello")});
  RunFor(50, 10);
  // Five passes of 10 ms each.
  EXPECT_EQ(Clock::Now(), kStartTick + 50);
  // The mode video's player ends at once; a pass after that reaps it.
  for (int i = 0; i < 500 && game->videoPlaying; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Pass();
  }
  EXPECT_FALSE(game->videoPlaying);
  // The clip would play for 30 seconds, far longer than FinishInterjected waits, so its player is
  // told to stop first.
  kill(game->Players().InterjectedPid(), SIGTERM);
  FinishInterjected();
}

TEST_F(SoundRulesRig, CleanUpLeavesTheProcessAsItFoundIt) {
  const int brightness = DisplayConfig::GetInstance()->brightness;
  ASSERT_TRUE(SameFile("/boot", boot.Path()));
  PlayFor(30);
  Sound(0x11, 0);
  ASSERT_TRUE(game->interjectedPlaying);
  const pid_t playing = game->Players().InterjectedPid();
  // Changes the configuration on purpose, so that the check after TearDown proves it was put back.
  DisplayConfig::GetInstance()->brightness = brightness - 1;

  // gtest calls TearDown once more when the test ends, so it has to bear running twice.
  TearDown();
  EXPECT_FALSE(SameFile("/boot", boot.Path()));
  // A result of -1 with ECHILD means the player was already reaped; one that was merely killed
  // would still be returned here by its pid.
  EXPECT_EQ(waitpid(playing, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(DisplayConfig::GetInstance()->brightness, brightness);
  // No instance points at the rule set any more: asking makes a plain one.
  EXPECT_NE(BaseGame::GetInstance(), game.get());
  SoundRules::SetInstance(nullptr);
}

TEST_F(SoundRulesRig, FreshGivesANewMachine) {
  PlayFor(30);
  Sound(0x11, 0);
  const pid_t earlier = game->Players().InterjectedPid();
  Clock::Advance(500);
  Fresh();
  EXPECT_EQ(waitpid(earlier, nullptr, WNOHANG), -1);
  // Fresh put playersStarted back to 0, so this does not wait, and the empty list shows that the
  // earlier player's record is gone.
  EXPECT_TRUE(PlayerRuns().empty());
  EXPECT_EQ(Clock::Now(), kStartTick);
  EXPECT_FALSE(game->interjectedPlaying);
  EXPECT_TRUE(FileExists(Clip("Events/Hello")));
  Sound(0x10, 2);
  playersStarted = 1;
  EXPECT_EQ(PlayerRuns().size(), 1u);
}

}  // namespace
