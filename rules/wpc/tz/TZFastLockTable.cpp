/*
 * Ties each fast lock sound of bank 122 to a folder of clips and to the single file that plays
 * when that folder is missing.
 */
#include <iterator>

#include "rules/wpc/tz/TZTables.h"

// {sound of bank 122, folder, fallback file}
const TZFastLockRow kTZFastLocks[] = {
    {115, "Modes/FastLock_return_to_your_homes", "Modes/FastLock/return_to_your_homes.mp4"},
    {116, "Modes/FastLock_do_not_panic", "Modes/FastLock/do_not_panic.mp4"},
    {117, "Modes/FastLock_its_only_pinball", "Modes/FastLock/its_only_pinball.mp4"},
    {120, "Modes/FastLock_cousin_it", "Modes/FastLock/taf_cousin_it.mp4"},
};
static_assert(std::size(kTZFastLocks) == kTZFastLockCount);
