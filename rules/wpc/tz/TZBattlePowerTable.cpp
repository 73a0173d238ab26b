#include <iterator>

#include "rules/wpc/tz/TZGame.h"
#include "rules/wpc/tz/TZTables.h"

// While battle power runs these sounds flash the screen, (164, 0) among them in place of the
// five million award, and (13, 122) finishes it.
const SoundRow<TZGame> kTZBattlePowerKeys[] = {
    {163, 0, &TZGame::BattlePowerFlash},
    {164, 0, &TZGame::BattlePowerFlash},
    {167, 0, &TZGame::BattlePowerFlash},
    {168, 0, &TZGame::BattlePowerFlash},
    {169, 0, &TZGame::BattlePowerFlash},
    {13, 122, &TZGame::FinishBattlePower},
};
static_assert(std::size(kTZBattlePowerKeys) == kTZBattlePowerKeyCount);
