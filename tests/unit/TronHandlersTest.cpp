/*
 * Feeds screen checksums to a booted TRON game and checks what they cause: log lines, colour and
 * pattern commands, alert images, interjected clips, state changes and scheduled actions.
 * StartModes prepares the running modes and empties boardSent and auxSent, so that a following Hit
 * or HitLog can be compared with the exact bytes it sent. Table tests call Fresh and Boot for each
 * row, which keeps the modes, state and debounce of one row out of the next. The clock is moved by
 * hand, so due times can be compared exactly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/Clock.h"
#include "display/ImageObject.h"
#include "rules/tron/TRONNames.h"
#include "tests/unit/TronRig.h"

using namespace TronTest;
using Start = void (TRONGame::*)(uint32_t);

namespace {

// These names do not settle the outcome, because the running modes decide it: kLcmbJackpot plays
// the Quorra clip when Quorra runs, and kLcmbDoubleSuperJackpot then gives Quorra's super jackpot.
constexpr uint32_t kLcmbJackpot = 0xF0BAFF1C;
constexpr uint32_t kLcmbSuperJackpot = 0x530E4811;
constexpr uint32_t kLcmbDoubleSuperJackpot = 0x1375E8AF;
constexpr uint32_t kPortalJackpot = 0x418BE269;
constexpr uint32_t kPortalSuperJackpot = 0x311F382E;
constexpr uint32_t kSkillShot = 0x0D58496D;
constexpr uint32_t kExtraBall = 0x16197633;

class TronHandlers : public Rig {
 protected:
  // Calls the starts in list order, each with argument 0. A start may leave an interjected clip
  // playing, which would get the next clip refused, so it is finished first. The two clears come
  // last so that what the starts sent is not counted as output of the screen under test.
  void StartModes(const std::vector<Start>& starts) {
    for (Start start : starts) {
      (game.get()->*start)(0);
      if (game->interjectedPlaying) FinishInterjected();
    }
    Pump();
    boardSent.clear();
    auxSent.clear();
  }
  // Ticks left until the action is due. at() throws when the action is not scheduled, which fails
  // the test, and an overdue action would wrap to a huge unsigned number instead of going
  // negative.
  uint32_t DueIn(const char* action) { return game->actions.at(action).due - Clock::Now(); }
  // A player that plays on, so the next interjected clip is refused.
  void BusyInterjected() {
    PlayFor(30);
    game->LightCycleMultiballReady(0);
    PlayFor(0);
    // A fatal assertion leaves just this helper; the calling test records the failure and runs on.
    ASSERT_TRUE(game->interjectedPlaying);
  }
};

// Sea of Simulation has no jackpot clip, so the result must be the same with it running as with no
// mode at all: the red flash and nothing else.
TEST_F(TronHandlers, JackpotWithoutAClipModeOnlyFlashes) {
  for (bool sos : {false, true}) {
    SCOPED_TRACE(sos);
    Fresh();
    Boot();
    if (sos) StartModes({&TRONGame::SeaOfSimulationStart});
    std::string out = HitLog(0x5ABCC5D1);  // Sea of Simulation shot hit
    EXPECT_EQ(out.find("[EVENT]"), std::string::npos) << out;
    EXPECT_FALSE(game->interjectedPlaying);
    EXPECT_EQ(Bytes(auxSent), HalfPatterns());
    EXPECT_EQ(Bytes(boardSent), Commands{AllColor(255, 0, 0, 0)});
    // The plain flash holds for 3500 ticks; the Quorra jackpot shortens this to 1000.
    EXPECT_EQ(DueIn(TronAction::kRestoreGameLamps), 3500u);
  }
}

// The first running mode of the dispatch order picks the clip.
TEST_F(TronHandlers, JackpotClipFollowsTheDispatchOrder) {
  // The modes are started in the order listed, which need not be the dispatch order. A null clip
  // means the screen must neither log an event nor interject anything.
  struct Case {
    std::vector<Start> modes;
    uint32_t checksum;
    const char* clip;
    const char* log;
  };
  // Rows with two modes fix the precedence. For kLcmbJackpot, light cycle alone gives
  // LightCycleJackpot, but with Quorra also running it gives QuorraMultiballJackpot, although
  // light cycle was started first.
  const Case cases[] = {
      {{&TRONGame::LightCycleMultiballStart, &TRONGame::QuorraMultiballStart}, kLcmbJackpot,
       "Events/QuorraMultiballJackpot", "[EVENT] Quorra multiball jackpot triggered"},
      {{&TRONGame::QuorraMultiballStart}, kLcmbDoubleSuperJackpot,
       "Events/QuorraMultiballSuperJackpot", "[EVENT] Quorra multiball super jackpot triggered"},
      {{&TRONGame::LightCycleMultiballStart}, kLcmbSuperJackpot, "Events/LightCycleSuperJackpot",
       "[EVENT] LightCycle SJP triggered"},
      {{&TRONGame::LightCycleMultiballStart}, kLcmbDoubleSuperJackpot,
       "Events/LightCycleDoubleSuperJackpot", "[EVENT] LightCycle DSJP triggered"},
      {{&TRONGame::LightCycleMultiballStart}, kLcmbJackpot, "Events/LightCycleJackpot",
       "[EVENT] LightCycle JP triggered"},
      {{&TRONGame::DiscMultiballStart}, kPortalSuperJackpot, "Events/DiscMultiballJackpot",
       "[EVENT] DISC MB jackpot triggered"},
      {{&TRONGame::PortalMultiballStart, &TRONGame::DiscMultiballStart}, kPortalJackpot,
       "Events/PortalMultiballJackpot", "[EVENT] Portal multiball jackpot triggered"},
      {{&TRONGame::PortalMultiballStart}, kPortalSuperJackpot,
       "Events/PortalMultiballSuperJackpot", "[EVENT] Portal multiball super jackpot triggered"},
      {{&TRONGame::EndOfLineMultiballStart, &TRONGame::LightCycleMultiballStart}, kLcmbJackpot,
       "Events/EndOfLineMultiballJackpot", "[EVENT] EOL mb jackpot triggered"},
      {{&TRONGame::EndOfLineMultiballStart}, kLcmbDoubleSuperJackpot,
       "Events/EndOfLineMultiballSuperJackpot", "[EVENT] EOL mb super jackpot triggered"},
      {{&TRONGame::SeaOfSimulationStart, &TRONGame::DiscMultiballStart}, kLcmbJackpot, nullptr,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log ? c.log : "sea of simulation first");
    Fresh();
    Boot();
    StartModes(c.modes);
    // Taken after the starts, since those choose the mode video; the jackpot clip plays over it
    // and must leave the path as it was.
    std::string video = game->currentVideoPath;
    std::string out = HitLog(c.checksum);
    EXPECT_EQ(game->currentVideoPath, video);
    if (!c.clip) {
      EXPECT_FALSE(game->interjectedPlaying);
      EXPECT_EQ(out.find("[EVENT]"), std::string::npos);
      continue;
    }
    EXPECT_NE(out.find(std::string(c.log) + "\n"), std::string::npos) << out;
    FinishInterjected();
    auto clips = InterjectedClips();
    ASSERT_FALSE(clips.empty());
    // A mode start can interject a clip of its own, as end of line does, so the jackpot's clip is
    // the last in the list and not necessarily the sole one.
    EXPECT_EQ(clips.back(), Clip(c.clip));
  }
}

// Quorra's jackpot adds to the common flash: the red and half patterns go out first, then cyan and
// the alternating pattern, and the restore moves from 3500 to 1000 ticks.
TEST_F(TronHandlers, QuorraJackpotTurnsCyanAndRestoresAfterOneSecond) {
  Boot();
  StartModes({&TRONGame::QuorraMultiballStart});
  Hit(kLcmbJackpot);
  Commands aux = HalfPatterns();
  aux.push_back(AllPattern(0xAAAAAAAA));
  EXPECT_EQ(Bytes(auxSent), aux);
  // The extra parentheses are needed because the macro would take the comma between the two braced
  // elements as an argument separator.
  EXPECT_EQ(Bytes(boardSent), (Commands{AllColor(255, 0, 0, 0), AllColor(0, 255, 255, 0)}));
  EXPECT_EQ(DueIn(TronAction::kRestoreGameLamps), 1000u);
  // The Quorra chase is off during the flash, or its steps would paint over the cyan; the restore
  // at 1000 schedules it again because the mode is still running.
  EXPECT_FALSE(game->actions.count(TronAction::kQuorraLamps));
  auxSent.clear();
  RunFor(1000, 10);
  EXPECT_EQ(Bytes(auxSent), Commands{AllPattern(0xFFFFFFFF)});
  EXPECT_TRUE(game->actions.count(TronAction::kQuorraLamps));
}

TEST_F(TronHandlers, ShotsFlashShowTheirAlertAndRestore) {
  using Alert = TRONGame::Alert;
  // The right flag picks both the side whose alert must be showing and the x where the image comes
  // to rest, 916 on the right and 2 on the left. With restore false, no lamp restore may be
  // scheduled.
  struct Case {
    uint32_t checksum;
    const char* log;
    Alert alert;
    bool right;
    Commands aux;
    Commands board;
    bool restore;
  };
  const auto on = AllPattern(0xFFFFFFFF);
  const auto alt = AllPattern(0xAAAAAAAA);
  // Most rows differ just in colours, but the recognizer also moves the motor, and the added ball
  // sends nothing and leaves the lamps alone, so it has nothing to restore.
  const Case cases[] = {
      {0x2884B813, "[EVENT] Quorra hit triggered", Alert::QuorraHit, true, {on},
       {AllColor(0, 255, 255, 0), AllColor(0, 0, 0, 40)}, true},
      {0xFCBC8DD0, "[EVENT] CLU shot triggered", Alert::CluHit, true, {on},
       {AllColor(255, 178, 102, 0), AllColor(0, 0, 0, 40)}, true},
      {0x7F6CC748, "[EVENT] GEM shot triggered", Alert::GemShotMade, true, {on},
       {AllColor(0, 255, 255, 0), AllColor(0, 0, 0, 40)}, true},
      {0x782B4893, "[EVENT] Recognizer shot triggered", Alert::RecognizerHit, false,
       {on, Motor(50)}, {AllColor(255, 0, 0, 0), AllColor(0, 0, 0, 40)}, true},
      {0x99A06E7A, "[EVENT] TRON target hit triggered", Alert::TargetSpotted, false, {on},
       {AllColor(255, 0, 0, 0), AllColor(0, 0, 255, 40)}, true},
      {0xB6617F83, "[EVENT] Super pops triggered", Alert::SuperPops, false, {alt},
       {AllColor(0, 0, 255, 0)}, true},
      {0x1E31922F, "[EVENT] ZUSE letter spot triggered", Alert::ZuseSpotted, false, {alt},
       {AllColor(255, 255, 255, 0)}, true},
      {0x3F767573, "[EVENT] Extra ball lit triggered", Alert::ExtraBallLit, true, {on},
       {AllColor(255, 128, 0, 0)}, true},
      {0xD77E4C90, "[EVENT] ZEN triggered", Alert::Zen, true, {},
       {AllColor(200, 200, 0, 0), AllColor(0, 0, 0, 20)}, true},
      {0xE62EBA34, "[EVENT] Ball added triggered", Alert::BallAdded, false, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    Fresh();
    Boot();
    std::string out = HitLog(c.checksum);
    EXPECT_NE(out.find(std::string(c.log) + "\n"), std::string::npos);
    // Compared before the clock moves, because the restore is due at 1000 and would add its own
    // commands during the run below.
    EXPECT_EQ(Bytes(auxSent), c.aux);
    EXPECT_EQ(Bytes(boardSent), c.board);
    EXPECT_EQ(game->actions.count(TronAction::kRestoreGameLamps) == 1, c.restore);
    if (c.restore) {
      EXPECT_EQ(DueIn(TronAction::kRestoreGameLamps), 1000u);
    }
    EXPECT_EQ(c.right ? game->RightAlertShowing() : game->LeftAlertShowing(), true);
    RunFor(1000, 10);
    EXPECT_EQ(game->AlertImage(c.alert)->Get<int>("x"), c.right ? 916 : 2);
  }
}

// One side shows one alert at a time. The gem shot arrives while the Quorra alert still stands on
// the right, so its image is not moved, yet its log line and lamp pattern are not held back.
TEST_F(TronHandlers, SecondAlertOnTheSameSideIsDroppedButItsLampsRun) {
  Boot();
  Hit(0x2884B813);  // Quorra shot, right side
  RunFor(1000, 10);
  auxSent.clear();
  std::string out = HitLog(0x7F6CC748);  // Gem shot, right side
  EXPECT_NE(out.find("[EVENT] GEM shot triggered\n"), std::string::npos);
  EXPECT_EQ(Bytes(auxSent), Commands{AllPattern(0xFFFFFFFF)});
  RunFor(1000, 10);
  // The dropped image is still at 1366, while the first alert has kept its resting place at 916.
  EXPECT_EQ(game->AlertImage(TRONGame::Alert::GemShotMade)->Get<int>("x"), 1366);
  EXPECT_EQ(game->AlertImage(TRONGame::Alert::QuorraHit)->Get<int>("x"), 916);
}

struct GuardCase {
  uint32_t checksum;
  // The state the game must report while the clip plays; it also blocks a second screen of the
  // same kind.
  int32_t guard;
  const char* log;
  const char* clip;
};
const GuardCase kGuards[] = {
    {kSkillShot, TRONGame::StateSkillshot, "[EVENT] Skillshot triggered", "Events/Skillshot"},
    {kExtraBall, TRONGame::StateExtraBall, "[EVENT] Extra ball triggered", "Events/ExtraBall"},
};

// Follows the state through a whole clip: 1 before the hit, the guard while it plays, light cycle
// multiball after a start in between, and 1 again at the end. The value saved at the hit wins over
// whatever was set since.
TEST_F(TronHandlers, GuardedClipHoldsItsStateUntilTheClipEnds) {
  for (const GuardCase& c : kGuards) {
    SCOPED_TRACE(c.log);
    Fresh();
    Boot();
    game->PortalMultiballEnd(0);  // state 1
    Pump();
    PlayFor(30);
    std::string out = HitLog(c.checksum);
    PlayFor(0);
    EXPECT_NE(out.find(std::string(c.log) + "\n"), std::string::npos);
    EXPECT_EQ(game->CurrentState(), c.guard);
    ASSERT_TRUE(game->interjectedPlaying);
    playersStarted = 2;
    auto clips = InterjectedClips();
    EXPECT_EQ(clips, std::vector<std::string>{Clip(c.clip)});

    // The same screen after the debounce, while the state holds: nothing at all.
    Clock::Advance(9000);
    // With the debounce over, the guard state is what keeps this hit silent.
    out = HitLog(c.checksum);
    EXPECT_EQ(out.find("[EVENT]"), std::string::npos);

    // A light-cycle start meanwhile is undone when the clip ends.
    game->LightCycleMultiballStart(0);
    EXPECT_EQ(game->CurrentState(), TRONGame::StateLightCycleMultiball);
    // The player was started with a long play time, so it is killed to bring about the end of the
    // clip, which is when the saved state is put back.
    kill(game->Players().InterjectedPid(), SIGKILL);
    FinishInterjected();
    EXPECT_EQ(game->CurrentState(), TRONGame::StatePlaying);
  }
}

// Mend: a refused clip gives the state back at once; the log, removal and restore stay.
TEST_F(TronHandlers, GuardedClipRefusedGivesTheStateBack) {
  for (const GuardCase& c : kGuards) {
    SCOPED_TRACE(c.log);
    Fresh();
    Boot();
    // Gives the skill shot a mode to remove; extra ball must leave the same mode running.
    game->FlynnsArcadeLit(0);
    Pump();
    BusyInterjected();
    std::string out = HitLog(c.checksum);
    EXPECT_NE(out.find(std::string(c.log) + "\n"), std::string::npos);
    // No clip started, so no clip end will come to restore the state; it has to be given back
    // within the handler.
    EXPECT_EQ(game->CurrentState(), TRONGame::StateBoot);
    // The rows part here: a skill shot removes the Flynn's mode and schedules a restore after 1000
    // ticks, while extra ball does neither.
    bool skillshot = c.checksum == kSkillShot;
    EXPECT_EQ(game->ActiveModes().empty(), skillshot);
    EXPECT_EQ(game->actions.count(TronAction::kRestoreGameLamps) == 1, skillshot);
    if (skillshot) {
      EXPECT_EQ(DueIn(TronAction::kRestoreGameLamps), 1000u);
    }
    // The next screen of its kind is served again.
    Clock::Advance(9000);
    out = HitLog(c.checksum);
    // A guard state left behind would silence this hit, as it does while a clip is playing, so the
    // log line shows that the state was released.
    EXPECT_NE(out.find(std::string(c.log) + "\n"), std::string::npos);
  }
}

TEST_F(TronHandlers, AttractScreensWaitTenSecondsAfterStart) {
  struct Case {
    uint32_t checksum;
    const char* log;
    std::vector<uint8_t> firstColour;
  };
  const Case cases[] = {
      {0x483F9D35, "GOT HIGH SCORE ONE SCREEN", Color(11, 255, 128, 0, 0)},
      {0x13C28683, "GOT FREE PLAY SCREEN", AllColor(0, 0, 0, 0)},
      {0x5FEA2F07, "GOT REPLAY AT SCREEN", AllColor(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    Fresh();
    Boot();
    // One tick short of the limit. The log and the board must both stay empty, so the refusal
    // comes before any lamp command.
    Clock::Set(9999);
    std::string out = HitLog(c.checksum);
    EXPECT_EQ(out.find("GOT "), std::string::npos);
    EXPECT_TRUE(boardSent.empty());
    // This is 8001 ticks after the refused hit.
    Clock::Set(18000);  // past the watch's debounce
    out = HitLog(c.checksum);
    EXPECT_NE(out.find(std::string(c.log) + "\n"), std::string::npos);
    ASSERT_FALSE(boardSent.empty());
    // Just the first command is compared, because the chase that starts here may send more.
    EXPECT_EQ(boardSent.front().bytes, c.firstColour);
    EXPECT_TRUE(game->actions.count(TronAction::kChaseStep));
  }
}

// The lower bound is inclusive: 9999 is refused and 10000 is served. The first hit falls on the
// boundary itself, so no earlier hit can bring the debounce into play.
TEST_F(TronHandlers, AttractScreenAtTick10000IsServed) {
  Boot();
  Clock::Set(10000);
  EXPECT_NE(HitLog(0x13C28683).find("GOT FREE PLAY SCREEN\n"), std::string::npos);
}

TEST_F(TronHandlers, TitleScreenConnectsTheAuxDeviceLate) {
  TestSupport::TempDir links;
  // Nothing exists at this path during Init, so the game comes up with the aux device disabled;
  // the symlink made afterwards leads to the rig's own device.
  std::string late = links.File("aux");
  game->SetAuxPort(late);
  game->Init();
  Pump();
  EXPECT_FALSE(game->auxEnabled);
  ASSERT_EQ(symlink(aux.Path().c_str(), late.c_str()), 0);
  std::string out = HitLog(0xDE0F8662);
  EXPECT_NE(out.find("Connected to aux device\n"), std::string::npos);
  EXPECT_NE(out.find("GOT TITLE SCREEN\n"), std::string::npos);
  // The connection is made before the screen is logged, so the position of the two lines in the
  // output matters.
  EXPECT_LT(out.find("Connected to aux device"), out.find("GOT TITLE SCREEN"));
  EXPECT_TRUE(game->auxEnabled);
  // Drops whatever connecting has sent, so the single motor command shows that the late link
  // carries data.
  auxSent.clear();
  game->SetMotor(30);
  Pump();
  EXPECT_EQ(Bytes(auxSent), Commands{Motor(30)});
}

TEST_F(TronHandlers, GrandChampOnlyLogs) {
  Boot();
  EXPECT_NE(HitLog(0x26414427).find("GOT GRAND CHAMP SCREEN\n"), std::string::npos);
  EXPECT_TRUE(boardSent.empty());
  EXPECT_TRUE(auxSent.empty());
}

TEST_F(TronHandlers, DiscBattleReadyOscillatesUntilGameOver) {
  Boot();
  std::string out = HitLog(0x6AD952CD);
  EXPECT_EQ(out.find("GOT "), std::string::npos);
  EXPECT_NE(out.find("[MOTOR] Moving motor to 50\n"), std::string::npos);
  Commands aux = HalfPatterns();
  aux.push_back(Motor(50));
  EXPECT_EQ(Bytes(auxSent), aux);
  EXPECT_EQ(Bytes(boardSent), Commands{AllColor(255, 0, 0, 0)});
  RunFor(2800, 20);
  // The first move went to 50; by now the oscillation has swung to 10.
  EXPECT_EQ(auxSent.back().bytes, Motor(10));
  Hit(0xF0291B0B);  // Game over
  // Cleared after the hit, since game over itself sends patterns and a motor move. Silence over
  // the next 6000 ticks then shows that the oscillation was cancelled.
  auxSent.clear();
  RunFor(6000, 100);
  EXPECT_TRUE(auxSent.empty());
}

TEST_F(TronHandlers, LightCycleReadyInterjectsItsClip) {
  Boot();
  std::string out = HitLog(0xC5A51768);
  EXPECT_NE(out.find("[EVENT] LightCycle MB ready triggered\n"), std::string::npos);
  FinishInterjected();
  playersStarted = 2;
  EXPECT_EQ(InterjectedClips(), std::vector<std::string>{Clip("Events/LightCycleMultiballReady")});
}

// The checksum has seven significant digits, so the log must pad it to eight and use lower case:
// 0x04a21879, not 0x4a21879.
TEST_F(TronHandlers, DummyHandlerPrintsTheChecksumWithLeadingZeros) {
  Boot();
  std::string out = HitLog(0x04A21879);
  EXPECT_NE(out.find("[EVENT] Dummy frame handler for 0x04a21879\n"), std::string::npos);
  EXPECT_TRUE(boardSent.empty());
  EXPECT_TRUE(auxSent.empty());
}

}  // namespace
