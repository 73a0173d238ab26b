/*
 * Checks the rule set's sound table row by row, in table order, and proves that each command
 * reaches a handler with a visible effect. A row names its sound and bank, the sounds that set the
 * stage, and a check that gets the rig and the output of the row's own sound. The small factories
 * at the top of the test build the common checks, and rows with special needs bring their own
 * lambda. Every row after the first starts with Fresh, so no row sees what another left behind.
 */
#include <functional>
#include <string>
#include <vector>

#include "display/ImageObject.h"
#include "display/SpriteSheet.h"
#include "rules/wpc/tz/TZGame.h"
#include "tests/unit/TZRig.h"

using namespace TZTest;
using Names = std::vector<std::string>;

namespace {

// The checks are lambdas outside the fixture and cannot reach its protected members, so this class
// opens what they need as public.
class TZSoundTable : public BootedRig {
 public:
  // What the checks of the rows read.
  bool Has(const std::string& out, const std::string& line) const {
    // The text goes into the pattern unescaped, so a dot in it matches any character. The anchors
    // demand the whole line, so "Greed ended" is not satisfied by "Greed ended 2".
    return !Lines(out, "^" + line + "$").empty();
  }
  Names Stack() const { return game->ModeStack().Names(); }
  std::vector<Played> FirstVideo() {
    // Only for rows in which exactly one player has been started, stage sounds included.
    playersStarted = 1;
    return Videos();
  }
  bool On(TZObject o) const { return Active(o); }
  using Rig::Pending;
  using Rig::Registered;
  // Overrides the rig's Game with the derived return type, which gives the checks TZGame's own
  // accessors such as Coin and PopAward.
  TZGame& Game() { return *game; }
};

// One registered command: the commands that set the stage, then what its handler shows.
struct Row {
  uint8_t sound, bank;
  // These are sent in order before the row's sound, and their output is not part of what the check
  // receives.
  std::vector<std::pair<uint8_t, uint8_t>> before;
  std::function<void(TZSoundTable& rig, const std::string& out)> expect;
};

}  // namespace

TEST_F(TZSoundTable, EveryRegistrationDrivesItsHandler) {
  auto line = [](const char* text) {
    return [text](TZSoundTable& rig, const std::string& out) {
      EXPECT_TRUE(rig.Has(out, text)) << text;
    };
  };
  auto mode = [](const char* name, const char* log = nullptr) {
    return [name, log](TZSoundTable& rig, const std::string& out) {
      TZSoundTable& r = rig;
      // The whole stack is compared, so the mode must be there and nothing else beside it.
      EXPECT_EQ(r.Stack(), Names{name});
      if (log) {
        EXPECT_TRUE(r.Has(out, log)) << log;
      }
    };
  };
  auto video = [](std::string clip, bool loop) {
    // The clip is captured by value because the check runs long after the factory's argument is
    // gone.
    return [clip, loop](TZSoundTable& rig, const std::string&) {
      TZSoundTable& r = rig;
      EXPECT_EQ(r.FirstVideo(), std::vector<Played>{(Played{clip, loop, 10501})});
    };
  };
  auto on = [](TZObject o, bool want = true) {
    return [o, want](TZSoundTable& rig, const std::string&) {
      EXPECT_EQ(rig.On(o), want) << kTZScene[Index(o)].name;
    };
  };
  // The order is that of kTZSounds, since the loop compares the two by index. A new registration
  // needs its row at the same position.
  const Row rows[] = {
      {81, 122, {}, line("TZ Game starting!")},
      {55, 0, {}, line("Ballend routine end")},
      {211, 0, {}, line("Ballend routine end")},
      {212, 0, {}, line("Ballend routine end")},
      {41, 122, {}, video(Clip("Modes/Powerball"), true)},
      {22, 0, {}, mode("spiral", "SPIRAL STARTED")},
      {23, 0, {}, mode("greed")},
      {11, 0, {}, mode("town_square_madness", "Animating TSM")},
      {192, 0, {}, on(TZObject::HitchhikerText)},
      {12, 122, {}, on(TZObject::HitchhikerGuy)},
      {252, 0, {}, on(TZObject::ShootGumball)},
      {79, 122, {}, on(TZObject::ShootGumball)},
      {199, 0, {}, video(Clip("Events/Camera"), false)},
      {17, 122, {{23, 0}}, line("Greed ended 2")},
      {80, 122, {}, mode("clock_chaos")},
      {55, 122, {}, mode("clock_millions")},
      {184, 0, {}, video(kAssets + "Modes/Multiball/spacetravel-movingonly.mp4", true)},
      {247, 0, {}, line("JACKPOT SCORED")},
      {3, 0, {}, line("Normal play resumed. Aborting modes and video")},
      {18, 0, {}, line("Normal play resumed. Aborting modes and video")},
      {50, 0, {}, line("Normal play resumed. Aborting modes and video")},
      {43, 7, {},
       [](TZSoundTable& rig, const std::string&) {
         // Sound 43 in bank 7 and sound 54 both show battle power, but only 54 registers sound
         // 163. After 43 the pending power_end is checked instead.
         TZSoundTable& r = rig;
         EXPECT_TRUE(r.On(TZObject::BattlePower));
         EXPECT_FALSE(r.Registered(163, 0));
         EXPECT_TRUE(r.Pending("power_end"));
       }},
      {54, 0, {},
       [](TZSoundTable& rig, const std::string&) {
         TZSoundTable& r = rig;
         EXPECT_TRUE(r.On(TZObject::BattlePower));
         EXPECT_TRUE(r.Registered(163, 0));
       }},
      {32, 122, {{54, 0}}, on(TZObject::BattlePower, false)},
      {115, 122, {}, video(kAssets + "Modes/FastLock/return_to_your_homes.mp4", false)},
      {116, 122, {}, video(kAssets + "Modes/FastLock/do_not_panic.mp4", false)},
      {117, 122, {}, video(kAssets + "Modes/FastLock/its_only_pinball.mp4", false)},
      {120, 122, {}, video(kAssets + "Modes/FastLock/taf_cousin_it.mp4", false)},
      {19, 0, {}, mode("superslot")},
      {225, 0, {},
       [](TZSoundTable& rig, const std::string&) {
         EXPECT_TRUE(rig.Game().Coin(29)->Get<bool>("active"));
       }},
      {152, 122, {}, on(TZObject::SuperSkillAwards)},
      {229, 0, {{152, 122}},
       [](TZSoundTable& rig, const std::string&) {
         EXPECT_TRUE(rig.Pending("super_skill_end"));
       }},
      {230, 0, {},
       [](TZSoundTable& rig, const std::string&) {
         EXPECT_TRUE(rig.Pending("super_skill_end"));
       }},
      {231, 0, {},
       [](TZSoundTable& rig, const std::string&) {
         EXPECT_TRUE(rig.Pending("super_skill_end"));
       }},
      {232, 0, {{152, 122}}, on(TZObject::SuperSkill1, false)},
      {158, 122, {}, video(Clip("Events/Gumball"), false)},
      {174, 0, {},
       [](TZSoundTable& rig, const std::string&) {
         // The game is new for this row, so a single sound 174 brings the index to 1.
         EXPECT_EQ(rig.Game().PopIndex(), 1);
       }},
      {176, 0, {},
       [](TZSoundTable& rig, const std::string&) {
         EXPECT_TRUE(rig.Game().PopAward(0)->Get<bool>("active"));
       }},
      {177, 0, {},
       [](TZSoundTable& rig, const std::string&) {
         EXPECT_TRUE(rig.Game().PopAward(0)->Get<bool>("active"));
       }},
      {178, 0, {},
       [](TZSoundTable& rig, const std::string&) {
         EXPECT_TRUE(rig.Game().PopAward(0)->Get<bool>("active"));
       }},
      {235, 0, {},
       [](TZSoundTable& rig, const std::string&) {
         TZSoundTable& r = rig;
         EXPECT_TRUE(r.On(TZObject::Spiral));
         // The empty stack tells this single spin from the spiral mode of sound 22, which shows
         // the same object.
         EXPECT_TRUE(r.Stack().empty());
         EXPECT_TRUE(r.Pending("deactivate_spiral"));
       }},
      {186, 0, {}, video(Clip("Events/Ramp"), false)},
      {164, 0, {{168, 0}}, on(TZObject::FiveMillion)},
      {69, 122, {},
       [](TZSoundTable& rig, const std::string&) {
         EXPECT_TRUE(rig.Game().RampVideosBlocked());
       }},
  };
  // This must stop the test when it fails, because the loop indexes kTZSounds by the row number.
  ASSERT_EQ(std::size(rows), kTZSoundCount);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i + 1 << " (" << int(row.sound) << ", "
                                    << int(row.bank) << ")");
    EXPECT_EQ(kTZSounds[i].sound, row.sound);
    EXPECT_EQ(kTZSounds[i].bank, row.bank);
    // The first row uses the rig that SetUp has just booted.
    if (i > 0) Fresh();
    for (const auto& [sound, bank] : row.before) Sound(sound, bank);
    // Puts 100 ms between the stage sounds and the row's own sound, so they do not share one clock
    // value.
    Clock::Advance(100);
    row.expect(*this, SoundLog(row.sound, row.bank));
  }
}
