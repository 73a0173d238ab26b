#include "rules/tron/TRONGame.h"

namespace {

// Each injects the checksum of one row of the frame-watch table.
constexpr TestKey kTronTestKeys[] = {
    {SDLK_d, 0x789E027F},  // "Bonus Begin"
    {SDLK_l, 0xC5A51768},  // "Light cycle multiball ready"
    {SDLK_q, 0xFE232C2B},  // "Quorra multiball start"
    {SDLK_j, 0x418BE269},  // "Portal multiball shot hit (jackpot)"
    {SDLK_s, 0x67EB9559},  // "Sea of Simulation start"
    {SDLK_e, 0x68F0C9AB},  // "Sea of simulation complete"
};

}  // namespace

TestKeyTable TRONGame::TestKeys() const { return kTronTestKeys; }
