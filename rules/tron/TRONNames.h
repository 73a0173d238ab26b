/*
 * Holds the string keys by which the rule set names its running modes and its delayed actions.
 * Mode handlers add, test and remove modes under the first group; the second group names an action
 * when it is scheduled and again when it is cancelled, so both places must use the same constant.
 */
#pragma once

// Mode names of the TRON rule set, exact and case-sensitive.
namespace TronMode {
inline constexpr const char* kLightCycleMultiball = "light_cycle_multiball";
inline constexpr const char* kDiscMultiball = "disc_multiball";
inline constexpr const char* kEndOfLineMultiball = "end_of_line_multiball";
inline constexpr const char* kPortalMultiball = "portal_multiball";
inline constexpr const char* kSeaOfSimulation = "sea_of_simulation";
inline constexpr const char* kClu = "clu";
inline constexpr const char* kFlynnsArcade = "flynns_arcade";
inline constexpr const char* kQuorraMultiball = "quorra_multiball";
}  // namespace TronMode

// Names of the rule set's delayed actions.
namespace TronAction {
inline constexpr const char* kStartBootTests = "start_boot_tests";
inline constexpr const char* kHideVersion = "hide_version";
inline constexpr const char* kExpireLeftAlert = "expire_left_alert";
inline constexpr const char* kExpireRightAlert = "expire_right_alert";
inline constexpr const char* kRestoreGameLamps = "restore_game_lamps";
inline constexpr const char* kLightCycleLamps = "light_cycle_lamps";
inline constexpr const char* kQuorraLamps = "quorra_mb_lamps";
// The colour chase and the centre chase both schedule their steps under this name.
inline constexpr const char* kChaseStep = "chase_fade_step";
inline constexpr const char* kMotorOscillate = "motor_oscillate";
inline constexpr const char* kMotorTease = "motor_tease";
}  // namespace TronAction
