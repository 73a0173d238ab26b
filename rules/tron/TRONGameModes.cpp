// TRONGame: the list of running modes, the mode video and the mode handlers.
#include <cstdio>
#include <iterator>
#include <optional>

#include "display/ImageObject.h"
#include "rules/tron/TRONGame.h"
#include "rules/tron/TRONNames.h"

namespace {

struct ModeVideoRow {
  const char* mode;
  const char* folder;
};

// The first running mode of this list picks the mode video; Quorra is not consulted.
const ModeVideoRow kModeVideos[] = {
    {TronMode::kLightCycleMultiball, "Modes/LightCycleMultiball"},
    {TronMode::kDiscMultiball, "Modes/DiscMultiball"},
    {TronMode::kEndOfLineMultiball, "Modes/EndOfLineMultiball"},
    {TronMode::kPortalMultiball, "Modes/PortalMultiball"},
    {TronMode::kSeaOfSimulation, "Modes/SeaOfSimulation"},
    {TronMode::kClu, "Modes/Clu"},
    {TronMode::kFlynnsArcade, "Modes/Gameplay_ArcadeLit"},
};
// Fallback when none of the listed modes is running, for instance after activeModes has been
// cleared.
constexpr const char* kGameplayVideos = "Modes/Gameplay";

constexpr uint8_t kGameOverMotorPosition = 30;
constexpr int kEndOfBallRestoreMs = 4000;

}  // namespace

// Steps run in this order: state, log, own video, add, mode video, colour, all on, chase.
struct TRONGame::ModeStartRow {
  const char* mode;
  std::optional<State> state;
  const char* log;
  // A loop of the mode's own, played whatever the priority in kModeVideos says. Each row uses
  // either this or modeVideo.
  const char* loopFolder;
  bool modeVideo;
  std::optional<Rgb> colour;
  bool allOn;
  // Called after the mode has been added, since the chase methods return at once while their mode
  // is not active.
  void (TRONGame::*chase)();
};

// Steps: log, remove, cancel the mode's chase, then the mode video and the lamp look.
struct TRONGame::ModeEndRow {
  const char* mode;
  const char* log;
  const char* cancel;
  bool lampsBeforeVideo;
};

namespace {

// Row numbers of kModeStarts, in the order of that table; the static_assert checks just the size.
// ModeEndId and kModeEnds are tied together in the same way.
enum ModeStartId {
  kDiscStart,
  kQuorraStart,
  kCluStart,
  kLightCycleStart,
  kSosStart,
  kPortalStart,
  kModeStartCount,
};

// clang-format off
const TRONGame::ModeStartRow kModeStarts[] = {
    {TronMode::kDiscMultiball, std::nullopt, "[EVENT] DISC MB start triggered", nullptr, true, std::nullopt, false, nullptr},
    {TronMode::kQuorraMultiball, std::nullopt, "[EVENT] Quorra multiball triggered", "Modes/QuorraMultiball", false, std::nullopt, true, &TRONGame::QuorraMultiballLamps},
    {TronMode::kClu, std::nullopt, "[EVENT] CLU triggered", "Modes/Clu", false, TRONGame::Rgb{255, 128, 0}, true, nullptr},
    {TronMode::kLightCycleMultiball, TRONGame::StateLightCycleMultiball, "[EVENT] LightCycle multiball triggered", nullptr, true, std::nullopt, true, &TRONGame::LightCycleLamps},
    {TronMode::kSeaOfSimulation, std::nullopt, "[EVENT] SOS multiball triggered", "Modes/SeaOfSimulation", false, std::nullopt, false, nullptr},
    {TronMode::kPortalMultiball, std::nullopt, "[EVENT] Portal multiball triggered", "Modes/PortalMultiball", false, std::nullopt, false, nullptr},
};
// clang-format on
static_assert(std::size(kModeStarts) == kModeStartCount);

enum ModeEndId { kDiscEnd, kQuorraEnd, kCluEnd, kLightCycleEnd, kFlynnsEnd, kModeEndCount };

// clang-format off
const TRONGame::ModeEndRow kModeEnds[] = {
    {TronMode::kDiscMultiball, "[EVENT] DISC MB end triggered", nullptr, false},
    {TronMode::kQuorraMultiball, "[EVENT] Quorra multiball ended", TronAction::kQuorraLamps, true},
    {TronMode::kClu, "[EVENT] CLU ended", nullptr, false},
    {TronMode::kLightCycleMultiball, "[EVENT] LightCycle Multiball ended triggered", TronAction::kLightCycleLamps, false},
    {TronMode::kFlynnsArcade, "[EVENT] Flynn's Arcade Ended triggered", nullptr, false},
};
// clang-format on
static_assert(std::size(kModeEnds) == kModeEndCount);

}  // namespace

// Picks the folder from the modes running now, so callers change activeModes first. With Disc and
// Portal both running, Disc comes earlier in kModeVideos and its folder wins.
void TRONGame::PlayModeVideo() {
  const char* folder = kGameplayVideos;
  for (const ModeVideoRow& row : kModeVideos) {
    if (IsModeActive(row.mode)) {
      folder = row.folder;
      break;
    }
  }
  PlayVideo(RandomVideo(folder), true, nullptr, true);
}

// A start event for a mode that is already running changes nothing and prints nothing.
void TRONGame::StartMode(const ModeStartRow& row) {
  if (IsModeActive(row.mode)) return;
  if (row.state) state = *row.state;
  puts(row.log);
  if (row.loopFolder) PlayVideo(RandomVideo(row.loopFolder), true, nullptr, false);
  // Must come before PlayModeVideo() and the chase, which both look the mode up in the running
  // list. The video can still be another mode's: starting Disc while LightCycle runs plays the
  // LightCycle folder.
  activeModes.Add(row.mode);
  if (row.modeVideo) PlayModeVideo();
  if (row.colour) AllLampsColor(*row.colour, 0);
  if (row.allOn) AllLampsOn();
  if (row.chase) (this->*row.chase)();
}

// Ignores the event unless the mode is running. The removal comes before the video and the lamps
// because both are chosen from the modes that remain: if LightCycle ends while Disc runs, the Disc
// loop and the red lamps follow.
void TRONGame::EndMode(const ModeEndRow& row) {
  if (!IsModeActive(row.mode)) return;
  puts(row.log);
  RemoveMode(row.mode);
  // Drops the pending chase tick. A tick that did fire would return early, because its mode is
  // gone from the list.
  if (row.cancel) CancelAction(row.cancel);
  if (row.lampsBeforeVideo) RestoreGameLamps();
  PlayModeVideo();
  if (!row.lampsBeforeVideo) RestoreGameLamps();
}

void TRONGame::DiscMultiballStart(uint32_t) { StartMode(kModeStarts[kDiscStart]); }
void TRONGame::QuorraMultiballStart(uint32_t) { StartMode(kModeStarts[kQuorraStart]); }
void TRONGame::CluStart(uint32_t) { StartMode(kModeStarts[kCluStart]); }
void TRONGame::LightCycleMultiballStart(uint32_t) { StartMode(kModeStarts[kLightCycleStart]); }
void TRONGame::SeaOfSimulationStart(uint32_t) { StartMode(kModeStarts[kSosStart]); }
void TRONGame::PortalMultiballStart(uint32_t) { StartMode(kModeStarts[kPortalStart]); }

void TRONGame::DiscMultiballEnd(uint32_t) { EndMode(kModeEnds[kDiscEnd]); }
void TRONGame::QuorraMultiballEnd(uint32_t) { EndMode(kModeEnds[kQuorraEnd]); }
void TRONGame::CluEnd(uint32_t) { EndMode(kModeEnds[kCluEnd]); }
void TRONGame::LightCycleMultiballEnd(uint32_t) { EndMode(kModeEnds[kLightCycleEnd]); }
void TRONGame::FlynnsArcadeEnd(uint32_t) { EndMode(kModeEnds[kFlynnsEnd]); }

// When the clip is refused the mode video follows at once, so the ended mode's loop stops.
void TRONGame::SeaOfSimulationComplete(uint32_t) {
  if (!IsModeActive(TronMode::kSeaOfSimulation)) return;
  puts("[EVENT] SOS multiball complete triggered");
  bool started = InterjectVideo(RandomVideo("Events/SeaOfSimulationComplete"),
                                [this] { PlayModeVideo(); });
  // Removed before the fallback below, so PlayModeVideo() no longer finds this mode and chooses
  // another loop.
  RemoveMode(TronMode::kSeaOfSimulation);
  if (!started) PlayModeVideo();
}

// Unlike EndMode() this does not ask whether the mode is running: each call prints the line, sets
// StatePlaying and starts the mode video again. The lamps are left alone.
void TRONGame::PortalMultiballEnd(uint32_t) {
  puts("[EVENT] Portal MB end triggered");
  RemoveMode(TronMode::kPortalMultiball);
  state = StatePlaying;
  PlayModeVideo();
}

void TRONGame::FlynnsArcadeLit(uint32_t) {
  puts("[EVENT] Flynn's arcade lit triggered");
  for (auto* logo : {&kvLogo, &dtLogo})
    if (auto image = logo->lock()) image->Set("active", false);
  // With gameplay lamps disabled in the display configuration the lamps stay as they are, but the
  // mode and its video request still go ahead.
  if (!GameplayLampsOff()) {
    AllLampsOn();
    AllLampsColor({255, 255, 153}, 40);
  }
  // Arcade is the last row of kModeVideos, so its loop is chosen when no other listed mode is
  // running.
  activeModes.Add(TronMode::kFlynnsArcade);
  PlayModeVideo();
}

// Repeats are caught by the state, not by the list of running modes. The video is interjected
// rather than chosen by PlayModeVideo(), and adding the mode lets later mode videos and jackpots
// find it.
void TRONGame::EndOfLineMultiballStart(uint32_t) {
  if (state == StateEndOfLineMultiball) return;
  state = StateEndOfLineMultiball;
  InterjectVideo(RandomVideo("Modes/EndOfLineMultiball"), nullptr);
  puts("[EVENT] End of line multiball triggered");
  activeModes.Add(TronMode::kEndOfLineMultiball);
}

void TRONGame::EndOfBall(uint32_t) {
  // Chase ticks still pending would light lamps again during the blackout that follows.
  CancelAction(TronAction::kLightCycleLamps);
  CancelAction(TronAction::kQuorraLamps);
  AllLampsColor({0, 0, 0}, 20);
  puts("[EVENT] End of ball triggered");
  // Emptied before PlayModeVideo(), which then falls back to the gameplay folder. The restore 4000
  // ms later ends in GameplayLamps() unless Disc, LightCycle or Quorra has started by then.
  activeModes.Clear();
  PlayModeVideo();
  ScheduleRestore(kEndOfBallRestoreMs);
}

void TRONGame::GameOver(uint32_t) {
  bool disabled = GameplayLampsOff();
  for (uint8_t lamp = 0; lamp < kLampCount; lamp++) {
    if (disabled) {
      SetLampPattern(lamp, 0, true, 0);
      continue;
    }
    // Even lamps get the white tone and odd ones the blue, the reverse of GameplayLamps().
    Rgb c = lamp % 2 == 0 ? Rgb{200, 200, 200} : Rgb{0, 0, 200};
    SetLampColor(lamp, c.r, c.g, c.b, 30, 0);
    SetLampPattern(lamp, kPatternAllOn, true, 0);
  }
  // Both motor shows are cancelled before the fixed position is set, or their next step would move
  // the motor away from 30.
  CancelAction(TronAction::kMotorOscillate);
  CancelAction(TronAction::kMotorTease);
  SetMotor(kGameOverMotorPosition);
  // With no mode running the call ends here, without a log line or a new video. A repeated call
  // takes this path once the first has cleared the list.
  if (activeModes.Empty()) return;
  activeModes.Clear();
  puts("[EVENT] Game over triggered");
  PlayModeVideo();
}
