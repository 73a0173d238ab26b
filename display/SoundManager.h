#pragma once

#include <SDL_mixer.h>

#include <list>
#include <map>
#include <mutex>
#include <string>

// The process-wide sound banks: effects and voices on the mixer's channels, music on its music
// stream. Music is turned down while voices play over it. Without an audio device every
// operation does nothing.
class SoundManager {
 public:
  // The instance, created on first use and never destroyed.
  static SoundManager* GetInstance();

  SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // Each throws a C string when the name is taken or the file cannot be loaded.
  void LoadSfx(const std::string& name, const std::string& path);
  void LoadVoice(const std::string& name, const std::string& path);
  void LoadMusic(const std::string& name, const std::string& path);

  // pan is accepted and has no effect.
  void PlaySfx(const std::string& name, float pan);
  void PlayVoice(const std::string& name);
  void PlayMusic(const std::string& name, bool loop);
  // Pauses playing music, or resumes paused music.
  void PauseMusic();
  void StopMusic();

  // On the mixer's thread, whenever a mixing channel finishes.
  void OnChannelFinished(int channel);

  bool IsOpen() const { return audioOpen; }

  static constexpr int kFullVolume = MIX_MAX_VOLUME;
  static constexpr int kDuckedVolume = MIX_MAX_VOLUME / 2;

 private:
  struct ChunkBank {
    std::map<std::string, Mix_Chunk*>& bank;
    const char* what;
    const char* taken;
    const char* failed;
  };
  void LoadChunk(const ChunkBank& into, const std::string& name, const std::string& path);
  // Forgets the voice on that channel; true when no recorded voice remains.
  bool ForgetVoice(int channel);

  std::map<std::string, Mix_Chunk*> sfxBank;
  std::map<std::string, Mix_Chunk*> voiceBank;
  std::map<std::string, Mix_Music*> musicBank;
  // Channels of voices that started while music played, in start order.
  std::list<int> voiceChannels;
  std::mutex voiceLock;
  bool audioOpen = false;
};

// Registered with Mix_ChannelFinished.
void ChannelFinishedCallback(int channel);
