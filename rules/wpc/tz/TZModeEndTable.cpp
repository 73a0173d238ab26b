#include <iterator>

#include "rules/wpc/tz/TZNames.h"
#include "rules/wpc/tz/TZTables.h"

using O = TZObject;

// {first line, cancels, objects off, stop the main video, last line}
// clang-format off
const TZModeEndRow kTZModeEnds[] = {
    {"TOWN SQUARE MADNESS ENDED", {TZAction::kTownSquareReanimate}, TZObjects(O::RunningMan, O::WomanRunning, O::WomanRunningOpposite, O::Haggar, O::SantaOpposite, O::TsmBg, O::TsmFg), false, "TSM ended 2"},
    {"Greed ended", {TZAction::kGreedReanimate}, TZObjects(O::GreedBg, O::GreedFg1, O::GreedFg2), false, "Greed ended 2"},
    {"Spiral ended", {TZAction::kReanimateSpiral}, TZObjects(O::Spiral, O::SpiralBg), false, "Spiral ended 2"},
    {"SS ended", {TZAction::kReanimateSuperSlot, TZAction::kSuperSlotEnd}, TZObjects(O::SuperSlot, O::SuperSlotReels1, O::SuperSlotReels2), false, "SS ended 2"},
    {"CC ended", {}, TZObjects(), true, "CC ended 2"},
    {"CM ended", {}, TZObjects(), true, "CM ended 2"},
    {"MB ended", {}, TZObjects(), true, "MB ended 2"},
};
// clang-format on
static_assert(std::size(kTZModeEnds) == kTZModeEndCount);
