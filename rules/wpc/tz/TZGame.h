#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "display/Animation.h"
#include "game/BaseGame.h"
#include "game/ModeList.h"
#include "rules/wpc/AttractCounter.h"
#include "rules/wpc/SoundNameTable.h"
#include "rules/wpc/tz/TZScene.h"
#include "rules/wpc/tz/TZTables.h"

class GameObject;
class ImageObject;
class Layer;
class SpriteSheet;

// The rule set of the TZ machine: its sound commands start mode videos and scene shows on
// "bootscene", and between games an attract scene of drifting stars runs by itself. The scene
// belongs to the layer; the rule set holds weak handles and skips whatever has gone.
class TZGame : public BaseGame {
 public:
  TZGame();

  // Scene, attract and registrations (TZGame.cpp).
  void Init() override;
  void OnSoundCommand(const uint8_t* bytes, int count) override;
  void Update(uint32_t ticks) override;
  const char* FindSoundName(uint8_t sound, uint8_t bank) const;
  bool IsModeActive(const std::string& mode) const;
  void ShowAttractStars();
  void HideAttractStars();
  void PauseAttractStars(int ms);
  // Completion of the idle attract video.
  void AttractVideoEnded();
  // The comet's chance to fly; action "attracttwinkle" and completion of the game-start video.
  void AttractTwinkle();
  // Action "nextAttract"; nothing arms it in this rule set.
  void NextAttract();

  // Game flow and the mode stack (TZGameModes.cpp).
  void GameStarting(uint8_t sound, uint8_t bank);
  void BallEnd(uint8_t sound, uint8_t bank);
  void NormalPlayResumed(uint8_t sound, uint8_t bank);
  void EndOldestMode(uint8_t sound, uint8_t bank);

  // Mode starts (TZGameModes.cpp).
  void StartTownSquareMadness(uint8_t sound, uint8_t bank);
  void StartGreed(uint8_t sound, uint8_t bank);
  void StartSpiral(uint8_t sound, uint8_t bank);
  void StartSuperSlot(uint8_t sound, uint8_t bank);
  void StartClockChaos(uint8_t sound, uint8_t bank);
  void StartClockMillions(uint8_t sound, uint8_t bank);
  void StartMultiball(uint8_t sound, uint8_t bank);

  // Mode timers, re-armed by themselves (TZGameModes.cpp).
  void AnimateTownSquareMadness();
  void ReanimateGreed();
  void ReanimateSpiral();
  void ReanimateSuperSlot();

  // Mode end routines; none touches the mode stack (TZGameModes.cpp).
  void EndTownSquareMadness();
  void EndGreed();
  void EndSpiral();
  // Also action "superslot_end", 60 s after the start.
  void EndSuperSlot();
  void EndClockChaos();
  void EndClockMillions();
  void EndMultiball();
  void EndFastLock();

  // Mode-like shows and videos kept off the stack (TZGameModes.cpp).
  void SpinSpiralOnce(uint8_t sound, uint8_t bank);
  void DropCoins(uint8_t sound, uint8_t bank);
  void JackpotScored(uint8_t sound, uint8_t bank);
  void StartPowerball(uint8_t sound, uint8_t bank);
  void PlayFastLockVideo(uint8_t sound, uint8_t bank);

  // Battle power (TZGameEvents.cpp).
  void ShowBattlePower(uint8_t sound, uint8_t bank);
  void StartBattlePower(uint8_t sound, uint8_t bank);
  void FinishBattlePower(uint8_t sound, uint8_t bank);
  void BattlePowerFlash(uint8_t sound, uint8_t bank);
  void ReanimateBattlePowerSpiral();
  // Action "power_end", and the end routine of the name "battle_power".
  void EndBattlePower();

  // Awards (TZGameEvents.cpp).
  void ShowFiveMillion(uint8_t sound, uint8_t bank);
  void StartSuperSkill(uint8_t sound, uint8_t bank);
  void SuperSkillPick(uint8_t sound, uint8_t bank);
  void EndSuperSkill();
  void ShowPopAward(uint8_t sound, uint8_t bank);

  // Event videos and banners (TZGameEvents.cpp).
  void PlayRampVideo(uint8_t sound, uint8_t bank);
  void BlockRampVideo(uint8_t sound, uint8_t bank);
  void ShowShootGumball(uint8_t sound, uint8_t bank);
  void HideShootGumball();
  void PlayGumballVideo(uint8_t sound, uint8_t bank);
  void ShowHitchhiker(uint8_t sound, uint8_t bank);
  void HideHitchhiker();
  void PlayCameraVideo(uint8_t sound, uint8_t bank);

  // What the scene and the state look like, for the tests; null for an object that has gone.
  std::shared_ptr<GameObject> Object(TZObject object) const;
  std::shared_ptr<SpriteSheet> Coin(size_t index) const;
  std::shared_ptr<ImageObject> PopAward(size_t index) const;
  std::shared_ptr<ImageObject> RampStar(size_t index) const;
  std::shared_ptr<ImageObject> AttractStar(size_t index) const;
  const ModeList& ModeStack() const { return modeStack; }
  uint8_t PopIndex() const { return popIndex; }
  uint8_t ReelToggle() const { return reelToggle; }
  int32_t GreedToggle() const { return greedToggle; }
  bool RampVideosBlocked() const { return rampVideosBlocked; }
  uint32_t LastAttractTick() const { return lastAttractTick; }
  int32_t AttractCount() const { return attractCounter.Count(); }

  // The player layer of the first main video.
  static constexpr int kFirstVideoLayer = 10501;

 private:
  // Scene building, in Init's order.
  void MakeSingles(TZObject first, TZObject last,
                   std::array<std::shared_ptr<GameObject>, kTZObjectCount>& made);
  std::shared_ptr<GameObject> MakeMember(TZFamily family, size_t index, int x, int y,
                                         float fps = 0) const;
  void MakeImageRow(TZFamily family, std::weak_ptr<ImageObject>* members, size_t count);
  void MakeCoins();
  void MakeAttractStars();

  // Attract.
  void FollowVideo();
  void FollowModes();
  void DriftStars();
  void TwinkleOneStar();
  void PlayIdleAttract(uint32_t ticks);
  void ScatterStars();
  void SetStarsActive(bool active);
  void FlyComet();

  // Scene steps shared by the handlers; a missing object is skipped.
  void SetActive(TZObject object, bool active);
  void SetActive(const TZObjectList& objects, bool active);
  void SetInt(TZObject object, const char* key, int value);
  void Animate(TZObject object, const char* key, int from, int to, LerpFunc ease, int seconds,
               float delay = 0);
  std::shared_ptr<SpriteSheet> Sprite(TZObject object) const;
  // One full turn of the object in a second; every second again from the action given.
  void TurnOnce(TZObject object);
  void KeepTurning(TZObject object, const char* action, void (TZGame::*again)());

  // Mode stack steps.
  void PushMode(TZMode mode);
  // Runs the end routine of every name on the stack, oldest first, as the list knows them.
  void EndModes(TZModeList known);
  void EndMode(const std::string& name, TZModeList known);
  void RunModeEnd(TZModeEnd end);
  void StartVideoMode(TZMode mode, const std::string& path);
  void Flash();

  std::weak_ptr<Layer> layer;
  std::array<std::weak_ptr<GameObject>, kTZObjectCount> objects;
  std::array<std::weak_ptr<SpriteSheet>, kTZCoinCount> coins;
  std::array<std::weak_ptr<ImageObject>, kTZPopAwardCount> popAwards;
  std::array<std::weak_ptr<ImageObject>, kTZRampStarCount> rampStars;
  // The pop award shown next, 0 to 3.
  uint8_t popIndex = 0;
  std::array<std::weak_ptr<ImageObject>, kTZAttractStarCount> attractStars;
  // Which super slot reel strip scrolls next.
  uint8_t reelToggle = 0;
  // What Update last saw: a main video playing, a mode on the stack.
  bool lastVideoState = false;
  bool lastModeState = false;
  bool rampVideosBlocked = false;
  // Which greed foreground scrolls next, 0 or 1.
  int32_t greedToggle = 0;
  // When the last idle attract video started, or ended.
  uint32_t lastAttractTick = 0;
  // The running modes, oldest first; a name may be there more than once.
  ModeList modeStack;
  AttractCounter attractCounter;
  // The machine has 301 named sound commands; no names are known, so the log shows none.
  SoundNameTable soundNames;
};
