/*
 * Plays sounds into the booted game, moves the clock by exact amounts and checks which objects
 * show, which animations and delayed actions are set and which videos play. A sound is named by a
 * number and a bank, and its registration key is bank * 256 + sound, so (13, 122) is 31245. State
 * carries over between the steps of a test, so the order of sounds matters: an earlier sound can
 * open a time window, block a video or start a mode that changes what a later one does. Several
 * checks come in pairs, 10 ms before a deadline and on it.
 */
#include <string>
#include <vector>

#include "display/ImageObject.h"
#include "rules/wpc/tz/TZGame.h"
#include "tests/unit/TZRig.h"

using namespace TZTest;
using Names = std::vector<std::string>;

namespace {

class TZEvents : public BootedRig {
 protected:
  // Picks the animation with the latest start among the slots for the key; on a tie the later slot
  // wins because of >=. An object without slots fails the test but still returns a default
  // Animation, so the caller's checks run on.
  static Animation Last(const GameObject& object, const char* key) {
    auto slots = Slots(object, key);
    EXPECT_FALSE(slots.empty()) << key;
    Animation last;
    for (const Animation& a : slots)
      if (a.startTime >= last.startTime) last = a;
    return last;
  }

  // Returns one flag but also checks that the background and the spiral agree with it, so a caller
  // that expects false has checked that all three are hidden.
  bool BattlePowerShown() const {
    const bool on = Active(TZObject::BattlePower);
    EXPECT_EQ(Active(TZObject::BattlePowerBg), on);
    EXPECT_EQ(Active(TZObject::SpiralGray), on);
    return on;
  }

  // The flash started at this tick.
  void ExpectFlash(uint32_t at) {
    EXPECT_TRUE(Active(TZObject::BattlePowerFlash));
    ExpectMove(Last(*Object(TZObject::BattlePowerFlash), "a"), 255, 0, LerpFunc::EaseOutQuad, at,
               1000);
  }
};

TEST_F(TZEvents, BattlePowerTakesOverSixKeysForFifteenSeconds) {
  const uint32_t start = Clock::Now();
  const std::string out = SoundLog(54, 0);
  EXPECT_EQ(Lines(out, "^Added callback at index "),
            (Names{"Added callback at index 163", "Added callback at index 164",
                   "Added callback at index 167", "Added callback at index 168",
                   "Added callback at index 169", "Added callback at index 31245"}));
  EXPECT_TRUE(BattlePowerShown());
  EXPECT_EQ(Due("power_end"), start + 15000);
  ExpectMove(Last(*Object(TZObject::SpiralGray), "angle"), 0, 359, LerpFunc::Linear, start, 1000);
  EXPECT_EQ(Due("reanimate_bp_spiral"), start + 1000);
  // Two turns of 1000 ms pass here, so the latest turn begins at start + 2000, which the check
  // after the flashes relies on.
  RunFor(2000);
  // Sound 164 flashes now instead of awarding five million.
  Sound(168, 0);
  EXPECT_EQ(Lines(SoundLog(164, 0), "^Battle power flash$").size(), 1u);
  EXPECT_FALSE(Active(TZObject::FiveMillion));
  ExpectFlash(Clock::Now());
  // The 10 ms steps give each flash its own start tick, so a flash left from the sound before
  // can't pass.
  for (uint8_t sound : {163, 167, 168, 169}) {
    Clock::Advance(10);
    EXPECT_EQ(Lines(SoundLog(sound, 0), "^Battle power flash$").size(), 1u) << int(sound);
    ExpectFlash(Clock::Now());
  }
  EXPECT_EQ(Last(*Object(TZObject::SpiralGray), "angle").startTime, start + 2000);
  // The clock stands at start + 2040, so this runs the remaining 12960 ms and stops on the end
  // itself.
  RunFor(start + 15000 - Clock::Now());
  EXPECT_FALSE(BattlePowerShown());
  for (uint8_t sound : {163, 167, 168, 169}) EXPECT_FALSE(Registered(sound, 0)) << int(sound);
  EXPECT_FALSE(Registered(13, 122));
  EXPECT_TRUE(Registered(32, 122));
  // Ended from its delayed action, the refused cancel leaves the spiral turning, hidden.
  EXPECT_TRUE(Pending("reanimate_bp_spiral"));
  RunFor(3000);
  EXPECT_TRUE(Pending("reanimate_bp_spiral"));
  // The clock is at start + 18000; a spiral that stopped with the end would have its last turn
  // near start + 15000.
  EXPECT_GE(Last(*Object(TZObject::SpiralGray), "angle").startTime, start + 17000);
  // Five million is back on 164.
  Sound(168, 0);
  Clock::Advance(500);
  Sound(164, 0);
  EXPECT_TRUE(Active(TZObject::FiveMillion));
  // A finish from a sound cancels the spiral for good.
  Sound(32, 122);
  EXPECT_FALSE(Pending("reanimate_bp_spiral"));
}

// Showing battle power during a run sets the end to 4000 ms from that moment, here 5000 + 4000 =
// 9000 instead of 15000, so it can shorten the run.
TEST_F(TZEvents, ShowBattlePowerMovesTheEndAndLeavesTheKeys) {
  const uint32_t start = Clock::Now();
  Sound(54, 0);
  RunFor(5000);
  const std::string out = SoundLog(43, 7);
  EXPECT_TRUE(Lines(out, "^Added callback").empty());
  EXPECT_EQ(Due("power_end"), start + 9000);
  RunFor(3990);
  EXPECT_TRUE(Registered(163, 0));
  EXPECT_TRUE(BattlePowerShown());
  RunFor(10);
  EXPECT_FALSE(Registered(163, 0));
  EXPECT_FALSE(BattlePowerShown());
  // Shown alone it runs the whole end after 4 s, which gives 164 back to five million.
  const uint32_t shown = Clock::Now();
  Sound(43, 7);
  EXPECT_TRUE(BattlePowerShown());
  EXPECT_FALSE(Registered(163, 0));
  // The log is captured around RunFor because the end comes from a delayed action, not from a
  // sound that SoundLog could wrap.
  testing::internal::CaptureStdout();
  RunFor(4000);
  EXPECT_EQ(Lines(testing::internal::GetCapturedStdout(), "^Added callback at index "),
            Names{"Added callback at index 164"});
  EXPECT_FALSE(BattlePowerShown());
  EXPECT_EQ(Clock::Now(), shown + 4000);
}

TEST_F(TZEvents, FinishBattlePowerWithAndWithoutTheExplosion) {
  Sound(54, 0);
  Sound(32, 122);
  EXPECT_FALSE(BattlePowerShown());
  EXPECT_FALSE(Pending("power_end"));
  EXPECT_FALSE(Registered(13, 122));
  EXPECT_TRUE(Registered(164, 0));
  // (13, 122) finishes only while battle power runs, removing its own registration.
  const std::string idle = SoundLog(13, 122);
  // The trigger is logged even though the key has no handler now, so this line proves only that
  // the sound arrived.
  EXPECT_EQ(Lines(idle, "^Callback index triggered = 31245$").size(), 1u);
  Sound(54, 0);
  Clock::Advance(1000);
  Sound(13, 122);
  EXPECT_FALSE(BattlePowerShown());
  EXPECT_FALSE(Registered(13, 122));
  EXPECT_FALSE(Registered(163, 0));
  playersStarted = 1;
  EXPECT_EQ(Videos(), std::vector<Played>{(Played{kAssets + "Modes/BattlePower/explosion.mp4",
                                                  false, 10501})});
  // Safe when nothing runs.
  game->EndBattlePower();
  game->FinishBattlePower(32, 122);
  EXPECT_TRUE(Registered(164, 0));
}

// The window includes both its ends: 0 and 1000 ms after sound 168 still show five million, 1001
// ms doesn't, and a running mode refuses it even at 500 ms.
TEST_F(TZEvents, FiveMillionWithinASecondOfSound168AndNoMode) {
  struct Case {
    uint32_t after;
    bool mode;
    bool shown;
  };
  const Case cases[] = {{0, false, true}, {1000, false, true}, {1001, false, false},
                        {500, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.after << " ms" << (c.mode ? " with a mode" : ""));
    Fresh();
    if (c.mode) Sound(22, 0);
    Sound(168, 0);
    Clock::Advance(c.after);
    Sound(164, 0);
    EXPECT_EQ(Active(TZObject::FiveMillion), c.shown);
    if (!c.shown) {
      EXPECT_FALSE(Active(TZObject::BattlePowerFlash));
      continue;
    }
    ExpectFlash(Clock::Now());
    RunFor(2490);
    EXPECT_TRUE(Active(TZObject::FiveMillion));
    RunFor(20);
    EXPECT_FALSE(Active(TZObject::FiveMillion));
    EXPECT_TRUE(Active(TZObject::BattlePowerFlash)) << "the flash stays on at alpha 0";
    EXPECT_EQ(Int(TZObject::BattlePowerFlash, "a"), 0);
  }
}

// The panels start one second apart, at 0, 1000 and 2000 ms, and the awards image follows at 3000
// ms, so everything rests at y 0 from 4000 ms on.
TEST_F(TZEvents, SuperSkillPanelsDropInAndThePickSendsOneBack) {
  const uint32_t start = Clock::Now();
  Sound(69, 122);
  Sound(152, 122);
  EXPECT_FALSE(game->RampVideosBlocked());
  for (TZObject o : {TZObject::SuperSkill1, TZObject::SuperSkill2, TZObject::SuperSkill3,
                     TZObject::SuperSkillAwards})
    EXPECT_TRUE(Active(o));
  // The awards image must wait at -390, since its move starts only at 3000 ms and it would
  // otherwise stand in view at its initial y of 0 until then.
  EXPECT_EQ(Int(TZObject::SuperSkillAwards, "y"), -390);
  ExpectMove(Last(*Object(TZObject::SuperSkillAwards), "y"), -390, 0, LerpFunc::Linear,
             start + 3000, 1000);
  ExpectMove(Last(*Object(TZObject::SuperSkill1), "y"), 390, 0, LerpFunc::EaseOutBounce, start,
             1000);
  ExpectMove(Last(*Object(TZObject::SuperSkill2), "y"), -390, 0, LerpFunc::EaseOutBounce,
             start + 1000, 1000);
  ExpectMove(Last(*Object(TZObject::SuperSkill3), "y"), 390, 0, LerpFunc::EaseOutBounce,
             start + 2000, 1000);
  RunFor(4500);
  for (TZObject o : {TZObject::SuperSkill1, TZObject::SuperSkill2, TZObject::SuperSkill3,
                     TZObject::SuperSkillAwards})
    EXPECT_EQ(Int(o, "y"), 0);
  const uint32_t picked = Clock::Now();
  Sound(230, 0);
  ExpectMove(Last(*Object(TZObject::SuperSkill2), "y"), 0, -390, LerpFunc::EaseOutBounce, picked,
             1000);
  EXPECT_EQ(Due("super_skill_end"), picked + 3000);
  RunFor(2990);
  EXPECT_TRUE(Active(TZObject::SuperSkillAwards));
  RunFor(10);
  for (TZObject o : {TZObject::SuperSkill1, TZObject::SuperSkill2, TZObject::SuperSkill3,
                     TZObject::SuperSkillAwards})
    EXPECT_FALSE(Active(o));
}

TEST_F(TZEvents, EachPickChoosesByItsSoundAlone) {
  struct Case {
    uint8_t sound;
    TZObject panel;
    int outY;
  };
  const Case cases[] = {{229, TZObject::SuperSkill1, 390},
                        {230, TZObject::SuperSkill2, -390},
                        {231, TZObject::SuperSkill3, 390}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.sound));
    Fresh();
    // Without a start the pick still moves its panel and hides the inactive show 3 s later.
    game->SuperSkillPick(c.sound, 122);
    ExpectMove(Last(*Object(c.panel), "y"), 0, c.outY, LerpFunc::EaseOutBounce, Clock::Now(), 1000);
    EXPECT_EQ(Due("super_skill_end"), Clock::Now() + 3000);
  }
  Sound(152, 122);
  // 232 hides the show at once, without the 3000 ms delay that follows a pick.
  Sound(232, 0);
  EXPECT_FALSE(Active(TZObject::SuperSkill1));
  EXPECT_FALSE(Active(TZObject::SuperSkillAwards));
  Fresh();
  Sound(152, 122);
  // 228 and 233 lie just outside 229 to 232, so neither may arm the end or hide a panel.
  game->SuperSkillPick(233, 0);
  game->SuperSkillPick(228, 0);
  EXPECT_FALSE(Pending("super_skill_end"));
  EXPECT_TRUE(Active(TZObject::SuperSkill1));
}

TEST_F(TZEvents, PopAwardsComeInTurnAndPauseTheStars) {
  // The sounds aren't tied to an award: the index counts 0, 1, 2, 3 and wraps, so 174 gives award
  // 0 first and, as the fifth sound, award 0 again.
  const uint8_t sounds[] = {174, 176, 177, 178, 174};
  const size_t shown[] = {0, 1, 2, 3, 0};
  for (size_t k = 0; k < std::size(sounds); ++k) {
    SCOPED_TRACE(k);
    Clock::Advance(100);
    Sound(sounds[k], 0);
    auto award = game->PopAward(shown[k]);
    EXPECT_TRUE(award->Get<bool>("active"));
    ExpectMove(Last(*award, "a"), 255, 0, LerpFunc::Linear, Clock::Now(), 1000);
    ExpectMove(Last(*award, "y"), 390, -256, LerpFunc::Linear, Clock::Now(), 1000);
    EXPECT_EQ(game->PopIndex(), (shown[k] + 1) % 4);
    for (size_t i = 0; i < kTZAttractStarCount; ++i)
      EXPECT_TRUE(game->AttractStar(i)->Get<bool>("paused"));
  }
  RunFor(1500);
  EXPECT_TRUE(game->PopAward(1)->Get<bool>("active")) << "not switched off afterwards";
  EXPECT_FALSE(game->AttractStar(0)->Get<bool>("paused"));
  // With a mode running the sound only pauses the stars.
  Sound(22, 0);
  // This must hold before the sound, or empty slots afterwards wouldn't show that no new award
  // started.
  ASSERT_TRUE(Slots(*game->PopAward(1), "a").empty());
  Sound(176, 0);
  EXPECT_EQ(game->PopIndex(), 1);
  EXPECT_TRUE(game->AttractStar(0)->Get<bool>("paused"));
  EXPECT_TRUE(Slots(*game->PopAward(1), "a").empty());
}

TEST_F(TZEvents, RampVideosWaitForNoModeAndNoBlock) {
  Sound(186, 0);  // 1: ramp
  Sound(69, 122);
  Sound(186, 0);  // blocked
  Sound(81, 122);  // 2: intro, unblocks
  Sound(186, 0);  // 3: ramp
  Sound(69, 122);
  Sound(186, 0);  // blocked
  Sound(152, 122);  // unblocks
  Sound(199, 0);  // 4: camera
  Sound(186, 0);  // 5: ramp
  Sound(22, 0);
  Sound(158, 122);  // 6: gumball
  Sound(186, 0);  // a mode runs
  playersStarted = 6;
  // Each played video takes the next layer from 10501 on; the refused ramp sounds use no layer, so
  // the numbers have no gaps.
  const std::vector<Played> want = {
      {Clip("Events/Ramp"), false, 10501},   {Clip("Events/Intro"), false, 10502},
      {Clip("Events/Ramp"), false, 10503},   {Clip("Events/Camera"), false, 10504},
      {Clip("Events/Ramp"), false, 10505},   {Clip("Events/Gumball"), false, 10506},
  };
  EXPECT_EQ(Videos(), want);
}

TEST_F(TZEvents, TheGumballBannerDropsInAndLeavesAfterEightSeconds) {
  for (uint8_t bank : {0, 122}) {
    SCOPED_TRACE(int(bank));
    Fresh();
    const uint32_t start = Clock::Now();
    Sound(bank == 0 ? 252 : 79, bank);
    EXPECT_TRUE(Active(TZObject::ShootGumball));
    ExpectMove(Last(*Object(TZObject::ShootGumball), "y"), -220, 10, LerpFunc::EaseOutBounce,
               start, 1000);
    EXPECT_EQ(Due("gumball_hide"), start + 8000);
    RunFor(8000);
    ExpectMove(Last(*Object(TZObject::ShootGumball), "y"), 10, -220, LerpFunc::Linear,
               start + 8000, 1000);
    // The way up takes 1000 ms, but the banner is switched off 2000 ms after it starts to leave,
    // at start + 10000.
    RunFor(1990);
    EXPECT_TRUE(Active(TZObject::ShootGumball));
    RunFor(10);
    EXPECT_FALSE(Active(TZObject::ShootGumball));
  }
}

TEST_F(TZEvents, TheHitchhikerComesInForFiveSeconds) {
  for (uint8_t bank : {0, 122}) {
    SCOPED_TRACE(int(bank));
    Fresh();
    const uint32_t start = Clock::Now();
    Sound(bank == 0 ? 192 : 12, bank);
    for (TZObject o : {TZObject::HitchhikerBg, TZObject::HitchhikerGuy, TZObject::HitchhikerText})
      EXPECT_TRUE(Active(o));
    ExpectMove(Last(*Object(TZObject::HitchhikerGuy), "x"), 1280, 1073, LerpFunc::EaseOutQuad,
               start, 1000);
    ExpectMove(Last(*Object(TZObject::HitchhikerText), "y"), -182, 37, LerpFunc::EaseOutBounce,
               start, 2000);
    // Star 149 is the last of the 150, so this checks that the pause reaches the end of the row.
    EXPECT_TRUE(game->AttractStar(149)->Get<bool>("paused"));
    RunFor(4990);
    EXPECT_TRUE(Active(TZObject::HitchhikerGuy));
    EXPECT_TRUE(game->AttractStar(149)->Get<bool>("paused"));
    RunFor(10);
    for (TZObject o : {TZObject::HitchhikerBg, TZObject::HitchhikerGuy, TZObject::HitchhikerText})
      EXPECT_FALSE(Active(o));
    EXPECT_FALSE(game->AttractStar(149)->Get<bool>("paused"));
  }
}

TEST_F(TZEvents, GumballAndCameraVideos) {
  Sound(158, 122);
  Sound(199, 0);
  // Neither sound may push a mode, since a running mode would hold back ramp videos and five
  // million.
  EXPECT_TRUE(game->ModeStack().Empty());
  playersStarted = 2;
  const std::vector<Played> want = {{Clip("Events/Gumball"), false, 10501},
                                    {Clip("Events/Camera"), false, 10502}};
  EXPECT_EQ(Videos(), want);
}

}  // namespace
