/*
 * Reads typed fields from a JSON object and throws a type error naming the key when one is missing
 * or unsuitable. The readers build on Require, which finds the value, and on FiniteNumber and
 * InRange, which check numbers. Overloads with a fallback use it for an absent key. Numbers are
 * checked as doubles before they are narrowed.
 */
#include "display/JsonFields.h"

#include <cmath>
#include <limits>

namespace JsonFields {

namespace {
using json = nlohmann::json;

// Well inside the int range, so the float still truncates to an int after rounding.
constexpr double kFloatLimit = 1 << 30;

// Does not return, so callers can use the value right after their check. value is null when there
// is none to point at.
[[noreturn]] void Unsuitable(const std::string& key, const std::string& why, const json* value) {
  throw json::type_error::create(302, "\"" + key + "\" " + why, value);
}

double FiniteNumber(const json& value, const std::string& key) {
  if (!value.is_number()) Unsuitable(key, "must be a number", &value);
  double d = value.get<double>();
  if (!std::isfinite(d)) Unsuitable(key, "must be finite", &value);
  return d;
}

double InRange(const json& value, const std::string& key, double low, double high) {
  // Truncated before the comparison: with 0 to 255, 255.9 passes as 255 and 256 is refused.
  double d = std::trunc(FiniteNumber(value, key));
  if (d < low || d > high) Unsuitable(key, "is out of range", &value);
  return d;
}
}  // namespace

const json& Require(const json& object, const std::string& key) {
  // find on something other than an object gives end(), so that too is reported as missing. The
  // returned reference points into object and must not outlive it.
  auto it = object.find(key);
  if (it == object.end()) Unsuitable(key, "is missing", nullptr);
  return *it;
}

std::string String(const json& object, const std::string& key) {
  const json& v = Require(object, key);
  if (!v.is_string()) Unsuitable(key, "must be a string", &v);
  return v.get<std::string>();
}

bool Bool(const json& object, const std::string& key) {
  const json& v = Require(object, key);
  if (!v.is_boolean()) Unsuitable(key, "must be a boolean", &v);
  return v.get<bool>();
}

int Int(const json& object, const std::string& key) {
  return static_cast<int>(InRange(Require(object, key), key, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

float Float(const json& object, const std::string& key) {
  const json& v = Require(object, key);
  double d = FiniteNumber(v, key);
  // An int limit would not do: 2147483647 rounds up to 2147483648 as a float and no longer fits an
  // int.
  if (std::fabs(d) > kFloatLimit) Unsuitable(key, "is out of range", &v);
  return static_cast<float>(d);
}

double Number(const json& object, const std::string& key) {
  return FiniteNumber(Require(object, key), key);
}

// No range check here: the result may exceed int, so the caller must test it before casting.
double Whole(const json& object, const std::string& key) {
  return std::trunc(FiniteNumber(Require(object, key), key));
}

SDL_Color Colour(const json& object, const std::string& key) {
  const json& v = Require(object, key);
  // Id 305 sets a non-array apart from the 302 errors. Components past the fourth are ignored.
  if (!v.is_array()) throw json::type_error::create(305, "\"" + key + "\" must be an array", &v);
  if (v.size() < 4) Unsuitable(key, "needs four components", &v);
  auto part = [&](size_t i) { return static_cast<Uint8>(InRange(v[i], key, 0, 255)); };
  return SDL_Color{part(0), part(1), part(2), part(3)};
}

bool Bool(const json& object, const std::string& key, bool fallback) {
  // A key that is present but null or of the wrong type still throws; the fallback does not hide
  // it.
  return object.contains(key) ? Bool(object, key) : fallback;
}

int Int(const json& object, const std::string& key, int fallback) {
  return object.contains(key) ? Int(object, key) : fallback;
}

SDL_Color Colour(const json& object, const std::string& key, SDL_Color fallback) {
  return object.contains(key) ? Colour(object, key) : fallback;
}

}  // namespace JsonFields
