#include <iterator>

#include "rules/wpc/tz/TZTables.h"

// {panel, pick sound, off-screen y, delay of its drop in s}: red from below, orange from above,
// yellow from below, 1 s apart.
const TZSkillPanelRow kTZSkillPanels[] = {
    {TZObject::SuperSkill1, 229, 390, 0.0f},
    {TZObject::SuperSkill2, 230, -390, 1.0f},
    {TZObject::SuperSkill3, 231, 390, 2.0f},
};
static_assert(std::size(kTZSkillPanels) == kTZSkillPanelCount);
