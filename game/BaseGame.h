#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/DelayedAction.h"
#include "game/SoundCommand.h"
#include "game/VideoPlayers.h"

class GameObject;

// Base of every rule set: sound dispatch, named delayed actions, the process-wide game instance
// and the full-screen videos, whose player processes VideoPlayers runs. Everything runs on the
// run loop's thread.
class BaseGame {
 public:
  using SoundCallback = std::function<void(uint8_t sound, uint8_t bank)>;
  using VideoCallback = std::function<void()>;

  BaseGame();
  BaseGame(const BaseGame&) = delete;
  BaseGame& operator=(const BaseGame&) = delete;

  // The registered game instance; a plain BaseGame is made when none is registered.
  static BaseGame* GetInstance();
  // The rule-set factory registers every rule set it makes.
  static void SetInstance(BaseGame* game);

  // Program that plays the videos; tests point it at a stand-in.
  static void SetVideoPlayer(const std::string& path);
  static const std::string& VideoPlayer();

  virtual void Init() {}
  virtual void OnSoundCommand(const uint8_t* bytes, int count);
  virtual void GrabFrame() {}
  virtual void SpareHook(uint8_t, uint8_t) {}
  // Runs the due delayed actions, then reaps ended video players.
  virtual void Update(uint32_t ticks);

  void ScheduleAction(const std::string& name, int delay, ActionCallback callback, void* argument);
  void ScheduleAction(const std::string& name, int delay, ActionCallback callback);
  // Refused while the delayed actions run.
  void CancelAction(const std::string& name);

  void AddSoundCallback(uint8_t sound, uint8_t bank, SoundCallback callback);
  void RemoveSoundCallback(uint8_t sound, uint8_t bank);
  uint32_t TimeSinceSound(uint8_t sound, uint8_t bank) const;

  // Adds the object to the boot scene; skipped when that layer is missing.
  static void AddToBootScene(const std::shared_ptr<GameObject>& object);
  // Act on the object of that name on the boot scene; a missing object is skipped.
  void DeactivateObjectAfter(int delay, const std::string& name);
  void PauseObjectFor(int delay, const std::string& name);
  void OnDeactivateObject(const std::string& name);
  void OnUnpauseObject(const std::string& name);

  static std::string AssetPath(const std::string& relative);
  void PlayVideo(const std::string& path, bool loop = false, VideoCallback callback = nullptr,
                 bool keepRendering = false);
  // Returns true when the player started and the callback was stored.
  bool InterjectVideo(const std::string& path, VideoCallback callback = nullptr);
  void StopVideo();
  // Action callback; the argument carries the process id of a replaced player.
  void KillVideo(void* argument);
  void OnInterjectedVideoDone();
  const VideoPlayers& Players() const { return players; }

  std::map<uint16_t, SoundCallback> soundCallbacks;
  std::map<uint16_t, uint32_t> soundTicks;
  std::map<std::string, DelayedAction> actions;
  bool videoPlaying = false;
  bool interjectedPlaying = false;
  bool keepRendering = false;
  uint32_t lastSoundTick = 0;
  VideoCallback videoDoneCallback;
  VideoCallback interjectedDoneCallback;
  std::string videoWindow = "0,0,1280,390";
  std::string videoOrientation = "0";
  int videoLayer = 1000;
  bool runningActions = false;
  std::string currentVideoPath;

 protected:
  // Instances are never destroyed through a BaseGame pointer.
  ~BaseGame() = default;

 private:
  static uint16_t SoundKey(uint8_t sound, uint8_t bank) { return SoundCommand{sound, bank}.Key(); }
  void RunActions(uint32_t ticks);
  void ReapVideos();

  uint64_t actionSequence = 0;
  VideoPlayers players;
};
