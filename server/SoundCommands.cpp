/*
 * Passes sound commands to the SoundManager singleton, reading their members on the way; no state
 * is kept here. Loading takes a "name" and a "filePath", and playing refers to the sound by "name"
 * alone.
 */
#include "server/SoundCommands.h"

#include "display/SoundManager.h"
#include "server/RemoteCommand.h"

namespace SoundCommands {
namespace {
SoundManager* Sounds() { return SoundManager::GetInstance(); }
}  // namespace

void LoadSfx(RemoteCommand& c) { Sounds()->LoadSfx(c.String("name"), c.FilePath("filePath")); }

void LoadVoice(RemoteCommand& c) {
  Sounds()->LoadVoice(c.String("name"), c.FilePath("filePath"));
}

void LoadMusic(RemoteCommand& c) {
  Sounds()->LoadMusic(c.String("name"), c.FilePath("filePath"));
}

// "pan" is optional and falls back to 0.
void PlaySfx(RemoteCommand& c) { Sounds()->PlaySfx(c.String("name"), c.Float("pan", 0.0f)); }

// Music loops unless the command says otherwise.
void PlayMusic(RemoteCommand& c) { Sounds()->PlayMusic(c.String("name"), c.Bool("loop", true)); }

void PauseMusic(RemoteCommand&) { Sounds()->PauseMusic(); }

void StopMusic(RemoteCommand&) { Sounds()->StopMusic(); }

void PlayVoice(RemoteCommand& c) { Sounds()->PlayVoice(c.String("name")); }

void SetLevels(RemoteCommand&) {}
}  // namespace SoundCommands
