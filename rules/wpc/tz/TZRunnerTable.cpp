#include <iterator>

#include "rules/wpc/tz/TZTables.h"

// {sprite, "x" from, to, delay in s, duration in s}; all linear.
const TZRunnerRow kTZRunners[] = {
    {TZObject::RunningMan, -150, 1281, 0.0f, 5},
    {TZObject::WomanRunning, -150, 1281, 2.0f, 5},
    {TZObject::WomanRunningOpposite, 1281, -150, 2.0f, 8},
    {TZObject::Haggar, -150, 1281, 8.0f, 6},
    {TZObject::SantaOpposite, 1281, -150, 12.0f, 6},
};
static_assert(std::size(kTZRunners) == kTZRunnerCount);
