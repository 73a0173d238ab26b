/*
 * Combines two elapsed-time tests with the video flag; subtracting the unsigned ticks before the
 * cast keeps both right when the counter wraps.
 */
#include "rules/wpc/IdleAttract.h"

#include "game/BaseGame.h"

namespace {
constexpr int32_t kSpacingMs = 120000;
constexpr int32_t kQuietMs = 50000;
}  // namespace

bool IdleAttract::Due(const BaseGame& game, uint32_t ticks, uint32_t reference) {
  return static_cast<int32_t>(ticks - reference) >= kSpacingMs &&
         static_cast<int32_t>(ticks - game.lastSoundTick) >= kQuietMs && !game.videoPlaying;
}
