#include "rules/tron/TRONWatchTable.h"

#include "rules/tron/TRONGame.h"

// clang-format off
constexpr std::array<WatchRow, kTronWatchCount> kTronWatchTable = {{
    {"Title screen", 51, 12, 72, 18, 0xDE0F8662, &TRONGame::TitleScreen},
    {"Free play", 48, 11, 118, 21, 0x13C28683, &TRONGame::FreePlay},
    {"Replay at", 48, 3, 119, 13, 0x5FEA2F07, &TRONGame::ReplayAt},
    {"Grand champ", 55, 3, 112, 9, 0x26414427, &TRONGame::GrandChamp},
    {"HS1", 43, 2, 124, 9, 0x483F9D35, &TRONGame::HighScore},
    {"Game over", 49, 11, 119, 20, 0xF0291B0B, &TRONGame::GameOver},
    {"Match", 88, 0, 126, 6, 0x995E76CD, &TRONGame::GameOver},
    {"Disc battle ready", 55, 1, 113, 20, 0x6AD952CD, &TRONGame::DiscBattleReady},
    {"Disc Multiball", 43, 5, 124, 25, 0x362BAF7B, &TRONGame::DiscMultiballStart},
    {"Disc multiball running", 48, 2, 120, 6, 0x7A82D3B8, &TRONGame::DiscMultiballStart},
    {"Disc multiball jackpot", 52, 3, 116, 14, 0x6E051B83, &TRONGame::Jackpot},
    {"Disc multiball jackpot", 51, 2, 117, 14, 0xE03AA892, &TRONGame::Jackpot},
    {"Disc multiball jackpot", 52, 3, 116, 14, 0x0D2C1D4E, &TRONGame::Jackpot},
    {"Disc multiball jackpot", 52, 3, 117, 14, 0x37DAC3BA, &TRONGame::Jackpot},
    {"Disc multiball jackpot", 52, 4, 116, 14, 0x79AD2580, &TRONGame::Jackpot},
    {"Disc multiball ended", 47, 2, 121, 15, 0x16720A70, &TRONGame::Jackpot},
    {"Super Jackpot", 47, 5, 120, 12, 0xA0818C9F, &TRONGame::SuperJackpot},
    {"Disc Multiball Ended", 47, 5, 120, 12, 0xA0818C9F, &TRONGame::DiscMultiballEnd},
    {"Disc Multiball restart", 43, 2, 124, 29, 0x42509B01, &TRONGame::DiscMultiballEnd},
    {"Disc Multiball", 42, 6, 125, 25, 0xF2F81FFD, &TRONGame::DiscMultiballStart},
    {"Quorra shot hit", 76, 15, 124, 31, 0x2884B813, &TRONGame::QuorraShot},
    {"Quorra multiball ready", 75, 4, 124, 26, 0xBDFF9F17, &TRONGame::QuorraShot},
    {"Quorra multiball start", 44, 6, 124, 24, 0xFE232C2B, &TRONGame::QuorraMultiballStart},
    {"Quorra multiball running", 51, 1, 117, 7, 0xEAE8CBAC, &TRONGame::QuorraMultiballStart},
    {"Ball added", 65, 12, 109, 29, 0xE62EBA34, &TRONGame::BallAdded},
    {"Quorra jackpot", 50, 5, 118, 13, 0x752AB7D0, &TRONGame::Jackpot},
    {"Quorra super jackpot", 59, 2, 109, 17, 0xEC4F1C96, &TRONGame::SuperJackpot},
    {"Quorra multiball ended", 77, 4, 127, 19, 0x53F0DA29, &TRONGame::QuorraMultiballEnd},
    {"Quorra Jackpot", 49, 5, 121, 14, 0xADA78B6A, &TRONGame::Jackpot},
    {"Quorra Jackpot", 47, 3, 120, 14, 0xF16B9778, &TRONGame::Jackpot},
    {"Quorra Jackpot", 46, 4, 121, 13, 0x722A554A, &TRONGame::Jackpot},
    {"Quorra Jackpot", 49, 4, 119, 14, 0x39D6B4A0, &TRONGame::Jackpot},
    {"Quorra Jackpot", 48, 5, 121, 14, 0x6375BDD9, &TRONGame::Jackpot},
    {"Terminate CLU started", 46, 5, 121, 14, 0xEE9963E1, &TRONGame::CluStart},
    {"CLU running", 47, 3, 121, 10, 0xD04D1AF0, &TRONGame::CluStart},
    {"CLU mode shot hit", 72, 14, 96, 25, 0xFCBC8DD0, &TRONGame::CluShot},
    {"CLU mode ended", 78, 3, 126, 19, 0x549D4ABE, &TRONGame::CluEnd},
    {"Gem shot hit", 46, 11, 99, 21, 0x7F6CC748, &TRONGame::GemShot},
    {"Pre CLU shot hit", 45, 24, 123, 29, 0x90D3333C, &TRONGame::CluShot},
    {"Light cycle multiball ready", 43, 1, 81, 18, 0xC5A51768, &TRONGame::LightCycleMultiballReady},
    {"LCMB start", 64, 1, 78, 12, 0x28F2A2A4, &TRONGame::LightCycleMultiballStart},
    {"LCMB start end", 62, 12, 92, 21, 0x2360DEF0, &TRONGame::LightCycleMultiballStart},
    {"LCMB running", 54, 1, 114, 11, 0xEDF958A0, &TRONGame::LightCycleMultiballStart},
    {"LCMB jackpot", 64, 2, 105, 8, 0xF0BAFF1C, &TRONGame::Jackpot},
    {"LCMB super jackpot", 47, 5, 122, 11, 0x530E4811, &TRONGame::SuperJackpot},
    {"LCMB double super jackpot", 47, 3, 121, 13, 0x1375E8AF, &TRONGame::DoubleSuperJackpot},
    {"LCMB multiball ended", 65, 3, 102, 19, 0xE2AD65D9, &TRONGame::LightCycleMultiballEnd},
    {"ZEN", 70, 9, 98, 20, 0xD77E4C90, &TRONGame::Zen},
    {"Skill shot", 49, 6, 119, 12, 0x0D58496D, &TRONGame::Skillshot},
    {"Flynns lit", 56, 22, 112, 26, 0x76031E09, &TRONGame::FlynnsArcadeLit},
    {"Flynns hit", 118, 26, 126, 31, 0xC0DD736B, &TRONGame::FlynnsArcadeEnd},
    {"Flynns hit 2", 116, 25, 127, 31, 0xE88870A2, &TRONGame::FlynnsArcadeEnd},
    {"Flynns hit 3", 84, 28, 123, 31, 0x6C83823D, &TRONGame::FlynnsArcadeEnd},
    {"Flynns hit 4", 98, 28, 126, 31, 0xD02E9863, &TRONGame::FlynnsArcadeEnd},
    {"Flynns hit 5", 96, 28, 117, 31, 0x75FAE85F, &TRONGame::FlynnsArcadeEnd},
    {"Recognizer hit", 42, 12, 125, 29, 0x782B4893, &TRONGame::RecognizerShot},
    {"Disc hit", 49, 17, 91, 27, 0xC6B021BF, &TRONGame::DummyFrameHandler},
    {"Sea of Simulation start", 57, 10, 105, 22, 0x67EB9559, &TRONGame::SeaOfSimulationStart},
    {"Sea of Simulation shot hit", 45, 4, 54, 24, 0x5ABCC5D1, &TRONGame::Jackpot},
    {"Sea of simulation shot hit", 44, 4, 55, 25, 0x79A8CA81, &TRONGame::Jackpot},
    {"Sea of simulation running", 59, 3, 109, 13, 0xBB40F853, &TRONGame::SeaOfSimulationStart},
    {"Sea of simulation complete", 70, 25, 96, 31, 0x68F0C9AB, &TRONGame::SeaOfSimulationComplete},
    {"Sea of simulation total", 55, 3, 106, 19, 0x5454924D, &TRONGame::SeaOfSimulationComplete},
    {"Light cycle multiball start 2", 72, 1, 86, 21, 0x7201CCA5, &TRONGame::LightCycleMultiballStart},
    {"Extra Ball", 92, 6, 127, 25, 0x16197633, &TRONGame::ExtraBall},
    {"Extra Ball Lit", 56, 5, 112, 26, 0x3F767573, &TRONGame::ExtraBallLit},
    {"Portal multiball start", 44, 7, 125, 25, 0x13CF7467, &TRONGame::PortalMultiballStart},
    {"Portal multiball shot hit (jackpot)", 79, 3, 95, 15, 0x418BE269, &TRONGame::Jackpot},
    {"Portal super jackpot hit", 69, 3, 100, 14, 0x311F382E, &TRONGame::SuperJackpot},
    {"Portal multiball running", 52, 3, 115, 7, 0xFDC816AD, &TRONGame::PortalMultiballStart},
    {"Portal multiball ended", 52, 6, 115, 16, 0xF0B99E5A, &TRONGame::PortalMultiballEnd},
    {"Zuse shot hit", 43, 25, 85, 31, 0x1E31922F, &TRONGame::ZuseLetterSpot},
    {"TRON target hit", 42, 27, 124, 31, 0x99A06E7A, &TRONGame::TronTargetHit},
    {"Super Spinners", 60, 3, 108, 14, 0xFE4D6BA6, &TRONGame::DummyFrameHandler},
    {"Double scoring", 55, 2, 113, 12, 0x04A21879, &TRONGame::DummyFrameHandler},
    {"Super Pops", 60, 16, 107, 24, 0xB6617F83, &TRONGame::SuperPops},
    {"Bonus Begin", 64, 4, 103, 13, 0x789E027F, &TRONGame::EndOfBall},
}};
// clang-format on
// A row too many does not compile; a missing one leaves the last row empty.
static_assert(kTronWatchTable.back().name != nullptr, "a watch row is missing");

// Each injects the checksum of one row of the table above (rows counted from 1).
constexpr TestKey kTronTestKeys[kTronTestKeyCount] = {
    {SDLK_d, kTronWatchTable[76].checksum},  // row 77, "Bonus Begin"
    {SDLK_l, kTronWatchTable[39].checksum},  // row 40, "Light cycle multiball ready"
    {SDLK_q, kTronWatchTable[22].checksum},  // row 23, "Quorra multiball start"
    {SDLK_j, kTronWatchTable[67].checksum},  // row 68, "Portal multiball shot hit (jackpot)"
    {SDLK_s, kTronWatchTable[57].checksum},  // row 58, "Sea of Simulation start"
    {SDLK_e, kTronWatchTable[61].checksum},  // row 62, "Sea of simulation complete"
};
