#pragma once

#include <cstddef>

#include "game/SoundRow.h"

class CFTBLGame;

constexpr size_t kCFTBLSoundCount = 27;

// The sound commands the CFTBL rule set answers, registered in this order.
extern const SoundRow<CFTBLGame> kCFTBLSounds[kCFTBLSoundCount];
