/*
 * Gives each delayed action's name one shared spelling, from which the mode-end table takes the
 * actions that a mode's end cancels.
 */
#pragma once

// Names of the TZ rule set's delayed actions.
namespace TZAction {
inline constexpr const char* kAttractTwinkle = "attracttwinkle";
inline constexpr const char* kTownSquareReanimate = "townsquare_reanimate";
inline constexpr const char* kGreedReanimate = "greed_reanimate";
inline constexpr const char* kReanimateSpiral = "reanimate_spiral";
// The end of the super slot mode cancels this and kSuperSlotEnd, filling both places in its table
// row.
inline constexpr const char* kReanimateSuperSlot = "reanimate_superslot";
inline constexpr const char* kSuperSlotEnd = "superslot_end";
inline constexpr const char* kPowerEnd = "power_end";
inline constexpr const char* kReanimateBattlePowerSpiral = "reanimate_bp_spiral";
inline constexpr const char* kSuperSkillEnd = "super_skill_end";
inline constexpr const char* kGumballHide = "gumball_hide";
inline constexpr const char* kHitchhikerEnd = "hitchhiker_end";
}  // namespace TZAction
