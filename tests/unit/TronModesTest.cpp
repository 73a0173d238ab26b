/*
 * Checks how modes start, end and combine in the TRON game: the list of active modes, the mode
 * video chosen from it, the game state, and the lamp, motor and chase changes that go with it. A
 * start or end screen updates the list and the video follows, while end of ball and game over
 * clear the list and return to the gameplay video. Most tests deliver a mode's screen by checksum;
 * others call the handler directly to prepare a situation or to get around the debounce. Exact
 * comparisons of boardSent and auxSent rely on clearing them after such preparation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/DisplayConfig.h"
#include "display/ImageObject.h"
#include "rules/tron/TRONNames.h"
#include "tests/unit/TronRig.h"

using namespace TronTest;
using Modes = std::vector<std::string>;

namespace {

class TronModes : public Rig {};

// Watch checksums of the mode screens.
constexpr uint32_t kDiscStart = 0x362BAF7B;
constexpr uint32_t kDiscRunning = 0x7A82D3B8;
// Serves as the end of disc multiball in the tables below: it removes the mode from the list.
constexpr uint32_t kDiscRestart = 0x42509B01;
constexpr uint32_t kQuorraStart = 0xFE232C2B;
constexpr uint32_t kQuorraRunning = 0xEAE8CBAC;
constexpr uint32_t kQuorraEnded = 0x53F0DA29;
constexpr uint32_t kCluStart = 0xEE9963E1;
constexpr uint32_t kCluRunning = 0xD04D1AF0;
constexpr uint32_t kCluEnded = 0x549D4ABE;
constexpr uint32_t kLightCycleStart = 0x28F2A2A4;
constexpr uint32_t kLightCycleRunning = 0xEDF958A0;
constexpr uint32_t kLightCycleEnded = 0xE2AD65D9;
constexpr uint32_t kSosStart = 0x67EB9559;
constexpr uint32_t kSosRunning = 0xBB40F853;
// Serves as the end of Sea of Simulation, and it interjects a clip before the mode video changes.
constexpr uint32_t kSosComplete = 0x68F0C9AB;
constexpr uint32_t kPortalStart = 0x13CF7467;
constexpr uint32_t kPortalRunning = 0xFDC816AD;
constexpr uint32_t kPortalEnded = 0xF0B99E5A;
constexpr uint32_t kFlynnsLit = 0x76031E09;
constexpr uint32_t kFlynnsHit = 0xC0DD736B;
constexpr uint32_t kFlynnsHit2 = 0xE88870A2;
constexpr uint32_t kBonusBegin = 0x789E027F;
constexpr uint32_t kGameOver = 0xF0291B0B;

// Each step is one screen; the mode video is the first running mode's, in the chooser's order.
TEST_F(TronModes, ModeVideoFollowsTheRunningModes) {
  // The expected values hold after the screen has been served. The modes are listed in the order
  // they were started, and that order is part of the comparison.
  struct Step {
    uint32_t checksum;
    Modes modes;
    const char* video;
    bool keepRendering;
  };
  // A start shows its own video, while an end chooses again among the modes left. Sea of
  // Simulation takes over when it starts although portal is running, but when Flynn's ends with
  // both still active the choice falls on portal. The Quorra, Clu, portal and Sea of Simulation
  // starts leave keepRendering false; the other steps leave it true.
  const Step steps[] = {
      {kDiscStart, {"disc_multiball"}, "Modes/DiscMultiball", true},
      {kLightCycleStart, {"disc_multiball", "light_cycle_multiball"}, "Modes/LightCycleMultiball", true},
      {kLightCycleEnded, {"disc_multiball"}, "Modes/DiscMultiball", true},
      {kDiscRestart, {}, "Modes/Gameplay", true},
      {kQuorraStart, {"quorra_multiball"}, "Modes/QuorraMultiball", false},
      {kFlynnsLit, {"quorra_multiball", "flynns_arcade"}, "Modes/Gameplay_ArcadeLit", true},
      {kCluStart, {"quorra_multiball", "flynns_arcade", "clu"}, "Modes/Clu", false},
      {kPortalStart, {"quorra_multiball", "flynns_arcade", "clu", "portal_multiball"},
       "Modes/PortalMultiball", false},
      {kSosStart, {"quorra_multiball", "flynns_arcade", "clu", "portal_multiball", "sea_of_simulation"},
       "Modes/SeaOfSimulation", false},
      {kFlynnsHit, {"quorra_multiball", "clu", "portal_multiball", "sea_of_simulation"},
       "Modes/PortalMultiball", true},
      {kCluEnded, {"quorra_multiball", "portal_multiball", "sea_of_simulation"},
       "Modes/PortalMultiball", true},
      {kPortalEnded, {"quorra_multiball", "sea_of_simulation"}, "Modes/SeaOfSimulation", true},
      {kQuorraEnded, {"sea_of_simulation"}, "Modes/SeaOfSimulation", true},
      {kBonusBegin, {}, "Modes/Gameplay", true},
  };
  Boot();
  // The steps build on one another in a single game, so their order matters. No checksum occurs
  // twice, so the clock need not move past a debounce.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.video);
    Hit(step.checksum);
    EXPECT_EQ(game->ActiveModes(), step.modes);
    EXPECT_EQ(game->currentVideoPath, Clip(step.video));
    EXPECT_EQ(game->keepRendering, step.keepRendering);
  }
}

// A start screen while its mode runs, or an end screen while it does not, does nothing.
TEST_F(TronModes, RepeatedStartsAndStrayEndsAreSilent) {
  // Zero skips that part. Portal has no end here because its end screen logs even when the mode is
  // not running, and Flynn's is tested for its stray end alone.
  struct Case {
    uint32_t start, again, end;
  };
  const Case cases[] = {
      {kDiscStart, kDiscRunning, kDiscRestart},
      {kQuorraStart, kQuorraRunning, kQuorraEnded},
      {kCluStart, kCluRunning, kCluEnded},
      {kLightCycleStart, kLightCycleRunning, kLightCycleEnded},
      {kSosStart, kSosRunning, kSosComplete},
      {kPortalStart, kPortalRunning, 0},
      {0, 0, kFlynnsHit},
  };
  Boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // The stray end comes first, while no mode is running; after the start the same screen would
    // be a real end.
    if (c.end) {
      std::string stray = HitLog(c.end);
      EXPECT_EQ(stray.find("[EVENT]"), std::string::npos) << stray;
      EXPECT_TRUE(game->ActiveModes().empty());
    }
    if (!c.start) continue;
    EXPECT_NE(HitLog(c.start).find("[EVENT]"), std::string::npos);
    Modes modes = game->ActiveModes();
    std::string video = game->currentVideoPath;
    // A different screen from the start's, so it is the running mode that keeps it silent.
    std::string again = HitLog(c.again);
    EXPECT_EQ(again.find("[EVENT]"), std::string::npos) << again;
    EXPECT_EQ(game->ActiveModes(), modes);
    EXPECT_EQ(game->currentVideoPath, video);
    // Clears the modes, since the next row expects an empty list after its stray end.
    game->EndOfBall(0);
    Clock::Advance(9000);  // past the debounce of the screens used again
  }
}

// The portal end has no check for a running portal mode: it logs, sets the playing state and
// chooses the video again. Clu is running, so the choice lands on Clu's video and the list stays
// as it was.
TEST_F(TronModes, PortalEndRunsEvenWithoutThePortalMode) {
  Boot();
  game->CluStart(0);
  Pump();
  std::string out = HitLog(kPortalEnded);
  EXPECT_NE(out.find("[EVENT] Portal MB end triggered\n"), std::string::npos);
  EXPECT_EQ(game->CurrentState(), TRONGame::StatePlaying);
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Clu"));
  EXPECT_EQ(game->ActiveModes(), Modes{"clu"});
}

TEST_F(TronModes, FlynnsLitTwiceKeepsOneEntry) {
  Boot();
  // Both logos are switched on first, so that finding them inactive afterwards is the handler's
  // doing and not their initial state.
  game->DtLogo()->Set("active", true);
  game->KvLogo()->Set("active", true);
  std::string first = HitLog(kFlynnsLit);
  EXPECT_NE(first.find("[EVENT] Flynn's arcade lit triggered\n"), std::string::npos);
  EXPECT_FALSE(game->DtLogo()->Get<bool>("active"));
  EXPECT_FALSE(game->KvLogo()->Get<bool>("active"));
  EXPECT_EQ(Bytes(auxSent), Commands{AllPattern(0xFFFFFFFF)});
  EXPECT_EQ(Bytes(boardSent), Commands{AllColor(255, 255, 153, 40)});
  // Called directly, because a second hit of the same screen could be stopped by the debounce
  // before reaching the handler.
  game->FlynnsArcadeLit(0);
  Pump();
  EXPECT_EQ(game->ActiveModes(), Modes{"flynns_arcade"});
  // The second call does send its colour again; what it must not do is add a second entry to the
  // list.
  EXPECT_EQ(Bytes(boardSent).size(), 2u);
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Gameplay_ArcadeLit"));
}

TEST_F(TronModes, LampsOffFlagKeepsFlynnsAndGameOverDark) {
  Boot();
  DisplayConfig::GetInstance()->disable_gameplay_lamps = true;
  game->FlynnsArcadeLit(0);
  Pump();
  EXPECT_TRUE(boardSent.empty());
  EXPECT_TRUE(auxSent.empty());
  game->GameOver(0);
  Pump();
  // With the flag set, game over still writes the lamps one by one, but with an empty pattern, and
  // sends no colours. The motor is not a lamp and moves to 30 as usual.
  Commands want = LampByLamp(0);
  want.push_back(Motor(30));
  EXPECT_EQ(Bytes(auxSent), want);
  EXPECT_TRUE(boardSent.empty());
}

TEST_F(TronModes, GameOverWithNoModeSetsLampsAndMotorOnly) {
  Boot();
  std::string video = game->currentVideoPath;
  game->DiscBattleReady(0);  // starts the oscillation
  game->RecognizerShot(0);   // and a tease
  Pump();
  // The oscillation and the tease have sent commands of their own, which would upset the exact
  // comparisons below.
  boardSent.clear();
  auxSent.clear();
  std::string out = HitLog(kGameOver);
  // Colours alternate by lamp number: lamp 4 gets 200, 200, 200 and lamp 5 gets 0, 0, 200, both
  // with 30 as the last value.
  Commands colours = EachLamp([](uint8_t lamp) {
    return lamp % 2 ? Color(lamp, 0, 0, 200, 30) : Color(lamp, 200, 200, 200, 30);
  });
  Commands patterns = LampByLamp(0xFFFFFFFF);
  patterns.push_back(Motor(30));
  EXPECT_EQ(Bytes(boardSent), colours);
  EXPECT_EQ(Bytes(auxSent), patterns);
  // With no mode to clear there is no event line and no new video, but the lamps, the motor and
  // the cancelling of both motor actions do not depend on that.
  EXPECT_EQ(out.find("[EVENT]"), std::string::npos);
  EXPECT_EQ(game->currentVideoPath, video);
  EXPECT_FALSE(game->actions.count(TronAction::kMotorOscillate));
  EXPECT_FALSE(game->actions.count(TronAction::kMotorTease));
}

// Here there are modes to clear, which is what brings the event line and the change to the
// gameplay video.
TEST_F(TronModes, GameOverWithModesClearsThemAndPlaysGameplay) {
  Boot();
  game->CluStart(0);
  game->SeaOfSimulationStart(0);
  Pump();
  std::string out = HitLog(kGameOver);
  EXPECT_NE(out.find("[EVENT] Game over triggered\n"), std::string::npos);
  EXPECT_TRUE(game->ActiveModes().empty());
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Gameplay"));
}

TEST_F(TronModes, EndOfBallStopsChasesAndRestoresAfterFourSeconds) {
  Boot();
  game->LightCycleMultiballStart(0);
  game->QuorraMultiballStart(0);
  Pump();
  boardSent.clear();
  auxSent.clear();
  // Taken before the hit, so that the restore can be pinned to the exact tick, t0 + 4000.
  const uint32_t t0 = Clock::Now();
  std::string out = HitLog(kBonusBegin);
  EXPECT_NE(out.find("[EVENT] End of ball triggered\n"), std::string::npos);
  EXPECT_TRUE(game->ActiveModes().empty());
  EXPECT_FALSE(game->actions.count(TronAction::kLightCycleLamps));
  EXPECT_FALSE(game->actions.count(TronAction::kQuorraLamps));
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Gameplay"));
  ASSERT_FALSE(boardSent.empty());
  EXPECT_EQ(boardSent.front().bytes, AllColor(0, 0, 0, 20));
  boardSent.clear();
  RunFor(3980, 20);
  // The last tick before the restore is due. Anything sent up to here must belong to the closing
  // chase, which is over by t0 + 720; an early restore would show up with a later tick.
  Clock::Set(t0 + 3999);
  Pass();
  for (const Sent& s : boardSent) EXPECT_LE(s.tick - t0, 720u) << s;  // the last centre chase
  boardSent.clear();
  Clock::Set(t0 + 4000);
  // One tick further on, a single pass sends the whole gameplay look and nothing else.
  Pass();
  EXPECT_EQ(Bytes(boardSent), GameplayColours());
}

TEST_F(TronModes, ModeStartsSetTheirLamps) {
  struct Case {
    void (TRONGame::*start)(uint32_t);
    Commands aux;
    // The first board commands the start must send. A chase may add more after them, so the rest
    // is left open; an empty list means that nothing may be sent.
    Commands boardHead;
    // Light cycle is the one start in this table that changes the state.
    int32_t state;
  };
  const Case cases[] = {
      {&TRONGame::CluStart, {AllPattern(0xFFFFFFFF)}, {AllColor(255, 128, 0, 0)}, 0},
      {&TRONGame::QuorraMultiballStart, {AllPattern(0xFFFFFFFF)}, {Color(11, 0, 200, 200, 0)}, 0},
      {&TRONGame::LightCycleMultiballStart, {AllPattern(0xFFFFFFFF)}, {Color(11, 255, 128, 0, 0)},
       TRONGame::StateLightCycleMultiball},
      {&TRONGame::DiscMultiballStart, {}, {}, 0},
      {&TRONGame::PortalMultiballStart, {}, {}, 0},
      {&TRONGame::SeaOfSimulationStart, {}, {}, 0},
  };
  for (const Case& c : cases) {
    Fresh();
    Boot();
    (game.get()->*c.start)(0);
    Pump();
    EXPECT_EQ(Bytes(auxSent), c.aux);
    Commands head = Bytes(boardSent);
    // Cuts the sent commands to the expected length. Taking the smaller size keeps a short result
    // short, where a plain resize would pad it with empty commands.
    head.resize(std::min(head.size(), c.boardHead.size()));
    EXPECT_EQ(head, c.boardHead);
    // An empty expectation cuts the result to nothing and would match anything, so silence has to
    // be checked separately.
    EXPECT_EQ(boardSent.empty(), c.boardHead.empty());
    EXPECT_EQ(game->CurrentState(), c.state);
  }
}

TEST_F(TronModes, QuorraEndCancelsItsChaseAndRestores) {
  Boot();
  game->QuorraMultiballStart(0);
  Pump();
  // Drops the pattern sent by the start, so the count below covers the end screen alone.
  auxSent.clear();
  std::string out = HitLog(kQuorraEnded);
  EXPECT_NE(out.find("[EVENT] Quorra multiball ended\n"), std::string::npos);
  EXPECT_FALSE(game->actions.count(TronAction::kQuorraLamps));
  EXPECT_EQ(Bytes(auxSent).size(), 24u);  // the gameplay look's patterns
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Gameplay"));
}

// The mode leaves the list at once, but the video waits: Sea of Simulation stays on screen behind
// the clip, and Clu, the mode left, takes over when the clip ends.
TEST_F(TronModes, SeaOfSimulationCompleteInterjectsThenPlaysTheModeVideo) {
  Boot();
  game->CluStart(0);
  game->SeaOfSimulationStart(0);
  Pump();
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/SeaOfSimulation"));
  PlayFor(30);
  std::string out = HitLog(kSosComplete);
  PlayFor(0);
  EXPECT_NE(out.find("[EVENT] SOS multiball complete triggered\n"), std::string::npos);
  EXPECT_EQ(game->ActiveModes(), Modes{"clu"});
  ASSERT_TRUE(game->interjectedPlaying);
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/SeaOfSimulation"));
  playersStarted = 4;
  EXPECT_EQ(InterjectedClips(), std::vector<std::string>{Clip("Events/SeaOfSimulationComplete")});
  // The player was given a long play time, so killing it is what ends the clip.
  kill(game->Players().InterjectedPid(), SIGKILL);
  FinishInterjected();
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Clu"));
}

// Mend: with the clip refused, the mode video is chosen at once.
TEST_F(TronModes, SeaOfSimulationCompleteWithTheClipRefusedPlaysTheModeVideoAtOnce) {
  Boot();
  game->SeaOfSimulationStart(0);
  Pump();
  PlayFor(30);
  // Occupies the interjected player, so the completion clip is refused. No clip end will follow to
  // trigger the video choice, which is why it has to happen within the handler.
  game->LightCycleMultiballReady(0);
  PlayFor(0);
  ASSERT_TRUE(game->interjectedPlaying);
  std::string out = HitLog(kSosComplete);
  EXPECT_NE(out.find("[EVENT] SOS multiball complete triggered\n"), std::string::npos);
  EXPECT_TRUE(game->ActiveModes().empty());
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Gameplay"));
}

TEST_F(TronModes, EndOfLineMultiballStartsOnce) {
  Boot();
  testing::internal::CaptureStdout();
  game->EndOfLineMultiballStart(0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[EVENT] End of line multiball triggered\n"), std::string::npos);
  EXPECT_EQ(game->CurrentState(), TRONGame::StateEndOfLineMultiball);
  EXPECT_EQ(game->ActiveModes(), Modes{"end_of_line_multiball"});
  // Ends the first clip before the second call, so that the silence there comes from the running
  // mode and not from a busy player.
  FinishInterjected();
  testing::internal::CaptureStdout();
  game->EndOfLineMultiballStart(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  playersStarted = 2;
  // One clip in total: the second start interjected nothing.
  EXPECT_EQ(InterjectedClips(), std::vector<std::string>{Clip("Modes/EndOfLineMultiball")});
  game->DiscMultiballStart(0);
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/DiscMultiball"));
  // The disc start took the video over while end of line stayed active, so ending disc falls back
  // to the end of line video instead of gameplay.
  game->DiscMultiballEnd(0);
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/EndOfLineMultiball"));
}

TEST_F(TronModes, SecondFlynnsEndScreenIsSilentOnceEnded) {
  Boot();
  game->FlynnsArcadeLit(0);
  Pump();
  EXPECT_NE(HitLog(kFlynnsHit).find("[EVENT] Flynn's Arcade Ended triggered\n"), std::string::npos);
  // The two hit screens have different checksums and the same effect. The second stays silent
  // because the mode has already gone, not because of a debounce.
  EXPECT_EQ(HitLog(kFlynnsHit2).find("[EVENT]"), std::string::npos);
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Gameplay"));
}

}  // namespace
