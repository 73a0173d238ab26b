#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "game/DelayedAction.h"
#include "game/InputWait.h"
#include "game/SoundCommand.h"
#include "game/SoundRow.h"
#include "game/VideoPlayers.h"

class GameObject;
class Layer;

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

  // The registered game instance; while none is, one plain BaseGame, made on first use.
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
  // What may end the run loop's sleep between passes; nothing unless the rule set reads a device.
  virtual InputWait InputToWaitFor() const { return {}; }

  void ScheduleAction(const std::string& name, int delay, ActionCallback callback, void* argument);
  void ScheduleAction(const std::string& name, int delay, ActionCallback callback);
  // Refused while the delayed actions run.
  void CancelAction(const std::string& name);

  void AddSoundCallback(uint8_t sound, uint8_t bank, SoundCallback callback);
  void RemoveSoundCallback(uint8_t sound, uint8_t bank);
  uint32_t TimeSinceSound(uint8_t sound, uint8_t bank) const;
  // Registers the rows in table order, each as AddSoundCallback does.
  template <class Game, size_t N>
  void AddSoundCallbacks(const SoundRow<Game> (&table)[N]) {
    for (const SoundRow<Game>& row : table)
      AddSoundCallback(row.sound, row.bank, BindSound(row.handler));
  }

  // A member of the rule set as a callback; Game is the class of this object or a base of it.
  template <class Game>
  ActionCallback BindAction(void (Game::*member)()) {
    Game* game = As<Game>();
    return [game, member](void*) { (game->*member)(); };
  }
  template <class Game>
  SoundCallback BindSound(void (Game::*member)(uint8_t sound, uint8_t bank)) {
    Game* game = As<Game>();
    return [game, member](uint8_t sound, uint8_t bank) { (game->*member)(sound, bank); };
  }
  template <class Game>
  VideoCallback BindVideo(void (Game::*member)()) {
    Game* game = As<Game>();
    return [game, member] { (game->*member)(); };
  }

  // The boot scene; none when a remote client removed it.
  static std::shared_ptr<Layer> BootScene();
  // Adds the object to the layer; skipped without layer or object. A name a remote client took
  // first keeps its object, with one line; the rule set goes on without this one.
  static void AddToScene(const std::shared_ptr<Layer>& layer,
                         const std::shared_ptr<GameObject>& object);
  static void AddToBootScene(const std::shared_ptr<GameObject>& object) {
    AddToScene(BootScene(), object);
  }
  // Act on the object of that name on the boot scene; a missing object is skipped.
  void DeactivateObjectAfter(int delay, const std::string& name);
  void PauseObjectFor(int delay, const std::string& name);
  void OnDeactivateObject(const std::string& name);
  void OnUnpauseObject(const std::string& name);

  static std::string AssetPath(const std::string& relative);
  // Full path of a random ".mp4" file of the asset folder; "" when it holds none.
  static std::string RandomVideo(const std::string& folder);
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
  template <class Game>
  Game* As() {
    static_assert(std::is_base_of<BaseGame, Game>::value, "a member of a rule set");
    return static_cast<Game*>(this);
  }
  void RunActions(uint32_t ticks);
  void ReapVideos();

  uint64_t actionSequence = 0;
  VideoPlayers players;
};
