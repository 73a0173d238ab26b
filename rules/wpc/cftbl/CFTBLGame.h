#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/BaseGame.h"
#include "game/ModeList.h"
#include "rules/wpc/AttractCounter.h"
#include "rules/wpc/SoundNameTable.h"
#include "rules/wpc/cftbl/CFTBLSceneTable.h"

class GameObject;
class Layer;

// The rule set of the CFTBL machine, driven by its sound commands: random videos from the
// asset folders, sling bubbles, a turning whirlpool, a KISS overlay, and an idle attract video.
class CFTBLGame : public BaseGame {
 public:
  CFTBLGame();

  void Init() override;
  // Logs the command's name, then dispatches it.
  void OnSoundCommand(const uint8_t* bytes, int count) override;
  void Update(uint32_t ticks) override;

  std::string FindSoundName(uint8_t sound, uint8_t bank) const;

  // Nothing calls or schedules these.
  void NextAttract();
  void PlayAttractVideo();
  void ClearModes();
  void GameStarting();

  // Sound handlers.
  void StartSnackBar(uint8_t sound, uint8_t bank);
  void StartMultiball(uint8_t sound, uint8_t bank);
  void PlayMoveYourCarVideo(uint8_t sound, uint8_t bank);
  void PlaySnackBarOpenVideo(uint8_t sound, uint8_t bank);
  void PlayShootLeftRampVideo(uint8_t sound, uint8_t bank);
  void PlayShootRightRampVideo(uint8_t sound, uint8_t bank);
  void PlayFilmVideo(uint8_t sound, uint8_t bank);
  void SuspendAttract(uint8_t sound, uint8_t bank);
  void ResumeAttract(uint8_t sound, uint8_t bank);
  void EndModeVideos(uint8_t sound, uint8_t bank);
  void Slings(uint8_t sound, uint8_t bank);
  void StartWhirlpool(uint8_t sound, uint8_t bank);
  void KissLetterK(uint8_t sound, uint8_t bank);
  void KissLetterI(uint8_t sound, uint8_t bank);
  void KissLetterS(uint8_t sound, uint8_t bank);
  void KissComplete(uint8_t sound, uint8_t bank);
  void JackpotScored(uint8_t sound, uint8_t bank);
  void CreatureFound(uint8_t sound, uint8_t bank);

  // Sequences; most also run as delayed actions.
  void AnimateWhirlpool();
  void ShowKiss();
  void KissPulseUp();
  void KissPulseDown();
  void KissEnd();
  void ResumeMultiball();
  void MarkKissInactive();

  bool IsModeActive(const std::string& mode) const { return modeStack.IsActive(mode); }
  void RemoveMode(const std::string& mode) { modeStack.Remove(mode); }

  // The scene object, or null when it was never made or is gone from the scene.
  std::shared_ptr<GameObject> SceneObject(CFTBLSceneObject which) const {
    return scene[which].lock();
  }
  std::shared_ptr<GameObject> CurrentKissLetter() const { return currentKissLetter.lock(); }
  const ModeList& Modes() const { return modeStack; }
  bool MultiballActive() const { return multiballActive; }
  bool KissCompleteShowing() const { return kissComplete; }
  uint32_t LastAttractTick() const { return lastAttractTick; }
  uint8_t WhirlpoolTurns() const { return whirlpoolTurns; }
  int32_t AttractCount() const { return attractCounter.Count(); }
  int32_t AttractSuppressed() const { return attractSuppressed; }

 private:
  // Makes the row's object and keeps a handle on it.
  std::shared_ptr<GameObject> Make(CFTBLSceneObject which);
  void SetActive(CFTBLSceneObject which, bool active);
  bool IdleAttractDue(uint32_t ticks) const;
  void PlayIdleAttract(uint32_t ticks);
  void PlayRandomVideo(const char* folder);
  void ShowLetter(CFTBLSceneObject letter);
  void PulseCurrentLetter(int from, int to);

  std::weak_ptr<Layer> layer;
  std::array<std::weak_ptr<GameObject>, kCFTBLSceneObjectCount> scene;
  std::weak_ptr<GameObject> currentKissLetter;
  bool multiballActive = false;
  bool kissComplete = false;
  // Start tick of the last idle attract video plus 180000.
  uint32_t lastAttractTick = 0;
  uint8_t whirlpoolTurns = 0;
  uint32_t lastLeftSlingTick = 0;
  uint32_t lastRightSlingTick = 0;
  // Only "mega_menu" is ever pushed.
  ModeList modeStack;
  AttractCounter attractCounter;
  int32_t attractSuppressed = 0;
  // No names are known for the machine's sound commands: the log line carries an empty one.
  SoundNameTable soundNames;
};
