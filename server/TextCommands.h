#pragma once

class RemoteCommand;

// Remote commands on text objects and the fonts they use.
namespace TextCommands {
void SetText(RemoteCommand& c);
void SetTextBlink(RemoteCommand& c);
void CreateTextObject(RemoteCommand& c);
void SetTextFont(RemoteCommand& c);
void SetTextShadow(RemoteCommand& c);
void SetTextForeground(RemoteCommand& c);
void SetTextBackground(RemoteCommand& c);
void FadeTextTo(RemoteCommand& c);
void LoadFont(RemoteCommand& c);
void UnloadFont(RemoteCommand& c);
}  // namespace TextCommands
