/*
 * Runs what the rule sets share: callbacks keyed by sound and bank, delayed actions keyed by name,
 * and the players of the main and the interjected video. A sound command calls its callback at
 * once; delayed work waits for Update, which runs the due actions and then looks for ended
 * players. An object's timed pause or deactivation and the late kill of a replaced video are
 * entries in the same action map, where a name holds one pending action.
 */
#include "game/BaseGame.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "core/Clock.h"
#include "core/Paths.h"
#include "core/Utilities.h"
#include "display/DisplayManager.h"

namespace {

BaseGame* instance = nullptr;
// Made when the instance is asked for before any rule set registers; held apart from the
// instance, so a registration never drops it.
BaseGame* plainInstance = nullptr;

std::shared_ptr<GameObject> FindBootObject(const std::string& name) {
  auto layer = BaseGame::BootScene();
  return layer ? layer->FindObject(name) : nullptr;
}

// The pid travels inside the pointer value itself, so there is nothing to allocate or free;
// ArgumentPid turns it back.
void* PidArgument(pid_t pid) { return reinterpret_cast<void*>(static_cast<intptr_t>(pid)); }

pid_t ArgumentPid(void* argument) {
  return static_cast<pid_t>(reinterpret_cast<intptr_t>(argument));
}

}  // namespace

BaseGame::BaseGame() = default;

BaseGame* BaseGame::GetInstance() {
  if (instance) return instance;
  if (!plainInstance) plainInstance = new BaseGame();
  return plainInstance;
}

void BaseGame::SetInstance(BaseGame* game) { instance = game; }

void BaseGame::SetVideoPlayer(const std::string& path) { VideoPlayers::SetProgram(path); }

const std::string& BaseGame::VideoPlayer() { return VideoPlayers::Program(); }

void BaseGame::OnSoundCommand(const uint8_t* bytes, int count) {
  lastSoundTick = Clock::Now();
  // Longer commands still count in lastSoundTick but reach no callback.
  if (count > 2) return;
  const SoundCommand command = SoundCommand::Decode(bytes, count);
  const uint16_t key = command.Key();
  // Recorded before the lookup, so TimeSinceSound also knows sounds that have no callback.
  soundTicks[key] = Clock::Now();
  printf("Callback index triggered = %u\n", key);
  auto it = soundCallbacks.find(key);
  if (it == soundCallbacks.end() || !it->second) return;
  // A copy, so the callback may replace or remove its own registration.
  SoundCallback callback = it->second;
  callback(command.sound, command.bank);
}

void BaseGame::Update(uint32_t ticks) {
  RunActions(ticks);
  // Comes after RunActions has lowered runningActions, so CancelAction works in the video
  // callbacks.
  ReapVideos();
}

void BaseGame::ScheduleAction(const std::string& name, int delay, ActionCallback callback,
                              void* argument) {
  // An action already pending under the name is overwritten: scheduling again restarts the delay
  // and does not queue a second run.
  DelayedAction& action = actions[name];
  action.due = Clock::Now() + static_cast<uint32_t>(delay);
  action.sequence = ++actionSequence;
  action.callback = std::move(callback);
  action.argument = argument;
}

void BaseGame::ScheduleAction(const std::string& name, int delay, ActionCallback callback) {
  ScheduleAction(name, delay, std::move(callback), nullptr);
}

void BaseGame::CancelAction(const std::string& name) {
  if (runningActions) return;
  actions.erase(name);
}

void BaseGame::RunActions(uint32_t ticks) {
  runningActions = true;
  std::vector<std::pair<std::string, uint64_t>> ran;
  // Goes through the map in name order, not by due time; entries that ran stay in it until the
  // loop is over.
  for (auto it = actions.begin(); it != actions.end();) {
    const std::string name = it->first;
    if (Clock::Reached(ticks, it->second.due)) {
      ran.emplace_back(name, it->second.sequence);
      if (it->second.callback) {
        // Copies: the callback may re-schedule its own name, replacing this entry.
        ActionCallback callback = it->second.callback;
        callback(it->second.argument);
      } else {
        fprintf(stderr, "Delayed action %s has no callback; dropped\n", name.c_str());
      }
    }
    // Searched by name because a callback may change the map: after "b", an added "c" is still
    // visited in this pass, while an added "a" waits for the next.
    it = actions.upper_bound(name);
  }
  for (const auto& [name, sequence] : ran) {
    auto it = actions.find(name);
    // A callback that scheduled its own name again gave the entry a new sequence, say 8 after 7,
    // and that entry must stay.
    if (it != actions.end() && it->second.sequence == sequence) actions.erase(it);
  }
  runningActions = false;
}

void BaseGame::AddSoundCallback(uint8_t sound, uint8_t bank, SoundCallback callback) {
  const uint16_t key = SoundKey(sound, bank);
  soundCallbacks[key] = std::move(callback);
  printf("Added callback at index %u\n", key);
}

void BaseGame::RemoveSoundCallback(uint8_t sound, uint8_t bank) {
  soundCallbacks.erase(SoundKey(sound, bank));
}

uint32_t BaseGame::TimeSinceSound(uint8_t sound, uint8_t bank) const {
  const uint32_t now = Clock::Now();
  auto it = soundTicks.find(SoundKey(sound, bank));
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x100 is 512. A
  // sound not heard yet gives the clock's own value.
  return it == soundTicks.end() ? now : now - it->second;
}

std::shared_ptr<Layer> BaseGame::BootScene() {
  return DisplayManager::GetInstance()->GetLayer(DisplayManager::kBootScene);
}

void BaseGame::AddToScene(const std::shared_ptr<Layer>& layer,
                          const std::shared_ptr<GameObject>& object) {
  if (!layer || !object) return;
  try {
    layer->AddObject(object);
  } catch (const char* error) {
    fprintf(stderr, "Scene object %s not added: %s\n",
            object->Get<std::string>("name").c_str(), error);
  }
}

void BaseGame::DeactivateObjectAfter(int delay, const std::string& name) {
  // The object is looked up when the delay is over instead of being held, so one removed meanwhile
  // is skipped. A second call for the same name restarts the delay.
  ScheduleAction("deactivate_" + name, delay, [this, name](void*) { OnDeactivateObject(name); });
}

void BaseGame::PauseObjectFor(int delay, const std::string& name) {
  if (auto object = FindBootObject(name)) object->Set("paused", true);
  ScheduleAction("unpause_" + name, delay, [this, name](void*) { OnUnpauseObject(name); });
}

void BaseGame::OnDeactivateObject(const std::string& name) {
  if (auto object = FindBootObject(name)) object->Set("active", false);
}

void BaseGame::OnUnpauseObject(const std::string& name) {
  if (auto object = FindBootObject(name)) object->Set("paused", false);
}

std::string BaseGame::AssetPath(const std::string& relative) { return Paths::kAssetDir + relative; }

std::string BaseGame::RandomVideo(const std::string& folder) {
  return GetRandomFile(AssetPath(folder), "mp4");
}

void BaseGame::PlayVideo(const std::string& path, bool loop, VideoCallback callback,
                         bool keepRendering) {
  if (path == currentVideoPath) return;
  printf("[%u] Got video play request for %s (current video path is %s)\n", Clock::Now(),
         path.c_str(), currentVideoPath.c_str());
  currentVideoPath = path;
  if (videoPlaying) {
    // The new player gets a layer one higher while the old one is left running for about 4000 ms,
    // so the two overlap.
    ++videoLayer;
    const pid_t replaced = players.ReplaceMain();
    printf("[%u] Stopping current video (delayed) pid = %d\n", Clock::Now(), replaced);
    videoDoneCallback = nullptr;
    // The random suffix gives each replaced player its own kill; under a fixed name, a second
    // change within four seconds would overwrite the first one's.
    ScheduleAction(
        "kill_vid_" + RandomString(10), 4000, [this](void* pid) { KillVideo(pid); },
        PidArgument(replaced));
  }
  printf("[%u] Playing video %s    layer=%d\n", Clock::Now(), path.c_str(), videoLayer);
  this->keepRendering = keepRendering;
  if (!players.StartMain(path, loop, videoWindow, videoOrientation, videoLayer)) {
    // A replaced player is no longer the main one: reaping finds none and clears the flag.
    printf("Could not fork video process\n");
    return;
  }
  videoPlaying = true;
  videoDoneCallback = std::move(callback);
}

bool BaseGame::InterjectVideo(const std::string& path, VideoCallback callback) {
  if (interjectedPlaying) return false;
  printf("Interjecting video %s\n", path.c_str());
  if (!players.StartInterjected(path)) {
    printf("Could not fork video process\n");
    return false;
  }
  interjectedPlaying = true;
  interjectedDoneCallback = std::move(callback);
  CancelAction("interjected_safety_cutoff");
  return true;
}

void BaseGame::StopVideo() {
  if (!videoPlaying) return;
  // Cleared so that a stopped video does not count as finished and call back.
  videoDoneCallback = nullptr;
  players.StopMain();
  videoPlaying = false;
}

void BaseGame::KillVideo(void* argument) {
  const pid_t pid = ArgumentPid(argument);
  if (pid == 0) {
    printf("EEEE: I was instructed to kill a video, but the supplied pid is null\n");
    return;
  }
  printf("[%u] KILLING VIDEO NOW %d\n", Clock::Now(), pid);
  printf("PID = %d\n", pid);
  players.KillReplaced(pid);
  printf("[%u] Video killed\n", Clock::Now());
}

void BaseGame::OnInterjectedVideoDone() {
  if (!interjectedPlaying) return;
  // Lowered before the callback runs, so the callback may interject the next video.
  interjectedPlaying = false;
  if (interjectedDoneCallback) {
    VideoCallback callback = std::move(interjectedDoneCallback);
    // A moved-from std::function has an unspecified value, hence the explicit reset; done before
    // the call, it cannot wipe a callback that a new interjection stores.
    interjectedDoneCallback = nullptr;
    printf("Interjected video done playing... calling callback\n");
    callback();
  }
  printf("Interjected video done playing... end of routine\n");
}

void BaseGame::ReapVideos() {
  if (videoPlaying && players.MainEnded()) {
    printf("Video done playing... doing cleanup routine\n");
    // Lowered first, so a PlayVideo from the callback does not treat the ended player as one to
    // replace.
    videoPlaying = false;
    if (videoDoneCallback) {
      VideoCallback callback = std::move(videoDoneCallback);
      videoDoneCallback = nullptr;
      printf("Video done playing... calling callback\n");
      callback();
    }
    printf("[%u] Video done playing... end of routine\n", Clock::Now());
  }
  if (interjectedPlaying && players.InterjectedEnded()) {
    CancelAction("interjected_safety_cutoff");
    OnInterjectedVideoDone();
  }
}
