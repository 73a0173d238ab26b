#include "rules/wpc/cftbl/CFTBLSoundTable.h"

#include "rules/wpc/cftbl/CFTBLGame.h"

// clang-format off
constexpr SoundRow<CFTBLGame> kCFTBLSounds[kCFTBLSoundCount] = {
    {4, 0, &CFTBLGame::StartSnackBar},
    {6, 0, &CFTBLGame::StartMultiball},
    {8, 0, &CFTBLGame::StartSnackBar},
    {66, 0, &CFTBLGame::PlayMoveYourCarVideo},
    {176, 0, &CFTBLGame::PlaySnackBarOpenVideo},
    {255, 0, &CFTBLGame::StartWhirlpool},
    {156, 0, &CFTBLGame::JackpotScored},
    {153, 0, &CFTBLGame::CreatureFound},
    {75, 0, &CFTBLGame::PlayShootLeftRampVideo},
    {186, 0, &CFTBLGame::PlayShootRightRampVideo},
    {9, 0, &CFTBLGame::SuspendAttract},
    {133, 0, &CFTBLGame::Slings},
    {134, 0, &CFTBLGame::Slings},
    {180, 0, &CFTBLGame::ResumeAttract},
    {67, 0, &CFTBLGame::KissLetterK},
    {70, 0, &CFTBLGame::KissLetterI},
    {72, 0, &CFTBLGame::KissLetterS},
    {49, 0, &CFTBLGame::KissComplete},
    {174, 0, &CFTBLGame::PlayFilmVideo},
    {179, 0, &CFTBLGame::PlayFilmVideo},
    {62, 122, &CFTBLGame::StartWhirlpool},
    {1, 0, &CFTBLGame::EndModeVideos},
    {2, 0, &CFTBLGame::EndModeVideos},
    {3, 0, &CFTBLGame::EndModeVideos},
    {5, 0, &CFTBLGame::EndModeVideos},
    {11, 0, &CFTBLGame::EndModeVideos},
    {12, 0, &CFTBLGame::EndModeVideos},
};
// clang-format on
// A row too many does not compile; a missing one leaves the last row empty (no row has sound 0).
static_assert(kCFTBLSounds[kCFTBLSoundCount - 1].sound != 0, "a sound row is missing");
