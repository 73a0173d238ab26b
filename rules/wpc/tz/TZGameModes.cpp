// TZGame: the mode stack, the mode starts and ends, game start and the mode-like videos.
#include <cstdio>
#include <string>

#include "core/Utilities.h"
#include "display/SpriteSheet.h"
#include "rules/wpc/tz/TZGame.h"
#include "rules/wpc/tz/TZNames.h"

namespace {

// The names ending in Videos are folders from which RandomVideo picks a file; those ending in Clip
// are single files that go through AssetPath.
constexpr const char* kIntroVideos = "Events/Intro";
constexpr const char* kClockChaosVideos = "Modes/ClockChaos";
constexpr const char* kClockMillionsVideos = "Modes/ClockMillions";
constexpr const char* kPowerballVideos = "Modes/Powerball";
constexpr const char* kMultiballClip = "Modes/Multiball/spacetravel-movingonly.mp4";
constexpr const char* kJackpotClip = "Modes/Multiball/jackpot.mp4";

constexpr int kTownSquareRepeat = 18000;

// The greed timings belong together. The first scroll covers 402 pixels in 4 s and a full climb
// 804 in 8 s, both 100.5 pixels a second. With a new climb every 4 s the foregrounds stay 402
// pixels apart; changing one value alone breaks the even spacing.
constexpr int kGreedRepeat = 4000;
constexpr int kGreedLowY = 390, kGreedStartY = 402, kGreedEndY = -402;
constexpr int kGreedFirstSeconds = 4, kGreedClimbSeconds = 8;

constexpr int kTurnRepeat = 1000;
// One short of 360, which would show the same angle as 0 twice when the next turn begins.
constexpr int kFullTurn = 359;

// The same scheme as greed: 1203 pixels in 3 s and 2406 in 6 s are both 401 pixels a second, so a
// climb every 3 s keeps the strips 1203 pixels apart.
constexpr int kSuperSlotRepeat = 3000;
constexpr int kSuperSlotLength = 60000;
constexpr int kReelStartY = 1203, kReelEndY = -1203;
constexpr int kReelFirstSeconds = 3, kReelClimbSeconds = 6;

constexpr int kSpinOnceMs = 1000;

constexpr int kCoinStartY = -86, kCoinMinEndY = 390, kCoinMaxEndY = 550;
constexpr int kCoinMaxFallSeconds = 4;
constexpr int kCoinLastFrame = 5;

// A game-start, gumball or jackpot video this young keeps playing when normal play resumes.
struct YoungVideoRow {
  uint8_t sound, bank;
  uint32_t ms;
};
const YoungVideoRow kYoungVideos[] = {
    {81, 122, 10000},
    {158, 122, 5000},
    {247, 0, 5000},
};

}  // namespace

// Modes go on the stack by their table name, which EndMode later compares to find the end routine.
void TZGame::PushMode(TZMode mode) { modeStack.Push(kTZModes[Index(mode)].name); }

void TZGame::EndModes(TZModeList known) {
  // Works on a copy, so nothing an end routine does to the stack can disturb the loop. The stack
  // itself is left for the caller to clear.
  const std::vector<std::string> names = modeStack.Names();
  for (const std::string& name : names) EndMode(name, known);
}

// A name the list lacks runs nothing.
void TZGame::EndMode(const std::string& name, TZModeList known) {
  // The caller's list acts as a filter. A mode missing from it still loses its place on the stack
  // afterwards, but its timers and objects are not touched.
  for (TZMode mode : known) {
    const TZModeRow& row = kTZModes[Index(mode)];
    if (name == row.name) {
      (this->*row.end)();
      return;
    }
  }
}

// The timers are cancelled before the objects go off, because a pending one could bring them back:
// AnimateTownSquareMadness, for one, switches its runners on at every run. Unused cancel slots are
// null and skipped.
void TZGame::RunModeEnd(TZModeEnd end) {
  const TZModeEndRow& row = kTZModeEnds[static_cast<size_t>(end)];
  puts(row.log);
  for (const char* action : row.cancels)
    if (action) CancelAction(action);
  SetActive(row.off, false);
  if (row.stopVideo) StopVideo();
  puts(row.endLog);
}

void TZGame::StartVideoMode(TZMode mode, const std::string& path) {
  PushMode(mode);
  PlayVideo(path, true);
}

void TZGame::GameStarting(uint8_t, uint8_t) {
  puts("TZ Game starting!");
  // Lifts a block left by BlockRampVideo, so ramp videos can play again in the new game.
  rampVideosBlocked = false;
  PlayVideo(RandomVideo(kIntroVideos), false, BindVideo(&TZGame::AttractTwinkle), false);
}

void TZGame::BallEnd(uint8_t, uint8_t) {
  puts("Ballend routine begin");
  // The end routines are found through the names on the stack, so this has to run before the stack
  // is cleared.
  EndModes(kTZBallEndModes);
  puts("Ballend clearing mode stack");
  modeStack.Clear();
  puts("Ballend stopping video");
  StopVideo();
  puts("Ballend routine end");
}

void TZGame::NormalPlayResumed(uint8_t, uint8_t) {
  puts("Normal play resumed. Aborting modes and video");
  EndModes(kTZNormalPlayModes);
  modeStack.Clear();
  // A young video spares only the StopVideo below; the modes have already ended and the stack is
  // empty. With sound 81 of bank 122 heard 9999 ms ago the method returns here, at 10000 ms it
  // goes on.
  for (const YoungVideoRow& row : kYoungVideos)
    if (TimeSinceSound(row.sound, row.bank) < row.ms) return;
  puts("Normal play, video killed");
  StopVideo();
}

void TZGame::EndOldestMode(uint8_t, uint8_t) {
  // Also protects front(), which must not be called on an empty list.
  if (modeStack.Empty()) return;
  // A copy of the name, looked up while the mode is still on the stack; the entry is removed only
  // after its end routine has run.
  const std::string oldest = modeStack.Names().front();
  EndMode(oldest, kTZOldestModeModes);
  modeStack.RemoveOldest();
}

void TZGame::StartTownSquareMadness(uint8_t, uint8_t) {
  PushMode(TZMode::TownSquareMadness);
  SetActive(TZObject::TsmBg, true);
  SetActive(TZObject::TsmFg, true);
  // The first run is called directly and arms the timer for the later ones.
  AnimateTownSquareMadness();
}

void TZGame::AnimateTownSquareMadness() {
  puts("Animating TSM");
  for (const TZRunnerRow& runner : kTZRunners) {
    SetActive(runner.sprite, true);
    if (auto sheet = Sprite(runner.sprite)) sheet->Play(true);
    Animate(runner.sprite, "x", runner.fromX, runner.toX, LerpFunc::Linear, runner.seconds,
            runner.delay);
  }
  ScheduleAction(TZAction::kTownSquareReanimate, kTownSquareRepeat,
                 BindAction(&TZGame::AnimateTownSquareMadness));
}

void TZGame::StartGreed(uint8_t, uint8_t) {
  // The first repeat must move foreground 1. After 4 s its short first scroll has reached -402,
  // while foreground 2 is only halfway through its 8 s climb and would be cut off.
  greedToggle = 0;
  PushMode(TZMode::Greed);
  SetActive(TZObject::GreedBg, true);
  SetInt(TZObject::GreedFg1, "y", 0);
  SetActive(TZObject::GreedFg1, true);
  SetInt(TZObject::GreedFg2, "y", kGreedLowY);
  SetActive(TZObject::GreedFg2, true);
  Animate(TZObject::GreedFg1, "y", 0, kGreedEndY, LerpFunc::Linear, kGreedFirstSeconds);
  Animate(TZObject::GreedFg2, "y", kGreedStartY, kGreedEndY, LerpFunc::Linear,
          kGreedClimbSeconds);
  ScheduleAction(TZAction::kGreedReanimate, kGreedRepeat, BindAction(&TZGame::ReanimateGreed));
}

// The two foregrounds climb in turn, a new climb every 4 s.
void TZGame::ReanimateGreed() {
  const TZObject next = greedToggle != 0 ? TZObject::GreedFg2 : TZObject::GreedFg1;
  greedToggle = greedToggle != 0 ? 0 : 1;
  Animate(next, "y", kGreedStartY, kGreedEndY, LerpFunc::Linear, kGreedClimbSeconds);
  ScheduleAction(TZAction::kGreedReanimate, kGreedRepeat, BindAction(&TZGame::ReanimateGreed));
}

void TZGame::StartSpiral(uint8_t, uint8_t) {
  puts("SPIRAL STARTED");
  PushMode(TZMode::Spiral);
  SetActive(TZObject::Spiral, true);
  SetActive(TZObject::SpiralBg, true);
  ReanimateSpiral();
}

void TZGame::ReanimateSpiral() {
  KeepTurning(TZObject::Spiral, TZAction::kReanimateSpiral, &TZGame::ReanimateSpiral);
}

void TZGame::TurnOnce(TZObject object) {
  Animate(object, "angle", 0, kFullTurn, LerpFunc::Linear, 1);
}

// The method passed as again has to call KeepTurning once more under the same action name, as
// ReanimateSpiral does; otherwise the object stops after its second turn.
void TZGame::KeepTurning(TZObject object, const char* action, void (TZGame::*again)()) {
  TurnOnce(object);
  ScheduleAction(action, kTurnRepeat, BindAction(again));
}

void TZGame::StartSuperSlot(uint8_t, uint8_t) {
  PushMode(TZMode::SuperSlot);
  SetActive(TZObject::SuperSlot, true);
  SetActive(TZObject::SuperSlotReels1, true);
  SetInt(TZObject::SuperSlotReels2, "y", kReelStartY);
  SetActive(TZObject::SuperSlotReels2, true);
  // Strip 1 is first to climb again: its opening scroll lasts 3 s, strip 2 needs 6.
  reelToggle = 0;
  Animate(TZObject::SuperSlotReels1, "y", 0, kReelEndY, LerpFunc::Linear, kReelFirstSeconds);
  Animate(TZObject::SuperSlotReels2, "y", kReelStartY, kReelEndY, LerpFunc::Linear,
          kReelClimbSeconds);
  ScheduleAction(TZAction::kReanimateSuperSlot, kSuperSlotRepeat,
                 BindAction(&TZGame::ReanimateSuperSlot));
  // When this fires, the reels stop and the scene goes, but the mode's name stays on the stack.
  // Update therefore still counts a running mode until a handler such as BallEnd removes it.
  ScheduleAction(TZAction::kSuperSlotEnd, kSuperSlotLength, BindAction(&TZGame::EndSuperSlot));
}

// The reel strips climb in turn, a new climb every 3 s.
void TZGame::ReanimateSuperSlot() {
  const TZObject next = reelToggle == 1 ? TZObject::SuperSlotReels2 : TZObject::SuperSlotReels1;
  Animate(next, "y", kReelStartY, kReelEndY, LerpFunc::Linear, kReelClimbSeconds);
  ScheduleAction(TZAction::kReanimateSuperSlot, kSuperSlotRepeat,
                 BindAction(&TZGame::ReanimateSuperSlot));
  // Flips between 0 and 1, so the repeats move strip 1, strip 2, strip 1 and so on.
  reelToggle ^= 1;
}

void TZGame::StartClockChaos(uint8_t, uint8_t) {
  StartVideoMode(TZMode::ClockChaos, RandomVideo(kClockChaosVideos));
}

void TZGame::StartClockMillions(uint8_t, uint8_t) {
  StartVideoMode(TZMode::ClockMillions, RandomVideo(kClockMillionsVideos));
}

void TZGame::StartMultiball(uint8_t, uint8_t) {
  StartVideoMode(TZMode::Multiball, AssetPath(kMultiballClip));
}

// These wrappers give each mode an end routine without arguments, the form the mode table calls
// and the timers bind.
void TZGame::EndTownSquareMadness() { RunModeEnd(TZModeEnd::TownSquareMadness); }
void TZGame::EndGreed() { RunModeEnd(TZModeEnd::Greed); }
void TZGame::EndSpiral() { RunModeEnd(TZModeEnd::Spiral); }
void TZGame::EndSuperSlot() { RunModeEnd(TZModeEnd::SuperSlot); }
void TZGame::EndClockChaos() { RunModeEnd(TZModeEnd::ClockChaos); }
void TZGame::EndClockMillions() { RunModeEnd(TZModeEnd::ClockMillions); }
void TZGame::EndMultiball() { RunModeEnd(TZModeEnd::Multiball); }

// Fast lock has a name on the lists but nothing on the scene.
void TZGame::EndFastLock() {}

void TZGame::SpinSpiralOnce(uint8_t, uint8_t) {
  const char* spiral = kTZModes[Index(TZMode::Spiral)].name;
  // While the spiral mode runs, the timed switch-off below would hide its spiral after a second.
  if (IsModeActive(spiral)) return;
  SetActive(TZObject::Spiral, true);
  SetActive(TZObject::SpiralBg, true);
  TurnOnce(TZObject::Spiral);
  DeactivateObjectAfter(kSpinOnceMs, kTZScene[Index(TZObject::Spiral)].name);
  DeactivateObjectAfter(kSpinOnceMs, kTZScene[Index(TZObject::SpiralBg)].name);
}

// The coins keep looping their frames and stay on.
void TZGame::DropCoins(uint8_t, uint8_t) {
  for (const auto& handle : coins) {
    auto coin = handle.lock();
    if (!coin) continue;
    const int endY = RandomInt(kCoinMinEndY, kCoinMaxEndY);
    coin->Animate("y", kCoinStartY, endY, LerpFunc::EaseOutQuad,
                  RandomInt(1, kCoinMaxFallSeconds));
    // A random frame for each coin keeps them from spinning in step.
    coin->Set("currentFrame", RandomInt(0, kCoinLastFrame));
    coin->Set("active", true);
  }
}

void TZGame::JackpotScored(uint8_t, uint8_t) {
  puts("JACKPOT SCORED");
  PlayVideo(AssetPath(kJackpotClip));
}

void TZGame::StartPowerball(uint8_t, uint8_t) { PlayVideo(RandomVideo(kPowerballVideos), true); }

void TZGame::PlayFastLockVideo(uint8_t sound, uint8_t bank) {
  // The table lists sound numbers only, so the bank has to be checked here; the same number in
  // another bank plays nothing.
  if (bank != kTZFastLockBank) return;
  for (const TZFastLockRow& row : kTZFastLocks) {
    if (row.sound != sound) continue;
    // The folder is looked for on each call. The check needs the full path, whereas RandomVideo
    // takes the path below the asset root.
    PlayVideo(IsDirectory(AssetPath(row.folder)) ? RandomVideo(row.folder)
                                                 : AssetPath(row.fallback));
    return;
  }
}
