#pragma once

class RemoteCommand;

// Remote commands on the sound banks.
namespace SoundCommands {
void LoadSfx(RemoteCommand& c);
void LoadVoice(RemoteCommand& c);
void LoadMusic(RemoteCommand& c);
void PlaySfx(RemoteCommand& c);
void PlayMusic(RemoteCommand& c);
void PauseMusic(RemoteCommand& c);
void StopMusic(RemoteCommand& c);
void PlayVoice(RemoteCommand& c);
void SetLevels(RemoteCommand& c);
}  // namespace SoundCommands
