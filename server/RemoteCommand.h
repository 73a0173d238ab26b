#pragma once

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "display/GameObject.h"
#include "display/Layer.h"
#include "server/RemoteLog.h"

class CommandDispatcher;

// One remote command being run: its JSON, its target layer and object, and typed reads of its
// members. A missing or unsuitable member is the JSON library's type error; numbers are
// range-checked before conversion, and booleans count as 0 and 1.
class RemoteCommand {
 public:
  RemoteCommand(const nlohmann::json& json, const CommandDispatcher& dispatcher,
                RemoteLog* log = nullptr)
      : json(json), log(log), dispatcher(dispatcher) {}

  std::string String(const char* key) const;
  bool Bool(const char* key) const;
  bool Bool(const char* key, bool fallback) const;
  int Int(const char* key) const;
  int Int(const char* key, int low, int high) const;
  float Float(const char* key) const;
  float Float(const char* key, float fallback) const;
  SDL_Color Colour(const char* key) const;
  const nlohmann::json& Any(const char* key) const;
  bool Has(const char* key) const { return json.contains(key); }
  // A file under the asset folder; throws for anything else.
  std::string FilePath(const char* key) const;

  // The target object as the kind the command needs, or null with a line on stderr.
  template <typename T>
  T* As(const char* kind) const {
    T* target = dynamic_cast<T*>(object.get());
    if (!target)
      Skip(object->TryGet<std::string>("name").value_or("?") + " is not a " + kind);
    return target;
  }
  // One line, through the sending client's log, for a command that does nothing.
  void Skip(const std::string& why) const;

  // Onto the target layer; a name already used there destroys the new object and throws.
  void AddToLayer(std::shared_ptr<GameObject> created) const;
  void PrintAgain() const;
  void Broadcast(const nlohmann::json& value) const;

  const nlohmann::json& json;
  RemoteLog* const log;
  std::shared_ptr<Layer> layer;
  std::shared_ptr<GameObject> object;
  // Set by a command that ends the dispatcher call; the rest waits for the next one.
  bool endCall = false;

 private:
  const CommandDispatcher& dispatcher;
};
