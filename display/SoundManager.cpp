/*
 * Loads sounds into banks by name and plays them through SDL_mixer, with effects and voices
 * sharing the mixing channels. A voice that starts over music lowers the music and has its channel
 * recorded; when the mixer reports a finished channel, the record is dropped, and the volume
 * returns once no recorded voice is left. That report can come from the mixer's thread, so the
 * list of voice channels is guarded by a mutex that is not held during calls into the mixer.
 */
#include "display/SoundManager.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kFrequency = 22050;
constexpr Uint16 kFormat = AUDIO_S16LSB;
constexpr int kOutputChannels = 2;
constexpr int kChunkSize = 512;
constexpr int kMixingChannels = 8;
constexpr int kFirstFreeChannel = -1;
}  // namespace

SoundManager* SoundManager::GetInstance() {
  static SoundManager* instance = new SoundManager();
  return instance;
}

SoundManager::SoundManager() {
  if (Mix_OpenAudio(kFrequency, kFormat, kOutputChannels, kChunkSize) < 0) {
    printf("%s\n", SDL_GetError());
    return;
  }
  audioOpen = true;
  if (Mix_AllocateChannels(kMixingChannels) < 0) throw "Could not allocate mixing channels";
  Mix_ChannelFinished(ChannelFinishedCallback);
}

void ChannelFinishedCallback(int channel) { SoundManager::GetInstance()->OnChannelFinished(channel); }

void SoundManager::LoadChunk(const ChunkBank& into, const std::string& name,
                             const std::string& path) {
  // Without a device this returns before the name check, so duplicate names and missing files
  // raise nothing.
  if (!audioOpen) return;
  printf("Loading %s %s %s\n", into.what, name.c_str(), path.c_str());
  if (into.bank.count(name)) throw into.taken;
  // The final 1 hands the opened file to the mixer, which closes it whether or not loading
  // succeeds.
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
  if (!chunk) throw into.failed;
  into.bank.emplace(name, chunk);
}

void SoundManager::LoadSfx(const std::string& name, const std::string& path) {
  LoadChunk({sfxBank, "SFX", "A sound with this key already exists", "Could not load SFX file"},
            name, path);
}

void SoundManager::LoadVoice(const std::string& name, const std::string& path) {
  LoadChunk({voiceBank, "voice", "A voice track with this key already exists",
             "Could not load voice file"},
            name, path);
}

void SoundManager::LoadMusic(const std::string& name, const std::string& path) {
  if (!audioOpen) return;
  printf("Loading music %s %s\n", name.c_str(), path.c_str());
  if (musicBank.count(name)) throw "A music track with this key already exists";
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (!music) throw "Could not load music file";
  musicBank.emplace(name, music);
}

void SoundManager::PlaySfx(const std::string& name, float) {
  if (!audioOpen) return;
  auto it = sfxBank.find(name);
  // With no free channel the call fails and the effect is dropped.
  if (it != sfxBank.end()) Mix_PlayChannel(kFirstFreeChannel, it->second, 0);
}

void SoundManager::PlayVoice(const std::string& name) {
  if (!audioOpen) return;
  auto it = voiceBank.find(name);
  if (it == voiceBank.end()) return;
  // Nonzero for paused music too, so a voice over paused music also lowers the volume and is
  // recorded.
  bool ducked = Mix_PlayingMusic() != 0;
  if (ducked) Mix_VolumeMusic(kDuckedVolume);
  // The channel is recorded before the voice plays on it, so even a voice that finishes at
  // once on the mixer's thread is forgotten again.
  int channel = Mix_GroupAvailable(-1);
  if (ducked && channel >= 0) {
    // Released at the end of this block, before Mix_PlayChannel. The mixer holds its own lock
    // while it runs the finished callback, which waits for voiceLock, so holding both here could
    // deadlock.
    std::lock_guard<std::mutex> lock(voiceLock);
    voiceChannels.push_back(channel);
  }
  bool playing = channel >= 0 && Mix_PlayChannel(channel, it->second, 0) >= 0;
  // A voice that failed to start restores the volume only if no other is recorded. With channel 2
  // still speaking and no channel free, the list stays {2} and the music stays low.
  if (ducked && !playing && ForgetVoice(channel)) Mix_VolumeMusic(kFullVolume);
}

// Channels that were never recorded are accepted: an effect that ends while a voice is recorded
// changes nothing and gets false, and with an empty list it gets true, which merely sets full
// volume again.
bool SoundManager::ForgetVoice(int channel) {
  std::lock_guard<std::mutex> lock(voiceLock);
  auto it = std::find(voiceChannels.begin(), voiceChannels.end(), channel);
  if (it != voiceChannels.end()) voiceChannels.erase(it);
  return voiceChannels.empty();
}

void SoundManager::PlayMusic(const std::string& name, bool loop) {
  if (!audioOpen) return;
  auto it = musicBank.find(name);
  if (it == musicBank.end()) return;
  // Undoes any earlier lowering, so music started during a voice plays at full volume.
  Mix_VolumeMusic(kFullVolume);
  Mix_PlayMusic(it->second, loop ? -1 : 0);
}

void SoundManager::PauseMusic() {
  if (!audioOpen) return;
  // Paused music still counts as playing to the mixer, so paused is asked first.
  if (Mix_PausedMusic())
    Mix_ResumeMusic();
  else if (Mix_PlayingMusic())
    Mix_PauseMusic();
}

void SoundManager::StopMusic() {
  if (!audioOpen) return;
  if (Mix_PlayingMusic() || Mix_PausedMusic()) Mix_HaltMusic();
}

void SoundManager::OnChannelFinished(int channel) {
  if (!audioOpen) return;
  // The lock is released before the mixer is called.
  if (ForgetVoice(channel)) Mix_VolumeMusic(kFullVolume);
}
