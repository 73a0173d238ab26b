#pragma once

class RemoteCommand;

// Remote commands that build images, rectangles, videos and sprite sheets, and drive them.
namespace ObjectCommands {
void CreateObject(RemoteCommand& c);
void CreateImageObject(RemoteCommand& c);
void CreateRectangle(RemoteCommand& c);
void SetRectangleColor(RemoteCommand& c);
void CreateVideoObject(RemoteCommand& c);
void PlayVideo(RemoteCommand& c);
void CreateSpriteSheet(RemoteCommand& c);
void PlaySpriteFromSheet(RemoteCommand& c);
}  // namespace ObjectCommands
