/*
 * Holds the reactions of TOMGame to its sound commands as plain data: for each sound and bank a
 * log line, a light effect, a video, the order of those two and a special step. TOMGame registers
 * the rows in turn, and OnSoundRow interprets a row when its command arrives. A null log or video
 * and kNoLight make the matching step do nothing.
 */
#include "rules/wpc/tom/TOMSoundTable.h"

#include <iterator>

namespace {
// Effects 1 and 4 are dropped while an earlier effect still counts as running. Sound 52 lasts 2 *
// 1100 = 2200 ms once sent, so a sound 53 that follows it within a second lights nothing.
constexpr auto kL1 = LightController::kEffect1;
// Goes out even over a running effect and starts the busy time anew. With a duration of 30, as for
// sounds 227 and 229, rows using effects 1 and 4 stay dark for the next 33 seconds unless another
// effect 3 resets that time.
constexpr auto kL3 = LightController::kEffect3;
constexpr auto kL4 = LightController::kEffect4;
constexpr auto kLightFirst = TOMSoundRow::kLightFirst;
// Sound 56 is the one row that asks for its video before sending its light.
constexpr auto kVideoFirst = TOMSoundRow::kVideoFirst;
constexpr auto kPlain = TOMSoundRow::kPlain;
// Raises a flag that stays up until sound 1 or sound 13 lowers it.
constexpr auto kMultiballStarts = TOMSoundRow::kMultiballStarts;
constexpr auto kMultiballEnds = TOMSoundRow::kMultiballEnds;
// Lowers the flag as kMultiballEnds does, and stops the running video as well.
constexpr auto kBallEnds = TOMSoundRow::kBallEnds;
// Holds back the light only; a video in such a row would play regardless. Sound 121 uses it to
// keep its short flash out of multiball.
constexpr auto kUnlessMultiball = TOMSoundRow::kUnlessMultiball;
// The row itself has kNoLight, because GameOver sends its own light frames.
constexpr auto kGameOver = TOMSoundRow::kGameOver;
// Two rows carry this, sounds 188 and 0 of bank 2, and both lead to the same GameStarting. It
// turns the lights off itself, so neither row needs a light.
constexpr auto kGameStarting = TOMSoundRow::kGameStarting;
}  // namespace

// Each row's handler in the machine's terms at the end of its line.
// clang-format off
const TOMSoundRow kTOMSounds[] = {
    {1, 0, "*** Normal Gameplay", kNoLight, nullptr, kLightFirst, kMultiballEnds},  // NormalGameplay
    {2, 0, "*** Prelaunch", kLightsOff, nullptr, kLightFirst, kPlain},  // Prelaunch
    {5, 0, "*** Trunk Escape", kNoLight, nullptr, kLightFirst, kPlain},  // TrunkEscape
    {229, 2, "*** Metamorphosis", Effect(kL3, 170, 170, 0, 30), "metamorphosis.mp4", kLightFirst, kPlain},  // Metamorphosis
    {7, 0, "*** Game over", kNoLight, nullptr, kLightFirst, kGameOver},  // GameOver
    {8, 0, "*** Tiger Saw", kNoLight, nullptr, kLightFirst, kPlain},  // TigerSaw
    {9, 0, "*** Safe Escape", kNoLight, nullptr, kLightFirst, kPlain},  // SafeEscape
    {11, 0, "*** Theatre Hurry Up", kNoLight, nullptr, kLightFirst, kPlain},  // TheatreHurryUp
    {12, 0, "*** Grand Finale", kNoLight, nullptr, kLightFirst, kPlain},  // GrandFinale
    {13, 0, "*** Ball Ended", kLightsOff, nullptr, kLightFirst, kBallEnds},  // BallEnded
    {15, 0, "*** Multiball", kNoLight, nullptr, kLightFirst, kMultiballStarts},  // Multiball
    {41, 0, "*** Mode Started", kNoLight, nullptr, kLightFirst, kPlain},  // ModeStarted
    {51, 0, "*** Theatre Hurry Up Scored", kNoLight, nullptr, kLightFirst, kPlain},  // TheatreHurryUpScored
    {52, 0, "*** Basement selected", Effect(kL4, 0, 170, 170, 2), nullptr, kLightFirst, kPlain},  // BasementSelected
    {53, 0, "*** Basement starting...", Effect(kL1, 255, 0, 255, 1), nullptr, kLightFirst, kPlain},  // BasementStarting
    {54, 0, "*** Mode Completed", kNoLight, nullptr, kLightFirst, kPlain},  // ModeCompleted
    {55, 0, "*** Mode Completed", kNoLight, nullptr, kLightFirst, kPlain},  // ModeCompleted
    {56, 0, "*** Magic spelled", Effect(kL3, 255, 0, 255, 10), "shoot_lock.mp4", kVideoFirst, kPlain},  // MagicSpelled
    {57, 0, "*** JACKPOT SCORED", Effect(kL3, 255, 0, 0, 5), "jackpot.mp4", kLightFirst, kPlain},  // JackpotScored
    {61, 0, "*** Sprit Ring", kNoLight, nullptr, kLightFirst, kPlain},  // SpiritRing
    {227, 2, "*** Levitating Woman", Effect(kL3, 0, 170, 170, 30), "levitating_woman_comp.mp4", kLightFirst, kPlain},  // LevitatingWoman
    {70, 0, "*** Safe escape hit", kNoLight, nullptr, kLightFirst, kPlain},  // SafeEscapeHit
    {71, 0, "*** Spirit Cards Hit", kNoLight, nullptr, kLightFirst, kPlain},  // SpiritCardsHit
    {121, 0, nullptr, Effect(kL1, 255, 69, 0, 1), nullptr, kLightFirst, kUnlessMultiball},  // OrangeFlash
    {151, 0, nullptr, Effect(kL3, 170, 170, 0, 10), "bonus_x.mp4", kLightFirst, kPlain},  // BonusX
    {188, 2, "*** Game Starting", kNoLight, nullptr, kLightFirst, kGameStarting},  // GameStarting
    {0, 2, "*** Game Starting", kNoLight, nullptr, kLightFirst, kGameStarting},  // GameStarting
    {200, 0, "SHOOT THE TRUNK!", Effect(kL3, 255, 0, 255, 10), "shoot_trunk.mp4", kLightFirst, kPlain},  // ShootTheTrunk
    {225, 2, "Spirit cards started!", Effect(kL3, 170, 170, 0, 13), "spirit_cards_final.mp4", kLightFirst, kPlain},  // SpiritCardsStarted
};
// clang-format on

static_assert(std::size(kTOMSounds) == kTOMSoundCount, "one row per registered sound command");
