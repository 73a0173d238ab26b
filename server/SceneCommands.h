#pragma once

class RemoteCommand;

// Remote commands on clients, layers and any display object.
namespace SceneCommands {
void Echo(RemoteCommand& c);
void KillClients(RemoteCommand& c);
void Reset(RemoteCommand& c);
void CreateLayer(RemoteCommand& c);
void SetLayerActive(RemoteCommand& c);
void RemoveLayer(RemoteCommand& c);
void MoveObject(RemoteCommand& c);
void SetActive(RemoteCommand& c);
void RemoveObject(RemoteCommand& c);
void TweenTo(RemoteCommand& c);
void ScaleTo(RemoteCommand& c);
void SetProperty(RemoteCommand& c);
void Invoke(RemoteCommand& c);
}  // namespace SceneCommands
