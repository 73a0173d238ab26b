/*
 * Checks the shows of a TRON game by their visible effect: where alert images stand, which lamp
 * and motor commands reach the two lines, and at which tick. A test boots the rig, starts a show
 * directly on the game, moves the clock on with RunFor and compares the outcome with a sequence
 * built from the rig's command helpers. Scheduled actions are looked up by name to tell a show
 * that has ended from one that is still armed.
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
using Alert = TRONGame::Alert;

namespace {

class TronShows : public Rig {
 protected:
  int X(Alert alert) { return game->AlertImage(alert)->Get<int>("x"); }

  // Board commands sent at or after the tick, with their ticks.
  std::vector<Sent> BoardSince(uint32_t tick) {
    std::vector<Sent> out;
    for (const Sent& s : boardSent)
      if (Clock::Reached(s.tick, tick)) out.push_back(s);
    return out;
  }
};

// The right side rests at 916 and hides at 1366. The slide in is over by 1000 ms, the expiry comes
// at 3500 (1000 + 2499 + 1) and the slide out is over 1000 ms later, which gives the 4500 checked
// at the end.
TEST_F(TronShows, AlertSlidesInAndOutOnItsSide) {
  Boot();
  const uint32_t t0 = Clock::Now();
  game->ShowAlert(game->AlertImage(Alert::QuorraHit));
  EXPECT_TRUE(game->RightAlertShowing());
  RunFor(1000);
  EXPECT_EQ(X(Alert::QuorraHit), TRONGame::kRightShownX);
  RunFor(2499);
  EXPECT_TRUE(game->RightAlertShowing());
  EXPECT_EQ(X(Alert::QuorraHit), 916);
  testing::internal::CaptureStdout();
  RunFor(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Expire right alert\n");
  EXPECT_FALSE(game->RightAlertShowing());
  RunFor(500);
  EXPECT_GT(X(Alert::QuorraHit), 916);
  EXPECT_LT(X(Alert::QuorraHit), 1366);
  RunFor(500);
  EXPECT_EQ(Clock::Now() - t0, 4500u);
  EXPECT_EQ(X(Alert::QuorraHit), 1366);
}

// A side takes one alert at a time; the next is dropped until the expiry 3500 ms on.
TEST_F(TronShows, SecondAlertOnASideWaitsForTheExpiry) {
  struct Case {
    uint32_t gap;
    bool shown;
  };
  for (const Case& c : {Case{3499, false}, Case{3500, true}}) {
    SCOPED_TRACE(c.gap);
    Fresh();
    Boot();
    game->ShowAlert(game->AlertImage(Alert::CluHit));
    // A gap of 3500 can be covered in steps of 500; 3499 is no multiple of that and goes
    // millisecond by millisecond.
    RunFor(c.gap, c.gap == 3500 ? 500 : 1);
    game->ShowAlert(game->AlertImage(Alert::Zen));
    RunFor(1000, 10);
    EXPECT_EQ(X(Alert::Zen), c.shown ? 916 : 1366);
    EXPECT_EQ(game->RightAlertShowing(), c.shown);
  }
}

TEST_F(TronShows, LeftAndRightAlertsSlideTogether) {
  Boot();
  game->ShowAlert(game->AlertImage(Alert::SuperPops));
  game->ShowAlert(game->AlertImage(Alert::GemShotMade));
  RunFor(1000, 10);
  EXPECT_EQ(X(Alert::SuperPops), 2);
  EXPECT_EQ(X(Alert::GemShotMade), 916);
  EXPECT_TRUE(game->LeftAlertShowing());
  EXPECT_TRUE(game->RightAlertShowing());
}

TEST_F(TronShows, AlertShownAgainWhileSlidingOutKeepsItsSide) {
  Boot();
  game->ShowAlert(game->AlertImage(Alert::ZuseSpotted));
  // The expiry at 3500 plus 500 ms puts the image partway out, between 2 and -450.
  RunFor(4000, 10);
  int midway = X(Alert::ZuseSpotted);
  EXPECT_LT(midway, 2);
  EXPECT_GT(midway, -450);
  game->ShowAlert(game->AlertImage(Alert::ZuseSpotted));
  EXPECT_TRUE(game->LeftAlertShowing());
  // Tracks the leftmost place over the next second. A restart from the hidden end, or a slide out
  // still running, would take it below midway.
  int lowest = midway;
  for (int i = 0; i < 100; i++) {
    RunFor(10, 10);
    EXPECT_LE(X(Alert::ZuseSpotted), 2);
    lowest = std::min(lowest, X(Alert::ZuseSpotted));
  }
  EXPECT_GE(lowest, midway);
  EXPECT_EQ(X(Alert::ZuseSpotted), 2);
}

// Retracting clears both side flags at once but leaves the expiry scheduled. It falls due at 1000
// + 1000 + 1500 = 3500 ms, still prints, and must not move images that are already hidden.
TEST_F(TronShows, RetractSlidesOutAndTheExpiryOnlyPrints) {
  Boot();
  game->ShowAlert(game->AlertImage(Alert::TargetSpotted));
  game->ShowAlert(game->AlertImage(Alert::ExtraBallLit));
  RunFor(1000, 10);
  game->RetractAlerts();
  EXPECT_FALSE(game->LeftAlertShowing());
  EXPECT_FALSE(game->RightAlertShowing());
  RunFor(1000, 10);
  EXPECT_EQ(X(Alert::TargetSpotted), -450);
  EXPECT_EQ(X(Alert::ExtraBallLit), 1366);
  testing::internal::CaptureStdout();
  RunFor(1500, 10);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Expire left alert\n"), std::string::npos);
  EXPECT_NE(out.find("Expire right alert\n"), std::string::npos);
  EXPECT_EQ(X(Alert::TargetSpotted), -450);
  EXPECT_EQ(X(Alert::ExtraBallLit), 1366);
}

// A text value where a number belongs makes ShowAlert give up without taking a side or scheduling
// an expiry.
TEST_F(TronShows, AlertWithUnreadableXIsDropped) {
  Boot();
  game->AlertImage(Alert::Zen)->Set("x", std::string("left"));
  game->ShowAlert(game->AlertImage(Alert::Zen));
  EXPECT_FALSE(game->RightAlertShowing());
  EXPECT_FALSE(game->LeftAlertShowing());
  EXPECT_FALSE(game->actions.count(TronAction::kExpireRightAlert));
}

// Step zero of a centre chase: both arms start on lamp 11, so that lamp gets colour a and its fade
// to black, then colour b and its fade.
Commands CentreStepZero(TRONGame::Rgb a, TRONGame::Rgb b) {
  return {Color(11, a.r, a.g, a.b, 0), Color(11, 0, 0, 0, 20), Color(11, b.r, b.g, b.b, 0),
          Color(11, 0, 0, 0, 20)};
}

// The cases also fix which mode wins when two run: disc over light cycle, and light cycle over
// quorra even when quorra started first. Turning gameplay lamps off blacks out the plain gameplay
// look but leaves the disc look as it was.
TEST_F(TronShows, RestoreGameLampsFollowsTheRunningModes) {
  using Start = void (TRONGame::*)(uint32_t);
  struct Case {
    const char* label;
    std::vector<Start> starts;
    bool disabled;
    Commands board;
    Commands aux;
    std::vector<const char*> chases;
  };
  const Commands blackFade10 = EachLamp([](uint8_t lamp) { return Color(lamp, 0, 0, 0, 10); });
  const Case cases[] = {
      {"gameplay", {}, false, GameplayColours(), LampByLamp(0xFFFFFFFF), {}},
      {"gameplay, lamps off", {}, true, blackFade10, LampByLamp(0), {}},
      {"disc and light cycle",
       {&TRONGame::DiscMultiballStart, &TRONGame::LightCycleMultiballStart},
       false,
       {AllColor(255, 0, 0, 0)},
       HalfPatterns(),
       {}},
      {"disc, lamps off", {&TRONGame::DiscMultiballStart}, true, {AllColor(255, 0, 0, 0)},
       HalfPatterns(), {}},
      {"light cycle and quorra",
       {&TRONGame::QuorraMultiballStart, &TRONGame::LightCycleMultiballStart},
       false,
       CentreStepZero({255, 128, 0}, {0, 0, 255}),
       {AllPattern(0xFFFFFFFF)},
       {TronAction::kLightCycleLamps}},
      {"quorra", {&TRONGame::QuorraMultiballStart}, false,
       CentreStepZero({0, 200, 200}, {0, 200, 200}), {AllPattern(0xFFFFFFFF)},
       {TronAction::kQuorraLamps}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    Boot();
    DisplayConfig::GetInstance()->disable_gameplay_lamps = c.disabled;
    for (Start start : c.starts) (game.get()->*start)(0);
    Pump();
    // Starting a mode may have armed its chase already. Cancelling both first means that a chase
    // found afterwards was armed by RestoreGameLamps.
    game->CancelAction(TronAction::kLightCycleLamps);
    game->CancelAction(TronAction::kQuorraLamps);
    boardSent.clear();
    auxSent.clear();
    game->RestoreGameLamps();
    Pump();
    EXPECT_EQ(Bytes(boardSent), c.board);
    EXPECT_EQ(Bytes(auxSent), c.aux);
    for (const char* chase : {TronAction::kLightCycleLamps, TronAction::kQuorraLamps}) {
      bool expected = std::find(c.chases.begin(), c.chases.end(), std::string(chase)) !=
                      c.chases.end();
      EXPECT_EQ(game->actions.count(chase) == 1, expected) << chase;
    }
  }
}

// One blackout command comes first, then lamp n is lit at 60 * n ms and told to fade in the same
// tick. Lamp 23 follows at 1380 ms, so 2000 ms covers the run.
TEST_F(TronShows, ColorChaseLightsEachLampOnceSixtyMsApart) {
  Boot();
  const uint32_t t0 = Clock::Now();
  game->StartColorChase(0, 0, 255);
  Pump();
  EXPECT_EQ(Bytes(auxSent), Commands{AllPattern(0xFFFFFFFF)});
  RunFor(2000);
  std::vector<Sent> want{{t0, AllColor(0, 0, 0, 0)}};
  for (uint8_t lamp = 0; lamp < 24; lamp++) {
    want.push_back({t0 + 60u * lamp, Color(lamp, 0, 0, 255, 0)});
    want.push_back({t0 + 60u * lamp, Color(lamp, 0, 0, 0, 30)});
  }
  EXPECT_EQ(boardSent, want);
  EXPECT_FALSE(game->actions.count(TronAction::kChaseStep));
}

TEST_F(TronShows, CentreChaseSpreadsFromLampEleven) {
  Boot();
  const uint32_t t0 = Clock::Now();
  game->StartCenterChase(255, 128, 0, 0, 0, 255);
  Pump();
  RunFor(1500);
  std::vector<Sent> want;
  for (int s = 0; s <= 12; s++) {
    uint32_t at = t0 + 60u * s;
    want.push_back({at, Color(11 + s, 255, 128, 0, 0)});
    want.push_back({at, Color(11 + s, 0, 0, 0, 20)});
    // Lamp 11 has 12 lamps above it but 11 below, so the last step, 12, has no lower lamp: 11 - 12
    // is -1.
    if (11 - s >= 0) {
      want.push_back({at, Color(11 - s, 0, 0, 255, 0)});
      want.push_back({at, Color(11 - s, 0, 0, 0, 20)});
    }
  }
  EXPECT_EQ(boardSent, want);
  EXPECT_EQ(boardSent.back().tick - t0, 720u);
  for (const Sent& s : boardSent) EXPECT_LE(s.bytes[1], 23);
  EXPECT_TRUE(auxSent.empty());
}

TEST_F(TronShows, NewChaseTakesOverTheRunningOne) {
  Boot();
  game->StartCenterChase(255, 128, 0, 0, 0, 255);
  Pump();
  RunFor(600);
  // Steps 0 to 10 of the centre chase have run.
  const size_t before = boardSent.size();
  // 600 ms at 60 ms a step gives 11 steps counting step 0, each with four commands since the lower
  // arm has not run out yet.
  EXPECT_EQ(before, 11u * 4u);
  const uint32_t t1 = Clock::Now();
  game->StartColorChase(0, 0, 255);
  Pump();
  RunFor(2000);
  std::vector<Sent> after(boardSent.begin() + before, boardSent.end());
  ASSERT_EQ(after.size(), 1u + 48u);
  EXPECT_EQ(after[0].bytes, AllColor(0, 0, 0, 0));
  // After the blackout the commands come in pairs, light and fade, so indexes 1 and 2 belong to
  // lamp 0, and 47 and 48 to lamp 23. A leftover step of the old chase would upset both the count
  // and this pairing.
  for (size_t i = 1; i < after.size(); i++) {
    EXPECT_EQ(after[i].bytes[1], (i - 1) / 2) << i;
    EXPECT_EQ(after[i].tick, t1 + 60u * ((i - 1) / 2)) << i;
  }
}

// Mend: a mode chase whose mode is gone neither lights nor re-arms.
TEST_F(TronShows, ModeChaseStopsOnceItsModeHasEnded) {
  Boot();
  game->LightCycleMultiballStart(0);
  game->QuorraMultiballStart(0);
  Pump();
  ASSERT_TRUE(game->actions.count(TronAction::kLightCycleLamps));
  ASSERT_TRUE(game->actions.count(TronAction::kQuorraLamps));
  game->GameOver(0);  // clears the list but cancels no chase
  Pump();
  const uint32_t t1 = Clock::Now();
  RunFor(3000, 10);
  // The centre chase already running finishes; no new one starts.
  for (const Sent& s : BoardSince(t1 + 1)) EXPECT_LE(s.tick - t1, 720u) << s;
  EXPECT_FALSE(game->actions.count(TronAction::kLightCycleLamps));
  EXPECT_FALSE(game->actions.count(TronAction::kQuorraLamps));
  boardSent.clear();
  // Running the chase step by hand shows that the step itself looks at the mode, whoever calls it.
  game->QuorraMultiballLamps();
  Pump();
  EXPECT_TRUE(boardSent.empty());
  EXPECT_FALSE(game->actions.count(TronAction::kQuorraLamps));
}

TEST_F(TronShows, ModeChaseRepeatsEvery1100Ms) {
  Boot();
  const uint32_t t0 = Clock::Now();
  game->QuorraMultiballStart(0);
  Pump();
  RunFor(3400, 10);
  std::vector<uint32_t> starts;
  // Both arms have the same colour here, so a start sends this command twice in one tick;
  // comparing with the last entry keeps one per start.
  for (const Sent& s : boardSent)
    if (s.bytes == Color(11, 0, 200, 200, 0) && (starts.empty() || starts.back() != s.tick - t0))
      starts.push_back(s.tick - t0);
  EXPECT_EQ(starts, (std::vector<uint32_t>{0, 1100, 2200, 3300}));
}

TEST_F(TronShows, OscillationAlternatesFrom50) {
  Boot();
  const uint32_t t0 = Clock::Now();
  testing::internal::CaptureStdout();
  game->OscillateMotor();
  Pump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[MOTOR] Moving motor to 50\n");
  RunFor(8400, 10);
  EXPECT_EQ(auxSent, (std::vector<Sent>{{t0, Motor(50)},
                                        {t0 + 2800, Motor(10)},
                                        {t0 + 5600, Motor(50)},
                                        {t0 + 8400, Motor(10)}}));
  EXPECT_EQ(game->MotorPosition(), 10);
}

// The first move gets half the time of the second: 1400 ms until position 10 is sent, then 2800
// more until 30. The tease then leaves no action behind, and the rest of the 10 seconds shows that
// no further command follows.
TEST_F(TronShows, TeaseGoesTo50Then10Then30) {
  Boot();
  const uint32_t t0 = Clock::Now();
  game->TeaseMotor();
  Pump();
  RunFor(10000, 10);
  EXPECT_EQ(auxSent,
            (std::vector<Sent>{{t0, Motor(50)}, {t0 + 1400, Motor(10)}, {t0 + 4200, Motor(30)}}));
  EXPECT_FALSE(game->actions.count(TronAction::kMotorTease));
  EXPECT_EQ(game->MotorPosition(), 22);
}

}  // namespace
