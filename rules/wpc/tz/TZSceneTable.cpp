/*
 * Describes the scene's objects as constant data: a row for each single object, a row for each
 * numbered family, and the order in which the later objects go on the layer. A TZObject value is
 * the position of its row in kTZScene, so the rows must follow the enum. The tables are constexpr
 * so that the helpers below can walk them during compilation, and the assertions at the end stop
 * the build when a count, a pinned position or the adding order drifts. Their extern declarations
 * in TZScene.h give them external linkage despite constexpr.
 */
#include <iterator>

#include "rules/wpc/tz/TZScene.h"

namespace {

// Red, green, blue and alpha, where 255 is opaque. Only rectangle rows use these colours; they
// have no picture file.
constexpr SDL_Color kWhite = {255, 255, 255, 255};
constexpr SDL_Color kBlack = {0, 0, 0, 255};
constexpr SDL_Color kRed = {255, 0, 0, 255};
constexpr SDL_Color kOrange = {255, 125, 36, 255};
constexpr SDL_Color kYellow = {255, 255, 0, 255};

// Short names for the row kinds, used in the tables and again in the counts at the end.
constexpr SceneRow::Kind kImage = SceneRow::kImage;
constexpr SceneRow::Kind kRectangle = SceneRow::kRectangle;
constexpr SceneRow::Kind kSprite = SceneRow::kSprite;

}  // namespace

// Sprite sheets start active and playing once; the runners are switched off once they are made.
// clang-format off
constexpr SceneRow kTZScene[] = {
    {"loading", kImage, "loading.png", 0, 0, 9999, true},
    {"spiral", kImage, "Modes/Spiral/spiral.png", 0, -500, 31, false},
    {"spiral_bg", kRectangle, nullptr, 0, 0, 30, false, 1280, 390, kWhite},
    {"basebackground", kImage, "Modes/Attract/starbg.png", 0, 0, 2, false},
    {"twinkle", kSprite, "Modes/Attract/sparkle.png", 50, 50, 3, true, 32, 32, {}, 4, 16, 16},
    {"comet", kImage, "Modes/Attract/comet.png", -160, 0, 4, true},
    {"shoot_gumball", kImage, "Events/Gumball/shootgumball.png", 125, 50, 6, false},
    {"hitchhiker_bg", kImage, "Events/Hitchhiker/hitchhiker-bg.png", 0, 0, 100, false},
    {"hitchhiker_text", kImage, "Events/Hitchhiker/hitchhiker-text.png", 116, 37, 101, false},
    {"hitchhiker_guy", kImage, "Events/Hitchhiker/hitchhiker-guy.png", 1073, 0, 101, false},
    {"tsm_fg", kImage, "Modes/TownSqMadness/townsqmadness-fg.png", 0, 0, 62, false},
    {"tsm_bg", kImage, "Modes/TownSqMadness/townsqmadness-bg.png", 0, 0, 60, false},
    {"running_man", kSprite, "Modes/TownSqMadness/runningman.png", 50, 50, 61, true, 131, 153, {}, 7, 27, 40},
    {"woman_running", kSprite, "Modes/TownSqMadness/woman_running.png", -150, 100, 61, true, 128, 128, {}, 4, 16, 40},
    {"woman_running_opposite", kSprite, "Modes/TownSqMadness/woman_running_opposite.png", 1281, 150, 63, true, 128, 128, {}, 4, 16, 40},
    {"haggar", kSprite, "Modes/TownSqMadness/haggar_running.png", -150, 100, 61, true, 89, 99, {}, 6, 6, 6},
    {"santa_opposite", kSprite, "Modes/TownSqMadness/running_santa_opposite.png", 1281, 100, 61, true, 150, 150, {}, 4, 16, 30},
    {"greed_fg1", kImage, "Modes/Greed/greed_fg.png", 0, 0, 21, false},
    {"greed_fg2", kImage, "Modes/Greed/greed_fg.png", 0, 0, 21, false},
    {"greed_bg", kImage, "Modes/Greed/greed_bg.png", 0, 0, 20, false},
    {"spiral_gray", kImage, "Modes/BattlePower/spiral_gray.png", 0, -500, 302, false},
    {"battle_power_bg", kRectangle, nullptr, 0, 0, 300, false, 1280, 390, kBlack},
    {"battle_power", kImage, "Modes/BattlePower/battle_power.png", 0, 0, 303, false},
    {"battle_power_flash", kRectangle, nullptr, 0, 0, 301, false, 1280, 390, kWhite},
    {"five_million", kImage, "Events/FiveMillion/five_million.png", 0, 0, 299, false},
    {"super_slot", kImage, "Modes/SuperSlot/slot_face.png", 0, 0, 71, false},
    {"super_slot_reels1", kImage, "Modes/SuperSlot/reel_strip.png", 0, 0, 70, false},
    {"super_slot_reels2", kImage, "Modes/SuperSlot/reel_strip.png", 0, 0, 70, false},
    {"superSkill1", kRectangle, nullptr, 0, 390, 401, false, 426, 390, kRed},
    {"superSkill2", kRectangle, nullptr, 426, -390, 401, false, 426, 390, kOrange},
    {"superSkill3", kRectangle, nullptr, 852, 390, 401, false, 426, 390, kYellow},
    {"superSkillAwards", kImage, "Modes/SuperSkill/superskill_awards.png", 0, 0, 400, false},
    {"attractBg", kRectangle, nullptr, 0, 0, 2, true, 1280, 390, kBlack},
};

// Coins and attract stars are placed at random, and each coin gets a frame rate of its own.
constexpr TZFamilyRow kTZFamilies[] = {
    {"popAward", kTZPopAwardCount, {nullptr, kImage, "Events/Pops/50k.png", 128, 390, 5, false}, 250},
    {"rampStar", kTZRampStarCount, {nullptr, kImage, "Events/Ramp/star.png", 400, 300, 6, false}, 50},
    {"coin", kTZCoinCount, {nullptr, kSprite, "Modes/SuperSlot/coin.png", 0, -85, 72, true, 84, 84, {}, 6, 6, 0}, 0},
    {"attractStar", kTZAttractStarCount, {nullptr, kImage, "Modes/Attract/tz-star.png", 0, 0, 3, true}, 0},
};
// clang-format on

constexpr TZObject kTZLateAdds[] = {
    TZObject::BaseBackground,
    TZObject::Twinkle,
    TZObject::Comet,
    TZObject::ShootGumball,
    TZObject::HitchhikerBg,
    TZObject::HitchhikerGuy,
    TZObject::HitchhikerText,
    TZObject::Spiral,
    TZObject::SpiralBg,
    TZObject::TsmFg,
    TZObject::TsmBg,
    TZObject::RunningMan,
    TZObject::WomanRunning,
    TZObject::WomanRunningOpposite,
    TZObject::Haggar,
    TZObject::SantaOpposite,
    TZObject::GreedBg,
    TZObject::GreedFg1,
    TZObject::GreedFg2,
    TZObject::BattlePower,
    TZObject::SpiralGray,
    TZObject::BattlePowerBg,
    TZObject::BattlePowerFlash,
    TZObject::SuperSlot,
    TZObject::SuperSlotReels1,
    TZObject::SuperSlotReels2,
    TZObject::SuperSkill1,
    TZObject::SuperSkill2,
    TZObject::SuperSkill3,
    TZObject::SuperSkillAwards,
    TZObject::FiveMillion,
};

namespace {

// Compares characters, since == on two const char* would compare addresses. Neither argument may
// be null, which rules out the member rows of the families.
constexpr bool SameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  // The loop stops at the first difference or at the end of a, so equal characters here mean both
  // texts ended together: "spiral" against "spiral_bg" stops at the terminator and '_' and gives
  // false.
  return *a == *b;
}

// Counts the objects of one kind that the tables describe, with families counted by their members
// and not by their rows.
constexpr size_t CountKind(SceneRow::Kind kind) {
  size_t n = 0;
  // The comparison adds 1 or 0.
  for (const SceneRow& row : kTZScene) n += row.kind == kind;
  // A family row stands for count objects of one kind: the coin row alone adds 30 sprites.
  for (const TZFamilyRow& family : kTZFamilies) n += family.member.kind == kind ? family.count : 0;
  return n;
}

// Checks that kTZLateAdds names each single object exactly once, except the two that go on the
// layer early, which it must not name.
constexpr bool EachAddedOnce() {
  for (size_t object = 0; object < kTZObjectCount; ++object) {
    size_t seen = 0;
    for (TZObject late : kTZLateAdds) seen += Index(late) == object;
    const bool early = object == Index(TZObject::Loading) || object == Index(TZObject::AttractBg);
    // A forgotten object gives 0 where 1 is due, a duplicate gives 2, and an early object in the
    // list gives 1 where 0 is due.
    if (seen != (early ? 0 : 1)) return false;
  }
  return true;
}

}  // namespace

static_assert(std::size(kTZScene) == kTZObjectCount);
// These four names pin indexes 0, 16, 24 and 32. A row inserted or dropped between them shifts a
// later name and fails the build, but two rows swapped between pins pass, so compare with the enum
// when reordering.
static_assert(SameText(kTZScene[Index(TZObject::Loading)].name, "loading"));
static_assert(SameText(kTZScene[Index(TZObject::SantaOpposite)].name, "santa_opposite"));
static_assert(SameText(kTZScene[Index(TZObject::FiveMillion)].name, "five_million"));
static_assert(SameText(kTZScene[Index(TZObject::AttractBg)].name, "attractBg"));
static_assert(std::size(kTZFamilies) == kTZFamilyCount);
// The size check also catches a stray TZObject::Count entry, which EachAddedOnce never looks for.
static_assert(std::size(kTZLateAdds) == kTZLateAddCount && EachAddedOnce());
// 33 single objects + 4 awards + 10 ramp stars + 30 coins + 150 attract stars.
static_assert(kTZSceneSize == 227);
// 20 single images + 4 + 10 + 150 from the families.
static_assert(CountKind(kImage) == 184);
// The twinkle, the 5 runners and 30 coins.
static_assert(CountKind(kSprite) == 36);
static_assert(CountKind(kRectangle) == 7);
