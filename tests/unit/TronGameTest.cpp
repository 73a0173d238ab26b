#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "core/Clock.h"
#include "display/DisplayManager.h"
#include "display/ImageObject.h"
#include "display/TextObject.h"
#include "rules/tron/TRONNames.h"
#include "rules/tron/TRONWatchTable.h"
#include "tests/unit/TronRig.h"

using namespace TronTest;

namespace {

TEST(TronWatchTable, RowsAreTheMachinesWatches) {
  ASSERT_EQ(kTronWatchTable.size(), 77u);
  std::set<std::string> names;
  // A multiset keeps duplicates, so the test can count how many rows carry each checksum.
  std::multiset<uint32_t> checksums;
  for (const WatchRow& row : kTronWatchTable) {
    // The box corners must be in order and stay within columns 0 to 127 and rows 0 to 31.
    EXPECT_LT(row.x1, row.x2) << row.name;
    EXPECT_LE(row.x2, 127) << row.name;
    EXPECT_LT(row.y1, row.y2) << row.name;
    EXPECT_LE(row.y2, 31) << row.name;
    EXPECT_NE(row.checksum, 0xAABBCCDDu) << row.name;
    EXPECT_NE(row.handler, nullptr) << row.name;
    names.insert(row.name);
    checksums.insert(row.checksum);
  }
  // There are 77 rows but fewer names, so a name does not identify a row; use the index or the
  // checksum.
  EXPECT_EQ(names.size(), 68u);
  // Only "Super Jackpot" and "Disc Multiball Ended" share a checksum.
  for (uint32_t c : checksums) EXPECT_EQ(checksums.count(c), c == 0xA0818C9F ? 2u : 1u) << c;
  EXPECT_STREQ(kTronWatchTable[16].name, "Super Jackpot");
  EXPECT_STREQ(kTronWatchTable[17].name, "Disc Multiball Ended");
  EXPECT_EQ(kTronWatchTable[16].handler, &TRONGame::SuperJackpot);
  EXPECT_EQ(kTronWatchTable[17].handler, &TRONGame::DiscMultiballEnd);
}

// Rows as the machine's documentation lists them, checked field by field.
TEST(TronWatchTable, SpotRows) {
  struct Case {
    size_t index;
    const char* name;
    uint8_t x1, y1, x2, y2;
    uint32_t checksum;
    void (TRONGame::*handler)(uint32_t);
  };
  // Rows are looked up by index because names are a poor key: rows 58 and 59 differ only in the
  // case of two letters and have nearly the same box.
  const Case cases[] = {
      {0, "Title screen", 51, 12, 72, 18, 0xDE0F8662, &TRONGame::TitleScreen},
      {15, "Disc multiball ended", 47, 2, 121, 15, 0x16720A70, &TRONGame::Jackpot},
      {39, "Light cycle multiball ready", 43, 1, 81, 18, 0xC5A51768,
       &TRONGame::LightCycleMultiballReady},
      {58, "Sea of Simulation shot hit", 45, 4, 54, 24, 0x5ABCC5D1, &TRONGame::Jackpot},
      {59, "Sea of simulation shot hit", 44, 4, 55, 25, 0x79A8CA81, &TRONGame::Jackpot},
      {74, "Double scoring", 55, 2, 113, 12, 0x04A21879, &TRONGame::DummyFrameHandler},
      {76, "Bonus Begin", 64, 4, 103, 13, 0x789E027F, &TRONGame::EndOfBall},
  };
  for (const Case& c : cases) {
    const WatchRow& row = kTronWatchTable[c.index];
    EXPECT_STREQ(row.name, c.name);
    // The byte fields are widened to int, so a failure prints numbers where bytes could appear as
    // characters.
    EXPECT_EQ(std::vector<int>({row.x1, row.y1, row.x2, row.y2}),
              std::vector<int>({c.x1, c.y1, c.x2, c.y2}))
        << c.name;
    EXPECT_EQ(row.checksum, c.checksum) << c.name;
    EXPECT_EQ(row.handler, c.handler) << c.name;
  }
}

class TronGameTest : public Rig {};

TEST_F(TronGameTest, InitRegistersTheWatchesInTableOrder) {
  game->Init();
  ASSERT_EQ(game->frameWatches.size(), kTronWatchCount);
  // The order has to match the table, because rows with the same checksum run their handlers in
  // this order.
  for (size_t i = 0; i < kTronWatchCount; i++) {
    const FrameWatch& w = game->frameWatches[i];
    const WatchRow& row = kTronWatchTable[i];
    EXPECT_EQ(w.name, row.name);
    EXPECT_EQ(std::vector<int>({w.x1, w.y1, w.x2, w.y2}),
              std::vector<int>({row.x1, row.y1, row.x2, row.y2}));
    EXPECT_EQ(w.checksum, row.checksum);
    EXPECT_EQ(w.debounceSeconds, 8u);
    EXPECT_TRUE(static_cast<bool>(w.callback));
  }
}

// After the board's handshake reply the 77 registrations go out, one per acknowledgement.
TEST_F(TronGameTest, HandshakeReplySendsTheRegistrationsByteExact) {
  game->Init();
  Pump();
  ASSERT_FALSE(boardSent.empty());
  EXPECT_EQ(boardSent.front().bytes, std::vector<uint8_t>{0x15});
  // Dropping the handshake makes boardSent[i] line up with table row i below.
  boardSent.clear();
  board.Write(BoardFrame({0x15}));
  // The reply needs real time to arrive although the Clock stands still, so this polls for about
  // two seconds at most. It stops at the first pump that brings anything, so that one pump must
  // deliver all 78 frames.
  for (int i = 0; i < 1000 && boardSent.empty(); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    game->Update(Clock::Now());
    Pump();
  }
  // The registrations, then the first heartbeat that the handshake allows.
  ASSERT_EQ(boardSent.size(), kTronWatchCount + 1);
  EXPECT_EQ(boardSent.back().bytes, std::vector<uint8_t>{0x19});
  for (size_t i = 0; i < kTronWatchCount; i++) {
    const WatchRow& row = kTronWatchTable[i];
    uint32_t c = row.checksum;
    // The four box corners come first, then the checksum with its high byte first: 0xDE0F8662 goes
    // out as DE 0F 86 62.
    std::vector<uint8_t> want{0x13,
                              row.x1,
                              row.y1,
                              row.x2,
                              row.y2,
                              static_cast<uint8_t>(c >> 24),
                              static_cast<uint8_t>(c >> 16),
                              static_cast<uint8_t>(c >> 8),
                              static_cast<uint8_t>(c)};
    EXPECT_EQ(boardSent[i].bytes, want) << row.name;
  }
  EXPECT_EQ(boardSent.front().bytes,
            std::vector<uint8_t>({0x13, 51, 12, 72, 18, 0xDE, 0x0F, 0x86, 0x62}));
  EXPECT_EQ(boardSent[kTronWatchCount - 1].bytes,
            std::vector<uint8_t>({0x13, 64, 4, 103, 13, 0x78, 0x9E, 0x02, 0x7F}));
}

TEST_F(TronGameTest, BootSceneHoldsAlertsLogosAndVersion) {
  game->Init();
  Pump();
  auto layer = DisplayManager::GetInstance()->GetLayer("bootscene");
  ASSERT_TRUE(layer);
  // Ten alerts, two logos and the version text. The debug text exists too, but is not part of this
  // layer.
  EXPECT_EQ(layer->Objects().size(), 13u);

  // Indexed by the numeric value of Alert, so reordering that enum means reordering this list.
  const int startX[] = {-450, 1366, 1366, 1366, 1366, -450, 1366, -450, -450, -450};
  std::set<std::string> names;
  for (size_t i = 0; i < TRONGame::kAlertCount; i++) {
    auto image = game->AlertImage(static_cast<TRONGame::Alert>(i));
    ASSERT_TRUE(image) << i;
    std::string name = image->Get<std::string>("name");
    // The alerts' names are not fixed, so the test checks their form, 32 letters or digits, and
    // later through the set that no two are alike.
    EXPECT_EQ(name.size(), 32u);
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              std::string::npos);
    EXPECT_EQ(layer->FindObject(name), image);
    EXPECT_EQ(image->Get<int>("x"), startX[i]) << i;
    EXPECT_EQ(image->Get<int>("y"), 200);
    EXPECT_EQ(image->Get<int>("renderOrder"), 100001);
    EXPECT_TRUE(image->Get<bool>("active")) << i;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), TRONGame::kAlertCount);

  for (const char* logo : {"dt_logo", "kv_logo"}) {
    auto object = layer->FindObject(logo);
    ASSERT_TRUE(object) << logo;
    EXPECT_FALSE(object->Get<bool>("active"));
    EXPECT_EQ(object->Get<int>("renderOrder"), 100001);
  }
  EXPECT_EQ(layer->FindObject("dt_logo"), game->DtLogo());
  EXPECT_EQ(layer->FindObject("kv_logo"), game->KvLogo());

  auto version = std::dynamic_pointer_cast<TextObject>(layer->FindObject("__versionText"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->Text(), "v1.2");
  EXPECT_EQ(version->Get<int>("renderOrder"), 10000000);
  EXPECT_EQ(version->Get<int>("r"), 255);
  EXPECT_EQ(version->Get<int>("g"), 0);

  ASSERT_TRUE(game->DebugText());
  EXPECT_EQ(game->DebugText()->Text(), "Debug Text");
  EXPECT_EQ(game->DebugText()->Get<int>("x"), 600);
  EXPECT_FALSE(layer->FindObject("__debugText"));
}

TEST_F(TronGameTest, BootStartsGameplayVideoAndSendsMotorTo30) {
  game->Init();
  Pump();
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Gameplay"));
  EXPECT_TRUE(game->keepRendering);
  playersStarted = 1;
  auto runs = PlayerRuns();
  ASSERT_EQ(runs.size(), 1u);
  // The run must hold at least two entries before index 1 is read.
  ASSERT_GE(runs[0].size(), 2u);
  EXPECT_EQ(runs[0][1], "--loop");
  EXPECT_EQ(runs[0].back(), Clip("Modes/Gameplay"));
  EXPECT_EQ(Bytes(auxSent), std::vector<std::vector<uint8_t>>{Motor(30)});
  EXPECT_EQ(game->MotorPosition(), 22);
  EXPECT_EQ(game->CurrentState(), TRONGame::StateBoot);
}

TEST_F(TronGameTest, VersionTextHidesAfterFiveSeconds) {
  Boot();
  auto version = game->VersionText();
  ASSERT_TRUE(version);
  // Each action is tested one millisecond before it is due and exactly when it is due, which fixes
  // the boundary: at 2000 and 5000 it has already run and left the action list.
  Clock::Set(kStartTick + 1999);
  Pass();
  EXPECT_TRUE(game->actions.count(TronAction::kStartBootTests));
  Clock::Set(kStartTick + 2000);
  Pass();
  EXPECT_FALSE(game->actions.count(TronAction::kStartBootTests));
  Clock::Set(kStartTick + 4999);
  Pass();
  EXPECT_TRUE(version->Get<bool>("active"));
  Clock::Set(kStartTick + 5000);
  Pass();
  EXPECT_FALSE(version->Get<bool>("active"));
  EXPECT_FALSE(game->actions.count(TronAction::kHideVersion));
}

TEST_F(TronGameTest, AuxBytesAreEchoedRawInOnePass) {
  // The gameplay video plays on, so its end is not reported in the pass that echoes.
  PlayFor(30);
  Boot();
  // The explicit length is needed because the data contains a zero byte, where a plain C string
  // would end after "ok".
  const std::string sent("ok\0\xff\x01z", 6);
  aux.Write(std::vector<uint8_t>(sent.begin(), sent.end()));
  int waiting = 0;
  for (int i = 0; i < 500 && waiting < 6; i++) {
    // FIONREAD reports how many bytes are waiting without reading them. Only when all six are
    // there can a single Update be expected to echo the whole sequence.
    ioctl(game->auxFd, FIONREAD, &waiting);
    if (waiting < 6) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(waiting, 6);
  testing::internal::CaptureStdout();
  game->Update(Clock::Now());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, sent);
}

// A remote reset deletes the scene; the rule set skips what is gone.
TEST_F(TronGameTest, SceneObjectsGoneAfterResetAreSkipped) {
  Boot();
  // From here on the alert and version lookups return null while the game keeps running, so hits
  // and timed actions meet missing objects.
  DisplayManager::GetInstance()->Reset();
  EXPECT_FALSE(game->AlertImage(TRONGame::Alert::QuorraHit));
  EXPECT_FALSE(game->VersionText());
  Hit(0x2884B813);  // Quorra shot: lamps and log, no alert
  EXPECT_FALSE(game->RightAlertShowing());
  EXPECT_FALSE(Bytes(auxSent).empty());
  Hit(0x76031E09);  // Flynns lit: the logos are gone
  EXPECT_EQ(game->ActiveModes(), std::vector<std::string>{TronMode::kFlynnsArcade});
  // Runs past the five-second mark, where the version text would be hidden. The action must still
  // be removed although its object is gone.
  RunFor(6000, 100);
  EXPECT_FALSE(game->actions.count(TronAction::kHideVersion));
}

TEST_F(TronGameTest, SharedChecksumRunsSuperJackpotThenDiscEnd) {
  Boot();
  Hit(0x362BAF7B);  // Disc Multiball
  ASSERT_EQ(game->ActiveModes(), std::vector<std::string>{TronMode::kDiscMultiball});
  testing::internal::CaptureStdout();
  Hit(0xA0818C9F);
  // One hit must run both rows, in table order, and each handler must finish before the next row
  // is logged; the four positions below prove that.
  std::string out = testing::internal::GetCapturedStdout();
  size_t super = out.find("FRAME WATCH Super Jackpot HIT");
  size_t clip = out.find("[EVENT] DISC MB jackpot triggered");
  size_t ended = out.find("FRAME WATCH Disc Multiball Ended HIT");
  size_t end = out.find("[EVENT] DISC MB end triggered");
  // npos is the largest size_t, so a missing last entry would pass the order checks if it were not
  // ruled out first.
  ASSERT_NE(super, std::string::npos);
  ASSERT_NE(clip, std::string::npos);
  ASSERT_NE(ended, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(super, clip);
  EXPECT_LT(clip, ended);
  EXPECT_LT(ended, end);
  playersStarted = 4;
  EXPECT_EQ(InterjectedClips(), std::vector<std::string>{Clip("Events/DiscMultiballJackpot")});
  EXPECT_EQ(game->currentVideoPath, Clip("Modes/Gameplay"));
  EXPECT_TRUE(game->ActiveModes().empty());
  // The jackpot's red gives way at once to the gameplay look; its restore is still pending.
  ASSERT_FALSE(boardSent.empty());
  EXPECT_EQ(boardSent.back().bytes, Color(23, 200, 200, 200, 10));
  EXPECT_TRUE(game->actions.count(TronAction::kRestoreGameLamps));

  // Five seconds is less than the watches' debounce of eight, so neither handler may run again.
  Clock::Advance(5000);
  testing::internal::CaptureStdout();
  Hit(0xA0818C9F);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Calling framewatch callback"), std::string::npos);
  EXPECT_NE(out.find("last hit was 5000 ms ago. Ignoring"), std::string::npos);
}

TEST_F(TronGameTest, DiscJackpotWatchesDebounceApart) {
  Boot();
  testing::internal::CaptureStdout();
  Hit(0x6E051B83);
  // The second hit falls well inside eight seconds, yet both callbacks run, because each watch
  // keeps its own time of last hit.
  Clock::Advance(1000);
  Hit(0xE03AA892);
  std::string out = testing::internal::GetCapturedStdout();
  size_t calls = 0;
  // Searching again from at + 1 moves past the match just found; without it the loop would not
  // end.
  for (size_t at = out.find("Calling framewatch callback"); at != std::string::npos;
       at = out.find("Calling framewatch callback", at + 1))
    calls++;
  EXPECT_EQ(calls, 2u);
}

}  // namespace
