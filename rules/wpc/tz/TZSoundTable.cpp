#include <iterator>

#include "rules/wpc/tz/TZGame.h"
#include "rules/wpc/tz/TZTables.h"

// {sound, bank, handler}: the key is bank * 256 + sound.
// clang-format off
const SoundRow<TZGame> kTZSounds[] = {
    {81, 122, &TZGame::GameStarting},
    {55, 0, &TZGame::BallEnd},
    {211, 0, &TZGame::BallEnd},
    {212, 0, &TZGame::BallEnd},
    {41, 122, &TZGame::StartPowerball},
    {22, 0, &TZGame::StartSpiral},
    {23, 0, &TZGame::StartGreed},
    {11, 0, &TZGame::StartTownSquareMadness},
    {192, 0, &TZGame::ShowHitchhiker},
    {12, 122, &TZGame::ShowHitchhiker},
    {252, 0, &TZGame::ShowShootGumball},
    {79, 122, &TZGame::ShowShootGumball},
    {199, 0, &TZGame::PlayCameraVideo},
    {17, 122, &TZGame::EndOldestMode},
    {80, 122, &TZGame::StartClockChaos},
    {55, 122, &TZGame::StartClockMillions},
    {184, 0, &TZGame::StartMultiball},
    {247, 0, &TZGame::JackpotScored},
    {3, 0, &TZGame::NormalPlayResumed},
    {18, 0, &TZGame::NormalPlayResumed},
    {50, 0, &TZGame::NormalPlayResumed},
    {43, 7, &TZGame::ShowBattlePower},
    {54, 0, &TZGame::StartBattlePower},
    {32, 122, &TZGame::FinishBattlePower},
    {115, 122, &TZGame::PlayFastLockVideo},
    {116, 122, &TZGame::PlayFastLockVideo},
    {117, 122, &TZGame::PlayFastLockVideo},
    {120, 122, &TZGame::PlayFastLockVideo},
    {19, 0, &TZGame::StartSuperSlot},
    {225, 0, &TZGame::DropCoins},
    {152, 122, &TZGame::StartSuperSkill},
    {229, 0, &TZGame::SuperSkillPick},
    {230, 0, &TZGame::SuperSkillPick},
    {231, 0, &TZGame::SuperSkillPick},
    {232, 0, &TZGame::SuperSkillPick},
    {158, 122, &TZGame::PlayGumballVideo},
    {174, 0, &TZGame::ShowPopAward},
    {176, 0, &TZGame::ShowPopAward},
    {177, 0, &TZGame::ShowPopAward},
    {178, 0, &TZGame::ShowPopAward},
    {235, 0, &TZGame::SpinSpiralOnce},
    {186, 0, &TZGame::PlayRampVideo},
    {164, 0, &TZGame::ShowFiveMillion},
    {69, 122, &TZGame::BlockRampVideo},
};
// clang-format on
static_assert(std::size(kTZSounds) == kTZSoundCount);
