#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "display/Animation.h"

// Base of every display object: a bag of named properties and eight animation slots.
class GameObject {
 public:
  static constexpr int kSlotCount = 8;

  GameObject(const std::string& name, int x, int y, int w, int h, int renderOrder, bool active);
  virtual ~GameObject();
  // Builds a display object from its description ("objectType" and the keys of that kind),
  // not yet placed in a layer. Null for an unknown kind, an unregistered font or a text that
  // does not fit (TextObject::Fits); throws the JSON type error of a missing or mistyped key,
  // and what the kind's constructor throws.
  static std::shared_ptr<GameObject> Create(const nlohmann::json& description);

  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  virtual void Destroy() {}
  virtual void Update(uint32_t ticks);
  virtual void Render(SDL_Renderer* renderer);
  virtual void Notify(int) {}
  // Returns false when the animation was refused (bad easing value).
  virtual bool AddAnimation(const std::string& lval, int startVal, int endVal, float delay,
                            LerpFunc func, int duration);
  // Runs an animation command ("func_name" and its arguments). Throws the JSON type error of a
  // missing or mistyped member; refuses out-of-range values with a line on stderr.
  virtual void Invoke(const nlohmann::json& command);

  template <typename T>
  void Set(const std::string& key, const T& value) {
    properties[key] = value;
    dirty = true;
  }

  // The key's value converted to T; throws nlohmann::json::type_error (302) when the key is
  // missing or its value does not suit T, or a number is out of T's range.
  template <typename T>
  T Get(const std::string& key) const {
    auto it = properties.find(key);
    if (it == properties.end()) return nlohmann::json().get<T>();
    return Convert<T>(*it);
  }

  // Non-throwing read for keys that outside writes can change.
  template <typename T>
  std::optional<T> TryGet(const std::string& key) const {
    try {
      return Get<T>(key);
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
  }

  bool Has(const std::string& key) const { return properties.contains(key); }
  const nlohmann::json& Properties() const { return properties; }
  bool IsDirty() const { return dirty; }

  void Animate(const std::string& lval, int startVal, int endVal, LerpFunc func, int duration);
  void AnimateTo(const std::string& lval, int endVal, LerpFunc func, int duration);
  void AnimateDelta(const std::string& lval, int delta, LerpFunc func, int duration);
  void AnimateTint(SDL_Color colour, LerpFunc func, int duration);
  void StopAnimations();

  static float Interpolate(LerpFunc func, float x);
  // Whether an animation may run from one value to the other: both within +-2^30, and the
  // change between them within the int32 the slot scan steps it in.
  static bool FitsAnimation(double from, double to);

  const Animation& Slot(int index) const { return animations[index]; }

 protected:
  // The slot scan of Update. Returns false when it stopped early (a pending slot or a
  // completion). beforeCompletion runs just before a finished slot writes its end value.
  bool ScanAnimations(uint32_t ticks, bool honourPause,
                      const std::function<void()>& beforeCompletion = {});
  // (x, y, w, h) as a drawing rectangle; null unless its origin, its size and its far edges
  // (x + w, y + h) all lie inside int's range (positions and sizes come from outside, and the
  // renderer adds them up in int).
  static std::optional<SDL_Rect> DrawRect(int64_t x, int64_t y, int64_t w, int64_t h);
  Animation& FreeAnimationSlot();
  void TruncateAnimations(const std::string& lval, uint32_t newStart, int newStartVal);

  std::array<Animation, kSlotCount> animations;
  nlohmann::json properties = nlohmann::json::object();
  bool dirty = true;

 private:
  template <typename T>
  static T Convert(const nlohmann::json& v) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      if (v.is_number_float()) {
        double d = v.get<double>();
        // Truncate toward zero; refuse what T cannot hold.
        if (!(d > static_cast<double>(std::numeric_limits<T>::min()) - 1.0 &&
              d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
          throw nlohmann::json::type_error::create(302, "number out of range", &v);
        return static_cast<T>(d);
      }
      if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
          throw nlohmann::json::type_error::create(302, "number out of range", &v);
        return static_cast<T>(u);
      }
      if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
          throw nlohmann::json::type_error::create(302, "number out of range", &v);
        return static_cast<T>(i);
      }
      if (!v.is_number()) throw nlohmann::json::type_error::create(302, "type must be number", &v);
    }
    if constexpr (std::is_floating_point_v<T>) {
      if (!v.is_number()) throw nlohmann::json::type_error::create(302, "type must be number", &v);
    }
    if constexpr (std::is_same_v<T, bool>) {
      if (!v.is_boolean()) throw nlohmann::json::type_error::create(302, "type must be boolean", &v);
    }
    return v.get<T>();
  }
};
