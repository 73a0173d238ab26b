#pragma once

#include <SDL.h>

#include <nlohmann/json.hpp>
#include <string>

// Typed reads of the members of an object description or animation command. Each throws
// nlohmann::json::type_error 302 when the member is missing or unsuitable (a colour that is
// not an array: 305); numbers are refused when the requested type cannot hold them.
namespace JsonFields {

const nlohmann::json& Require(const nlohmann::json& object, const std::string& key);
std::string String(const nlohmann::json& object, const std::string& key);
bool Bool(const nlohmann::json& object, const std::string& key);
// Truncated toward zero.
int Int(const nlohmann::json& object, const std::string& key);
// A finite number within +-2^30 (such floats end up as int pixels, frames and ticks).
float Float(const nlohmann::json& object, const std::string& key);
// A finite number.
double Number(const nlohmann::json& object, const std::string& key);
// A finite number truncated toward zero, left as a double so that callers range-check it.
double Whole(const nlohmann::json& object, const std::string& key);
// The first four elements, numbers 0 to 255, as r, g, b, a.
SDL_Color Colour(const nlohmann::json& object, const std::string& key);

// The same reads with a default for a member that is absent.
bool Bool(const nlohmann::json& object, const std::string& key, bool fallback);
int Int(const nlohmann::json& object, const std::string& key, int fallback);
SDL_Color Colour(const nlohmann::json& object, const std::string& key, SDL_Color fallback);

}  // namespace JsonFields
