#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/unit/KeptConfig.h"
#include "tests/unit/SoftwareScreen.h"
#include "tests/unit/StandInPlayer.h"
#include "tests/unit/TempDir.h"

class BaseGame;
class GameObject;
class Layer;

namespace TestSupport {

// A rule set on the bench: a private "/boot" holding the asset tree the rig writes, a software
// screen with a fresh "bootscene", the stand-in video player with its records, and the
// settable clock at kStartTick. A rig for one rule set derives from it: its SetUp calls this
// SetUp first (and stops when the test was skipped), writes its assets and makes its game,
// which Game() returns. Clean-up ends every player, takes "/boot" away again and leaves no
// game instance registered and the configuration record as it found it, so the next test of the
// same process starts as this one did.
class RuleSetRig : public ::testing::Test {
 protected:
  static constexpr uint32_t kStartTick = 20000;

  void SetUp() override;
  void TearDown() override;
  // A new machine for the next case of a table: fresh game, scene and records.
  void Fresh();

  virtual BaseGame& Game() = 0;
  // What the rig does after every pass and sound command (a board's replies, for one).
  virtual void AfterPass() {}

  // The asset tree: one clip in a folder, an image of one colour.
  void AddClip(const std::string& folder);
  void AddImage(const std::string& path, int w, int h, SDL_Color fill);
  // The clip that AddClip puts in a folder, as the game finds it.
  static std::string Clip(const std::string& folder);

  // One pass of the run loop at the current tick.
  void Pass();
  // Passes every step ms until ms have gone by.
  void RunFor(uint32_t ms, uint32_t step = 1);
  // Passes every step ms until the clock reads the tick; the last step lands on it.
  void RunUntil(uint32_t tick, uint32_t step = 1);
  // One sound command from the bus: the bank byte, then the sound byte.
  virtual void Sound(uint8_t sound, uint8_t bank = 0);
  // The same with its standard output taken.
  std::string SoundLog(uint8_t sound, uint8_t bank = 0);

  // Players started from now on play that many seconds (0: they end at once).
  void PlayFor(int seconds) { player.PlayFor(seconds); }
  // Argument vectors of every player started so far, oldest first. Waits (bounded) for
  // playersStarted of them to have recorded theirs.
  std::vector<std::vector<std::string>> PlayerRuns();
  // Clips given to interjected players (layer 900), oldest first.
  std::vector<std::string> InterjectedClips();
  // Waits (bounded) for the interjected player to end and lets the game reap it.
  void FinishInterjected();
  // The main player ends by itself once it has recorded its start: it is killed and left
  // unreaped, so the game's next pass finds it gone.
  void EndMainPlayer();

  // The rule set's delayed actions; Due fails the test for one that is not pending.
  bool Pending(const std::string& action);
  uint32_t Due(const std::string& action);

  // The boot scene, and an object of it by name; null when there is none.
  static std::shared_ptr<Layer> BootScene();
  static std::shared_ptr<GameObject> BootObject(const std::string& name);

  // The number of players the test expects to have been started, for PlayerRuns to wait on.
  size_t playersStarted = 0;

  TempDir boot;
  std::unique_ptr<SoftwareScreen> screen;
  StandInPlayer player;

 private:
  bool bootMounted = false;
  std::unique_ptr<KeptConfig> config;
};

}  // namespace TestSupport
