/*
 * Reads a command's members through JsonFields and passes paths, log lines and broadcasts on to
 * the parts that handle them. Bad input throws, so a handler has no error codes to test and the
 * dispatcher's catch ends the command.
 */
#include "server/RemoteCommand.h"

#include "display/JsonFields.h"
#include "server/CommandDispatcher.h"

std::string RemoteCommand::String(const char* key) const { return JsonFields::String(json, key); }

bool RemoteCommand::Bool(const char* key) const { return JsonFields::Bool(json, key); }

bool RemoteCommand::Bool(const char* key, bool fallback) const {
  return JsonFields::Bool(json, key, fallback);
}

int RemoteCommand::Int(const char* key) const {
  const nlohmann::json& v = Any(key);
  // Booleans are handled first: true gives 1 and false gives 0, while other types go on to
  // JsonFields.
  return v.is_boolean() ? v.get<bool>() : JsonFields::Int(json, key);
}

int RemoteCommand::Int(const char* key, int low, int high) const {
  int v = Int(key);
  // Both bounds are allowed: with 0 and 128, 128 passes and 129 throws.
  if (v < low || v > high)
    throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" is out of range",
                                             &Any(key));
  return v;
}

float RemoteCommand::Float(const char* key) const {
  const nlohmann::json& v = Any(key);
  return v.is_boolean() ? v.get<bool>() : JsonFields::Float(json, key);
}

float RemoteCommand::Float(const char* key, float fallback) const {
  // The fallback covers a missing key only; a present but unsuitable value still throws.
  return Has(key) ? Float(key) : fallback;
}

SDL_Color RemoteCommand::Colour(const char* key) const { return JsonFields::Colour(json, key); }

const nlohmann::json& RemoteCommand::Any(const char* key) const {
  return JsonFields::Require(json, key);
}

std::string RemoteCommand::FilePath(const char* key) const {
  return dispatcher.Assets().Resolve(String(key));
}

void RemoteCommand::AddToLayer(std::shared_ptr<GameObject> created) const {
  try {
    layer->AddObject(created);
  } catch (...) {
    // AddObject was given the pointer without a move, so it can still be used here. The rethrow
    // lets the dispatcher report the cause.
    created->Destroy();
    throw;
  }
}

void RemoteCommand::Skip(const std::string& why) const {
  RemoteLog::Report(log, "Remote command skipped: " + why);
}

void RemoteCommand::PrintAgain() const { printf("%s\n", json.dump().c_str()); }

void RemoteCommand::Broadcast(const nlohmann::json& value) const { dispatcher.Broadcast(value); }
