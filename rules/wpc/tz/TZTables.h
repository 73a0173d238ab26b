#pragma once

#include <cstddef>
#include <cstdint>

#include "game/SoundRow.h"
#include "rules/wpc/tz/TZScene.h"

class TZGame;

// The sound handlers that TZGame::Init registers, in registration order.
constexpr size_t kTZSoundCount = 44;
extern const SoundRow<TZGame> kTZSounds[kTZSoundCount];

// The names a mode can have on the mode stack.
enum class TZMode : uint8_t {
  TownSquareMadness,
  Greed,
  Spiral,
  SuperSlot,
  ClockChaos,
  ClockMillions,
  Multiball,
  FastLock,
  BattlePower,
  Count,
};
constexpr size_t kTZModeCount = static_cast<size_t>(TZMode::Count);

constexpr size_t Index(TZMode mode) { return static_cast<size_t>(mode); }

// A mode's name, exact and case-sensitive, and the routine that takes its scene down.
struct TZModeRow {
  const char* name;
  void (TZGame::*end)();
};
// Indexed by TZMode.
extern const TZModeRow kTZModes[kTZModeCount];

// The end routines of the scene and video modes: the first line, the actions cancelled, the
// objects switched off, whether the main video stops, the last line.
enum class TZModeEnd : uint8_t {
  TownSquareMadness,
  Greed,
  Spiral,
  SuperSlot,
  ClockChaos,
  ClockMillions,
  Multiball,
  Count,
};
constexpr size_t kTZModeEndCount = static_cast<size_t>(TZModeEnd::Count);

struct TZModeEndRow {
  const char* log;
  const char* cancels[2];
  TZObjectList off;
  bool stopVideo;
  const char* endLog;
};
// Indexed by TZModeEnd.
extern const TZModeEndRow kTZModeEnds[kTZModeEndCount];

// The modes each list handler knows, in the order it compares them with a name of the stack.
// The three lists differ: a name a list lacks leaves the stack without an end routine.
constexpr size_t kTZBallEndModeCount = 8;
constexpr size_t kTZNormalPlayModeCount = 9;
constexpr size_t kTZOldestModeCount = 7;
extern const TZMode kTZBallEndModes[kTZBallEndModeCount];
extern const TZMode kTZNormalPlayModes[kTZNormalPlayModeCount];
extern const TZMode kTZOldestModeModes[kTZOldestModeCount];

// One of those lists, walked in its order.
struct TZModeList {
  template <size_t N>
  constexpr TZModeList(const TZMode (&list)[N]) : modes(list), count(N) {}

  const TZMode* begin() const { return modes; }
  const TZMode* end() const { return modes + count; }

  const TZMode* modes;
  size_t count;
};

// One runner of town square madness: its "x" run, starting after the delay in seconds.
struct TZRunnerRow {
  TZObject sprite;
  int fromX, toX;
  float delay;
  int seconds;
};
constexpr size_t kTZRunnerCount = 5;
extern const TZRunnerRow kTZRunners[kTZRunnerCount];

// A fast-lock clip: a random one of the folder when the folder exists, else the fixed file.
struct TZFastLockRow {
  uint8_t sound;
  const char* folder;
  const char* fallback;
};
constexpr size_t kTZFastLockCount = 4;
constexpr uint8_t kTZFastLockBank = 122;
extern const TZFastLockRow kTZFastLocks[kTZFastLockCount];

// The keys battle power takes over while it runs: registered in this order when it starts,
// removed in this order when it ends.
constexpr size_t kTZBattlePowerKeyCount = 6;
extern const SoundRow<TZGame> kTZBattlePowerKeys[kTZBattlePowerKeyCount];

// One super skill panel: it drops in from outY to 0 after the delay in seconds, and the pick
// sound sends it back out to outY.
struct TZSkillPanelRow {
  TZObject panel;
  uint8_t pickSound;
  int outY;
  float delay;
};
constexpr size_t kTZSkillPanelCount = 3;
// The pick sound that ends the show at once.
constexpr uint8_t kTZSkillEndSound = 232;
extern const TZSkillPanelRow kTZSkillPanels[kTZSkillPanelCount];
