#include <iterator>

#include "rules/wpc/tz/TZTables.h"

// The end of a ball ends the eight modes a ball can leave running.
const TZMode kTZBallEndModes[] = {
    TZMode::Spiral,
    TZMode::Greed,
    TZMode::ClockMillions,
    TZMode::ClockChaos,
    TZMode::TownSquareMadness,
    TZMode::FastLock,
    TZMode::SuperSlot,
    TZMode::Multiball,
};
static_assert(std::size(kTZBallEndModes) == kTZBallEndModeCount);

// Normal play also ends battle power.
const TZMode kTZNormalPlayModes[] = {
    TZMode::Spiral,
    TZMode::Greed,
    TZMode::ClockMillions,
    TZMode::ClockChaos,
    TZMode::TownSquareMadness,
    TZMode::FastLock,
    TZMode::SuperSlot,
    TZMode::Multiball,
    TZMode::BattlePower,
};
static_assert(std::size(kTZNormalPlayModes) == kTZNormalPlayModeCount);

// Ending the oldest mode knows no multiball: its video plays on.
const TZMode kTZOldestModeModes[] = {
    TZMode::TownSquareMadness,
    TZMode::SuperSlot,
    TZMode::ClockMillions,
    TZMode::ClockChaos,
    TZMode::Greed,
    TZMode::Spiral,
    TZMode::FastLock,
};
static_assert(std::size(kTZOldestModeModes) == kTZOldestModeCount);
