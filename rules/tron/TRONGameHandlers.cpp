// TRONGame: jackpot, shot and screen handlers.
#include <cstdio>
#include <iterator>
#include <optional>

#include "core/Clock.h"
#include "display/ImageObject.h"
#include "rules/tron/TRONGame.h"
#include "rules/tron/TRONNames.h"

// A flash: pattern, colour at once, colour to fade to; then the log line and the alert.
struct TRONGame::ShotRow {
  Alert alert;
  const char* log;
  // An empty pattern or colour leaves that part of the lamps as it is. BallAdded has no pattern,
  // colour or fadeTo, so its FlashLamps() call does nothing and schedules no restore.
  std::optional<uint32_t> pattern;
  std::optional<Rgb> colour;
  std::optional<Rgb> fadeTo;
  // Goes with fadeTo and has no effect while that is empty.
  uint8_t fade;
  bool lampsAfterAlert;
  bool tease;
};

struct TRONGame::JackpotClipRow {
  const char* log;
  const char* folder;
  // Quorra clips turn the lamps to this colour with the alternating pattern.
  std::optional<Rgb> modeColour;
};

namespace {
// The values index JackpotRow::clip and kJackpotKindCount sizes it. A new kind needs a new entry
// in each row, since a slot left out of the initializer becomes null and plays no clip.
enum JackpotKind { kJackpot, kSuperJackpot, kDoubleSuperJackpot, kJackpotKindCount };
}  // namespace

// The clip each jackpot kind plays while the row's mode is the first one running.
struct TRONGame::JackpotRow {
  const char* mode;
  // Called through this object; a null entry means no clip for that kind.
  void (TRONGame::*clip[kJackpotKindCount])(uint32_t);
};

struct TRONGame::ScreenRow {
  enum Show { None, ConnectAux, ColorChase, CenterChase, DiscBattle };
  const char* log;
  // When true the whole screen is dropped, log line included, while the clock still reads 9999 or
  // less.
  bool waitsForBoot;
  Show show;
  // Both chases read colourA and the centre chase alone reads colourB; rows with other shows fill
  // the two with kBlack.
  Rgb colourA;
  Rgb colourB;
};

namespace {

using Alert = TRONGame::Alert;
using Rgb = TRONGame::Rgb;
constexpr Rgb kBlack = {0, 0, 0};
constexpr uint32_t kAlternate = 0xAAAAAAAA;

// clang-format off
const TRONGame::ShotRow kShots[] = {
    {Alert::QuorraHit, "[EVENT] Quorra hit triggered", TRONGame::kPatternAllOn, Rgb{0, 255, 255}, kBlack, 40, false, false},
    {Alert::CluHit, "[EVENT] CLU shot triggered", TRONGame::kPatternAllOn, Rgb{255, 178, 102}, kBlack, 40, false, false},
    {Alert::GemShotMade, "[EVENT] GEM shot triggered", TRONGame::kPatternAllOn, Rgb{0, 255, 255}, kBlack, 40, false, false},
    {Alert::RecognizerHit, "[EVENT] Recognizer shot triggered", TRONGame::kPatternAllOn, Rgb{255, 0, 0}, kBlack, 40, false, true},
    {Alert::TargetSpotted, "[EVENT] TRON target hit triggered", TRONGame::kPatternAllOn, Rgb{255, 0, 0}, Rgb{0, 0, 255}, 40, false, false},
    {Alert::SuperPops, "[EVENT] Super pops triggered", kAlternate, Rgb{0, 0, 255}, std::nullopt, 0, false, false},
    {Alert::ZuseSpotted, "[EVENT] ZUSE letter spot triggered", kAlternate, Rgb{255, 255, 255}, std::nullopt, 0, false, false},
    {Alert::ExtraBallLit, "[EVENT] Extra ball lit triggered", TRONGame::kPatternAllOn, Rgb{255, 128, 0}, std::nullopt, 0, false, false},
    {Alert::Zen, "[EVENT] ZEN triggered", std::nullopt, Rgb{200, 200, 0}, kBlack, 20, true, false},
    {Alert::BallAdded, "[EVENT] Ball added triggered", std::nullopt, std::nullopt, std::nullopt, 0, true, false},
};
// clang-format on
// Looked up by alert: one row for each.
static_assert(std::size(kShots) == TRONGame::kAlertCount);

// Row numbers of kJackpotClips, so both lists must keep the same order. The static_assert after
// the table compares sizes alone: two swapped rows would compile and play the wrong clip.
enum JackpotClipId {
  kEolJackpot,
  kEolSuperJackpot,
  kQuorraJackpot,
  kQuorraSuperJackpot,
  kLightCycleJackpot,
  kLightCycleSuperJackpot,
  kLightCycleDoubleSuperJackpot,
  kPortalJackpot,
  kPortalSuperJackpot,
  kDiscJackpot,
  kJackpotClipCount,
};

// clang-format off
const TRONGame::JackpotClipRow kJackpotClips[] = {
    {"[EVENT] EOL mb jackpot triggered", "Events/EndOfLineMultiballJackpot", std::nullopt},
    {"[EVENT] EOL mb super jackpot triggered", "Events/EndOfLineMultiballSuperJackpot", std::nullopt},
    {"[EVENT] Quorra multiball jackpot triggered", "Events/QuorraMultiballJackpot", Rgb{0, 255, 255}},
    {"[EVENT] Quorra multiball super jackpot triggered", "Events/QuorraMultiballSuperJackpot", Rgb{0, 0, 255}},
    {"[EVENT] LightCycle JP triggered", "Events/LightCycleJackpot", std::nullopt},
    {"[EVENT] LightCycle SJP triggered", "Events/LightCycleSuperJackpot", std::nullopt},
    {"[EVENT] LightCycle DSJP triggered", "Events/LightCycleDoubleSuperJackpot", std::nullopt},
    {"[EVENT] Portal multiball jackpot triggered", "Events/PortalMultiballJackpot", std::nullopt},
    {"[EVENT] Portal multiball super jackpot triggered", "Events/PortalMultiballSuperJackpot", std::nullopt},
    {"[EVENT] DISC MB jackpot triggered", "Events/DiscMultiballJackpot", std::nullopt},
};
static_assert(std::size(kJackpotClips) == kJackpotClipCount);

// First running mode wins, in this order; Sea of Simulation plays no clip.
const TRONGame::JackpotRow kJackpots[] = {
    {TronMode::kEndOfLineMultiball, {&TRONGame::EndOfLineMultiballJackpot, &TRONGame::EndOfLineMultiballSuperJackpot, &TRONGame::EndOfLineMultiballSuperJackpot}},
    {TronMode::kQuorraMultiball, {&TRONGame::QuorraMultiballJackpot, &TRONGame::QuorraMultiballSuperJackpot, &TRONGame::QuorraMultiballSuperJackpot}},
    {TronMode::kLightCycleMultiball, {&TRONGame::LightCycleJackpot, &TRONGame::LightCycleSuperJackpot, &TRONGame::LightCycleDoubleSuperJackpot}},
    {TronMode::kSeaOfSimulation, {nullptr, nullptr, nullptr}},
    {TronMode::kPortalMultiball, {&TRONGame::PortalMultiballJackpot, &TRONGame::PortalMultiballSuperJackpot, &TRONGame::PortalMultiballSuperJackpot}},
    {TronMode::kDiscMultiball, {&TRONGame::DiscMultiballJackpot, &TRONGame::DiscMultiballJackpot, &TRONGame::DiscMultiballJackpot}},
};

// Row numbers of kScreens; a new entry needs its row at the same place in that table.
enum ScreenId {
  kTitleScreen,
  kGrandChamp,
  kHighScore,
  kFreePlay,
  kReplayAt,
  kDiscBattleReady,
  kScreenCount,
};

using Screen = TRONGame::ScreenRow;
const TRONGame::ScreenRow kScreens[] = {
    {"GOT TITLE SCREEN", false, Screen::ConnectAux, kBlack, kBlack},
    {"GOT GRAND CHAMP SCREEN", false, Screen::None, kBlack, kBlack},
    {"GOT HIGH SCORE ONE SCREEN", true, Screen::CenterChase, Rgb{255, 128, 0}, Rgb{0, 0, 255}},
    {"GOT FREE PLAY SCREEN", true, Screen::ColorChase, Rgb{0, 0, 255}, kBlack},
    {"GOT REPLAY AT SCREEN", true, Screen::ColorChase, Rgb{0, 0, 255}, kBlack},
    {nullptr, false, Screen::DiscBattle, kBlack, kBlack},
};
// clang-format on
static_assert(std::size(kScreens) == kScreenCount);

// The attract screens are ignored up to this tick after start-up.
constexpr uint32_t kLastBootTick = 9999;
constexpr int kJackpotRestoreMs = 3500;
constexpr int kFlashRestoreMs = 1000;

}  // namespace

// The three jackpot entries differ just in the kind they pass. The checksum travels on to the clip
// method, which takes it as a parameter but does not use it.
void TRONGame::Jackpot(uint32_t checksum) { DispatchJackpot(kJackpot, checksum); }
void TRONGame::SuperJackpot(uint32_t checksum) { DispatchJackpot(kSuperJackpot, checksum); }
void TRONGame::DoubleSuperJackpot(uint32_t checksum) {
  DispatchJackpot(kDoubleSuperJackpot, checksum);
}

// Turns the lamps red with a split pattern, then lets the first running mode in kJackpots choose
// the clip. The kind indexes row.clip unchecked, so it must be below kJackpotKindCount. With no
// listed mode running the lamps still change, but no clip plays.
void TRONGame::DispatchJackpot(size_t kind, uint32_t checksum) {
  // A pending chase tick would paint over the red lamps. The scheduled restore starts the chase
  // again if RestoreGameLamps() picks its mode.
  CancelAction(TronAction::kLightCycleLamps);
  CancelAction(TronAction::kQuorraLamps);
  HalfPatterns();
  AllLampsColor({255, 0, 0}, 0);
  // Lamps and restore are set up before the clip, because a Quorra clip then puts its own colour
  // and pattern over the red and asks for a restore after 1000 ms.
  ScheduleRestore(kJackpotRestoreMs);
  for (const JackpotRow& row : kJackpots) {
    if (!IsModeActive(row.mode)) continue;
    if (row.clip[kind]) (this->*row.clip[kind])(checksum);
    // Ends the search even when the row has no clip. With Sea of Simulation and Portal both
    // running, the Sea of Simulation row comes first, so the Portal clip is not played.
    return;
  }
}

// The id indexes the table without a check and must be below kJackpotClipCount. Rows without a
// modeColour stop after the clip and keep the red lamps that DispatchJackpot() set.
void TRONGame::PlayJackpotClip(size_t id) {
  const JackpotClipRow& row = kJackpotClips[id];
  puts(row.log);
  InterjectVideo(RandomVideo(row.folder), nullptr);
  if (!row.modeColour) return;
  AllLampsColor(*row.modeColour, 0);
  SetAllLampPatterns(kAlternate);
  ScheduleRestore(kFlashRestoreMs);
}

// These wrappers bind a clip id to the signature that JackpotRow::clip requires. Called directly,
// they play the clip without checking which mode is running.
void TRONGame::EndOfLineMultiballJackpot(uint32_t) { PlayJackpotClip(kEolJackpot); }
void TRONGame::EndOfLineMultiballSuperJackpot(uint32_t) { PlayJackpotClip(kEolSuperJackpot); }
void TRONGame::QuorraMultiballJackpot(uint32_t) { PlayJackpotClip(kQuorraJackpot); }
void TRONGame::QuorraMultiballSuperJackpot(uint32_t) { PlayJackpotClip(kQuorraSuperJackpot); }
void TRONGame::LightCycleJackpot(uint32_t) { PlayJackpotClip(kLightCycleJackpot); }
void TRONGame::LightCycleSuperJackpot(uint32_t) { PlayJackpotClip(kLightCycleSuperJackpot); }
void TRONGame::LightCycleDoubleSuperJackpot(uint32_t) {
  PlayJackpotClip(kLightCycleDoubleSuperJackpot);
}
void TRONGame::PortalMultiballJackpot(uint32_t) { PlayJackpotClip(kPortalJackpot); }
void TRONGame::PortalMultiballSuperJackpot(uint32_t) { PlayJackpotClip(kPortalSuperJackpot); }
void TRONGame::DiscMultiballJackpot(uint32_t) { PlayJackpotClip(kDiscJackpot); }

// Finds the row by its alert, carries it out and returns, so at most one row acts. An alert
// without a row would do nothing at all.
void TRONGame::Shot(Alert alert) {
  for (const ShotRow& row : kShots) {
    if (row.alert != alert) continue;
    if (!row.lampsAfterAlert) FlashLamps(row);
    puts(row.log);
    // ShowAlert() drops the alert when its side is already occupied; the log line and the lamp
    // flash happen regardless.
    ShowAlert(alerts[static_cast<size_t>(row.alert)]);
    if (row.lampsAfterAlert) FlashLamps(row);
    if (row.tease) TeaseMotor();
    return;
  }
}

// The first colour is set with fade 0 and fadeTo follows as a second command, so the order
// matters. For TargetSpotted the pattern goes to all on, the lamps turn red at once, then go to
// blue with fade 40, and the restore is due after 1000 ms.
void TRONGame::FlashLamps(const ShotRow& row) {
  if (row.pattern) SetAllLampPatterns(*row.pattern);
  if (row.colour) AllLampsColor(*row.colour, 0);
  if (row.fadeTo) AllLampsColor(*row.fadeTo, row.fade);
  if (row.pattern || row.colour) ScheduleRestore(kFlashRestoreMs);
}

void TRONGame::QuorraShot(uint32_t) { Shot(Alert::QuorraHit); }
void TRONGame::CluShot(uint32_t) { Shot(Alert::CluHit); }
void TRONGame::GemShot(uint32_t) { Shot(Alert::GemShotMade); }
void TRONGame::RecognizerShot(uint32_t) { Shot(Alert::RecognizerHit); }
void TRONGame::TronTargetHit(uint32_t) { Shot(Alert::TargetSpotted); }
void TRONGame::SuperPops(uint32_t) { Shot(Alert::SuperPops); }
void TRONGame::ZuseLetterSpot(uint32_t) { Shot(Alert::ZuseSpotted); }
void TRONGame::ExtraBallLit(uint32_t) { Shot(Alert::ExtraBallLit); }
void TRONGame::Zen(uint32_t) { Shot(Alert::Zen); }
void TRONGame::BallAdded(uint32_t) { Shot(Alert::BallAdded); }

// Ignored while the state is already StateSkillshot. Otherwise Flynn's Arcade mode ends even if
// the clip was refused, because GuardedClip() returns true in that case too.
void TRONGame::Skillshot(uint32_t) {
  if (!GuardedClip(StateSkillshot, "[EVENT] Skillshot triggered", "Events/Skillshot")) return;
  if (IsModeActive(TronMode::kFlynnsArcade)) RemoveMode(TronMode::kFlynnsArcade);
  ScheduleRestore(kFlashRestoreMs);
}

void TRONGame::ExtraBall(uint32_t) {
  GuardedClip(StateExtraBall, "[EVENT] Extra ball triggered", "Events/ExtraBall");
}

// Holds the state at guard while the clip plays; a refused clip gives the state back at once,
// so later screens of the same kind are not ignored for the rest of the game.
bool TRONGame::GuardedClip(State guard, const char* log, const char* folder) {
  // The same event is repeating, and false tells the caller to skip its follow-up steps.
  if (state == guard) return false;
  // Copied into the callback below. If StatePlaying is saved, StateSkillshot holds during the clip
  // and StatePlaying is written back afterwards.
  int32_t saved = state;
  state = guard;
  puts(log);
  if (!InterjectVideo(RandomVideo(folder), [this, saved] { state = saved; })) state = saved;
  return true;
}

void TRONGame::LightCycleMultiballReady(uint32_t) {
  puts("[EVENT] LightCycle MB ready triggered");
  InterjectVideo(RandomVideo("Events/LightCycleMultiballReady"), nullptr);
}

// Prints the checksum padded with zeros to eight hex digits: 0x1a2b appears as 0x00001a2b.
void TRONGame::DummyFrameHandler(uint32_t checksum) {
  printf("[EVENT] Dummy frame handler for 0x%08x\n", checksum);
}

void TRONGame::TitleScreen(uint32_t) { ShowScreen(kScreens[kTitleScreen]); }
void TRONGame::GrandChamp(uint32_t) { ShowScreen(kScreens[kGrandChamp]); }
void TRONGame::HighScore(uint32_t) { ShowScreen(kScreens[kHighScore]); }
void TRONGame::FreePlay(uint32_t) { ShowScreen(kScreens[kFreePlay]); }
void TRONGame::ReplayAt(uint32_t) { ShowScreen(kScreens[kReplayAt]); }
void TRONGame::DiscBattleReady(uint32_t) { ShowScreen(kScreens[kDiscBattleReady]); }

void TRONGame::ShowScreen(const ScreenRow& row) {
  // Tick 9999 is still ignored and 10000 is the first one accepted. The title, grand champ and
  // disc battle rows do not wait and pass at any tick.
  if (row.waitsForBoot && Clock::Now() <= kLastBootTick) return;
  const Rgb& a = row.colourA;
  const Rgb& b = row.colourB;
  switch (row.show) {
    case ScreenRow::None:
      break;
    case ScreenRow::ConnectAux:
      ConnectAux();
      break;
    case ScreenRow::ColorChase:
      StartColorChase(a.r, a.g, a.b);
      break;
    case ScreenRow::CenterChase:
      StartCenterChase(a.r, a.g, a.b, b.r, b.g, b.b);
      break;
    // No restore is scheduled here, so the red lamps stay until something else changes them. The
    // motor keeps rescheduling its own moves until kMotorOscillate is cancelled, as GameOver()
    // does.
    case ScreenRow::DiscBattle:
      HalfPatterns();
      AllLampsColor({255, 0, 0}, 0);
      OscillateMotor();
      break;
  }
  if (row.log) puts(row.log);
}
