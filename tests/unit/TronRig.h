#pragma once

// A TRON machine on the bench: a private "/boot" with generated assets, pseudo-terminals in
// place of the controller board and the auxiliary device, the stand-in video player, and the
// rule set on the settable clock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "display/DisplayManager.h"
#include "rules/tron/TRONGame.h"
#include "tests/unit/BoardFrame.h"
#include "tests/unit/Pty.h"
#include "tests/unit/StandInPlayer.h"
#include "tests/unit/TestSupport.h"

namespace TronTest {

using TestSupport::BoardFrame;

// Every video folder the rule set picks from.
inline const char* const kVideoFolders[] = {
    "Modes/Gameplay",
    "Modes/Gameplay_ArcadeLit",
    "Modes/LightCycleMultiball",
    "Modes/DiscMultiball",
    "Modes/EndOfLineMultiball",
    "Modes/PortalMultiball",
    "Modes/SeaOfSimulation",
    "Modes/Clu",
    "Modes/QuorraMultiball",
    "Events/SeaOfSimulationComplete",
    "Events/EndOfLineMultiballJackpot",
    "Events/EndOfLineMultiballSuperJackpot",
    "Events/QuorraMultiballJackpot",
    "Events/QuorraMultiballSuperJackpot",
    "Events/LightCycleJackpot",
    "Events/LightCycleSuperJackpot",
    "Events/LightCycleDoubleSuperJackpot",
    "Events/PortalMultiballJackpot",
    "Events/PortalMultiballSuperJackpot",
    "Events/DiscMultiballJackpot",
    "Events/Skillshot",
    "Events/ExtraBall",
    "Events/LightCycleMultiballReady",
};

inline const char* const kImages[] = {
    "Modes/QuorraMultiball/ball_added.png",       "Modes/Clu/clu_hit.png",
    "Events/ExtraBall/extra_ball_lit.png",        "Modes/Gem/gem_shot_made.png",
    "Modes/QuorraMultiball/quorra_hit.png",       "Events/Recognizer/recognizer_hit.png",
    "Events/Zen/zen.png",                         "Events/SuperPops/superpops.png",
    "Events/ZuseSpotted/zusespotted.png",         "Events/TronTargetSpotted/targetspotted.png",
    "dovrentask-twitch.png",                      "korvantel-31tlogo.png",
};

// The one clip of a folder in the generated tree.
inline std::string Clip(const std::string& folder) { return "/boot/assets/" + folder + "/clip.mp4"; }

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

class Rig : public ::testing::Test {
 protected:
  static constexpr uint32_t kStartTick = 20000;

  void SetUp() override {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "needs root for a private /boot (mount namespace)";
    BuildAssets();
    ASSERT_EQ(mount(boot.Path().c_str(), "/boot", nullptr, MS_BIND, nullptr), 0);
    screen = std::make_unique<TestSupport::SoftwareScreen>(1366, 768);
    DisplayManager::GetInstance()->SetSystemFontPath(TestSupport::DejaVuPath());
    DisplayManager::GetInstance()->Reset();
    player.PlayFor(0);
    Clock::Set(kStartTick);
    game = std::make_unique<TRONGame>();
    game->SetBoardPorts(board.Path(), board.Path());
    game->SetAuxPort(aux.Path());
  }

  void TearDown() override {
    if (!game) return;
    // Every player has ended, and written its record, before the next case clears them.
    player.EndAll();
  }

  // A new machine for the next case of a table: fresh game, scene and recordings.
  void Fresh() {
    TearDown();
    player.Clear();
    boardSent.clear();
    auxSent.clear();
    boardBuffer.clear();
    auxBuffer.clear();
    playersStarted = 0;
    SetUp();
  }

  void BuildAssets() {
    namespace fs = std::filesystem;
    for (const char* folder : kVideoFolders) {
      fs::create_directories(boot.File(std::string("assets/") + folder));
      std::ofstream(boot.File(std::string("assets/") + folder + "/clip.mp4")) << "clip";
    }
    for (const char* image : kImages) {
      std::string path = boot.File(std::string("assets/") + image);
      fs::create_directories(fs::path(path).parent_path());
      TestSupport::WritePng(path, 400, 100, {0, 200, 0, 255});
    }
  }

  // Init, then everything it sent is taken off the lines.
  void Boot() {
    game->Init();
    Pump();
    boardSent.clear();
    auxSent.clear();
  }

  // One pass of the run loop at the current tick, with the board's replies handled.
  void Pass() {
    DisplayManager::GetInstance()->Update(Clock::Now(), false);
    game->Update(Clock::Now());
    Pump();
  }

  // Passes every step ms until ms have gone by.
  void RunFor(uint32_t ms, uint32_t step = 1) {
    for (uint32_t t = 0; t < ms; t += step) {
      Clock::Advance(step);
      Pass();
    }
  }

  void Hit(uint32_t checksum) {
    game->OnFrameWatchHit(checksum);
    Pump();
  }

  // Standard output of one watch hit.
  std::string HitLog(uint32_t checksum) {
    testing::internal::CaptureStdout();
    Hit(checksum);
    return testing::internal::GetCapturedStdout();
  }

  // Acknowledges every frame the board gets until the send queue is empty.
  void Pump() {
    for (int i = 0; i < 5000; i++) {
      bool got = TakeBoardFrames(game->Link().SendQueue().empty() ? 0 : 20);
      if (game->Link().SendQueue().empty() && !got) break;
      game->Update(Clock::Now());
    }
    TakeAux();
  }

  bool TakeBoardFrames(int waitMs) {
    auto bytes = waitMs == 0 ? board.Drain() : board.ReadWithin(waitMs);
    boardBuffer.insert(boardBuffer.end(), bytes.begin(), bytes.end());
    bool got = false;
    while (boardBuffer.size() >= 3) {
      if (boardBuffer[0] != 0xFA) {
        boardBuffer.erase(boardBuffer.begin());
        continue;
      }
      size_t len = boardBuffer[1];
      if (boardBuffer.size() < len + 3) break;
      std::vector<uint8_t> payload(boardBuffer.begin() + 3, boardBuffer.begin() + 3 + len);
      boardBuffer.erase(boardBuffer.begin(), boardBuffer.begin() + 3 + len);
      if (payload == std::vector<uint8_t>{0x00} || payload == std::vector<uint8_t>{0x27}) continue;
      boardSent.push_back({Clock::Now(), payload});
      board.Write(BoardFrame({0x00}));
      got = true;
    }
    return got;
  }

  void TakeAux() {
    auto bytes = aux.Drain();
    auxBuffer.insert(auxBuffer.end(), bytes.begin(), bytes.end());
    while (auxBuffer.size() >= 7) {
      auxSent.push_back({Clock::Now(), {auxBuffer.begin(), auxBuffer.begin() + 7}});
      auxBuffer.erase(auxBuffer.begin(), auxBuffer.begin() + 7);
    }
  }

  // Payloads only, in order.
  static std::vector<std::vector<uint8_t>> Bytes(const std::vector<Sent>& sent) {
    std::vector<std::vector<uint8_t>> out;
    for (const Sent& s : sent) out.push_back(s.bytes);
    return out;
  }

  // Waits (bounded) for the interjected player to end and lets the game reap it.
  void FinishInterjected() {
    for (int i = 0; i < 500 && game->interjectedPlaying; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      game->Update(Clock::Now());
    }
    ASSERT_FALSE(game->interjectedPlaying);
  }

  // Players started from now on play that many seconds (0: they end at once).
  void PlayFor(int seconds) { player.PlayFor(seconds); }

  // Argument vectors of every player started so far, oldest first. Waits (bounded) for
  // playersStarted of them to have recorded theirs.
  std::vector<std::vector<std::string>> PlayerRuns() {
    std::vector<std::vector<std::string>> runs;
    for (const auto& run : player.WaitForRuns(playersStarted)) runs.push_back(run.argv);
    return runs;
  }

  // Clips given to interjected players (layer 900), oldest first.
  std::vector<std::string> InterjectedClips() {
    std::vector<std::string> clips;
    for (const auto& args : PlayerRuns()) {
      auto layer = std::find(args.begin(), args.end(), "--layer");
      if (layer != args.end() && layer + 1 != args.end() && layer[1] == "900")
        clips.push_back(args.back());
    }
    return clips;
  }

  // The number of players the tests expect to have been started, for PlayerRuns to wait on.
  size_t playersStarted = 0;

  TestSupport::TempDir boot;
  TestSupport::StandInPlayer player;
  std::unique_ptr<TestSupport::SoftwareScreen> screen;
  TestSupport::Pty board;
  TestSupport::Pty aux;
  std::vector<Sent> boardSent;
  std::vector<Sent> auxSent;
  std::vector<uint8_t> boardBuffer;
  std::vector<uint8_t> auxBuffer;
  std::unique_ptr<TRONGame> game;
};

}  // namespace TronTest
