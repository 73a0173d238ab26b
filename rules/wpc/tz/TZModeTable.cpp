#include <iterator>

#include "rules/wpc/tz/TZGame.h"
#include "rules/wpc/tz/TZTables.h"

// Nothing puts "fast_lock" or "battle_power" on the stack; their end routines run when a list
// handler meets the name all the same.
const TZModeRow kTZModes[] = {
    {"town_square_madness", &TZGame::EndTownSquareMadness},
    {"greed", &TZGame::EndGreed},
    {"spiral", &TZGame::EndSpiral},
    {"superslot", &TZGame::EndSuperSlot},
    {"clock_chaos", &TZGame::EndClockChaos},
    {"clock_millions", &TZGame::EndClockMillions},
    {"multiball", &TZGame::EndMultiball},
    {"fast_lock", &TZGame::EndFastLock},
    {"battle_power", &TZGame::EndBattlePower},
};
static_assert(std::size(kTZModes) == kTZModeCount);
